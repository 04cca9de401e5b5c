/*
 * Carries whole SQLite databases between the bytes in a record and a private cache file, so that
 * sessions, connections and separate programs can open them by path. Going out, the contents are
 * compared with the file, written if they differ, and the path is remembered both in the record
 * and in the shared manager. Coming back, that remembered path leads to the file, which is
 * checked, serialized through SQLite and stored in the record. A read-back therefore needs an
 * earlier write or a path set on the record. Editing programs report their saves over a loopback
 * connection, and such a report ends in a notification.
 */
#include "Docuvane/Desktop/SDMImbeddedDatabaseManager.h"

#include "Appterra/Databases/SRDatabasesManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/MetaObjects/TXDatabase.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Baserik/RemoteMessaging/SRProtocol.h"
#include "Entavo/Identities/OVGlobalID.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Processes/Task.h"
#include "Quarivo/Sessions/QuarivoController.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

DEFINE_NOTIFICATION_NAME(ImbeddedDatatbaseRemoteDatabaseFeedbackNotification);
// The selector strings are the names callers go by. "storeDidSaveForImbeddedDatabaseID:" also
// stands in imbeddedDatabaseFeedbackProtocol, so both places must change together.
DEFINE_CLASS(SDMImbeddedDatabaseManager, Object, c.method("didSaveChanges:", &SDMImbeddedDatabaseManager::didSaveChanges);
    c.method("storeDidSaveForImbeddedDatabaseID:", &SDMImbeddedDatabaseManager::storeDidSaveForImbeddedDatabaseID););
DEFINE_CATEGORY(OVObject, SDMImbeddedDatabaseExtension,
    c.method("secureExistenceOfImbeddedDatabaseFileSystemRepresentationForPathToDatabase:", &secureExistenceOfImbeddedDatabaseFile););

namespace {

const String& tempDatabasePathKey()
{
    static const Ref<String> key = "tempDatabasePath"_s;
    return *key;
}

const String& dbcontentsKey()
{
    static const Ref<String> key = "dbcontents"_s;
    return *key;
}

// 1,073,741,824 bytes. The shift is done on an int64_t, so a larger exponent would not overflow an
// int.
constexpr int64_t DefaultSizeLimit = int64_t {1} << 30;
constexpr int DefaultFeedbackPort = 47021;

// Accepts the setting as a number or as text: "48000" gives 48000, text without leading digits
// gives 0, and a missing setting gives the default. The range is checked later, in
// createRemoteAppFeedbackConnection.
int configuredFeedbackPort()
{
    Ref<Object> value = UserDefaults::standardUserDefaults().objectForKey(*String::withUTF8(SDMImbeddedDatabaseFeedbackPortKey));
    auto* number = as<Number>(value.get());
    if (auto* text = as<String>(value.get()))
        return std::atoi(text->utf8().c_str());
    return number ? number->intValue() : DefaultFeedbackPort;
}

Ref<String> editingApplicationsFolder()
{
    auto* folder = as<String>(UserDefaults::standardUserDefaults().objectForKey(*String::withUTF8(SDMEditingApplicationsFolderKey)).get());
    // An empty setting counts as none; otherwise the launch path would start at the root of the
    // file system.
    if (folder && folder->length())
        return Ref<String>(folder);
    return String::withUTF8(ProcessInfo::rootPrefix()->utf8() + "/Applications");
}

// The folder, made 0700 when missing; it must be a folder of this user (no link to elsewhere).
bool securePrivateFolder(const std::string& path)
{
    // A folder that already exists is no failure here; the check below decides whether it may be
    // used.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        SRLog("Cannot make the folder %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    struct stat info {};
    // lstat looks at the entry itself, so a symbolic link fails the folder test even when it
    // points to a folder of this user.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        SRLog("%s is no folder of this user: no embedded database is cached there", path.c_str());
        return false;
    }
    return true;
}

