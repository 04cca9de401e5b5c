#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/WeakRef.h"

class Array;
class GSMarkupCarrier;
class GSPanel;
class OVDisplayGroup;
class OVRelationship;
class TableView;

// The small modal panel in which the person picks the relationship that links two objects after
// the desktop's link gesture: a table of the candidates' names, "Link" and "Cancel". One panel per
// process, made on first use from the form "CreateRelation" (whose carrier it owns; the outlets
// are weak) and reused; each run shows the relationships it is given. Main thread only.
class CreateRelationController : public Object {
    OBJECT_CLASS(CreateRelationController)
public:
    static CreateRelationController& controller();
    CreateRelationController();
    ~CreateRelationController() override;

    // The relationships the table shows, the first one selected.
    void setRelationships(const Array& relationships);
    // Runs the panel; the selected relationship when the person linked, nil when cancelled.
    OVRelationship* run();
    // Actions of "Link" and "Cancel".
    void stopModal();
    void abortModal();

    GSPanel* mainWin() const { return mainWin_.get(); }
    TableView* tableView() const { return tableView_.get(); }
    OVDisplayGroup* displayGroup() const { return displayGroup_.get(); }

private:
    void loadPanel();

    Ref<GSMarkupCarrier> markupCarrier_;
    WeakRef<GSPanel> mainWin_;
    WeakRef<TableView> tableView_;
    Ref<OVDisplayGroup> displayGroup_;
};
