#pragma once

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>
#include <string>

// A file or a folder of files held in memory, written to disk as a whole.
class FileWrapper : public Object {
    OBJECT_CLASS(FileWrapper)
public:
    static Ref<FileWrapper> regularFileWithContents(const Data& contents);
    // The children by file name.
    static Ref<FileWrapper> directoryWithFileWrappers(const Dictionary& childrenByName);

    bool isRegularFile() const noexcept { return !children_; }
    bool isDirectory() const noexcept { return static_cast<bool>(children_); }
    // nil for a folder.
    Data* regularFileContents() const noexcept { return contents_.get(); }
    // nil for a file.
    Dictionary* fileWrappers() const noexcept { return children_.get(); }

    // The file or folder at the path, read whole; symbolic links and special files inside a folder
    // are left out. Nil when the path names no readable file or folder.
    static Ref<FileWrapper> fileWrapperWithPath(const String& path);
    // Whether what is at the path is no longer what this wrapper was read from:
    // the kinds, sizes, modification times and file numbers differ, or a folder's entries do.
    // Reads no file contents. YES for a wrapper that was not read from disk.
    bool needsToBeUpdatedFromPath(const String& path) const;


    // The name it was last written under; nil before.
    String* filename() const noexcept { return filename_.get(); }
    void setFilename(const String* filename) { filename_ = const_cast<String*>(filename); }

    // Writes the file or the folder with all its children. Atomically, everything is written
    // beside the path first and moved into place at the end, replacing what was there; a failure
    // leaves the path as it was. A folder that was there is moved aside and removed after the new
    // one is in place; when part of it cannot be removed, the write still succeeds and `error`
    // tells where the rest was left. With updateFilenames the wrappers take the names they were
    // written under.
    bool writeToFile(const String& path, bool atomically, bool updateFilenames, std::string* error = nullptr);

    // The wrapper with its name and everything it holds as one block of data, the form in which
    // wrappers are stored in a value; withSerializedRepresentation reads it back.
    Ref<Data> serializedRepresentation() const;
    // nil for data that is no stored wrapper or is damaged. Stored data comes from outside: a
    // child named "", ".", "..", or with a "/" or NUL in its name, makes the data damaged, so that
    // writing the wrapper never leaves its folder.
    static Ref<FileWrapper> withSerializedRepresentation(const Data& data);
    // Folders nested deeper are neither read from disk nor from stored data.
    static constexpr unsigned MaxFolderDepth = 64;

private:
    // What the file system said of a file or folder when it was read.
    struct Stamp {
        bool isDirectory = false;
        uint64_t device = 0;
        uint64_t fileNumber = 0;
        uint64_t size = 0;
        int64_t modifiedNanoseconds = 0;
        bool operator==(const Stamp&) const = default;
    };
    bool writeTree(const std::string& path, bool updateFilenames, const String* name, std::string* error);
    static Ref<FileWrapper> readTree(const std::string& path, unsigned depth);
    bool treeNeedsUpdate(const std::string& path) const;
    void stampTree(const std::string& path);

    Ref<Data> contents_;
    Ref<Dictionary> children_;
    Ref<String> filename_;
    Stamp stamp_;
    bool stamped_ = false;
};