// "Library/SQLite/Cache" in the home folder, the last 0700 whatever it was.
Ref<String> cacheFolder()
{
    std::string folder = FileManager::defaultManager().homeDirectory()->utf8();
    // mkdir makes one level at a time, so each level is made and checked before the next is
    // appended. A home of "/home/u" ends as "/home/u/Library/SQLite/Cache".
    for (const char* component : {"Library", "SQLite", "Cache"}) {
        folder += "/";
        folder += component;
        if (!securePrivateFolder(folder))
            return nullptr;
    }
    // mkdir leaves the mode of an existing folder as it was, so the mode of the last level is set
    // explicitly.
    if (::chmod(folder.c_str(), 0700) != 0)
        return nullptr;
    return String::withUTF8(folder);
}

// The SQLite file at the path, opened by the user of the database the record lies in.
Ref<MutableDictionary> sqliteConnectionDictionary(const String& path, OVObject* record)
{
    auto dictionary = MutableDictionary::dictionary();
    dictionary->setObjectForKey(const_cast<String*>(&path), "pathToDatabase");
    dictionary->setObjectForKey("SQLite"_s.get(), "adaptorName");
    // The adaptor names its users' database by the file's name.
    const std::string file = path.utf8();
    // "/a/SQLite/Cache/ImbeddedDatabase_42.slb" gives "ImbeddedDatabase_42.slb". Without a slash,
    // rfind gives npos, which wraps to 0 when 1 is added, and the whole path is the name.
    dictionary->setObjectForKey(String::withUTF8(file.substr(file.rfind('/') + 1)).get(), "databaseName");
    OVEditingContext* context = record ? record->editingContext() : nullptr;
    OVModel* model = context ? context->model() : nullptr;
    const Dictionary* credentials = model ? model->connectionDictionary().get() : nullptr;
    // A credential that the record's database lacks is left out, so readers of the dictionary must
    // expect the key to be absent.
    for (const char* key : {"userName", "password", "databasePassword"}) {
        if (Object* value = credentials ? credentials->objectForKey(key) : nullptr)
            dictionary->setObjectForKey(value, key);
    }
    return dictionary;
}

// The form session on the record's database file (brought up when the file is empty); nil when it
// cannot be opened.
Ref<QuarivoController> sessionOnDatabase(const String& path, OVObject& record)
{
    Ref<MutableDictionary> dictionary = sqliteConnectionDictionary(path, &record);
    auto credential = [&](const char* key) { return as<String>(dictionary->objectForKey(key)); };
    const String* user = credential("userName");
    auto session = make<QuarivoController>();
    // The session gets "ROOT" as its user when the record's database names none; the two passwords
    // are passed as null when absent.
    if (!session->initWithConnectionDic(*dictionary, user ? user : "ROOT"_s.get(), credential("password"), credential("databasePassword")))
        return nullptr;
    return session;
}

// Whether the cache file already is the database of the contents: a regular file of this user
// with no second name, holding exactly these bytes, and no journal or write-ahead log beside it
// that could make its database another. A file kept so is made 0600, as a written one is.
bool cacheFileHolds(const std::string& file, const Data& contents)
{
    for (const char* journal : {"-wal", "-journal"}) {
        struct stat info {};
        // An empty journal is tolerated because it can change nothing. Anything but a regular file
        // under that name counts as a difference, whatever its size.
        if (::lstat((file + journal).c_str(), &info) == 0 && (!S_ISREG(info.st_mode) || info.st_size > 0))
            return false;
    }
    // A missing file and a symbolic link both fail to open. The answer is then false, which makes
    // the caller write the file.
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0)
        return false;
    struct stat info {};
    // The questions go to the open descriptor, not to the path, so they concern the very file
    // whose bytes are compared below. A different length settles the matter without reading.
    bool same = ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_nlink == 1
        && static_cast<uint64_t>(info.st_size) == contents.length();
    // Compared piece by piece: no second buffer of the database's size.
    std::vector<uint8_t> piece(same ? size_t {1} << 18 : 0);
    const auto* bytes = static_cast<const uint8_t*>(contents.bytes());
    // Contents of 600,000 bytes are read as 262,144, 262,144 and 75,712. A short read is fine,
    // since the offset advances by what was really read. An error, an early end of file or a
    // differing piece clears the flag and ends the loop. Empty contents skip the loop and match an
    // empty file.
    for (size_t offset = 0; same && offset < contents.length();) {
        const ssize_t read = ::pread(descriptor, piece.data(), std::min(piece.size(), contents.length() - offset), static_cast<off_t>(offset));
        same = read > 0 && std::memcmp(piece.data(), bytes + offset, static_cast<size_t>(read)) == 0;
        offset += same ? static_cast<size_t>(read) : 0;
    }
    // A file whose mode cannot be set counts as different, so the caller goes on to its own
    // writing step and reports a failure there.
    same = same && ::fchmod(descriptor, 0600) == 0;
    ::close(descriptor);
    return same;
}

