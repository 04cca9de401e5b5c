#pragma once

#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>

class Data;
class Dictionary;
class MutableArray;
class MutableDictionary;
class Notification;
class OVEditingContext;
class OVObject;
class OVObjectID;
class SRConnection;
class SRDatabaseConnection;
class SRProtocol;

// Posted by the shared manager on the main thread when an editing program it started reports a
// save of its embedded database; user information "globalID": the record's global identity text.
DECLARE_NOTIFICATION_NAME(ImbeddedDatatbaseRemoteDatabaseFeedbackNotification);

// An embedded database is an SDM_ImbeddedDatabase record whose "dbcontents" hold a whole SQLite
// database file. To use it the file is written into the cache folder "Library/SQLite/Cache" of the
// user's home ("ImbeddedDatabase_<primary key>.slb"; the folder mode 0700, the file 0600, written
// through a temporary file and a rename) and the path kept as the record's transient
// "tempDatabasePath"; after changes the file is read back into the record. Only a file of the
// SQLite format no longer than the setting SDMImbeddedDatabaseSizeLimit (1 GiB) is read back.
//
// The shared manager does the file work for every record; a manager made with
// initWithImbeddedDatabase has one record's database open and reads the file back after each save
// there. Main thread only.
//
// Separate programs edit an embedded database: the program "<name>.app/<name>" of a code project
// in the folder of the setting SDMEditingApplicationsFolder (default "Applications" below the root
// prefix), started with the cache path, the feedback port and the record's global identity. After
// each save it calls storeDidSaveForImbeddedDatabaseID: (ImbeddedDatatbaseFeedbackProtocol) on the
// feedback server, which the shared manager serves on 127.0.0.1 at the port of the setting
// SDMImbeddedDatabaseFeedbackPort (47021; 0 a free port). A report counts only for a record whose
// editing program this manager started; the record then reads back its own cache file.
class SDMImbeddedDatabaseManager : public Object {
    OBJECT_CLASS(SDMImbeddedDatabaseManager)
public:
    SDMImbeddedDatabaseManager();
    ~SDMImbeddedDatabaseManager() override;

    static SDMImbeddedDatabaseManager& sharedManager();

    // The cache file of the record; nil for a record without primary key or when the cache folder
    // cannot be made.
    static Ref<String> dbPathForImbeddedDatabase(OVObject* record);
    // Writes the record's contents to its cache file and keeps the path in the record; a cache
    // file that already holds exactly that database (no journal beside it, no second name) stays.
    // nil (the failure logged) for no record, no contents or a failed write.
    Ref<String> writeFileSystemDatabaseForImbeddedDatabase(OVObject* record);
    // Reads the cache file back into the record's contents and saves the record's context unless
    // it had other unsaved changes before; NO without a kept path or when the file cannot be read
    // or is no SQLite database within the size limit.
    bool readAndSaveFileSystemDatabaseForImbeddedDatabase(OVObject* record);
    // After a save in a context on the record's cache file (its model editor's, its forms'), the
    // same; a context on another database changes nothing (NO).
    bool readBackSaveOfContext(OVEditingContext& saved, OVObject* record);
    // Forgets the kept path of a cache file; the file stays.
    void closeAndRemoveFileSystemDatabaseForImbeddedDatabase(OVObject* record);
    // The kept path, else the file written now.
    Ref<String> cachePathWritingWhenMissing(OVObject* record);
    // The connection dictionary of the record's cache file (written when missing), opened by the
    // user of the record's own database. For a record without contents a new database is brought
    // up in a new cache file and read back into the record. nil when that cannot be done.
    Ref<MutableDictionary> connectionDictionaryBringingUp(OVObject* record);

    // Opens the record's database from its cache file (written before): through the shared context
    // of the main database's entry for that file, else a connection of its own, registered under
    // the opened database's identification when it has one. NO when it cannot be opened.
    bool initWithImbeddedDatabase(OVObject& record);
    OVEditingContext* imbeddedDatabaseContext() const { return imbeddedDatabaseContext_.get(); }
    // The record, fetched again by its identity from its context.
    Ref<OVObject> imbeddedDatabase() const;
    void didSaveChanges(Notification* notification);

    // "obmodel" (the class model as property list) and "formDic" (form descriptions by
    // identifier) of the record's database; nil when it cannot be opened.
    Ref<Dictionary> orvantaDictionaryForImbeddedDatabase(OVObject* record);
    // Stores the dictionary's class model (the schema follows, columns may be dropped, after the
    // confirmation every schema change asks) and forms into the record's database, then reads the
    // file back into the record. NO when cancelled or failed.
    bool writeOrvantaDictionaryForImbeddedDatabase(const Dictionary& dictionary, OVObject* record);

    // The feedback server, made on first use; NO when it cannot be bound.
    bool createRemoteAppFeedbackConnection();
    // The port the feedback server listens on; 0 while there is none.
    int feedbackPort() const;
    // Starts the editing program of the code project's name on the record's cache file (written
    // when missing), with the feedback server running. NO, logged, when the name is no plain file
    // name, there is no cache file or server, or the program cannot be started.
    bool startEditingApplication(OVObject& record, const String& applicationName);
    // Posts ImbeddedDatatbaseRemoteDatabaseFeedbackNotification for a record whose editing program
    // was started here; other reports are logged and dropped.
    void storeDidSaveForImbeddedDatabaseID(Object* globalIDText);

    // The database of the file when it begins as an SQLite database, as its connections see it (with
    // its write-ahead log), within the size limit; else nil (logged).
    static Ref<Data> readSQLiteFile(const String& path);
    static int64_t sizeLimit();

private:
    void rememberWrittenFile(String& path);
    // The record's kept path, else its cache path when this process wrote that file.
    Ref<String> keptCachePath(OVObject& record) const;

    Ref<OVEditingContext> editingContext_;
    Ref<OVObjectID> imbeddedDatabaseID_;
    Ref<SRDatabaseConnection> databaseConnection_;
    Ref<OVEditingContext> imbeddedDatabaseContext_;
    ObserverToken saveObservation_;
    Ref<SRConnection> connection_;
    Ref<MutableArray> startedEditors_;
    Ref<MutableArray> writtenFiles_;
};

// The settings: the size limit in bytes, the feedback port, the folder of the editing programs.
inline constexpr const char* SDMImbeddedDatabaseSizeLimitKey = "SDMImbeddedDatabaseSizeLimit";
inline constexpr const char* SDMImbeddedDatabaseFeedbackPortKey = "SDMImbeddedDatabaseFeedbackPort";
inline constexpr const char* SDMEditingApplicationsFolderKey = "SDMEditingApplicationsFolder";

// What the feedback server answers, for the editing programs too.
const SRProtocol& imbeddedDatabaseFeedbackProtocol();

// Whether the name may name a program file: not empty, no "/", not "." or "..", no leading "-",
// no control character.
bool isPlainFileName(const String& name);

// The cache file of the embedded database a database entry's path names, written again when it is
// missing: only a path holding "SQLite" whose file is "ImbeddedDatabase_<primary key>.slb" (the
// key within 32 bits) of a record in the receiver's context. The file is always written to the
// record's own cache path (the category SDMImbeddedDatabaseExtension of OVObject answers
// "secureExistenceOfImbeddedDatabaseFileSystemRepresentationForPathToDatabase:" so).
void secureExistenceOfImbeddedDatabaseFile(OVObject& receiver, Object* path);
