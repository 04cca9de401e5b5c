/*
 * Keeps the window title in step with the selected entry. Two paths lead to the same method: the
 * selection notification and a timer that fires once after waking. The window is looked up through
 * the view at each call, so nothing happens while the view is in no window.
 */
#include "TessarineBundle/ContactsForms/Contacts_EventController.h"

#include "Baserik/Translations/SRInfoCenter.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/MetaModel/TXClassDescription.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Windows/Window.h"

DEFINE_CLASS(Contacts_EventController, Object,
    c.adopts<GSMarkupMadeObject>();
    GSMarkupMadeObject::registerSelectors(c);
    c.method("displayGroupDidChangeSelection:", &Contacts_EventController::displayGroupDidChangeSelection);
    c.keySetter("setEventDisplayGroup:", &Contacts_EventController::setEventDisplayGroup);
    c.keySetter("setTabView:", &Contacts_EventController::setTabView););

void Contacts_EventController::awakeFromSleep()
{
    OVDisplayGroup* entries = eventDisplayGroup_.get();
    if (!entries)
        return;
    // The observer captures this unguarded, so its token must not outlive the controller;
    // shutdown() drops it.
    selectionChanged_ = NotificationCenter::defaultCenter().observe(
        &OVDisplayGroupSelectionDidChangeNotification, entries, [this](Notification&) { displayGroupDidChangeSelection(nullptr); });
    // The opener titles a new viewer with the entry's description once it is made.
    WeakRef<Contacts_EventController> self(this);
    // A delay of 0 still waits for the run loop, so this title is set after the opener's and
    // replaces it. The weak reference makes a late firing harmless.
    pendingTitle_ = Timer::scheduledTimer(0, false, [self](Timer&) {
        if (Contacts_EventController* controller = self.get())
            controller->displayGroupDidChangeSelection(nullptr);
    });
}

void Contacts_EventController::shutdown()
{
    selectionChanged_ = {};
    // Invalidated as well as released, because a scheduled timer is also held by the run loop and
    // would still fire.
    if (pendingTitle_)
        pendingTitle_->invalidate();
    pendingTitle_ = nullptr;
}

void Contacts_EventController::displayGroupDidChangeSelection(Object*)
{
    View* view = tabView_.get();
    Window* window = view ? view->window() : nullptr;
    if (!window)
        return;
    auto* entry = eventDisplayGroup_ ? as<OVObject>(eventDisplayGroup_->selectedObject()) : nullptr;
    // Any missing link, be it entry, entity, meta class, name or translation, ends in a null
    // title, and the window then gets an empty one rather than keeping that of the entry shown
    // before.
    TXClassDescription* txclass = entry && entry->entity() ? entry->entity()->txclass() : nullptr;
    auto* name = txclass ? as<String>(txclass->row().valueForKey(*"name"_s).get()) : nullptr;
    Ref<String> title = name ? SRInfoCenter::infoCenter().translationForKey(name) : nullptr;
    window->setTitle(title ? *title : *""_s);
}