bool hasSQLiteHeader(const std::string& file)
{
    // The array has 16 bytes: 15 characters and the closing zero, which is part of the SQLite file
    // header too. A file shorter than 16 bytes is therefore refused.
    static constexpr char header[] = "SQLite format 3";
    char read[sizeof header] = {};
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0)
        return false;
    const ssize_t length = ::read(descriptor, read, sizeof read);
    ::close(descriptor);
    return length == static_cast<ssize_t>(sizeof read) && std::memcmp(read, header, sizeof header) == 0;
}

// The primary key a cache file's name carries: "ImbeddedDatabase_<digits>.slb" in a path holding
// "SQLite", the number within 32 bits; else 0.
uint32_t primaryKeyOfCacheFile(const std::string& path)
{
    static constexpr std::string_view prefix = "ImbeddedDatabase_";
    static constexpr std::string_view extension = ".slb";
    const size_t slash = path.rfind('/');
    const std::string_view name = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    if (path.find("SQLite") == std::string::npos || !name.starts_with(prefix) || !name.ends_with(extension))
        return 0;
    // The subtraction cannot wrap: the prefix ends in "_" and the extension starts with ".", so
    // they cannot overlap in a name that passed both tests. "ImbeddedDatabase_42.slb" has 23
    // characters, and 23 - 17 - 4 leaves the 2 of "42".
    const std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - extension.size());
    // Ten digits are enough for 4294967295, and even 9999999999 fits the 64-bit sum, so the loop
    // cannot overflow before the range check.
    if (digits.empty() || digits.size() > 10)
        return 0;
    uint64_t key = 0;
    for (char digit : digits) {
        if (digit < '0' || digit > '9')
            return 0;
        key = key * 10 + static_cast<uint64_t>(digit - '0');
    }
    // 4294967295 is accepted and 4294967296 gives 0. As 0 means "no key", a file numbered 0 is
    // treated like a foreign name.
    return key <= UINT32_MAX ? static_cast<uint32_t>(key) : 0;
}

} // namespace

const SRProtocol& imbeddedDatabaseFeedbackProtocol()
{
    // The protocol is defined on the first call and the same object is handed out afterwards.
    static const SRProtocol& protocol = SRProtocol::define("ImbeddedDatatbaseFeedbackProtocol", {
        SRProtocol::onewayMethod<Ref<String>>("storeDidSaveForImbeddedDatabaseID:"),
    });
    return protocol;
}

void secureExistenceOfImbeddedDatabaseFile(OVObject& receiver, Object* pathValue)
{
    auto* path = as<String>(nilForNull(pathValue));
    OVEditingContext* context = receiver.editingContext();
    // An existing file is left as it is, whatever it holds; this function just fills in a missing
    // one.
    if (!path || !context || FileManager::defaultManager().fileExistsAtPath(*path))
        return;
    const uint32_t primaryKey = primaryKeyOfCacheFile(path->utf8());
    Ref<OVEntity> entity = primaryKey ? context->entityNamed(*"SDM_ImbeddedDatabase"_s, true) : nullptr;
    Ref<OVObject> record = entity ? context->objectForObjectID(*OVObjectID::objectIDWithEntity(entity.get(), primaryKey)) : nullptr;
    if (record)
        SDMImbeddedDatabaseManager::sharedManager().writeFileSystemDatabaseForImbeddedDatabase(record.get());
}

