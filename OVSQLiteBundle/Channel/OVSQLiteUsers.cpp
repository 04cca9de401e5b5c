// The users of an SQLite database: the table META_USERS with a password digest per user, and the
// model adapted to a database without server users.

#include "OVSQLiteBundle/Channel/OVSQLiteDatabaseChannel.h"

#include "Baserik/Data/SRDataExtension.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Cryptava/Digests/SRHTTPRequestLocalExtension.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "OVSQLiteBundle/Channel/OVSQLiteQuery.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"

#include <sqlite3.h>

namespace {

const String& userTableName()
{
    // Made on the first call and kept for the life of the process, so the reference and the
    // pointers taken from it stay valid.
    static const Ref<String> name = "META_USERS"_s;
    return *name;
}

// The text of the first column of the query's next row; nil without a row or for an empty text.
Ref<String> firstTextOfNextRow(OVSQLiteQuery& query)
{
    // The end of the rows and a failing step both answer nil; callers cannot tell them apart.
    if (sqlite3_step(query.statement()) != SQLITE_ROW)
        return nullptr;
    // The text is asked for before its length, so that the length is that of the UTF-8 form. The
    // String is made at once because SQLite's pointer holds only until the next step or finalize.
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(query.statement(), 0));
    int length = sqlite3_column_bytes(query.statement(), 0);
    return text && length > 0 ? String::withUTF8(std::string_view(text, static_cast<size_t>(length))) : nullptr;
}

// Steps the prepared write in a transaction of its own, unless the connection has one open, which
// it then joins; SQLITE_OK, or the failing code with the own transaction rolled back.
int stepWriteInOwnTransaction(sqlite3* db, sqlite3_stmt* statement)
{
    // Autocommit is off exactly while a transaction is open; BEGIN inside one would fail, as
    // SQLite does not nest them.
    const bool ownTransaction = sqlite3_get_autocommit(db) != 0;
    int result = ownTransaction ? sqlite3_exec(db, "BEGIN TRANSACTION", nullptr, nullptr, nullptr) : SQLITE_OK;
    // A failed BEGIN skips both the write and the COMMIT, and its code is returned.
    if (result == SQLITE_OK)
        result = sqlite3_step(statement) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
    // COMMIT can fail as well, for instance with SQLITE_BUSY, and then leaves the transaction open
    // for the rollback below.
    if (result == SQLITE_OK && ownTransaction)
        result = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // SQLite ends the transaction by itself on some errors, such as a full disk; autocommit is
    // then on again and ROLLBACK would only fail. A joined transaction is left to whoever opened
    // it.
    if (result != SQLITE_OK && ownTransaction && !sqlite3_get_autocommit(db))
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return result;
}

} // namespace

// Maps _User_ to META_USERS, the table that the queries below use directly, so both ways reach the
// same rows. Its relationships and defaultGroupId go before the four entities are removed.
void OVSQLiteDatabaseChannel::customizeModel(OVModel& model)
{
    if (auto user = model.entityNamed(*"_User_"_s)) {
        user->setExternalName(&userTableName());
        user->setIsViewEntity(false);
        for (const char* name : {"defaultGroup", "groups", "group_Users"})
            user->removeRelationship(*String::withUTF8(name));
        user->removeAttribute(*"defaultGroupId"_s);
    }
    // An entity the model does not have is passed over.
    for (const char* name : {"_Row_Privileges_Defaults_", "_Table_", "_Group_User_", "_Group_"})
        if (auto entity = model.entityNamed(*String::withUTF8(name)))
            model.removeEntity(entity.get());
}

// Tables only, without views. Nil means the query failed, which userTableExists counts as no
// table.
Ref<Array> OVSQLiteDatabaseChannel::existingTableNames()
{
    OVSQLiteQuery query(db_, "SELECT NAME FROM sqlite_master where TYPE = @type;");
    if (!query.isPrepared() || !query.bindText("@type", *"table"_s)) {
        SRLogString(*query.failureText("existingTableNames"));
        return nullptr;
    }
    auto names = MutableArray::array();
    while (auto name = firstTextOfNextRow(query))
        names->addObject(name.get());
    return names;
}

bool OVSQLiteDatabaseChannel::userTableExists()
{
    auto names = existingTableNames();
    return names && names->containsObject(&userTableName());
}

