/*
 * Keeps numbered files on disk, with a database row for each known one giving its extension,
 * holder and times. The path is not stored but rebuilt from id and extension, so the row and the
 * name on disk have to change together. Operations on numbered files start from record(), which
 * reads the row or adopts a file found without one; those made for a user mostly go through
 * changeableRecord(), which turns away a file held by somebody else. Files in External, Uploads
 * and NewItems are addressed by name and have no row.
 */
#include "Services/BlobService/BlobFiles.h"

#include "Services/Support/ServiceDatabase.h"

#include "Platform/Core/Runtime/Exception.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

constexpr size_t LongestExtension = 16;
constexpr size_t LongestItemName = 255;

double secondsNow() { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); }

// Letters and digits only, so that an extension can never leave the files folder.
bool isPlainExtension(const std::string& extension)
{
    // The empty extension passes and stands for a file without one. The character is taken as
    // unsigned because isalnum is undefined for negative values.
    return extension.size() <= LongestExtension
        && std::all_of(extension.begin(), extension.end(), [](unsigned char character) { return std::isalnum(character); });
}

std::string extensionOfFileName(const std::string& fileName)
{
    const auto dot = fileName.rfind('.');
    const auto slash = fileName.rfind('/');
    // A dot before the last slash belongs to a folder, so "a.b/file" has no extension, while
    // "archive.tar.gz" gives "gz". An extension that is not plain counts as none; the name is not
    // refused for it.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string extension = fileName.substr(dot + 1);
    return isPlainExtension(extension) ? extension : std::string();
}

// One component of a path that stays inside its folder.
bool isPlainItemName(const std::string& name)
{
    return !name.empty() && name.size() <= LongestItemName && name != "." && name != ".." && name.find('/') == std::string::npos
        && name.find('\0') == std::string::npos;
}

// Written beside the target and renamed over it, so a reader sees the old or the new contents.
void writeFileContents(const std::string& path, const BlobFiles::Bytes& contents)
{
    const std::string part = path + ".part";
    {
        // The inner block closes the stream before the rename, and the flush brings a failed write
        // to light while the target is still untouched.
        std::ofstream stream(part, std::ios::binary | std::ios::trunc);
        stream.write(reinterpret_cast<const char*>(contents.data()), static_cast<std::streamsize>(contents.size()));
        if (!stream.flush())
            throw Exception("BlobServiceException", "cannot write " + part);
    }
    std::error_code error;
    std::filesystem::rename(part, path, error);
    if (error)
        throw Exception("BlobServiceException", "cannot rename " + part + ": " + error.message());
}