SDMImbeddedDatabaseManager::SDMImbeddedDatabaseManager() = default;

SDMImbeddedDatabaseManager::~SDMImbeddedDatabaseManager() = default;

SDMImbeddedDatabaseManager& SDMImbeddedDatabaseManager::sharedManager()
{
    // The lists of written files and started editors have no lock, so the shared manager must stay
    // on one thread.
    assertMainThread();
    // Keeps its creator's reference for the life of the process.
    static SDMImbeddedDatabaseManager* shared = new SDMImbeddedDatabaseManager();
    return *shared;
}

int64_t SDMImbeddedDatabaseManager::sizeLimit()
{
    auto* limit = as<Number>(UserDefaults::standardUserDefaults().objectForKey(*String::withUTF8(SDMImbeddedDatabaseSizeLimitKey)).get());
    // Zero, negative and non-numeric settings fall back to the default. The setting is read on
    // each call, so a change applies from the next check on.
    return limit && limit->longLongValue() > 0 ? limit->longLongValue() : DefaultSizeLimit;
}

Ref<String> SDMImbeddedDatabaseManager::dbPathForImbeddedDatabase(OVObject* record)
{
    Ref<Object> primaryKey = record ? record->primaryKey() : nullptr;
    auto* number = as<Number>(nilForNull(primaryKey.get()));
    if (!number)
        return nullptr;
    // Asking for the path also makes the cache folder, or corrects its mode; the file itself is
    // not touched. Primary key 42 gives "ImbeddedDatabase_42.slb".
    Ref<String> folder = cacheFolder();
    if (!folder)
        return nullptr;
    return String::withUTF8(folder->utf8() + "/ImbeddedDatabase_" + std::to_string(number->longLongValue()) + ".slb");
}

