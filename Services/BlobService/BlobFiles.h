#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class ServiceDatabase;

// The stored files of the blob service: a row per file in the service's SQLite file (extension,
// the user holding it, access and modification times) and its contents as "Files/<id>.<extension>"
// in the service's folder, whose paths the service answers. A file acquired by one user is
// refused to others (acquiring, updating, deleting, changing its extension) until that user
// releases or finalises it; reading without acquiring is always allowed.
//
// Files written under an outside name go to "External/", uploads to "Uploads/", new items are
// placed in "NewItems/"; such names are single path components. An outside name "<id>" or
// "<id>.<extension>" (also with "F_" before it, as the file depot names them) is the stored file
// of that identifier (made or replaced), and a file that
// lies in "Files/" under such a name without a row of its own (put there through a mapped
// folder) is taken as stored when it is first asked for.
class BlobFiles {
public:
    using Bytes = std::vector<uint8_t>;

    BlobFiles(ServiceDatabase& database, const std::string& folder);

    // The new file's identifier; the extension comes from the file name.
    int64_t create(const Bytes& contents, const std::string& fileName);
    // nullopt: no such file, or another user holds it.
    std::optional<std::string> acquirePath(int64_t id, const std::string& user);
    // The user holding the file when it is another than this one.
    std::optional<std::string> otherHolder(int64_t id, const std::string& user);
    std::optional<Bytes> acquireContents(int64_t id, const std::string& user);
    // The holder lets go; without a user, whoever holds it.
    std::optional<std::string> releasePath(int64_t id, const std::string* user);
    // Like releasePath, but only the holder finalises.
    bool finalize(int64_t id, const std::string& user);
    std::optional<std::string> path(int64_t id);
    std::optional<Bytes> contents(int64_t id);
    std::optional<std::string> update(const Bytes& contents, int64_t id, const std::string& user);
    // Without a user, whoever holds it.
    bool remove(int64_t id, const std::string* user);
    std::optional<std::string> changeExtension(int64_t id, const std::string& extension, const std::string& user);
    std::optional<double> accessTime(int64_t id);
    std::optional<double> modificationTime(int64_t id);

    std::optional<std::string> writeExternal(const Bytes& contents, const std::string& name);
    bool upload(const std::string& name, const Bytes& contents);
    std::optional<std::string> newItemPath(const std::string& name);

private:
    struct Record {
        std::string extension;
        std::optional<std::string> holder;
        double accessed = 0;
        double modified = 0;
    };
    std::optional<Record> record(int64_t id);
    // The row of a file put into "Files/" from outside, made when exactly one file has the id.
    std::optional<Record> adoptedRecord(int64_t id);
    std::string writeStored(const Bytes& contents, int64_t id, const std::string& extension);
    // The file's record when the user may change it (no holder, or the user holds it).
    std::optional<Record> changeableRecord(int64_t id, const std::string& user);
    void setHolder(int64_t id, const std::string* holder);
    void touch(int64_t id, const char* column);
    std::string contentsPath(int64_t id, const std::string& extension) const;
    std::optional<std::string> pathInFolder(const char* subfolder, const std::string& name) const;

    ServiceDatabase& database_;
    std::string folder_;
};
