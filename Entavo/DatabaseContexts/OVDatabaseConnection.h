#pragma once

#include "Platform/Core/Runtime/Class.h"

class Dictionary;
class OVDatabaseEditingContext;

// A log-on to a database: builds the object-store model for the connection dictionary, creates
// one editing context of the process-wide context class on it and keeps it until the connection
// goes, which shuts the context down. Main thread only.
class OVDatabaseConnection : public Object {
    OBJECT_CLASS(OVDatabaseConnection)
public:
    OVDatabaseConnection() = default;
    ~OVDatabaseConnection() override;

    // The class every later connection instantiates (OVDatabaseEditingContext until replaced); it
    // must derive from OVDatabaseEditingContext.
    static void setContextClass(const Class& contextClass);
    static const Class& contextClass();

    // initWithConnectionDictionary:updateSchema:changes: — NO when any step fails (the context is
    // dropped). With updateSchema the schema is brought up to the model (nothing is dropped) and
    // the category and type rows and the database's root identity entry are created; `changes`,
    // when given, tells whether that created rows.
    bool initWithConnectionDictionary(const Dictionary& connectionDictionary, bool updateSchema = true, bool* changes = nullptr);
    static Ref<OVDatabaseConnection> connectionWithConnectionDictionary(const Dictionary& connectionDictionary, bool updateSchema = true,
        bool* changes = nullptr);

    // YES when the database has its user table but lacks tables or columns of today's object
    // store (a database of an older version); nothing is changed.
    static bool schemaIsOutdated(const Dictionary& connectionDictionary);

    OVDatabaseEditingContext* editingContext() const noexcept { return editingContext_.get(); }
    void saveChanges();

private:
    Ref<OVDatabaseEditingContext> editingContext_;
};
