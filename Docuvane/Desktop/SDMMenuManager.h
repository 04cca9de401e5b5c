#pragma once

#include "Platform/Core/Runtime/Object.h"

#include <map>
#include <string>

class MenuItem;

// The register of the main menu's key equivalents, and their hand-over to other items: an item
// handed a key takes it from the item the register holds for it, which loses it. Main thread only.
class SDMMenuManager : public Object {
    OBJECT_CLASS(SDMMenuManager)
public:
    // The shared manager, its register built on first use.
    static SDMMenuManager& manager();

    // Enters every item with a key equivalent of each submenu of the application's main menu
    // under its key (deeper submenus are not visited); a later item with the same key replaces an
    // earlier one.
    void buildRegister();
    // The items take their keys: each registered item of such a key loses it. Keys the register
    // does not hold are left alone.
    void setKeyEquivalentsAlternative(const std::map<std::string, Ref<MenuItem>>& alternative);

    MenuItem* registeredItemForKey(const std::string& key) const;

private:
    std::map<std::string, Ref<MenuItem>> defaultRegister_;
    std::map<std::string, Ref<MenuItem>> altRegister_;
};