Ref<String> SDMImbeddedDatabaseManager::writeFileSystemDatabaseForImbeddedDatabase(OVObject* record)
{
    if (!record)
        return nullptr;
    auto* contents = as<Data>(nilForNull(record->valueForKey(dbcontentsKey()).get()));
    if (!contents)
        return nullptr;
    Ref<String> path = dbPathForImbeddedDatabase(record);
    if (!path) {
        SRLog("No cache file for the embedded database %@", record->primaryKey().get());
        return nullptr;
    }
    // A file that already holds the database (read back from it, or written before) stays.
    if (!cacheFileHolds(path->utf8(), *contents)) {
        // A file made 0600 first: the atomic write keeps the mode of the file it replaces.
        int descriptor = ::open(path->utf8().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        // The mode given to open applies just to a newly created file, so an existing one gets its
        // mode here, before the database is written.
        const bool secured = descriptor >= 0 && ::fchmod(descriptor, 0600) == 0;
        if (descriptor >= 0)
            ::close(descriptor);
        // A failure returns before the path is remembered, so a later call tries the write again
        // unless a path was kept earlier.
        if (!secured || !contents->writeToFile(*path, true)) {
            SRLog("Writing to %@ failed!", path.get());
            return nullptr;
        }
    }
    // The path is remembered twice: in this record object, and in the manager's list, through
    // which another object for the same row finds it.
    record->setIVarObject(path.get(), tempDatabasePathKey());
    rememberWrittenFile(*path);
    return path;
}

void SDMImbeddedDatabaseManager::rememberWrittenFile(String& path)
{
    if (!writtenFiles_)
        writtenFiles_ = MutableArray::array();
    // The list compares by text, so writing the same file again adds no second entry.
    if (!writtenFiles_->containsObject(&path))
        writtenFiles_->addObject(&path);
}

Ref<String> SDMImbeddedDatabaseManager::keptCachePath(OVObject& record) const
{
    if (auto* kept = as<String>(record.iVarObjectForKey(tempDatabasePathKey()).get()))
        return Ref<String>(kept);
    // The same row in another context (a form's) shares the file this process wrote for it.
    Ref<String> path = writtenFiles_ ? dbPathForImbeddedDatabase(&record) : nullptr;
    // A file that merely exists on disk, left by an earlier run for instance, does not count: the
    // path must be in the list of this process.
    return path && writtenFiles_->containsObject(path.get()) ? path : nullptr;
}

Ref<Data> SDMImbeddedDatabaseManager::readSQLiteFile(const String& path)
{
    const std::string file = path.utf8();
    struct stat info {};
    // A symbolic link is refused here, since lstat reports the link and not its target.
    if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        SRLog("The embedded database file %@ cannot be read", &path);
        return nullptr;
    }
    // Checked before SQLite opens the file, so an oversized one is turned away without being
    // loaded into memory.
    if (info.st_size > sizeLimit()) {
        SRLog("The embedded database file %@ has %lld bytes, more than the limit of %lld", &path, static_cast<long long>(info.st_size),
            static_cast<long long>(sizeLimit()));
        return nullptr;
    }
    // The signature is tested first, so a file of another kind is reported as such and SQLite does
    // not open it.
    if (!hasSQLiteHeader(file)) {
        SRLog("The file %@ is no SQLite database: it is not read back", &path);
        return nullptr;
    }
    // The database as its connections see it: the file with what its write-ahead log holds.
    sqlite3* database = nullptr;
    Ref<Data> bytes;
    sqlite3_int64 size = 0;
    if (sqlite3_open_v2(file.c_str(), &database, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr) == SQLITE_OK) {
        // The image SQLite allocated becomes the data itself.
        if (unsigned char* image = sqlite3_serialize(database, "main", &size, 0)) {
            // The size is tested again because the write-ahead log can enlarge the image: with a
            // limit of 1024 MiB, a 900 MiB file passes the first test but may serialize to 1100
            // MiB. The image must be freed exactly once, either by the data object that takes it
            // over or right here.
            if (size <= sizeLimit())
                bytes = Data::withBytesNoCopy(image, static_cast<size_t>(size), sqlite3_free);
            else
                sqlite3_free(image);
        }
    }
    // Runs after a failed open too: SQLite usually hands out a handle even then, and closing a
    // null one does nothing.
    sqlite3_close(database);
    if (!bytes)
        SRLog("The embedded database %@ (%lld bytes) cannot be read within the limit of %lld bytes", &path, static_cast<long long>(size),
            static_cast<long long>(sizeLimit()));
    return bytes;
}

bool SDMImbeddedDatabaseManager::readAndSaveFileSystemDatabaseForImbeddedDatabase(OVObject* record)
{
    if (!record)
        return false;
    OVEditingContext* context = record->editingContext();
    // Must be asked before the contents are set, because setting them is itself a change. With
    // other edits pending, the new contents wait in the context and are saved together with those.
    const bool hadChanges = context && context->hasChanges();
    Ref<String> path = keptCachePath(*record);
    if (!path)
        return false;
    Ref<Data> bytes = readSQLiteFile(*path);
    if (!bytes)
        return false;
    record->takeValueForKey(bytes.get(), dbcontentsKey());
    if (context && !hadChanges)
        context->saveChanges();
    return true;
}

bool SDMImbeddedDatabaseManager::readBackSaveOfContext(OVEditingContext& saved, OVObject* record)
{
    Ref<String> path = record ? keptCachePath(*record) : nullptr;
    OVModel* model = saved.model();
    Object* savedPath = model ? model->connectionDictionary()->objectForKey("pathToDatabase") : nullptr;
    // The paths are compared as text. This keeps a save in some other database from triggering a
    // read-back of this record's file.
    if (!path || !path->isEqual(savedPath))
        return false;
    return readAndSaveFileSystemDatabaseForImbeddedDatabase(record);
}

