/*
 * Turns a drop of file names into stored files in two steps. The paths are first split into mails,
 * whose bytes are read at once, and all the rest; then each part that is not empty goes to its own
 * creating function, and the results are joined in one array, mails last.
 */
#include "TessarineBundle/ContactsForms/ContactsDroppedFiles.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Quarivo/Files/SRBlobManagerQuarivoExtension.h"
#include "TessarineBundle/Contacts/Logic/Contacts_File.h"

#include <filesystem>

ContactsDroppedPaths splitDroppedMailFiles(const Array& paths)
{
    ContactsDroppedPaths split {MutableDictionary::dictionary(), MutableArray::array()};
    for (const Ref<Object>& element : paths) {
        auto* path = as<String>(element.get());
        if (!path)
            continue;
        std::error_code error;
        // The extension is compared in lower case, so "A.EML" is a mail too. A folder named
        // "x.eml" is not a regular file and goes with the others; the error_code overload answers
        // false for a path it cannot examine, where the plain one would throw.
        if (path->pathExtension()->lowercaseString()->utf8() != "eml" || !std::filesystem::is_regular_file(path->utf8(), error)) {
            split.others->addObject(path);
            continue;
        }
        // The limit is 16 × 1024 × 1024 = 16777216 bytes, and a mail of exactly that size is still
        // read. A size that cannot be had is skipped here as well, through the error code.
        if (std::filesystem::file_size(path->utf8(), error) > contactsLongestMailFile || error) {
            SRLog("The mail %@ is larger than 16 MiB and is not kept", path);
            continue;
        }
        if (Ref<Data> bytes = Data::withContentsOfFile(*path))
            split.mails->setObjectForKey(bytes.get(), *path);
    }
    return split;
}

Ref<Array> createDroppedFiles(Pasteboard& pasteboard, const String& type, OVEditingContext& context, const String* filename)
{
    auto made = MutableArray::array();
    Ref<Object> dropped = pasteboard.propertyListForType(type);
    auto* paths = as<Array>(dropped.get());
    // Without an array under the type the result is empty, not nil, so callers may dereference it
    // unchecked.
    if (!paths)
        return made;
    ContactsDroppedPaths split = splitDroppedMailFiles(*paths);
    if (split.others->count() > 0)
        made->addObjectsFromArray(*createFilesFromFilenamesPropertyList(Contacts_File::blobManager(), *split.others, context, filename, false));
    if (split.mails->count() > 0)
        made->addObjectsFromArray(*createFilesFromPathToEMLDataDic(Contacts_File::blobManager(), *split.mails, context));
    return made;
}
