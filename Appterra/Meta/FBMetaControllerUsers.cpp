// The meta controller's users and groups: reads of the meta entities, users through the adaptor,
// and the server's group and privilege statements.

#include "Appterra/Meta/FBMetaController.h"

#include "Appterra/Framework/AppterraResources.h"
#include "Appterra/Meta/FBMetaRows.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/SQL/OVSQLNames.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Exception.h"

#include <cctype>
#include <string_view>

namespace {

// Null rows give an empty array, and elements that are no OVObject are left out. The callers build
// these dictionaries before they roll back the read.
Ref<Array> keyValueDics(const Array* rows)
{
    auto dictionaries = MutableArray::array();
    for (const auto& row : rows ? rows->elements() : Array::Elements {})
        if (auto* object = as<OVObject>(row.get()))
            dictionaries->addObject(object->keyValueDic().get());
    return dictionaries;
}

// The users the users kind hides from lists.
std::vector<const char*> hiddenUserNames(int32_t kind)
{
    if (kind == 1)
        return {"_SYSTEM", "META", "INFORMATION_SCHEMA", "_PUBLIC"};
    if (kind == 2)
        return {"_SYSTEM", "META", "INFORMATION_SCHEMA", "_PUBLIC", "ROOT"};
    return {};
}

// A privileges text as the server's statements take it ("USER=SELECT+UPDATE, *=SELECT"): words,
// commas, and the "=", "+" and "*" of the parts.
Ref<String> checkedPrivileges(const String& privileges)
{
    // The text goes into the statement unquoted, so these marks and ASCII letters and digits are
    // all it may hold. "USER=SELECT+UPDATE, *=SELECT" passes, while "SELECT; X" is refused at the
    // semicolon; quotes and parentheses are refused too. The test for 128 comes first because
    // isalnum is not defined for arbitrary UTF-16 values.
    static constexpr std::u16string_view marks = u"_, =+*";
    for (char16_t character : privileges.characters())
        if (!(character < 128 && (std::isalnum(static_cast<int>(character)) || marks.find(character) != std::u16string_view::npos)))
            throw InvalidArgumentException("The privileges \"" + privileges.utf8() + "\" hold more than words and commas.");
    return String::withCharacters(privileges.characters());
}

Ref<Array> oneStatement(Ref<String> statement) { return Array::withObjects({statement}); }

} // namespace

void FBMetaController::endRead()
{
    // A rollback would also drop pending changes, so with unsaved work the transaction stays open.
    if (editingContext_ && !editingContext_->hasChanges())
        editingContext_->rollback();
}

Ref<Array> FBMetaController::users()
{
    if (!editingContext_)
        return nullptr;
    auto* channel = editingContext_->databaseChannel();
    // Asked before the fetch, which may open a transaction itself. Only a transaction that was not
    // there before is rolled back below, so one the caller had open survives this read.
    const bool hadTransaction = channel && channel->hasTransaction();
    // One "not equal" condition for each hidden name, joined by AND: kind 1 gives four, kind 2
    // five, and any other kind none, which leaves every user in the list.
    auto conditions = MutableArray::array();
    for (const char* name : hiddenUserNames(usersKind()))
        conditions->addObject(OVKeyValueQualifier::qualifierWithKey(*"username"_s, Selector("isNotEqualTo:"), String::withUTF8(name)).get());
    auto users = keyValueDics(metaRows(*editingContext_, "_User_", OVAndQualifier::qualifierWithQualifierArray(*conditions)).get());
    if (!hadTransaction)
        editingContext_->rollback();
    return users;
}

Ref<Array> FBMetaController::groups()
{
    if (!editingContext_)
        return nullptr;
    auto groups = keyValueDics(metaRows(*editingContext_, "_Group_", nullptr).get());
    // Unlike endRead, this rollback does not look for unsaved changes, so call this with none
    // pending in the context. The same holds for the three lookups that follow.
    editingContext_->rollback();
    return groups;
}

Ref<Array> FBMetaController::membersOfGroup(const String& group)
{
    if (!editingContext_)
        return nullptr;
    // Through the membership rows: each leads to its user.
    auto links = metaRows(*editingContext_, "_Group_User_", keyEquals("_group_.groupName", Ref<Object>(const_cast<String*>(&group))));
    auto users = MutableArray::array();
    for (const auto& link : links ? links->elements() : Array::Elements {})
        if (auto* row = as<OVObject>(link.get()))
            if (auto user = row->valueForKey(*"_user_"_s))
                users->addObject(user.get());
    // The users are turned into dictionaries before the rollback, while the rows just read are
    // still current. Links without a user were left out above.
    auto members = keyValueDics(users.get());
    editingContext_->rollback();
    return members;
}