void SDMImbeddedDatabaseManager::closeAndRemoveFileSystemDatabaseForImbeddedDatabase(OVObject* record)
{
    Ref<String> path = record ? keptCachePath(*record) : nullptr;
    if (!path || !path->utf8().ends_with(".slb"))
        return;
    // Both memories of the path must be cleared; with one left, keptCachePath would still find it.
    // The next use then goes through the write step, which compares the file with the record's
    // contents again.
    record->setIVarObject(nullptr, tempDatabasePathKey());
    if (writtenFiles_)
        writtenFiles_->removeObject(path.get());
}

Ref<String> SDMImbeddedDatabaseManager::cachePathWritingWhenMissing(OVObject* record)
{
    if (!record)
        return nullptr;
    // A kept path is returned without comparing file and contents. Writing here could overwrite
    // edits in the file that have not been read back yet.
    if (Ref<String> kept = keptCachePath(*record))
        return kept;
    return writeFileSystemDatabaseForImbeddedDatabase(record);
}

bool SDMImbeddedDatabaseManager::initWithImbeddedDatabase(OVObject& record)
{
    // These members are set before the checks, so after a false result the manager may be partly
    // filled.
    editingContext_ = record.editingContext();
    imbeddedDatabaseID_ = record.objectID();
    Ref<String> path = dbPathForImbeddedDatabase(&record);
    if (!editingContext_ || !imbeddedDatabaseID_ || !path)
        return false;
    OVModel* mainModel = editingContext_->model();
    if (mainModel && mainModel->entityNamed(*"TXDatabase"_s)) {
        // Looks for a database entry whose path is this cache file. Sharing its context avoids a
        // second connection to the same file.
        Ref<OVObject> entry = editingContext_->objectForEntityName(*"TXDatabase"_s, *"pathToDatabase"_s, path.get());
        if (OVEditingContext* shared = entry ? SRDatabasesManager::sharedManager().sharedEditingContextForTXDatabase(entry.get()) : nullptr)
            imbeddedDatabaseContext_ = shared;
    }
    if (!imbeddedDatabaseContext_) {
        auto dictionary = sqliteConnectionDictionary(*path, &record);
        auto connection = make<SRDatabaseConnection>();
        if (!connection->initWithSQLiteConnectionDic(*dictionary, editingContext_.get()))
            return false;
        // The manager holds both the connection and its context, so neither is released while the
        // manager needs them.
        databaseConnection_ = connection;
        imbeddedDatabaseContext_ = connection->editingContext();
        OVModel* model = imbeddedDatabaseContext_->model();
        Ref<OVObject> root = model && model->entityNamed(*"TXDatabase"_s) ? TXDatabase::rootDatabaseWithEditingContext(*imbeddedDatabaseContext_) : nullptr;
        auto* identification = root ? as<String>(nilForNull(root->valueForKey(*"identification"_s).get())) : nullptr;
        if (identification && identification->length()) {
            SRDatabasesManager::sharedManager().registerDatabaseConnection(*connection, *identification);
            // The peer entry is made in the main database, and just when its model has the entity
            // for it.
            if (mainModel && mainModel->entityNamed(*"TXDatabase"_s)) {
                auto* name = as<String>(nilForNull(record.valueForKey(*"name"_s).get()));
                TXDatabase::secureExistenceOfPeerEntryForUniqueIdent(*identification, name, *dictionary, *editingContext_);
            }
        }
    }
    // Listens to the opened context alone, not to saves elsewhere. The callback holds a bare
    // pointer to this manager, so the observation must not outlast it.
    saveObservation_ = NotificationCenter::defaultCenter().observe(&OVEditingContextDidSaveChangesNotification, imbeddedDatabaseContext_.get(),
        [this](Notification& notification) { didSaveChanges(&notification); });
    return true;
}

Ref<OVObject> SDMImbeddedDatabaseManager::imbeddedDatabase() const
{
    return editingContext_ && imbeddedDatabaseID_ ? editingContext_->objectForObjectID(*imbeddedDatabaseID_) : nullptr;
}