std::optional<BlobFiles::Bytes> readFileContents(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    // A file that cannot be opened gives no value, which callers can tell from the empty bytes of
    // an empty file.
    if (!stream)
        return std::nullopt;
    return BlobFiles::Bytes(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// The identifier a stored file's outside name gives ("<id>" or "<id>.<extension>", either also
// with "F_" before it, the external name of the depot's files), else none.
std::optional<int64_t> identifierOfStoredName(const std::string& fullName)
{
    const std::string name = fullName.starts_with("F_") ? fullName.substr(2) : fullName;
    const std::string stem = name.substr(0, name.find('.'));
    // Eighteen digits always fit into int64_t, whose largest value has nineteen, so stoll below
    // cannot overflow.
    if (stem.empty() || stem.size() > 18 || !std::all_of(stem.begin(), stem.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    // What follows the first dot must be the whole extension: "F_12.pdf" gives 12, but "12.tar.gz"
    // gives none, because its extension is "gz" and not "tar.gz".
    if (stem.size() != name.size() && extensionOfFileName(name) != name.substr(stem.size() + 1))
        return std::nullopt;
    return std::stoll(stem);
}

} // namespace

BlobFiles::BlobFiles(ServiceDatabase& database, const std::string& folder) : database_(database), folder_(folder)
{
    // AUTOINCREMENT keeps the id of a deleted row from being given to a later file, so an old id
    // does not come to mean other contents.
    database_.execute(
        "CREATE TABLE IF NOT EXISTS files (id INTEGER PRIMARY KEY AUTOINCREMENT, extension TEXT NOT NULL, holder TEXT,"
        " accessed REAL NOT NULL, modified REAL NOT NULL)");
    for (const char* subfolder : {"Files", "External", "Uploads", "NewItems"})
        std::filesystem::create_directories(std::filesystem::path(folder_) / subfolder);
}

std::string BlobFiles::contentsPath(int64_t id, const std::string& extension) const
{
    return folder_ + "/Files/" + std::to_string(id) + (extension.empty() ? "" : "." + extension);
}

std::optional<std::string> BlobFiles::pathInFolder(const char* subfolder, const std::string& name) const
{
    if (!isPlainItemName(name))
        return std::nullopt;
    return folder_ + "/" + subfolder + "/" + name;
}

// May write as well as read: an id without a row is looked for on disk and gets its row there and
// then.
std::optional<BlobFiles::Record> BlobFiles::record(int64_t id)
{
    ServiceDatabase::Statement select(database_, "SELECT extension, holder, accessed, modified FROM files WHERE id = ?1");
    select.bind(1, id);
    if (!select.step())
        return adoptedRecord(id);
    Record found {select.text(0), std::nullopt, select.real(2), select.real(3)};
    if (!select.isNull(1))
        found.holder = select.text(1);
    return found;
}

// Makes a row for a file that lies in the Files folder but is unknown to the database, taking the
// extension from its name. The new row has no holder, and both times are the moment of adoption,
// not those of the file.
std::optional<BlobFiles::Record> BlobFiles::adoptedRecord(int64_t id)
{
    std::optional<std::string> extension;
    std::error_code error;
    const std::string prefix = std::to_string(id);
    for (const auto& entry : std::filesystem::directory_iterator(folder_ + "/Files", error)) {
        const std::string name = entry.path().filename().string();
        // Names with "F_" would yield an identifier too, but contentsPath() never builds such a
        // name, so a row for one would point to a different path.
        if (name.starts_with("F_") || identifierOfStoredName(name) != id || !entry.is_regular_file(error))
            continue;
        // With two files for one id, such as "12.pdf" and "12.txt", nothing tells which is meant,
        // so neither is adopted.
        if (extension)
            return std::nullopt;
        extension = name.size() > prefix.size() ? name.substr(prefix.size() + 1) : std::string();
    }
    if (!extension)
        return std::nullopt;
    const double now = secondsNow();
    ServiceDatabase::Statement insert(database_, "INSERT INTO files (id, extension, accessed, modified) VALUES (?1, ?2, ?3, ?3)");
    insert.bind(1, id).bind(2, *extension).bind(3, now).step();
    return Record {*extension, std::nullopt, now, now};
}

// The gate for changes by a user: passes a file that is unheld or held by this same user, and
// gives no value for an unknown file or another's.
std::optional<BlobFiles::Record> BlobFiles::changeableRecord(int64_t id, const std::string& user)
{
    auto found = record(id);
    if (!found || (found->holder && *found->holder != user))
        return std::nullopt;
    return found;
}

void BlobFiles::setHolder(int64_t id, const std::string* holder)
{
    ServiceDatabase::Statement update(database_, "UPDATE files SET holder = ?2 WHERE id = ?1");
    update.bind(1, id);
    // A parameter left unbound is NULL in SQLite, so a null holder clears the column.
    if (holder)
        update.bind(2, *holder);
    update.step();
}

void BlobFiles::touch(int64_t id, const char* column)
{
    // A column name cannot be a bound parameter, so it is put into the statement text; callers
    // must pass a fixed column name, never outside input.
    ServiceDatabase::Statement update(database_, std::string("UPDATE files SET ") + column + " = ?2 WHERE id = ?1");
    update.bind(1, id).bind(2, secondsNow()).step();
}

int64_t BlobFiles::create(const Bytes& contents, const std::string& fileName)
{
    ServiceDatabase::Transaction transaction(database_);
    const std::string extension = extensionOfFileName(fileName);
    const double now = secondsNow();
    // The row comes first because its id names the file on disk. The commit waits until the
    // contents are written, so an exception from the write leaves this function before it.
    ServiceDatabase::Statement insert(database_, "INSERT INTO files (extension, accessed, modified) VALUES (?1, ?2, ?2)");
    insert.bind(1, extension).bind(2, now).step();
    const int64_t id = database_.lastInsertRowId();
    writeFileContents(contentsPath(id, extension), contents);
    transaction.commit();
    return id;
}

// No value covers three cases: the file is unknown, unheld, or held by the asking user. It is
// therefore no proof that the file exists.
std::optional<std::string> BlobFiles::otherHolder(int64_t id, const std::string& user)
{
    auto found = record(id);
    return found && found->holder && *found->holder != user ? found->holder : std::nullopt;
}

// Acquiring again as the present holder succeeds and renews the access time. The file itself is
// not opened, so a path is no promise that it can be read.
std::optional<std::string> BlobFiles::acquirePath(int64_t id, const std::string& user)
{
    auto found = changeableRecord(id, user);
    if (!found)
        return std::nullopt;
    setHolder(id, &user);
    touch(id, "accessed");
    return contentsPath(id, found->extension);
}

std::optional<BlobFiles::Bytes> BlobFiles::acquireContents(int64_t id, const std::string& user)
{
    auto found = changeableRecord(id, user);
    if (!found)
        return std::nullopt;
    // Read before the holder is set, so that a failed read does not leave the file held.
    auto contents = readFileContents(contentsPath(id, found->extension));
    if (!contents)
        return std::nullopt;
    setHolder(id, &user);
    touch(id, "accessed");
    return contents;
}

std::optional<std::string> BlobFiles::releasePath(int64_t id, const std::string* user)
{
    // A null user skips the holder check and releases the file whoever holds it.
    auto found = user ? changeableRecord(id, *user) : record(id);
    if (!found)
        return std::nullopt;
    setHolder(id, nullptr);
    return contentsPath(id, found->extension);
}

bool BlobFiles::finalize(int64_t id, const std::string& user)
{
    auto found = record(id);
    // Stricter than changeableRecord(): an empty holder also differs from the user, so finalizing
    // an unheld file answers false.
    if (!found || found->holder != user)
        return false;
    setHolder(id, nullptr);
    return true;
}

std::optional<std::string> BlobFiles::path(int64_t id)
{
    auto found = record(id);
    if (!found)
        return std::nullopt;
    touch(id, "accessed");
    return contentsPath(id, found->extension);
}

std::optional<BlobFiles::Bytes> BlobFiles::contents(int64_t id)
{
    auto found = record(id);
    if (!found)
        return std::nullopt;
    touch(id, "accessed");
    return readFileContents(contentsPath(id, found->extension));
}

// Replaces the contents under the same path and leaves the holder as it is; the user need not have
// acquired the file, as long as nobody else holds it.
std::optional<std::string> BlobFiles::update(const Bytes& contents, int64_t id, const std::string& user)
{
    auto found = changeableRecord(id, user);
    if (!found)
        return std::nullopt;
    const std::string path = contentsPath(id, found->extension);
    writeFileContents(path, contents);
    touch(id, "modified");
    return path;
}

bool BlobFiles::remove(int64_t id, const std::string* user)
{
    // As in releasePath(), a null user passes over the holder check.
    auto found = user ? changeableRecord(id, *user) : record(id);
    if (!found)
        return false;
    ServiceDatabase::Statement drop(database_, "DELETE FROM files WHERE id = ?1");
    drop.bind(1, id).step();
    std::error_code ignored;
    std::filesystem::remove(contentsPath(id, found->extension), ignored);
    return true;
}

std::optional<std::string> BlobFiles::changeExtension(int64_t id, const std::string& extension, const std::string& user)
{
    auto found = changeableRecord(id, user);
    if (!found || !isPlainExtension(extension))
        return std::nullopt;
    const std::string path = contentsPath(id, extension);
    std::error_code error;
    // The rename comes before the row's update: if it fails, the exception leaves the row with the
    // old extension, which still matches the name on disk.
    std::filesystem::rename(contentsPath(id, found->extension), path, error);
    if (error)
        throw Exception("BlobServiceException", "cannot rename the contents of file " + std::to_string(id) + ": " + error.message());
    ServiceDatabase::Statement update(database_, "UPDATE files SET extension = ?2 WHERE id = ?1");
    update.bind(1, id).bind(2, extension).step();
    return path;
}

// Asking for a time does not count as an access, so the stored value stays as it is.
std::optional<double> BlobFiles::accessTime(int64_t id)
{
    auto found = record(id);
    return found ? std::optional<double>(found->accessed) : std::nullopt;
}

std::optional<double> BlobFiles::modificationTime(int64_t id)
{
    auto found = record(id);
    return found ? std::optional<double>(found->modified) : std::nullopt;
}

std::optional<std::string> BlobFiles::writeExternal(const Bytes& contents, const std::string& name)
{
    // A name that stands for a numbered file goes to that file: "F_12.pdf" replaces the contents
    // of file 12, while "report.pdf" lands in External.
    if (auto id = identifierOfStoredName(name))
        return writeStored(contents, *id, extensionOfFileName(name));
    auto path = pathInFolder("External", name);
    if (path)
        writeFileContents(*path, contents);
    return path;
}

std::string BlobFiles::writeStored(const Bytes& contents, int64_t id, const std::string& extension)
{
    ServiceDatabase::Transaction transaction(database_);
    // Looked up before the write, since adoption scans the folder: after it, the new file would be
    // found as well, and an old one with another extension would make the id ambiguous.
    auto found = record(id);
    const std::string path = contentsPath(id, extension);
    writeFileContents(path, contents);
    // With an unchanged extension the old path is the one just written, so removing it would
    // delete the new contents.
    if (found && found->extension != extension) {
        std::error_code ignored;
        std::filesystem::remove(contentsPath(id, found->extension), ignored);
    }
    const double now = secondsNow();
    // For a known id the holder and access time are kept, and just the extension and modification
    // time change.
    ServiceDatabase::Statement upsert(database_,
        "INSERT INTO files (id, extension, accessed, modified) VALUES (?1, ?2, ?3, ?3)"
        " ON CONFLICT (id) DO UPDATE SET extension = ?2, modified = ?3");
    upsert.bind(1, id).bind(2, extension).bind(3, now).step();
    transaction.commit();
    return path;
}

// False means that the name was refused; a failed write throws instead. An earlier upload of the
// same name is replaced.
bool BlobFiles::upload(const std::string& name, const Bytes& contents)
{
    auto path = pathInFolder("Uploads", name);
    if (path)
        writeFileContents(*path, contents);
    return path.has_value();
}

// Gives the path without creating anything there.
std::optional<std::string> BlobFiles::newItemPath(const std::string& name) { return pathInFolder("NewItems", name); }
