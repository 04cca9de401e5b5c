#pragma once

#include "Platform/Core/Runtime/Class.h"

class ComboBox;
class Panel;
class TextField;

// The panel that creates a database on a watched host: a name and a host (the shared connection
// manager's hosts, "localhost" first chosen). A name that may not be sent is refused with a
// message, and nothing is created. One per process (controller); built in code with the outlets
// its markup document names, unless a subclass loads them (the fields are set by name). Main
// thread only.
class FBCreateDatabaseController : public Object {
    OBJECT_CLASS(FBCreateDatabaseController)
public:
    static FBCreateDatabaseController& controller();
    FBCreateDatabaseController();
    ~FBCreateDatabaseController() override;

    // The flag is accepted and not used. YES when a database was asked for.
    bool runModalAdvanced(bool advanced);

    // Actions.
    void stopModal(Object* sender);
    void abortModal(Object* sender);

    // Outlets.
    Panel& panel() const { return *panel_; }
    TextField& databaseNameField() const { return *databaseNameField_; }
    ComboBox& hostComboBox() const { return *hostComboBox_; }

protected:
    struct LoadedByOwner {};
    // The panel is left to the subclass, which loads its fields.
    explicit FBCreateDatabaseController(LoadedByOwner);
    // The monitored hosts, "localhost" chosen.
    void fillHostComboBox();
    bool hasFields() const { return databaseNameField_ && hostComboBox_; }

private:

    Ref<Panel> panel_;
    Ref<TextField> databaseNameField_;
    Ref<ComboBox> hostComboBox_;
};
