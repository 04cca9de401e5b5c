/*
 * Administers users through SQL text sent over the channel's own session, so each step depends on
 * which user that session is at the moment. The operations that create, drop or alter users first
 * switch to "_SYSTEM", do and end their work there, and then switch the session on to ROOT, to the
 * channel's user or to the requested user. The channel's stored password, or the one passed to the
 * session switch, authorizes those steps. Failures surface differently: createUser at most adds a
 * message, removeUser also answers NO, while setPassword and setSessionAuthorization can throw.
 */
#include "OVFrontBaseBundle/Channel/OVFrontBaseDatabaseChannel.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/SQL/OVSQLNames.h"
#include "OVFrontBaseBundle/Types/FrontBaseTypes.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/FBAccess/FBPasswordDigest.h"

// The server keeps the users: the model's user entity becomes a view on its user list, and the
// statements here create users, change passwords and switch the session's user. Names reach the
// statements quoted; a name that is no plain identifier is refused before any statement is sent.

namespace {

// The text with every "'" doubled, for a literal.
Ref<String> literalText(const String* text)
{
    // A lone quote would end the SQL literal early: o'neil becomes o''neil. Null gives the empty
    // text, so callers can format the result without testing it.
    return text ? text->stringByReplacingOccurrencesOfString(*"'"_s, *"''"_s) : String::string();
}

} // namespace

// Turns the group and privilege entities into views on what the server itself keeps. An entity the
// model does not have is skipped, so partial models pass through unharmed.
void OVFrontBaseChannelBase::useServerViewsForGroupsAndPrivileges(OVModel& model)
{
    const char* const serverViews[][2] = {{"_Group_", "INFORMATION_SCHEMA.GROUPS"}, {"_Group_User_", "INFORMATION_SCHEMA.GROUP_USERS"},
        {"_Table_", "INFORMATION_SCHEMA.TABLES"}, {"_Row_Privileges_Defaults_", "INFORMATION_SCHEMA.ROW_PRIVILEGES_DEFAULTS"}};
    for (const auto& [entityName, view] : serverViews) {
        if (auto entity = model.entityNamed(*String::withUTF8(entityName))) {
            entity->setIsViewEntity(true);
            entity->setExternalName(String::withUTF8(view).get());
        }
    }
}

void OVFrontBaseDatabaseChannel::customizeModel(OVModel& model)
{
    // Types and group views come before the lookup of the user entity, because a model without
    // "_User_" returns early and still needs both.
    FrontBaseTypes::adaptExternalTypesOfModel(model);
    useServerViewsForGroupsAndPrivileges(model);
    auto user = model.entityNamed(*"_User_"_s);
    if (!user)
        return;
    user->setIsViewEntity(true);
    user->setExternalName("INFORMATION_SCHEMA.USERS"_s.get());
    // The server's user list shows each user's default group by its key; the groups of a user are
    // reached through the membership view instead.
    for (const char* relationship : {"groups", "group_Users"})
        user->removeRelationship(*String::withUTF8(relationship));
}

Ref<String> OVFrontBaseDatabaseChannel::currentUser()
{
    // The query needs a transaction: an open one is used as it is, otherwise the multi-user mode
    // is set first. Nil therefore means either that the mode was refused or that the query gave no
    // value.
    if (!hasTransaction() && !setMultiUserTransactionMode())
        return nullptr;
    return as<String>(firstValueOfQuery(*"VALUES(CURRENT_USER);"_s));
}

Ref<String> OVFrontBaseDatabaseChannel::currentSchema()
{
    if (!hasTransaction() && !setMultiUserTransactionMode())
        return nullptr;
    return as<String>(firstValueOfQuery(*"VALUES(CURRENT_SCHEMA);"_s));
}

