/*
 * Makes the directories that prints write into and remembers which of them came from this process.
 * makePrintWorkDirectory adds to a process-wide set, printWorkDirectoryMadeHere looks a folder up
 * in it, and forgetPrintWorkDirectory drops the entry.
 */
#include "Appterra/Printing/PrintWorkDirectories.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Files/FileManager.h"

#include <climits>
#include <cstdlib>
#include <set>
#include <string>
#include <sys/stat.h>

namespace {

std::set<std::string>& workDirectoriesMadeHere()
{
    static std::set<std::string> made;
    return made;
}

// realpath fails for a path that does not exist; the empty string stands for that and must not be
// recorded or looked up.
std::string resolvedPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

} // namespace

Ref<String> makePrintWorkDirectory(const String* fixedDirectory)
{
    Ref<String> directory;
    if (fixedDirectory) {
        directory = Ref<String>(const_cast<String*>(fixedDirectory));
        bool isDirectory = false;
        // A fixed directory that already exists is not recorded, so it counts as made here only if
        // an earlier call created it.
        if (FileManager::defaultManager().fileExistsAtPath(*directory, &isDirectory) && isDirectory)
            return directory;
        if (mkdir(directory->utf8().c_str(), 0700) != 0)
            directory = nullptr;
    } else {
        directory = FileManager::defaultManager().createPrivateTemporaryDirectory();
    }
    if (!directory) {
        SRLog("Could not create %@", fixedDirectory ? fixedDirectory : FileManager::defaultManager().temporaryDirectory().get());
        return nullptr;
    }
    if (auto resolved = resolvedPath(directory->utf8()); !resolved.empty())
        workDirectoriesMadeHere().insert(resolved);
    return directory;
}

Ref<String> printWorkDirectoryMadeHere(const String& folder)
{
    auto resolved = resolvedPath(folder.utf8());
    if (resolved.empty() || !workDirectoriesMadeHere().contains(resolved))
        return nullptr;
    return String::withUTF8(resolved);
}

// Takes the string that printWorkDirectoryMadeHere answered; another spelling, such as one through
// a link, matches no entry.
void forgetPrintWorkDirectory(const String& resolvedFolder) { workDirectoriesMadeHere().erase(resolvedFolder.utf8()); }
