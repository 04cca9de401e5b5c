/*
 * Carries out file operations by path through POSIX calls and std::filesystem, converting each
 * path to UTF-8 first. The filesystem calls report through error codes, and failures with a reason
 * pass through two helpers that fill the optional error text. Moving builds on copying and
 * removing when a rename cannot cross file systems, and private temporary folders build on the
 * temporary directory lookup.
 */
#include "Platform/Core/Files/FileManager.h"

#include "Platform/Core/Files/PosixFiles.h"
#include "Platform/Core/Processes/UserAccounts.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

DEFINE_CLASS(FileManager, Object);

namespace {

// Returns false in every case, so a caller can report and leave in one statement. Action "copy to"
// with path "/b" and file_exists gives "cannot copy to /b: File exists".
bool fail(std::string* error, const char* action, const std::string& path, const std::error_code& code)
{
    if (error)
        *error = std::string("cannot ") + action + " " + path + ": " + code.message();
    return false;
}

// Reads errno on entry, so call it directly after the failing system call, before anything else
// can change the value.
bool failWithErrno(std::string* error, const char* action, const std::string& path)
{
    return fail(error, action, path, std::error_code(errno, std::generic_category()));
}

// Looks at the item itself, so a link whose target is gone still counts as existing, unlike in
// fileExistsAtPath. On failure errno is left set, and removeItemAtPath reports it.
bool itemExists(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

Ref<String> fileTypeName(mode_t mode)
{
    if (S_ISDIR(mode))
        return "Directory"_s;
    if (S_ISREG(mode))
        return "Regular"_s;
    if (S_ISLNK(mode))
        return "SymbolicLink"_s;
    return "Other"_s;
}

} // namespace

FileManager& FileManager::defaultManager()
{
    static FileManager* manager = new FileManager();
    return *manager;
}

bool FileManager::fileExistsAtPath(const String& path, bool* isDirectory) const
{
    struct stat status;
    // A dangling link answers false here, because stat follows it. isDirectory is written only on
    // success.
    if (stat(path.utf8().c_str(), &status) != 0)
        return false;
    if (isDirectory)
        *isDirectory = S_ISDIR(status.st_mode);
    return true;
}

bool FileManager::isReadableFileAtPath(const String& path) const
{
    return access(path.utf8().c_str(), R_OK) == 0;
}

bool FileManager::isExecutableFileAtPath(const String& path) const
{
    bool isDirectory = false;
    // Folders are excluded because execute permission on a folder means it may be searched, not
    // run.
    return fileExistsAtPath(path, &isDirectory) && !isDirectory && access(path.utf8().c_str(), X_OK) == 0;
}

bool FileManager::createDirectoryAtPath(const String& path, bool withIntermediateDirectories, std::string* error)
{
    std::string target = path.utf8();
    if (!withIntermediateDirectories) {
        if (mkdir(target.c_str(), 0777) != 0)
            return failWithErrno(error, "create directory", target);
        return true;
    }
    std::error_code code;
    // The return value is ignored on purpose: it is also false when the folder already existed, so
    // only the code tells a failure.
    fs::create_directories(target, code);
    if (code)
        return fail(error, "create directory", target, code);
    return true;
}

bool FileManager::createFileAtPath(const String& path, const Data* contents, std::string* error)
{
    std::string target = path.utf8();
    // The mode applies only when the file is created and is reduced by the umask; an existing file
    // keeps its permissions and is emptied.
    int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return failWithErrno(error, "create file", target);
    bool written = !contents || writeAllBytes(fd, contents->bytes(), contents->length());
    // Saved because close can overwrite errno. A close error counts only when the writing
    // succeeded, so the first failure is the one reported.
    int writeErrno = errno;
    if (close(fd) != 0 && written) {
        written = false;
        writeErrno = errno;
    }
    if (!written) {
        errno = writeErrno;
        return failWithErrno(error, "write file", target);
    }
    return true;
}

Ref<Data> FileManager::contentsAtPath(const String& path) const
{
    return Data::withContentsOfFile(path);
}

bool FileManager::removeItemAtPath(const String& path, std::string* error)
{
    std::string target = path.utf8();
    // Checked first because remove_all treats a missing path as success, while this method reports
    // it as an error.
    if (!itemExists(target))
        return failWithErrno(error, "remove", target);
    std::error_code code;
    fs::remove_all(target, code);
    if (code)
        return fail(error, "remove", target, code);
    return true;
}

bool FileManager::copyItemAtPath(const String& source, const String& destination, std::string* error)
{
    std::string from = source.utf8();
    std::string to = destination.utf8();
    // Without this check, copying a folder onto an existing one would merge their contents, and a
    // file copied onto a folder would land inside it.
    if (itemExists(to))
        return fail(error, "copy to", to, std::make_error_code(std::errc::file_exists));
    std::error_code code;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, code);
    if (code)
        return fail(error, "copy", from, code);
    return true;
}