void OVFrontBaseDatabaseChannel::createUser(const String& user)
{
    auto name = user.uppercaseString();
    auto current = currentUser();
    if (current && current->isEqualToString(name.get()))
        return;
    // The name goes into CREATE USER below without quotes, so this check is what keeps it a single
    // identifier there.
    if (!isPlainSQLIdentifier(*name)) {
        SRErrorManager::addMessage(*String::format("createUser: %@ is no valid user name", name));
        return;
    }
    if (hasTransaction() || setMultiUserTransactionMode()) {
        // A user the server already lists ends the call here, before the session leaves its
        // current user. When no transaction mode can be set, the lookup is skipped and the
        // creation is tried directly.
        auto found = firstValueOfQuery(*String::format("SELECT USER_NAME FROM \"META\".\"USERS\" WHERE USER_NAME = '%@';", name));
        if (found)
            return;
    }
    auto password = literalText(userPassword().get());
    executeSQL(*String::format("SET SESSION AUTHORIZATION '_SYSTEM', '%@';", password));
    executeSQL(*String::format("CREATE USER %@;", name));
    // The name is quoted here but not in CREATE USER. Both mean the same user because it was
    // upper-cased first, and SQL folds unquoted names to upper case.
    executeSQL(*String::format("SET DEFAULT SCHEMA \"ROOT\" FOR USER \"%@\";", name));
    commit();
    executeSQL(*String::format("SET SESSION AUTHORIZATION 'ROOT', '%@';", password));
}

bool OVFrontBaseDatabaseChannel::removeUser(const String& user)
{
    auto name = user.uppercaseString();
    if (!isPlainSQLIdentifier(*name)) {
        SRErrorManager::inputMessage(*String::format("removeUser: %@ is no valid user name", name));
        return false;
    }
    auto password = literalText(userPassword().get());
    executeSQL(*String::format("SET SESSION AUTHORIZATION '_SYSTEM', '%@';", password));
    Ref<String> error;
    // The commit runs only after a successful DROP. If the commit is what fails, the error text
    // stays nil, which the message below turns into "the commit failed".
    const bool dropped = executeSQL(*String::format("DROP USER \"%@\" CASCADE;", name), nullptr, &error) && commit();
    // Runs whether or not the drop worked, otherwise the session would stay with the system user's
    // rights.
    executeSQL(*String::format("SET SESSION AUTHORIZATION '%@', '%@';", literalText(username().get()), password));
    if (!dropped)
        SRErrorManager::inputMessage(*String::format("The user %@ cannot be removed: %@", name, error ? error.get() : &*"the commit failed"_s));
    return dropped;
}

void OVFrontBaseDatabaseChannel::setPassword(const String& newPassword, const String& user, OVEditingContext& editingContext)
{
    // Unlike in the other operations the name is not upper-cased: the quoted statement and the
    // digest both use it as passed, so its case matters.
    if (!isPlainSQLIdentifier(user)) {
        SRErrorManager::addMessage(*String::format("setPassword: %@ is no valid user name", Ref<String>(const_cast<String*>(&user))));
        return;
    }
    auto password = literalText(userPassword().get());
    executeSQL(*String::format("SET SESSION AUTHORIZATION '_SYSTEM', '%@';", password));
    executeSQL(*"SET TRANSACTION ISOLATION LEVEL SERIALIZABLE, LOCKING PESSIMISTIC;"_s);
    // Keeps the one or two ALTER USER statements below pending until the explicit commit or
    // rollback, so ROOT and "_SYSTEM" change together or not at all.
    executeSQL(*"SET COMMIT FALSE;"_s);
    Ref<String> refusal;
    bool changed = executeSQL(
        *String::format("ALTER USER \"%@\" SET PASSWD '%@';", Ref<String>(const_cast<String*>(&user)), digestedPassword(&newPassword, &user)),
        nullptr, &refusal);
    // The system user shares ROOT's password (the session above opened with it): it follows in
    // the same transaction, so the next administration still reaches it.
    const bool sharedWithSystem = user.uppercaseString()->isEqualToASCII("ROOT");
    // The digest is made from password and user name together, so "_SYSTEM" gets its own digest of
    // the same password instead of ROOT's. A refusal here also clears the flag and undoes the
    // first change.
    if (changed && sharedWithSystem)
        changed = executeSQL(*String::format("ALTER USER \"_SYSTEM\" SET PASSWD '%@';", digestedPassword(&newPassword, &*"_SYSTEM"_s)), nullptr, &refusal);
    if (changed) {
        // The model's connection dictionary gets the new password only if it logs on as the
        // changed user, compared without case: "root" matches "ROOT". Later connections made from
        // it then use the password the server now expects.
        if (OVModel* model = editingContext.model()) {
            auto& connection = model->connectionDictionary();
            auto* connectionUser = connection ? as<String>(connection->objectForKey("userName")) : nullptr;
            if (connectionUser && connectionUser->uppercaseString()->isEqualToString(user.uppercaseString().get()))
                connection->setObjectForKey(String::withCharacters(newPassword.characters()).get(), "password");
        }
        commit();
    } else {
        rollbackAndNotify(false);
    }
    // The session goes back to ROOT, with ROOT's new password when that is what changed.
    if (changed && sharedWithSystem) {
        // Must precede the switch below, which authenticates with this text, and it updates the
        // stored password that later switches to "_SYSTEM" rely on.
        setUserPassword(newPassword);
        password = literalText(&newPassword);
    }
    // Comes before the exception for a refused change, so the caller catches it with the session
    // already sent back to ROOT.
    executeSQL(*String::format("SET SESSION AUTHORIZATION 'ROOT', '%@';", password));
    // A refused change is the caller's failure, not a change made.
    if (!changed)
        throw InternalInconsistencyException(
            String::format("The password of %@ was not changed: %@", Ref<String>(const_cast<String*>(&user)), refusal));
}

