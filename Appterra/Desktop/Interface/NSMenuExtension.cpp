/*
 * Reduces a menu to a single item and gives that item a new title, action, key equivalent and
 * target. Both functions share one path, since decompose passes blank values to
 * setFirstMenuItemTitle.
 */
#include "Appterra/Desktop/Interface/NSMenuExtension.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuItem.h"

void setFirstMenuItemTitle(Menu& menu, const String& title, std::optional<Selector> action, const String& keyEquivalent, Object* target)
{
    // An empty menu has no item to retitle, so it is left before itemAtIndex(0) is used.
    if (menu.numberOfItems() == 0) {
        SRLog("NSMenu should have at least one item");
        return;
    }
    while (menu.numberOfItems() > 1)
        menu.removeItem(*menu.itemAtIndex(0));
    MenuItem* first = menu.itemAtIndex(0);
    first->setTitle(title);
    first->setAction(action);
    first->setKeyEquivalent(keyEquivalent);
    first->setTarget(target);
    menu.update();
}

void decompose(Menu& menu)
{
    setFirstMenuItemTitle(menu, *String::string(), std::nullopt, *String::string(), nullptr);
}
