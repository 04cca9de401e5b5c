#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Support/FunctionRef.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>

class Array;
class Data;
class Date;
class Dictionary;
class MutableDictionary;
class OBModel;
class OVDatabaseEditingContext;
class OVModel;

// The logged-on connection of one user to one database for one model ("Meta", the meta tables,
// unless told otherwise): it brings up brand-new databases, secures the meta tables when it may
// change the schema, stores and reads the class model, the classes bundles and the translations,
// and administers the database's users and groups.
//
// Adaptor-specific work goes through the channel: the schema synchronisation by the selector the
// adaptors register, users through `createUser`, `removeUser` and `setPassword`. Group and
// privilege statements are the server's SQL, sent as direct SQL with checked, quoted names.
//
// Owns its editing context and shuts it down when it goes. Main thread only.
//
// Files: FBMetaController.cpp (creation, fresh databases, authorization),
// FBMetaControllerUsers.cpp (users and groups), FBMetaControllerModel.cpp (class model, classes
// bundles, translations).
class FBMetaController : public Object {
    OBJECT_CLASS(FBMetaController)
public:
    FBMetaController() = default;
    ~FBMetaController() override;

    // Class-wide settings. Users kind 1 hides the system users from `users`, 2 also "ROOT", any
    // other kind nobody (default 1).
    static void setUsersKind(int32_t kind);
    static int32_t usersKind();
    static void setAllowSchemaModification(bool flag);
    static bool allowSchemaModification();

    // initWithConnectionDic:username:password:databasePassword:model:allowSchemaModification: — the
    // connection dictionary ("hostName", "databaseName", "port", "adaptorName", "pathToDatabase").
    // NO with the reasons output or in the error manager's buffer; nothing is left behind.
    bool initWithConnectionDic(const Dictionary& connectionDictionary, const String* username, const String* password,
        const String* databasePassword, const String& modelName, bool allowSchemaModification);
    // The same on the model "Meta" with the class-wide allow setting; subclasses on a model of
    // their own override it (connections make their meta controller through it by class name).
    virtual bool initWithConnectionDic(const Dictionary& connectionDictionary, const String* username, const String* password,
        const String* databasePassword);

    // Connection ---------------------------------------------------------------------------------
    OVDatabaseEditingContext* editingContext() const noexcept { return editingContext_.get(); }
    // The model's connection dictionary.
    Ref<MutableDictionary> connectionDictionary() const;
    bool isSystemSession() const noexcept { return isSystemSession_; }
    bool isRootSession() const noexcept { return isRootSession_; }
    // "ROOT" in a root connection, else the connection's user name.
    Ref<String> currentUser() const;
    // Switches to pessimistic access and lets the adaptor create the missing meta tables.
    bool secureExistenceOfMetaTables();
    // These make sure the context has its database channel; the database user stays the
    // connection's (the channel switches to "_SYSTEM" itself where the server wants it).
    void setRootAuthorization() { setSessionAuthorization("ROOT"_s.get()); }
    void setMetaAuthorization() { setSessionAuthorization("META"_s.get()); }
    void setSystemAuthorization() { setSessionAuthorization("_SYSTEM"_s.get()); }
    void setSessionAuthorization(const String* user);

    // Users and groups (FBMetaControllerUsers.cpp) ------------------------------------------------
    // Row dictionaries ("keyValueDic") of "_User_", hiding the users the users kind hides.
    Ref<Array> users();
    Ref<Array> groups();
    Ref<Array> membersOfGroup(const String& group);
    Ref<String> defaultGroupForUser(const String& user);
    Ref<Object> defaultPrivilegesForUser(const String* user, const String* tableName);
    // Whether the database keeps groups (with their members and the users' default groups) and
    // default row privileges: a database without them (an SQLite file, whose adaptor takes their
    // entities out of the model) refuses their changes with the message "NoGroups" or
    // "NoRowPrivileges" and sends nothing.
    bool keepsGroups() const;
    bool keepsRowPrivileges() const;
    // Each answers whether the database took the change; a refusal is logged or reported.
    bool addGroup(const String& group);
    bool removeGroup(const String& group);
    // The user exists afterwards under its upper-cased name, with no password until one is set.
    bool addUser(const String& user);
    bool removeUser(const String& user);
    // The user's password through the adaptor (the server's own, or the digest in META_USERS).
    bool setPassword(const String& password, const String& user);
    bool setDefaultGroup(const String* group, const String& user);
    bool setDefaultPrivileges(const String& privileges, const String* user, const Array& tables);
    bool addMember(const String& user, const String& group);
    bool removeMember(const String& user, const String& group);

    // Model and resources (FBMetaControllerModel.cpp) --------------------------------------------
    // Brings the schema in line with the class model and stores it; NO, the reason reported and
    // nothing stored, when the synchronisation is refused or fails.
    bool setOBModel(OBModel& model, bool allowDestruction);
    bool setOBModelPropertyList(const Object& propertyList, bool allowDestruction);
    // The stored class model of the "_Model_" row "ROOT"; nil when there is none or it cannot be
    // decoded.
    Ref<Object> obmodelPropertyList();
    Ref<Object> obmodelPropertyListFromSchema(const String& name);
    // Setting the key counters from a model is not done here yet: it only says so in the log.
    void setUniqueWithModel(OVModel* model);
    Ref<Date> propertyListDate();
    // Reads the bundle at the path as a file wrapper (within the wrapper's bounds) and stores its
    // serialized form with setClassesBundle; a path that cannot be read says so and answers NO.
    bool setClassesBundleFromPath(const String& path, int32_t platform);
    // Stores the bundle for the platform in the row "ROOT" (made when missing); NO (error 2 of
    // "Appterra") when it is not stored.
    bool setClassesBundle(Data* bundle, int32_t platform);
    Ref<Data> classesBundleForPlatform(int32_t platform);
    Ref<Date> classesBundleDateForPlatform(int32_t platform);
    // Key → value of every translation of the language; nil for no language or no rows.
    Ref<Dictionary> translationDicForLanguage(const String* language);
    // Each dictionary ("translationId", "language", "key", "value") updates the row of its id or
    // makes one; saved together.
    bool setTranslationDics(const Array& translations);

protected:
    // Ends the read transaction of a lookup unless unsaved work is pending.
    void endRead();

private:
    // The fresh-database roads of the creation; each answers the connection's context or nil.
    Ref<OVDatabaseEditingContext> bringUpFreshFrontBaseDatabase(OVModel& model);
    Ref<OVDatabaseEditingContext> bringUpFreshSQLiteDatabase(OVModel& model);
    // The value of the last "_Platform_" row of the platform under "ROOT".
    Ref<Object> platformValue(int32_t platform, const char* key);
    bool keepsEntity(const char* entityName) const;
    // What an administration statement changes.
    enum class Administered { Groups, RowPrivileges };
    // NO after saying so when the database keeps none of it.
    bool keepsOrSays(Administered changed) const;
    // "ALTER GROUP ... ADD|DROP USER ...", in a system connection only.
    bool changeMembership(const String& user, const String& group, const char* change);
    // Runs the statements the function builds (names checked there) as direct SQL and commits;
    // NO when building or a statement fails (logged, or reported when `report`), or when the
    // database keeps none of what they change (said so, nothing sent).
    bool runAdministration(Administered changed, FunctionRef<Ref<Array>()> statements, bool report);

    Ref<OVDatabaseEditingContext> editingContext_;
    Ref<String> user_;
    Ref<String> password_;
    bool isSystemSession_ = false;
    bool isRootSession_ = false;
};