void OVFrontBaseDatabaseChannel::setSessionAuthorization(const String& user, const String* superPassword)
{
    auto name = user.uppercaseString();
    if (hasTransaction())
        throw InternalInconsistencyException(SRErrorManager::messageForErrorCode(5, *"OVFrontBaseBundle"_s));
    if (!isPlainSQLIdentifier(*name))
        throw InternalInconsistencyException(String::format("set session authorization %@ failed!", name));
    if (superPassword) {
        auto password = literalText(superPassword);
        // The attempt doubles as the test for an existing user: success ends the call, and a
        // failure is taken to mean that the user has yet to be created.
        if (executeSQL(*String::format("SET SESSION AUTHORIZATION '%@','%@'", name, password)))
            return;
        executeSQL(*String::format("SET SESSION AUTHORIZATION '_SYSTEM','%@'", password));
        executeSQL(*String::format("CREATE USER \"%@\"", name));
        // The new user logs on with the password it was created with.
        if (superPassword->length() > 0)
            executeSQL(*String::format("ALTER USER \"%@\" SET PASSWD '%@';", name, digestedPassword(superPassword, name.get())));
        // The user is committed before its schema is created, so a failing schema statement, which
        // rolls back the open transaction, does not take the new user with it.
        commit();
        executeSQL(*String::format("CREATE SCHEMA AUTHORIZATION \"%@\"", name));
        commit();
    } else {
        if (executeSQL(*String::format("SET SESSION AUTHORIZATION '%@'", name)))
            return;
        executeSQL(*"SET SESSION AUTHORIZATION '_SYSTEM'"_s);
        executeSQL(*String::format("CREATE USER \"%@\"", name));
        executeSQL(*String::format("CREATE SCHEMA AUTHORIZATION \"%@\"", name));
    }
    executeSQL(*String::format("SET DEFAULT SCHEMA \"%@\" for user \"%@\"", name, name));
    commit();
    // No password is given, since this switch starts from the "_SYSTEM" session set up above. It
    // is the one statement of the creation path whose result is checked, so an earlier failure
    // shows up here.
    if (!executeSQL(*String::format("SET SESSION AUTHORIZATION '%@'", name)))
        throw InternalInconsistencyException(String::format("set session authorization %@ failed!", name));
}

Ref<String> OVFrontBaseDatabaseChannel::digestedPassword(const String* password, const String* user)
{
    // An empty or null password stays the empty text and is not digested. A null user counts as an
    // empty name in the digest.
    if (!password || password->length() == 0)
        return String::string();
    return FBPasswordDigest::digestPassword(*password, user ? *user : *String::string());
}
