/*
 * Passes removal and writing on to the platform's file classes, and logs what a write reports.
 */
#include "Baserik/Collections/SRFileManagerExtension.h"

#include "Baserik/Logging/SRLog.h"

bool removeFileAtPath(FileManager& self, const String& path) { return self.removeItemAtPath(path); }

bool writeToFile(FileWrapper& self, const String& path)
{
    std::string reason;
    if (self.writeToFile(path, true, true, &reason)) {
        // A reason left by a successful write is logged too.
        if (!reason.empty())
            SRLog("%@ writeToFile %@: %@", &self, &path, reason);
        return true;
    }
    SRLog("%@ writeToFile %@ failed", &self, &path);
    SRLog("%@", reason);
    return false;
}
