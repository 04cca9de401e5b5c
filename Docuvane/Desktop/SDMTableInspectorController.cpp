/*
 * Connects one shared inspector panel to whichever table carrier was set last. setTableCarrier
 * passes the carrier's record to the panel, and save goes to that carrier's observer. The panel is
 * loaded once, when controller() first runs.
 */
#include "Docuvane/Desktop/SDMTableInspectorController.h"

#include "Docuvane/Documents/SDMTableCarrier.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"

DEFINE_CLASS(SDMTableInspectorController, Object, c.method("save:", &SDMTableInspectorController::save););

SDMTableInspectorController& SDMTableInspectorController::controller()
{
    assertMainThread();
    // Keeps its creator's reference for the life of the process.
    static SDMTableInspectorController* shared = [] {
        auto* made = new SDMTableInspectorController();
        made->panel_.load(*made);
        return made;
    }();
    return *shared;
}

SDMTableInspectorController::SDMTableInspectorController() : panel_("SDMTableInspector", "SDM_Table") {}

SDMTableInspectorController::~SDMTableInspectorController() = default;

SDMTableCarrier* SDMTableInspectorController::tableCarrier() const { return carrier_.get(); }

void SDMTableInspectorController::setTableCarrier(SDMTableCarrier* carrier, OVEditingContext* editingContext)
{
    carrier_ = carrier;
    // A carrier without a record still counts as something to show, hence the separate flag.
    panel_.showRecord(carrier ? carrier->table() : nullptr, carrier != nullptr, editingContext);
    if (!carrier)
        panel_.close();
}

void SDMTableInspectorController::save(Object* sender)
{
    // The carrier is held weakly, so it may be gone by the time of a save; then nothing is
    // forwarded.
    if (SDMTableCarrier* carrier = carrier_.get())
        SDMInspectorPanel::forwardSave(carrier->observer(), sender);
}