void SDMImbeddedDatabaseManager::didSaveChanges(Notification*)
{
    Ref<OVObject> record = imbeddedDatabase();
    // The read-back needs a kept path, and this manager opened the file without setting one, so
    // the path is filled in first.
    if (record && !record->iVarObjectForKey(tempDatabasePathKey()))
        record->setIVarObject(dbPathForImbeddedDatabase(record.get()).get(), tempDatabasePathKey());
    // Goes to the shared manager because the list of written files is kept there; a record that is
    // gone arrives as null and is refused.
    sharedManager().readAndSaveFileSystemDatabaseForImbeddedDatabase(record.get());
}

Ref<Dictionary> SDMImbeddedDatabaseManager::orvantaDictionaryForImbeddedDatabase(OVObject* record)
{
    Ref<String> path = cachePathWritingWhenMissing(record);
    // A path implies a record, since cachePathWritingWhenMissing returns null for a null one, so
    // the dereference is covered.
    Ref<QuarivoController> session = path ? sessionOnDatabase(*path, *record) : nullptr;
    if (!session)
        return nullptr;
    Ref<Object> model = session->obmodelPropertyList();
    Ref<Dictionary> forms = session->formsDic();
    // Both keys are present in the result even if a part is missing; a Null object then stands in
    // its place.
    auto orNull = [](Ref<Object> value) { return value ? value : Ref<Object>(Null::null()); };
    return Dictionary::withEntries({{"obmodel"_s, orNull(model)}, {"formDic"_s, orNull(forms)}});
}

bool SDMImbeddedDatabaseManager::writeOrvantaDictionaryForImbeddedDatabase(const Dictionary& dictionary, OVObject* record)
{
    Ref<String> path = cachePathWritingWhenMissing(record);
    Ref<QuarivoController> session = path ? sessionOnDatabase(*path, *record) : nullptr;
    if (!session)
        return false;
    Object* model = nilForNull(dictionary.objectForKey("obmodel"));
    // The model comes first: if it is refused or cancelled, the forms stay unchanged and nothing
    // is read back. A missing or Null model skips this step.
    if (model && !session->setOBModelPropertyList(*model, true))
        return false;
    if (auto* forms = as<Dictionary>(dictionary.objectForKey("formDic")))
        session->setFormsDic(*forms);
    // Gives up this function's reference to the session before the file is read, rather than at
    // the end of the scope.
    session = nullptr;
    return readAndSaveFileSystemDatabaseForImbeddedDatabase(record);
}

Ref<MutableDictionary> SDMImbeddedDatabaseManager::connectionDictionaryBringingUp(OVObject* record)
{
    Ref<String> path = cachePathWritingWhenMissing(record);
    // Tells a record without contents from a failed write. If contents exist and the path is still
    // null, nothing new is made and the result is null.
    if (!path && record && !nilForNull(record->valueForKey(dbcontentsKey()).get())) {
        path = dbPathForImbeddedDatabase(record);
        // O_EXCL makes this fail when the file already exists, so a leftover file is not taken for
        // a fresh database. A missing path ends in the same failure.
        int descriptor = path ? ::open(path->utf8().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600) : -1;
        if (descriptor < 0) {
            SRLog("No new embedded database can be made at %@", path.get());
            return nullptr;
        }
        ::close(descriptor);
        // Opening a session on the empty file brings the database up, and the temporary session is
        // released before the read-back below. On failure the file is removed, because it would
        // make the exclusive create fail next time.
        if (!sessionOnDatabase(*path, *record)) {
            ::unlink(path->utf8().c_str());
            return nullptr;
        }
        // The path has to be remembered before the read-back, which starts from it.
        record->setIVarObject(path.get(), tempDatabasePathKey());
        rememberWrittenFile(*path);
        readAndSaveFileSystemDatabaseForImbeddedDatabase(record);
    }
    return path ? sqliteConnectionDictionary(*path, record) : nullptr;
}

