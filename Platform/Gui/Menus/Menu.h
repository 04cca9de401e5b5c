#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Core/Values/String.h"

#include <vector>

class Event;
class MenuItem;

// A list of menu items; a menu with submenus is a menu bar when the application takes it as main
// menu. The menu owns its items; its supermenu is a back link.
//
// With autoenablesItems (the default) `update` enables each item that has an action from whether a
// target answers it and, when that target validates items, from its answer; other items keep the
// state they were given.
class Menu : public Object {
    OBJECT_CLASS(Menu)
public:
    Menu();
    explicit Menu(const String& title);
    ~Menu() override;

    Ref<String> title() const { return title_; }
    void setTitle(const String& title);
    const std::vector<Ref<MenuItem>>& itemArray() const { return items_; }
    size_t numberOfItems() const { return items_.size(); }
    void addItem(MenuItem& item);
    void insertItem(MenuItem& item, size_t index);
    void removeItem(MenuItem& item);
    MenuItem* itemWithTitle(const String& title) const;
    MenuItem* itemWithTag(int tag) const;
    MenuItem* itemAtIndex(size_t index) const;
    Menu* supermenu() const { return supermenu_.get(); }

    bool autoenablesItems() const { return autoenablesItems_; }
    void setAutoenablesItems(bool autoenables) { autoenablesItems_ = autoenables; }
    // Validates the items (see above).
    void update();

    // Finds the item whose key equivalent the key-down event matches, in this menu and its
    // submenus; validates that item's menu, and sends the action when the item is enabled. Answers
    // whether it sent the action: the key of a disabled item goes on to the first responder.
    bool performKeyEquivalent(Event& event);

    // Refreshes the menu bars after a change of the main menu's own items.
    void nativeChanged();

private:
    friend class MenuItem;

    Ref<String> title_;
    std::vector<Ref<MenuItem>> items_;
    WeakRef<Menu> supermenu_;
    bool autoenablesItems_ = true;
};
