/*
 * Turns database names into file paths and uses them to list, check, create and open SQLite
 * databases. A path stored by initWithDatabasePath takes precedence over the name; without one,
 * the name is checked and joined to the folder that the user default selects. Status, create and
 * start share this resolution, so a nil path ends each of them with its failure result. Folder
 * problems travel as text in `failure`, which is empty as long as there are none.
 */
#include "OVSQLiteBundle/Host/OVSQLiteHostChannel.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

DEFINE_CLASS(OVSQLiteHostChannel, OVHostChannel, );

namespace {

// A database name is one file name inside the folder.
bool leavesDatabaseFolder(const String& name)
{
    const std::u16string& characters = name.characters();
    // ".." is looked for anywhere in the name, so "a..b" is refused just like "../x", while
    // "orders.db" passes.
    return characters.find(u'/') != std::u16string::npos || characters.find(u"..") != std::u16string::npos;
}

// The database folder the settings name; a folder under the home folder is made when missing, and
// `failure` gets the reason when it cannot be.
Ref<String> databaseFolder(std::string& failure)
{
    if (!UserDefaults::standardUserDefaults().boolForKey(*"SQLiteHomeBased"_s))
        return ProcessInfo::pathUnderRoot(*"/Library/SQLite/Databases"_s);
    auto& files = FileManager::defaultManager();
    auto folder = files.homeDirectory();
    for (const char* level : {"Library", "SQLite", "Databases"}) {
        // The path keeps growing after a failure, while `failure` holds the first reason and stops
        // further attempts. The caller can therefore still name the whole folder in its message.
        folder = folder->stringByAppendingPathComponent(*String::withUTF8(level));
        if (failure.empty() && !files.fileExistsAtPath(*folder) && !files.createDirectoryAtPath(*folder, false))
            failure = std::strerror(errno);
    }
    return folder;
}

// The write-ahead log, shared-memory and rollback journal files SQLite keeps beside a database
// are no databases of their own.
bool isJournalOfDatabaseIn(const std::string& file, const std::set<std::string>& files)
{
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const std::string ending(suffix);
        // "orders.db-wal" is taken for a journal only when "orders.db" is in the set too; alone it
        // counts as a database.
        if (file.size() > ending.size() && file.ends_with(ending) && files.count(file.substr(0, file.size() - ending.size())))
            return true;
    }
    return false;
}

} // namespace

Ref<String> OVSQLiteHostChannel::defaultDatabaseDir()
{
    std::string failure;
    auto folder = databaseFolder(failure);
    // Only a failed creation gives nil; a folder under the root prefix is returned without a look
    // at whether it exists.
    return failure.empty() ? folder : nullptr;
}

Ref<String> OVSQLiteHostChannel::pathForDatabaseName(const String* name, Ref<String>* folderFailure)
{
    if (!name)
        return nullptr;
    if (leavesDatabaseFolder(*name)) {
        SRLog("The database name %@ names no file of the database folder", name);
        return nullptr;
    }
    std::string failure;
    auto folder = databaseFolder(failure);
    bool isDirectory = false;
    // A plain file at the folder's path counts as a missing folder. That case and an absent folder
    // leave `failure` empty and select message 15; a failed creation selects 16.
    if (failure.empty() && FileManager::defaultManager().fileExistsAtPath(*folder, &isDirectory) && isDirectory)
        return folder->stringByAppendingPathComponent(*name);
    // The folder the settings name, with the file system's reason when it could not be made.
    auto message = SRErrorManager::messageForErrorCode(failure.empty() ? 15 : 16, *"OVSQLiteBundle"_s);
    auto told = String::format(message->utf8(), folder, String::withUTF8(failure));
    if (folderFailure)
        *folderFailure = told;
    else
        SRErrorManager::outputMessage(*told);
    return nullptr;
}

bool OVSQLiteHostChannel::initWithDatabasePath(const String& path)
{
    if (!initWithHostName(*"127.0.0.1"_s))
        return false;
    pathToDatabase_ = String::withCharacters(path.characters());
    return true;
}

Ref<String> OVSQLiteHostChannel::pathForDatabaseNameOfChannel(const String* name) const
{
    // An empty path counts as none. With a path the name is ignored, so whatever name is asked
    // for, even nil, leads to the same file.
    return pathToDatabase_ && pathToDatabase_->length() ? pathToDatabase_ : pathForDatabaseName(name);
}

Ref<String> OVSQLiteHostChannel::adaptorName() { return "SQLite"_s; }

Ref<Array> OVSQLiteHostChannel::availableDatabaseNames()
{
    if (pathToDatabase_ && pathToDatabase_->length())
        return Array::withObjects({pathToDatabase_->lastPathComponent()});
    auto folder = defaultDatabaseDir();
    Array::Elements names;
    std::error_code error;
    // Without a folder the root is an empty path: opening it sets `error`, the loop body does not
    // run and the list comes out empty.
    std::filesystem::path root(folder ? folder->utf8() : std::string());
    // Only files that a database name can reach: those directly in the folder (names with "/" are
    // refused), not sub-folders or what lies in them.
    std::set<std::string> files;
    for (auto entry = std::filesystem::directory_iterator(root, error); !error && entry != std::filesystem::directory_iterator();
         entry.increment(error)) {
        // A separate error code, because `error` ends the walk: a file whose type cannot be read
        // is merely left out.
        std::error_code statusError;
        if (entry->is_regular_file(statusError))
            files.insert(entry->path().filename().string());
    }
    for (const std::string& file : files)
        if (!isJournalOfDatabaseIn(file, files))
            names.push_back(String::withUTF8(file));
    std::sort(names.begin(), names.end(), [](const Ref<Object>& left, const Ref<Object>& right) {
        return descriptionOf(left.get())->compare(*descriptionOf(right.get())) == ComparisonResult::Ascending;
    });
    return Array::withElements(std::move(names));
}

int32_t OVSQLiteHostChannel::statusForDatabaseNamed(const String& name)
{
    auto path = pathForDatabaseNameOfChannel(&name);
    return path && FileManager::defaultManager().fileExistsAtPath(*path) ? 2 : -1;
}

// Starting opens with SQLITE_OPEN_CREATE, which makes a missing file; an existing one is opened,
// not replaced.
bool OVSQLiteHostChannel::createDatabaseNamed(const String& name) { return startDatabaseNamed(name); }

bool OVSQLiteHostChannel::startDatabaseNamed(const String& name)
{
    auto path = pathForDatabaseNameOfChannel(&name);
    if (!path)
        return false;
    sqlite3* db = nullptr;
    int result = sqlite3_open_v2(path->utf8().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    SRLog("startDatabaseNamed %@ rc %d", path, result);
    // SQLite can hand out a handle even when opening fails, so it is closed whatever `result`
    // says; closing nullptr does nothing.
    sqlite3_close_v2(db);
    return result == SQLITE_OK;
}