Ref<String> FBMetaController::defaultGroupForUser(const String& user)
{
    if (!editingContext_)
        return nullptr;
    // The fetch reads the row again, and a changed group key leads to the group it names now.
    auto row = lastMetaRow(*editingContext_, "_User_", keyEquals("username", Ref<Object>(const_cast<String*>(&user))));
    // A model without groups may lack this relationship, so it is looked up before the key path is
    // followed. No such user, no relationship and no default group all answer null.
    auto group = row && row->entity()->relationshipNamed(*"defaultGroup"_s) ? as<String>(row->valueForKeyPath(*"defaultGroup.groupName"_s)) : nullptr;
    editingContext_->rollback();
    return group;
}

Ref<Object> FBMetaController::defaultPrivilegesForUser(const String* user, const String* tableName)
{
    if (!editingContext_ || !tableName)
        return nullptr;
    auto conditions = MutableArray::array();
    conditions->addObject(keyEquals("table.tableName", Ref<Object>(const_cast<String*>(tableName))).get());
    // Without a user only the table restricts the search, and the last row fetched decides: with
    // rows for users A and then B, the answer is B's mask.
    if (user)
        conditions->addObject(keyEquals("user.username", Ref<Object>(const_cast<String*>(user))).get());
    auto row = lastMetaRow(*editingContext_, "_Row_Privileges_Defaults_", OVAndQualifier::qualifierWithQualifierArray(*conditions));
    auto mask = row ? row->valueForKey(*"mask"_s) : nullptr;
    editingContext_->rollback();
    return mask;
}

// The common road of the group and privilege changes: build the statements, check that the
// database keeps what they change, send them in order and commit once at the end. A statement that
// fails midway leads to a rollback instead of the commit. `report` only chooses between the error
// manager and the log for exceptions; the message of keepsOrSays comes either way.
bool FBMetaController::runAdministration(Administered changed, FunctionRef<Ref<Array>()> statements, bool report)
{
    if (!editingContext_)
        return false;
    setSystemAuthorization();
    try {
        // Held for the loop: a range over `*statements()` would outlive the array it ranges over.
        const auto list = statements();
        // Names are checked first: a refused name is told as such on every database.
        if (!keepsOrSays(changed))
            return false;
        for (const auto& statement : *list)
            editingContext_->executeDirectSQL(as<String>(statement.get()));
        auto* channel = editingContext_->databaseChannel();
        // A missing channel or a refused commit becomes an exception, so it is rolled back and
        // told like a failed statement.
        if (!channel || !channel->commit())
            throw SQLException("the administration statements could not be committed");
        return true;
    } catch (const Exception& exception) {
        editingContext_->rollback();
        if (report)
            SRErrorManager::reportException(exception);
        else
            SRLog("%@", &exception.reason());
        return false;
    }
}

bool FBMetaController::keepsEntity(const char* entityName) const
{
    // The false lets a missing entity come back as null, which is an ordinary answer here; newRow
    // passes true.
    return editingContext_ && editingContext_->entityNamed(*String::withUTF8(entityName), false);
}

bool FBMetaController::keepsGroups() const { return keepsEntity("_Group_"); }

bool FBMetaController::keepsRowPrivileges() const { return keepsEntity("_Row_Privileges_Defaults_"); }

bool FBMetaController::keepsOrSays(Administered changed) const
{
    const bool groups = changed == Administered::Groups;
    // Without a context nothing is sent anyway, and there is nothing to tell.
    if (!editingContext_ || (groups ? keepsGroups() : keepsRowPrivileges()))
        return true;
    appterraResourcesBundle();
    SRErrorManager::errorIdent(*String::withUTF8(groups ? "NoGroups" : "NoRowPrivileges"), appterraProjectKey());
    return false;
}

bool FBMetaController::addGroup(const String& group)
{
    // The lambda refers to the caller's name and runs before runAdministration returns, so nothing
    // may keep it longer. A failure goes to the log only.
    return runAdministration(
        Administered::Groups, [&] { return oneStatement(String::format("CREATE GROUP %@;", checkedQuotedIdentifier(group, "group"))); }, false);
}

bool FBMetaController::removeGroup(const String& group)
{
    return runAdministration(
        Administered::Groups, [&] { return oneStatement(String::format("DROP GROUP %@ CASCADE;", checkedQuotedIdentifier(group, "group"))); }, false);
}

