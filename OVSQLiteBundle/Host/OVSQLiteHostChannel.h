#pragma once

#include "Entavo/Adaptors/OVHostChannel.h"

// The SQLite adaptor's host channel. An SQLite database is one file: either one file the channel
// was made for, or a file in the database folder named like the database.
class OVSQLiteHostChannel : public OVHostChannel {
    OBJECT_CLASS(OVSQLiteHostChannel)
public:
    OVSQLiteHostChannel() = default;

    // "/Library/SQLite/Databases" under the root prefix; with the user default "SQLiteHomeBased"
    // the same folders in the home folder, created when missing (nil when that fails).
    static Ref<String> defaultDatabaseDir();
    // The file of the database name in the database folder. nil for no name, for a name that
    // leaves the folder ("/" or ".." in it), and when the folder is missing or cannot be made:
    // then `folderFailure`, when given, gets the message naming the folder and the reason
    // (message 15 or 16 of "OVSQLiteBundle"); without it the message is output.
    static Ref<String> pathForDatabaseName(const String* name, Ref<String>* folderFailure = nullptr);

    bool initWithDatabasePath(const String& path) override;
    // The file of the channel's path when it has one, else that of the name.
    Ref<String> pathForDatabaseNameOfChannel(const String* name) const;

    Ref<String> adaptorName() override;
    // The file name of the channel's path; otherwise the names of the files directly in the
    // database folder (sub-folders, which no database name can reach, are left out), sorted.
    Ref<Array> availableDatabaseNames() override;
    // 2 (running) when the file exists, -1 otherwise.
    int32_t statusForDatabaseNamed(const String& name) override;
    bool createDatabaseNamed(const String& name) override;
    // Opens the file, creating it when missing, and closes it again.
    bool startDatabaseNamed(const String& name) override;

private:
    Ref<String> pathToDatabase_;
};