bool FileManager::moveItemAtPath(const String& source, const String& destination, std::string* error)
{
    std::string from = source.utf8();
    std::string to = destination.utf8();
    // rename would silently replace an existing file, so the destination is checked beforehand.
    if (itemExists(to))
        return fail(error, "move to", to, std::make_error_code(std::errc::file_exists));
    if (rename(from.c_str(), to.c_str()) == 0)
        return true;
    if (errno != EXDEV)
        return failWithErrno(error, "move", from);
    // Across file systems: copy, then remove the original only once the copy is complete.
    if (!copyItemAtPath(source, destination, error))
        return false;
    // If this removal fails the result is false although the complete copy is already at the
    // destination.
    return removeItemAtPath(source, error);
}

Ref<Array> FileManager::contentsOfDirectoryAtPath(const String& path, std::string* error) const
{
    std::string target = path.utf8();
    std::error_code code;
    std::vector<std::string> names;
    // An error on opening or on any later step ends the loop, and the names gathered so far are
    // then dropped rather than returned as a partial list.
    for (fs::directory_iterator entry(target, code), end; !code && entry != end; entry.increment(code))
        names.push_back(entry->path().filename().string());
    if (code) {
        fail(error, "list directory", target, code);
        return nullptr;
    }
    // Directory order is unspecified. This sorts by byte value, so "B" comes before "a".
    std::sort(names.begin(), names.end());
    Array::Elements elements;
    for (const auto& name : names)
        elements.push_back(String::withUTF8(name));
    return Array::withElements(std::move(elements));
}

Ref<Dictionary> FileManager::attributesOfItemAtPath(const String& path, std::string* error) const
{
    std::string target = path.utf8();
    struct stat status;
    if (lstat(target.c_str(), &status) != 0) {
        failWithErrno(error, "read attributes of", target);
        return nullptr;
    }
    // Joins seconds and nanoseconds: 10 s and 500000000 ns become 10.5.
    double modified = static_cast<double>(status.st_mtim.tv_sec) + status.st_mtim.tv_nsec / 1e9;
    return Dictionary::withEntries({
        {"FileSize"_s, Number::numberWithUnsignedLongLong(static_cast<unsigned long long>(status.st_size))},
        {"FileModificationDate"_s, Date::dateWithTimeIntervalSince1970(modified)},
        {"FileType"_s, fileTypeName(status.st_mode)},
    });
}

Ref<String> FileManager::currentDirectoryPath() const
{
    std::error_code code;
    auto path = fs::current_path(code);
    if (code)
        return nullptr;
    return String::withUTF8(path.string());
}

bool FileManager::changeCurrentDirectoryPath(const String& path)
{
    return chdir(path.utf8().c_str()) == 0;
}

Ref<String> FileManager::homeDirectory() const
{
    // An empty HOME counts as unset. If the account lookup fails too, the root folder is the
    // answer.
    if (const char* home = getenv("HOME"); home && *home)
        return String::withUTF8(home);
    UserAccount account;
    if (lookUpUserAccount({}, account))
        return String::withUTF8(account.homeFolder);
    return "/"_s;
}

Ref<String> FileManager::temporaryDirectory() const
{
    std::string directory = "/tmp";
    if (const char* fromEnvironment = getenv("TMPDIR"); fromEnvironment && *fromEnvironment)
        directory = fromEnvironment;
    // Stops at one character so that "/" survives; "/var/tmp//" becomes "/var/tmp".
    while (directory.size() > 1 && directory.back() == '/')
        directory.pop_back();
    return String::withUTF8(directory);
}

Ref<String> FileManager::createPrivateTemporaryDirectory(std::string* error)
{
    std::string pattern = temporaryDirectory()->utf8();
    // The root already ends in a slash: "/" leads to "/tmp.XXXXXX", while "/tmp" leads to
    // "/tmp/tmp.XXXXXX".
    if (pattern != "/")
        pattern += '/';
    // mkdtemp requires the six trailing X characters and replaces them in place, so afterwards
    // this string holds the real folder name.
    pattern += "tmp.XXXXXX";
    // mkdtemp makes the folder with mode 0700 under a name no other process can have taken.
    if (!mkdtemp(pattern.data())) {
        failWithErrno(error, "create temporary directory", pattern);
        return nullptr;
    }
    return String::withUTF8(pattern);
}