bool FBMetaController::addUser(const String& user)
{
    // The upper-cased name is used for the check, the creation and the lookup: "anna" is created
    // and searched as "ANNA". A user who already existed therefore also gives true.
    auto name = user.uppercaseString();
    auto* channel = editingContext_ ? editingContext_->databaseChannel() : nullptr;
    if (!channel)
        return false;
    // Checked before the adaptor sees the name; a refused name changes nothing and is only logged.
    if (!isPlainSQLIdentifier(*name)) {
        SRLog("addUser: %@ is no plain identifier", name);
        return false;
    }
    setSystemAuthorization();
    channel->createUser(*name);
    // The adaptors do not answer whether the user was made: the user list does.
    const bool exists = lastMetaRow(*editingContext_, "_User_", keyEquals("username", name)) != nullptr;
    endRead();
    if (!exists)
        SRLog("addUser: the user %@ was not created", name);
    return exists;
}

bool FBMetaController::removeUser(const String& user)
{
    auto* channel = editingContext_ ? editingContext_->databaseChannel() : nullptr;
    if (!channel)
        return false;
    setSystemAuthorization();
    // An open transaction is rolled back first, so the adaptor starts without one; save pending
    // work before calling this. The name is passed on as given, without the upper-casing done in
    // addUser.
    if (channel->hasTransaction())
        editingContext_->rollback();
    return channel->removeUser(user);
}

bool FBMetaController::setPassword(const String& password, const String& user)
{
    auto name = user.uppercaseString();
    auto* channel = editingContext_ ? editingContext_->databaseChannel() : nullptr;
    if (!channel)
        return false;
    // The user is looked up first, so an unknown name gets a message of its own and never reaches
    // the adaptor.
    if (!lastMetaRow(*editingContext_, "_User_", keyEquals("username", name))) {
        SRErrorManager::inputMessage(*String::format("There is no user %@", name));
        endRead();
        return false;
    }
    // Ends the transaction of the lookup before the adaptor changes the password, unless unsaved
    // work is pending.
    endRead();
    try {
        channel->setPassword(password, *name, *editingContext_);
        // Where the password is a value of the user's row, the row is saved.
        if (editingContext_->hasChanges())
            editingContext_->saveChanges();
    } catch (const Exception& exception) {
        SRErrorManager::reportException(exception);
        return false;
    }
    return true;
}

bool FBMetaController::setDefaultGroup(const String* group, const String& user)
{
    return runAdministration(Administered::Groups,
        [&] {
            // No group becomes the bare SQL word NULL, which clears the default group. A group
            // that is really called "NULL" goes through the quoting and stays a name.
            auto groupName = group ? checkedQuotedIdentifier(*group, "group") : "NULL"_s;
            return oneStatement(String::format("ALTER USER %@ SET DEFAULT GROUP %@;", checkedQuotedIdentifier(user, "user"), groupName));
        },
        true);
}

// Makes one statement for each table, so two tables give two ALTER TABLE statements under one
// commit. They are all built before the first is sent: a bad third name stops the first two as
// well. An empty table list sends no statement and only commits.
bool FBMetaController::setDefaultPrivileges(const String& privileges, const String* user, const Array& tables)
{
    return runAdministration(Administered::RowPrivileges,
        [&] {
            auto statements = MutableArray::array();
            auto checked = checkedPrivileges(privileges);
            auto userPart = user ? String::format(" USER %@;", checkedQuotedIdentifier(*user, "user")) : String::string();
            for (const auto& element : tables) {
                auto* table = as<String>(element.get());
                // An element that is no string is refused like a bad name; only plain identifiers
                // are placed under "ROOT" below.
                if (!table || !isPlainSQLIdentifier(*table))
                    throw InvalidArgumentException("The table name \"" + descriptionOf(element.get())->utf8() + "\" is no plain identifier.");
                statements->addObject(
                    String::format("ALTER TABLE %@ SET DEFAULT PRIVILEGES (%@)%@", fullyQualifiedNameForTable(*table, &*"ROOT"_s), checked, userPart).get());
            }
            // Converted to Ref<Array>, the return type that runAdministration's function reference
            // declares.
            return Ref<Array>(statements);
        },
        true);
}

bool FBMetaController::addMember(const String& user, const String& group) { return changeMembership(user, group, "ADD"); }

bool FBMetaController::removeMember(const String& user, const String& group) { return changeMembership(user, group, "DROP"); }

bool FBMetaController::changeMembership(const String& user, const String& group, const char* change)
{
    // Tested before anything else, so a session without the flag gets this message even for a bad
    // name or a database without groups.
    if (!isSystemSession_) {
        SRErrorManager::errorIdent(*"UserMustBeSystem"_s, appterraProjectKey());
        return false;
    }
    return runAdministration(Administered::Groups,
        [&] {
            // The change goes into the SQL as it stands, unchecked, so it must remain one of the
            // fixed words "ADD" and "DROP" that addMember and removeMember pass.
            return oneStatement(String::format(
                "ALTER GROUP %@ %s USER %@;", checkedQuotedIdentifier(group, "group"), change, checkedQuotedIdentifier(user, "user")));
        },
        false);
}
