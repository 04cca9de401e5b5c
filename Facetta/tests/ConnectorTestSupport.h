#pragma once

// What the connector tests share: persons (name, age, notes stored as data) in a database context on a temporary SQLite
// file, a fetched display group of them registered as "persons" in the load's name table, an
// owner that offers outlets and actions by name, and markup loads through the real loader.

#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Windows/Window.h"

#include <string>
#include <vector>

// The owner of the test loads: an outlet "nameField" (kept weakly), the actions "insertObject:",
// "showPerson:" and "fail:" (raises), which note what they are given, and its editing context.
class ConnectorTestOwner : public Object {
    OBJECT_CLASS(ConnectorTestOwner)
public:
    ConnectorTestOwner() = default;
    explicit ConnectorTestOwner(OVEditingContext* context) : context_(context) {}

    OVEditingContext* editingContext() const { return context_.get(); }
    Object* nameField() const { return nameField_.get(); }
    void setNameField(Object* field) { nameField_ = field; }
    void insertObject(Object* argument) { received.emplace_back(argument); }
    void showPerson(Object* person) { received.emplace_back(person); }
    void fail(Object* sender);

    std::vector<Ref<Object>> received;

private:
    WeakRef<OVEditingContext> context_;
    WeakRef<Object> nameField_;
};

class ConnectorTest : public DatabaseContextTest {
protected:
    void SetUp() override;
    void TearDown() override;
    Ref<OVModel> makeModel() override;

    // Loads the objects and connectors sections with "persons" in the name table; the test fails
    // when the load makes nothing.
    GSMarkupCarrier& load(const std::string& objects, const std::string& connectors);
    // The platform object of that name in the last load.
    template <class T = Object>
    T* named(const char* name) const
    {
        return as<T>(carrier ? carrier->platformObjectForKey(String::withUTF8(name).get()) : nullptr);
    }
    // A shown window holding the view.
    Window& showInWindow(View& view);
    std::string selectedName() const;

    Ref<OVDisplayGroup> persons;
    Ref<ConnectorTestOwner> owner;
    Ref<GSMarkupCarrier> carrier;
    std::vector<Ref<Window>> windows;
};
