#include "Platform/Core/Files/FileWrapper.h"

#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <filesystem>

namespace fs = std::filesystem;

DEFINE_CLASS(FileWrapper, Object,
    c.keyAccessor("filename", &FileWrapper::filename););

namespace {

bool failWithReason(std::string* error, const std::string& reason)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

Ref<FileWrapper> FileWrapper::regularFileWithContents(const Data& contents)
{
    auto wrapper = make<FileWrapper>();
    wrapper->contents_ = Ref<Data>(const_cast<Data*>(&contents));
    return wrapper;
}

Ref<FileWrapper> FileWrapper::directoryWithFileWrappers(const Dictionary& childrenByName)
{
    for (const auto& [name, child] : childrenByName) {
        if (!as<String>(name.get()) || !as<FileWrapper>(child.get()))
            throw InvalidArgumentException("a folder wrapper holds file wrappers by file name");
    }
    auto wrapper = make<FileWrapper>();
    wrapper->children_ = Ref<Dictionary>(const_cast<Dictionary*>(&childrenByName));
    return wrapper;
}

bool FileWrapper::writeToFile(const String& path, bool atomically, bool updateFilenames, std::string* error)
{
    const std::string target = path.utf8();
    const Ref<String> name = path.lastPathComponent();
    if (!atomically)
        return writeTree(target, updateFilenames, name.get(), error);

    const std::string staging = target + ".writing-" + ProcessInfo::processInfo().globallyUniqueString()->utf8();
    std::error_code code;
    if (!writeTree(staging, updateFilenames, name.get(), error)) {
        fs::remove_all(staging, code);
        return false;
    }
    if (fs::is_directory(fs::symlink_status(target, code)))
        fs::remove_all(target, code);
    fs::rename(staging, target, code);
    if (code) {
        fs::remove_all(staging, code);
        return failWithReason(error, "cannot move " + staging + " to " + target + ": " + code.message());
    }
    return true;
}

bool FileWrapper::writeTree(const std::string& path, bool updateFilenames, const String* name, std::string* error)
{
    if (isRegularFile()) {
        if (!contents_->writeToFile(*String::withUTF8(path), false))
            return failWithReason(error, "cannot write " + path);
    } else {
        std::error_code code;
        fs::create_directory(path, code);
        if (code)
            return failWithReason(error, "cannot create " + path + ": " + code.message());
        for (const auto& [childName, child] : *children_) {
            auto& childWrapper = static_cast<FileWrapper&>(*child);
            auto& childFilename = static_cast<const String&>(*childName);
            if (!childWrapper.writeTree(path + "/" + childFilename.utf8(), updateFilenames, &childFilename, error))
                return false;
        }
    }
    if (updateFilenames)
        setFilename(name);
    return true;
}
