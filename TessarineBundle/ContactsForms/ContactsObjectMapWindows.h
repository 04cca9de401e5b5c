#pragma once

#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/Ref.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/FormWindows/FBMarkupController.h"

#include <map>
#include <utility>

class OVObject;

// The map windows a form controller opened, one per shown object (by its identity): reused while
// open, and closed with the form's window or when the controller goes.
template <class MapWindow>
class ContactsObjectMapWindows {
public:
    ContactsObjectMapWindows() = default;
    ContactsObjectMapWindows(const ContactsObjectMapWindows&) = delete;
    ContactsObjectMapWindows& operator=(const ContactsObjectMapWindows&) = delete;
    ~ContactsObjectMapWindows() { closeAll(); }

    // The window kept for the object; nil while none is open.
    MapWindow* windowOf(const OVObject& object) const
    {
        auto kept = windows_.find(&object);
        return kept == windows_.end() ? nullptr : kept->second.get();
    }

    // Keeps the new window for the object; it closes with the form's window (when there is one).
    void keep(const OVObject& object, Ref<MapWindow> window, FBMarkupController* form)
    {
        windows_[&object] = std::move(window);
        if (observingForm_ || !form || !form->mainWin())
            return;
        observingForm_ = true;
        formClosing_ = NotificationCenter::defaultCenter().observe(&WindowWillCloseNotification, form->mainWin(), [this](Notification&) { closeAll(); });
    }

    void closeAll()
    {
        auto windows = std::move(windows_);
        windows_.clear();
        for (auto& [object, window] : windows)
            window->shutdown();
    }

private:
    std::map<const OVObject*, Ref<MapWindow>> windows_;
    ObserverToken formClosing_;
    bool observingForm_ = false;
};
