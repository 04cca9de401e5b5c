#pragma once

#include "Entavo/tests/ChannelTestSupport.h"
#include "Platform/Core/Values/String.h"

#include <string>

class MutableDictionary;
class OVDatabaseConnection;
class OVEditingContext;
class OVObject;
struct sqlite3;

Ref<String> contactsBenchText(const std::string& text);
// The load average of the last minute, reported beside the figures; -1 when unknown.
double contactsBenchLoadAverage();
// A new object of the entity, inserted into the context.
Ref<OVObject> contactsBenchInsertedObject(OVEditingContext& context, const char* entity);
// Runs the statement on the open database through the sqlite3 API and reads every column of
// every row; the rows. Raises std::runtime_error with SQLite's message when it does not run.
size_t contactsBenchSelectRows(sqlite3& database, const std::string& sql);

// An SQLite file in a scratch folder holding the program's imported model and the contacts
// module, as the program leaves it after its first log-on; the business plug-in loaded. The
// contacts benchmarks fill it with their rows and time the module against the same SELECTs
// through the sqlite3 API.
class ContactsBenchFile {
public:
    ContactsBenchFile();
    ~ContactsBenchFile();
    ContactsBenchFile(const ContactsBenchFile&) = delete;
    ContactsBenchFile& operator=(const ContactsBenchFile&) = delete;

    // A ROOT log-on whose context knows the module's entities and logic, as a form's does.
    Ref<OVDatabaseConnection> logOn(bool updateSchema = false) const;
    // A further user of the database, without password.
    void addUser(const char* name) const;
    // Opens the file for the anchors' reads, once the rows are saved.
    void openForReading();
    // Runs the statement through the sqlite3 API and reads every column of every row.
    size_t selectRows(const std::string& sql) const;

private:
    // Adaptor, database and file, without user.
    Ref<MutableDictionary> connectionDictionary() const;
    void importModule();

    ScratchFolder folder_;
    Ref<String> path_;
    sqlite3* database_ = nullptr;
};
