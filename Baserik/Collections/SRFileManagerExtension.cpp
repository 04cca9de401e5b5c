#include "Baserik/Collections/SRFileManagerExtension.h"

bool removeFileAtPath(FileManager& self, const String& path) { return self.removeItemAtPath(path); }
