#pragma once

#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Facetta/Markup/GSMarkupMadeObject.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Views/View.h"


// The frame of the entry viewer: its window is titled with the kind of the selected entry (the
// translated name of its meta class), or nothing without one.
class Contacts_EventController : public Object, public GSMarkupMadeObject {
    OBJECT_CLASS(Contacts_EventController)
public:
    void awakeFromSleep() override;
    void shutdown() override;
    void displayGroupDidChangeSelection(Object* group);

    void setEventDisplayGroup(OVDisplayGroup* group) { eventDisplayGroup_ = group; }
    // A view of the window (the frame's page view), by which the window is found.
    void setTabView(View* view) { tabView_ = view; }

private:
    WeakRef<OVDisplayGroup> eventDisplayGroup_;
    WeakRef<View> tabView_;
    ObserverToken selectionChanged_;
    Ref<Timer> pendingTitle_;
};
