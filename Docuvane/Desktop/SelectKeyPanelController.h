#pragma once

#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Markup/GSMarkupMadeObject.h"
#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Core/Runtime/WeakRef.h"

class Array;
class GSPanel;
class OVDisplayGroup;
class String;
class TableView;
class TextField;

// Posted when a key was chosen in the key panel, with the panel's controller as object and the
// chosen key under "key" (absent when no row was selected).
DECLARE_NOTIFICATION_NAME(SelectKeyPanelSelectedNotificationName);

// The small panel "SelectKeyPanel" in which a key is picked from a list: one row {"key": key} per
// key, a label saying what the key is for, and "Choose", which closes the panel (it stays loaded)
// and posts the key. Main thread only.
class SelectKeyPanelController : public Object, public GSMarkupMadeObject {
    OBJECT_CLASS(SelectKeyPanelController)
public:
    // Loads the panel (logged when its resource gives no table).
    SelectKeyPanelController();
    ~SelectKeyPanelController() override;

    // One row per key when keys are given (nil keeps the rows); the label shows the text.
    void setKeys(const Array* keys, const String& label);
    // The panel in front, placed where new windows go.
    void show();
    // The panel's action: the selected row's key posted, the panel closed.
    void select();

    GSPanel* panel() const;
    TableView* tableView() const { return tableView_.get(); }
    TextField* labelField() const { return labelField_.get(); }
    OVDisplayGroup* keyGroup() const { return keyGroup_.get(); }

private:
    Ref<GSMarkupCarrier> carrier_;
    Ref<OVDisplayGroup> keyGroup_;
    WeakRef<TableView> tableView_;
    WeakRef<TextField> labelField_;
};