bool isPlainFileName(const String& name)
{
    const std::string text = name.utf8();
    // The name is put into the launch path twice, so a slash or ".." could lead out of the folder
    // of editing programs.
    if (text.empty() || text == "." || text == ".." || text.front() == '-')
        return false;
    // The unsigned type matters for UTF-8: byte 0xC3 is 195 here and passes, while as a signed
    // char it would be -61 and count as a control character.
    for (unsigned char character : text)
        if (character == '/' || character < 0x20 || character == 0x7f)
            return false;
    return true;
}

bool SDMImbeddedDatabaseManager::createRemoteAppFeedbackConnection()
{
    // Repeated calls keep the running server, so the port already given to started programs stays
    // valid.
    if (connection_)
        return true;
    const int port = configuredFeedbackPort();
    // A port such as 70000 is refused without trying to listen. After a failure the member stays
    // null, so the next call tries again with the current setting.
    connection_ = port >= 0 && port <= 65535 ? SRConnection::initWithPortAtAddress(port, "127.0.0.1"_s.get()) : nullptr;
    if (!connection_) {
        SRLog("The feedback server of embedded databases cannot listen on port %d", port);
        return false;
    }
    connection_->setRootObject(Ref<Object>(this), &imbeddedDatabaseFeedbackProtocol());
    return true;
}

int SDMImbeddedDatabaseManager::feedbackPort() const { return connection_ ? connection_->port() : 0; }

bool SDMImbeddedDatabaseManager::startEditingApplication(OVObject& record, const String& applicationName)
{
    // Checked before anything else, so a bad name leaves no file written and no server started.
    if (!isPlainFileName(applicationName)) {
        SRLog("The code project name %@ names no program file: nothing is started", &applicationName);
        return false;
    }
    Ref<String> path = cachePathWritingWhenMissing(&record);
    Ref<OVGlobalID> identity = record.globalID();
    // The server must be listening before the launch, because its port is one of the program's
    // arguments.
    if (!path || !identity || !createRemoteAppFeedbackConnection())
        return false;
    const std::string name = applicationName.utf8();
    auto task = make<Task>();
    // The name "Ledger" gives "<folder>/Ledger.app/Ledger".
    task->setLaunchPath(String::withUTF8(editingApplicationsFolder()->utf8() + "/" + name + ".app/" + name));
    Ref<String> identityText = identity->stringRepresentation();
    // The order is a contract with the editing programs: cache path, port, identity. The port is
    // the one really listened on, as the setting may be 0 for a free port.
    task->setArguments(Array::withObjects({path, String::withUTF8(std::to_string(feedbackPort())), identityText}));
    std::string error;
    if (!task->launch(&error)) {
        SRLog("The editing program %@ cannot be started: %s", task->launchPath().get(), error.c_str());
        return false;
    }
    // Recorded after a successful launch, so a failed start authorizes no reports. The program
    // must send back exactly this text. Starting it again for the same record adds no second
    // entry.
    if (!startedEditors_)
        startedEditors_ = MutableArray::array();
    if (!startedEditors_->containsObject(identityText.get()))
        startedEditors_->addObject(identityText.get());
    return true;
}

void SDMImbeddedDatabaseManager::storeDidSaveForImbeddedDatabaseID(Object* globalIDText)
{
    auto* text = as<String>(globalIDText);
    // A value that is not a string becomes null and is dropped here, together with reports for
    // records whose editor was not started.
    if (!text || !startedEditors_ || !startedEditors_->containsObject(text)) {
        SRLog("A save report for %@ came for no editing program started here: ignored", text);
        return;
    }
    // No file is read at this point; the notification passes on just the identity text, and acting
    // on it is left to the observers.
    NotificationCenter::defaultCenter().postNotificationName(ImbeddedDatatbaseRemoteDatabaseFeedbackNotification, this,
        Dictionary::withEntries({{"globalID"_s, Ref<Object>(text)}}).get());
}