// Answers nothing: a missing table, a known user and a failed write are only logged. Names are
// stored in upper case, so "anna" becomes "ANNA", and the other methods here convert theirs the
// same way before they search.
void OVSQLiteDatabaseChannel::createUser(const String& user)
{
    static const char* operation = "createUser:";
    if (!userTableExists()) {
        SRLog("No table META_USERS so far!");
        return;
    }
    auto name = user.uppercaseString();
    if (knowsUser(*name)) {
        SRLog("User %@ already exists", name);
        return;
    }
    SRLog("Inserting user %@ ...", name);
    // Only the name is written; the password comes later through setPassword.
    OVSQLiteQuery insert(db_, "INSERT INTO META_USERS (USER_NAME) VALUES (@userName)");
    if (!insert.isPrepared() || !insert.bindText("@userName", *name)) {
        SRLogString(*insert.failureText(operation));
        return;
    }
    const int result = stepWriteInOwnTransaction(db_, insert.statement());
    SRLog("rc %d", result);
    if (result != SQLITE_OK)
        SRLog("SQL error: %@", String::withUTF8(sqlite3_errmsg(db_)));
}

bool OVSQLiteDatabaseChannel::knowsUser(const String& user)
{
    // Without this check the lookup could not be prepared on a database that has no META_USERS,
    // and would log an error for an ordinary case.
    if (!userTableExists())
        return false;
    OVSQLiteQuery lookup(db_, "SELECT USER_NAME FROM META_USERS WHERE USER_NAME = @userName");
    if (!lookup.isPrepared() || !lookup.bindText("@userName", *user.uppercaseString())) {
        SRLogString(*lookup.failureText("knowsUser:"));
        return false;
    }
    return firstTextOfNextRow(lookup) != nullptr;
}

// Failures go to SRErrorManager instead of the log. The table is not checked first: without
// META_USERS the statement cannot be prepared, and that is the message given.
bool OVSQLiteDatabaseChannel::removeUser(const String& user)
{
    auto name = user.uppercaseString();
    OVSQLiteQuery remove(db_, "DELETE FROM META_USERS WHERE USER_NAME = @userName");
    if (!remove.isPrepared() || !remove.bindText("@userName", *name)) {
        SRErrorManager::inputMessage(*remove.failureText("removeUser:"));
        return false;
    }
    if (stepWriteInOwnTransaction(db_, remove.statement()) != SQLITE_OK) {
        SRErrorManager::inputMessage(*String::format("The user %@ cannot be removed: %@", name, String::withUTF8(sqlite3_errmsg(db_))));
        return false;
    }
    // A DELETE that matches no row still succeeds, so only the count of changed rows shows an
    // unknown user. COMMIT does not alter that count.
    if (sqlite3_changes(db_) == 0) {
        SRErrorManager::inputMessage(*String::format("There is no user %@", name));
        return false;
    }
    return true;
}

// The hex form of the SHA-512 of user and password joined, nil counting as empty: "ANNA" and "pw"
// digest "ANNApw". The user's name is taken as given, so it must have the same case whenever
// digests are compared.
Ref<String> OVSQLiteDatabaseChannel::digestedPassword(const String* password, const String* user)
{
    auto text = String::format("%@%@", user ? user : &*""_s, password ? password : &*""_s);
    return hexRepresentation(*sha512DataForString(*text));
}

// Nil for an unknown user, for one without a password and for a failed query alike.
Ref<String> OVSQLiteDatabaseChannel::digestedPasswordForUser(const String& user)
{
    OVSQLiteQuery query(db_, "SELECT PASSWORD FROM META_USERS WHERE USER_NAME = @userName");
    if (!query.isPrepared() || !query.bindText("@userName", *user.uppercaseString())) {
        SRLogString(*query.failureText("digestedPasswordForUser:"));
        return nullptr;
    }
    auto digest = firstTextOfNextRow(query);
    // A password's digest is as good as the password to whoever reads the log: only whether there is one.
    SRLog("Returning digestedPasswordForUser %@", digest ? "(stored digest)"_s : "(none)"_s);
    return digest;
}

// Changes the user's object in the editing context and does not save it here. An unknown user is
// passed over silently.
void OVSQLiteDatabaseChannel::setPassword(const String& password, const String& user, OVEditingContext& editingContext)
{
    auto name = user.uppercaseString();
    auto object = editingContext.objectForEntityName(*"_User_"_s, *"username"_s, name.get());
    if (!object)
        return;
    // Digested with the upper case name, the form in which createUser stores it.
    object->takeValueForKey(digestedPassword(&password, name.get()).get(), "password"_s.get());
    OVModel* model = editingContext.model();
    if (!model)
        return;
    auto& connection = *model->connectionDictionary();
    auto* connectionUser = as<String>(connection.objectForKey("userName"));
    // When the connection's own user gets the new password, the connection dictionary must follow,
    // or it would keep the old one. It takes the password itself, not the digest, and the names
    // are compared in upper case.
    if (connectionUser && connectionUser->uppercaseString()->isEqual(name.get()))
        connection.setObjectForKey(String::withCharacters(password.characters()).get(), "password");
}
