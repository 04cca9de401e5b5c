#pragma once

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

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

private:
    bool writeTree(const std::string& path, bool updateFilenames, const String* name, std::string* error);

    Ref<Data> contents_;
    Ref<Dictionary> children_;
    Ref<String> filename_;
};
