#pragma once

#include "Docuvane/Desktop/SDMInspectorPanel.h"

class SDMTableCarrier;

// The shared panel of a table placeholder in document text: tables hold no contents yet, so it
// shows the table's record (none for a placeholder) and saves the document. Main thread only.
//
// Ownership: the panel's carrier and display group are kept; the carrier is weak.
class SDMTableInspectorController : public Object {
    OBJECT_CLASS(SDMTableInspectorController)
public:
    // The shared inspector, its panel loaded on first use.
    static SDMTableInspectorController& controller();
    SDMTableInspectorController();
    ~SDMTableInspectorController() override;

    // nil closes the panel.
    void setTableCarrier(SDMTableCarrier* carrier, OVEditingContext* editingContext);
    SDMTableCarrier* tableCarrier() const;
    void showMainWin() { panel_.showMainWin(); }
    GSWindow* mainWin() const { return panel_.mainWin(); }
    OVDisplayGroup* displayGroup() const { return panel_.displayGroup(); }
    void save(Object* sender);

private:
    SDMInspectorPanel panel_;
    WeakRef<SDMTableCarrier> carrier_;
};
