#pragma once

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

#include <string>

// Files and folders by path. Operations that fail answer false or nil; those that change the file
// system also give the reason ("cannot remove /x: Permission denied") through the optional error
// argument.
class FileManager : public Object {
    OBJECT_CLASS(FileManager)
public:
    static FileManager& defaultManager();

    // Follows symbolic links, so a link to a folder counts as a folder.
    bool fileExistsAtPath(const String& path, bool* isDirectory = nullptr) const;
    bool isReadableFileAtPath(const String& path) const;
    // A file (not a folder) that this process may run.
    bool isExecutableFileAtPath(const String& path) const;

    // Without intermediate directories the parent must exist and the path must not. With them,
    // missing parents are created and an existing folder is success.
    bool createDirectoryAtPath(const String& path, bool withIntermediateDirectories, std::string* error = nullptr);
    // Creates or replaces the file with the contents (nil: an empty file).
    bool createFileAtPath(const String& path, const Data* contents, std::string* error = nullptr);
    Ref<Data> contentsAtPath(const String& path) const;
    // Removes a file, a link or a folder with everything in it.
    bool removeItemAtPath(const String& path, std::string* error = nullptr);
    // Copies a file or a folder with everything in it; the destination must not exist.
    bool copyItemAtPath(const String& source, const String& destination, std::string* error = nullptr);
    // Moves within and across file systems; the destination must not exist.
    bool moveItemAtPath(const String& source, const String& destination, std::string* error = nullptr);

    // The names in the folder, sorted, without "." and ".."; nil when it cannot be read.
    Ref<Array> contentsOfDirectoryAtPath(const String& path, std::string* error = nullptr) const;
    // "FileSize" (Number), "FileModificationDate" (Date) and "FileType" ("Directory", "Regular",
    // "SymbolicLink" or "Other") of the item itself, not of what a link points to.
    Ref<Dictionary> attributesOfItemAtPath(const String& path, std::string* error = nullptr) const;

    Ref<String> currentDirectoryPath() const;
    bool changeCurrentDirectoryPath(const String& path);
    // HOME, else the user's entry in the password database.
    Ref<String> homeDirectory() const;
    // TMPDIR, else "/tmp"; without a trailing slash.
    Ref<String> temporaryDirectory() const;
    // A new folder with a unique name in the temporary directory, readable only by this user;
    // nil when it cannot be made. The caller removes it.
    Ref<String> createPrivateTemporaryDirectory(std::string* error = nullptr);

private:
    FileManager() = default;
};
