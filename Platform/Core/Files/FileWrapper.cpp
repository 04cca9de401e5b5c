/*
 * Builds file and folder wrappers in memory and writes such a tree to disk. Whether children_ is
 * set decides the kind, and writing branches on it. writeToFile first settles where the tree goes,
 * straight to the path or to a staging name beside it; writeTree then walks the tree recursively,
 * creating each folder before its children. An atomic write ends by renaming the staging copy into
 * place, and a failure on the way removes that copy again.
 */
#include "Platform/Core/Files/FileWrapper.h"

#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <filesystem>
#include <optional>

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

// The reason a rename failed, taken before any clean-up can change it; nothing on success.
std::optional<std::string> renameFailure(const std::string& from, const std::string& to)
{
    std::error_code code;
    fs::rename(from, to, code);
    if (code)
        return code.message();
    return std::nullopt;
}

} // namespace

// Holds the given Data itself rather than a copy, which is why the const has to go.
Ref<FileWrapper> FileWrapper::regularFileWithContents(const Data& contents)
{
    auto wrapper = make<FileWrapper>();
    wrapper->contents_ = Ref<Data>(const_cast<Data*>(&contents));
    return wrapper;
}

Ref<FileWrapper> FileWrapper::directoryWithFileWrappers(const Dictionary& childrenByName)
{
    // Checked once here, because writeTree, sortedChildren and appendEntry later cast names and
    // children without asking again.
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
    // Kept apart from the path because the staging copy of "Notes" is written under a longer name,
    // while its filename must become "Notes".
    const Ref<String> name = path.lastPathComponent();
    if (!atomically)
        return writeTree(target, updateFilenames, name.get(), error);

    const std::string unique = ProcessInfo::processInfo().globallyUniqueString()->utf8();
    // Staging in the target's own folder keeps both on one file system, which rename needs.
    const std::string staging = target + ".writing-" + unique;
    std::error_code ignored;
    if (!writeTree(staging, updateFilenames, name.get(), error)) {
        fs::remove_all(staging, ignored);
        return false;
    }
    // Only a file replaces a file by a rename: anything else that is there is moved aside whole
    // and removed once the new contents are in place, so a file that cannot be removed costs
    // neither the old contents nor the new.
    std::string aside;
    // symlink_status looks at a link itself, so a link to a folder counts as no directory here,
    // and a file written there replaces the link, not the folder.
    const fs::file_status existing = fs::symlink_status(target, ignored);
    if (fs::exists(existing) && (fs::is_directory(existing) || isDirectory())) {
        aside = target + ".replaced-" + unique;
        if (auto failure = renameFailure(target, aside)) {
            fs::remove_all(staging, ignored);
            return failWithReason(error, "cannot move " + target + " aside: " + *failure);
        }
    }
    if (auto failure = renameFailure(staging, target)) {
        std::string reason = "cannot move " + staging + " to " + target + ": " + *failure;
        if (!aside.empty() && renameFailure(aside, target))
            reason += "; the old contents are at " + aside;
        fs::remove_all(staging, ignored);
        return failWithReason(error, reason);
    }
    if (aside.empty())
        return true;
    std::error_code removal;
    fs::remove_all(aside, removal);
    if (removal && error)
        *error = "the new contents are in place, but the old copy at " + aside + " could not be removed: " + removal.message();
    return true;
}

bool FileWrapper::writeTree(const std::string& path, bool updateFilenames, const String* name, std::string* error)
{
    if (isRegularFile()) {
        if (!contents_->writeToFile(*String::withUTF8(path), false))
            return failWithReason(error, "cannot write " + path);
    } else {
        std::error_code code;
        // An existing folder is no error to create_directory, so a direct write goes into it and
        // leaves entries of other names alone.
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
