/*
 * Keeps a menu's item list together with the links between menus and items, decides which items
 * are enabled, and routes typed key equivalents to actions. An insertion or removal changes the
 * list, the item's menu link and its submenu's supermenu link together, then refreshes the menu
 * bars if this is the main menu. Validation finds the target of an item's action and lets it
 * decide; a matching key-down runs that validation first and sends the action only if the item is
 * enabled.
 */
#include "Platform/Gui/Menus/Menu.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Menus/MenuItem.h"

#include <algorithm>

DEFINE_CLASS(Menu, Object,
    c.keyAccessor("title", &Menu::title);
    c.method("update", &Menu::update););

namespace {

// Whether the item's target (its own, else the first along the chain that answers the action)
// enables it now.
bool validatedItem(MenuItem& item)
{
    auto action = item.action();
    if (!action)
        return item.hasSubmenu();
    Object* target = Application::sharedApplication().targetForAction(*action, item.target(), &item);
    if (!target)
        return false;
    auto* validation = dynamic_cast<MenuItemValidation*>(target);
    return !validation || validation->validateMenuItem(&item);
}

// The key equivalent as typed: an upper-case letter stands for Shift with the letter.
bool keyEquivalentMatches(const MenuItem& item, Event& event)
{
    const auto& key = item.keyEquivalent()->characters();
    if (key.empty())
        return false;
    // Other modifier flags are masked off on both sides, so they cannot prevent a match.
    uint64_t wanted = item.keyEquivalentModifierMask() & (CommandKeyMask | ControlKeyMask | AlternateKeyMask | ShiftKeyMask);
    std::u16string expected = key;
    // The key "S" with the Command mask becomes "s" with Command and Shift: Command+Shift+S
    // matches it, Command+S does not.
    if (expected.size() == 1 && expected[0] >= u'A' && expected[0] <= u'Z') {
        wanted |= ShiftKeyMask;
        expected[0] = static_cast<char16_t>(expected[0] - u'A' + u'a');
    }
    uint64_t pressed = event.modifierFlags() & (CommandKeyMask | ControlKeyMask | AlternateKeyMask | ShiftKeyMask);
    std::u16string typed = event.charactersIgnoringModifiers()->characters();
    // The typed letter is folded to lower case too, so Shift is compared by its flag and not by
    // the letter's case.
    if (typed.size() == 1 && typed[0] >= u'A' && typed[0] <= u'Z')
        typed[0] = static_cast<char16_t>(typed[0] - u'A' + u'a');
    return wanted == pressed && typed == expected;
}

} // namespace

Menu::Menu() : title_(String::string()) {}

Menu::Menu(const String& title) : title_(String::withCharacters(title.characters())) {}

Menu::~Menu()
{
    // An item held elsewhere can outlive the menu; with its link cleared, insertItem accepts it
    // again.
    for (auto& item : items_)
        item->menu_ = nullptr;
}

void Menu::setTitle(const String& title)
{
    title_ = String::withCharacters(title.characters());
    nativeChanged();
}

void Menu::addItem(MenuItem& item)
{
    insertItem(item, items_.size());
}

void Menu::insertItem(MenuItem& item, size_t index)
{
    // Both checks come before any change, so a refused insertion leaves the menu and the item as
    // they were. An index equal to the item count is valid and appends.
    if (item.menu())
        throw InvalidArgumentException("the menu item \"" + item.title()->utf8() + "\" is already in a menu");
    if (index > items_.size())
        throw InvalidArgumentException("a menu of " + std::to_string(items_.size()) + " items has no index " + std::to_string(index));
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), Ref<MenuItem>(&item));
    item.menu_ = this;
    if (Menu* submenu = item.submenu())
        submenu->supermenu_ = this;
    nativeChanged();
}

void Menu::removeItem(MenuItem& item)
{
    // The list may hold the last reference to the item, which is still used after the erase.
    Ref<MenuItem> keep(&item);
    // An item of another menu is not found here and keeps its links.
    if (std::erase(items_, keep) == 0)
        return;
    item.menu_ = nullptr;
    if (Menu* submenu = item.submenu())
        submenu->supermenu_ = nullptr;
    nativeChanged();
}

MenuItem* Menu::itemWithTitle(const String& title) const
{
    for (auto& item : items_) {
        if (item->title()->isEqual(&title))
            return item.get();
    }
    return nullptr;
}

MenuItem* Menu::itemWithTag(int tag) const
{
    // Searches this menu only, not its submenus, and answers the first match. Items start with tag
    // 0, so 0 also finds an item whose tag was never set.
    for (auto& item : items_) {
        if (item->tag() == tag)
            return item.get();
    }
    return nullptr;
}

MenuItem* Menu::itemAtIndex(size_t index) const
{
    if (index >= items_.size())
        throw InvalidArgumentException("a menu of " + std::to_string(items_.size()) + " items has no index " + std::to_string(index));
    return items_[index].get();
}

void Menu::update()
{
    // The windows menu has its items brought up to date before they are validated, even when
    // autoenabling is off.
    if (Application* application = Application::existingApplication(); application && application->windowsMenu() == this)
        application->updateWindowsMenu();
    if (!autoenablesItems_)
        return;
    // Validation calls out to targets that may change this menu, so the loop runs over a copy that
    // also keeps the items alive.
    for (auto& item : std::vector<Ref<MenuItem>>(items_)) {
        if (item->isSeparatorItem() || !item->action())
            continue;
        // Stays false if validation throws, which disables the item.
        bool enabled = false;
        runCatchingExceptions(*item, "validateMenuItem:", [&] { enabled = validatedItem(*item); });
        item->setEnabled(enabled);
    }
}

bool Menu::performKeyEquivalent(Event& event)
{
    if (event.type() != EventType::KeyDown)
        return false;
    for (auto& item : std::vector<Ref<MenuItem>>(items_)) {
        if (Menu* submenu = item->submenu()) {
            // The reference keeps the submenu alive while the action runs. An item with a submenu
            // is not matched by its own key equivalent.
            if (Ref<Menu>(submenu)->performKeyEquivalent(event))
                return true;
            continue;
        }
        if (!keyEquivalentMatches(*item, event))
            continue;
        // Validation waits for a match, so other keys do not cost a pass over the targets.
        update();
        // A disabled item leaves the key to the first responder (Ctrl+A selects a field's text).
        if (!item->isEnabled())
            return false;
        item->performAction();
        return true;
    }
    return false;
}

void Menu::nativeChanged()
{
    // The bars show the main menu's own items; submenus are built again each time they open.
    Application* application = Application::existingApplication();
    if (application && application->mainMenu() == this)
        application->refreshMenuBars();
}
