/*
 * Picks the project file of a folder, gathers the languages from its parsed dictionary and walks a
 * folder tree for a caller's visitor. The functions share no state; the caller parses the file
 * between the first step and the second. File system errors arrive as error codes, so a missing
 * file or folder ends in nil or in no visits.
 */
#include "Projekta/Projects/ProjectFileFormat.h"

#include "Projekta/Projects/ProjectNames.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Values/String.h"

#include <filesystem>

namespace fs = std::filesystem;

Ref<String> projectFilePathInFolder(const String& folder)
{
    auto oldPath = folder.stringByAppendingPathComponent(*"PB.project"_s);
    auto newPath = folder.stringByAppendingPathComponent(*"PB.sproject"_s);
    std::error_code oldError;
    std::error_code newError;
    auto oldTime = fs::last_write_time(oldPath->utf8(), oldError);
    auto newTime = fs::last_write_time(newPath->utf8(), newError);
    if (!oldError && !newError)
        return oldTime < newTime ? newPath : oldPath;
    if (!oldError)
        return oldPath;
    if (!newError)
        return newPath;
    return nullptr;
}

Ref<Array> languagesOfProjectDictionary(const Dictionary& project)
{
    auto languages = MutableArray::array();
    auto add = [&languages](Object* name) {
        auto* word = as<String>(name);
        if (word && isPlainWord(*word) && !languages->containsObject(word))
            languages->addObject(word);
    };
    // A list with entries settles the matter even if none of them is a plain word; the text is
    // searched only when the list is missing or empty.
    if (auto* listed = as<Array>(project.objectForKey("LANGUAGES")); listed && !listed->isEmpty()) {
        for (const auto& name : *listed)
            add(name.get());
        return languages;
    }
    const std::u16string text = PropertyList::openStepText(&project)->characters();
    const std::u16string marker = u"_OTHER_RESOURCES";
    for (size_t found = text.find(marker); found != std::u16string::npos; found = text.find(marker, found + marker.size())) {
        // With a quote at index 10 and the marker at 17, bound is 10 and the word is the six
        // characters 11 to 16. The test for 0 keeps found - 1 from wrapping around.
        size_t bound = text.find_last_of(u"\" ", found == 0 ? 0 : found - 1);
        if (found == 0 || bound == std::u16string::npos)
            break;
        add(String::withCharacters(text.substr(bound + 1, found - bound - 1)).get());
    }
    return languages;
}

void forEachEntryBelow(const String& folder, const std::function<void(const String& relativePath, ProjectEntryKind kind)>& visit)
{
    const fs::path root = folder.utf8();
    std::error_code error;
    fs::recursive_directory_iterator walk(root, fs::directory_options::skip_permission_denied, error);
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        std::error_code statusError;
        // This asks about the link itself, not its target, so a link to a folder is reported as
        // Other.
        auto status = walk->symlink_status(statusError);
        auto kind = fs::is_directory(status) ? ProjectEntryKind::Folder
            : fs::is_regular_file(status)    ? ProjectEntryKind::RegularFile
                                             : ProjectEntryKind::Other;
        visit(*String::withUTF8(walk->path().lexically_relative(root).string()), kind);
    }
}
