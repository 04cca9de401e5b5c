#pragma once

#include "Platform/Gui/Controls/Button.h"

class Menu;
class MenuItem;

// A button that shows a menu of items and the chosen one (a pop-up), or a title above a menu of
// commands (a pull-down, whose first item is the title). Choosing an item selects it and sends the
// action; an item with an action of its own sends that one instead, to the item's target (nil:
// along the responder chain). A click with the Control key held opens no menu: it goes up the responder chain, so a
// subclass's mouseDown: may answer it (a context menu of its own).
class PopUpButton : public Button {
    OBJECT_CLASS(PopUpButton)
public:
    PopUpButton();
    PopUpButton(Rect frame, bool pullsDown);
    ~PopUpButton() override;

    bool pullsDown() const { return pullsDown_; }
    void setPullsDown(bool pullsDown);
    Menu& menu() const;
    void addItemWithTitle(const String& title);
    void addItemsWithTitles(const std::vector<Ref<String>>& titles);
    void insertItemWithTitle(const String& title, size_t index);
    void removeItemAtIndex(size_t index);
    void removeAllItems();
    size_t numberOfItems() const;
    MenuItem* itemAtIndex(size_t index) const;
    MenuItem* itemWithTitle(const String& title) const;
    std::vector<Ref<String>> itemTitles() const;
    size_t indexOfItemWithTitle(const String& title) const;
    size_t indexOfItemWithTag(int tag) const;

    // NotFound when nothing is selected.
    size_t indexOfSelectedItem() const { return selectedIndex_; }
    MenuItem* selectedItem() const;
    Ref<String> titleOfSelectedItem() const;
    void selectItemAtIndex(size_t index);
    bool selectItemWithTitle(const String& title);
    bool selectItemWithTag(int tag);

    void mouseDown(Event* event) override;
    // Called by the native side when the user chose the item.
    void nativeChose(size_t index);

protected:
    std::unique_ptr<NativeView> makeNativeView() override;
    void cellChanged() override;

private:
    void itemsChanged();

    Ref<Menu> menu_;
    size_t selectedIndex_ = NotFound;
    bool pullsDown_ = false;
};
