/*
 * Turns a table of entries into a menu and hangs a finished menu below the main menu's "PlugIn"
 * item. Submenus come from the function an entry names, which is called while the menu is being
 * built.
 */
#include "Quarivo/Desktop/PlugInMenu.h"

#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuItem.h"

#include <optional>

namespace PlugInMenu {

Ref<Menu> menuWithItems(std::span<const Item> items)
{
    auto menu = make<Menu>(*"PlugIn"_s);
    for (const Item& item : items) {
        if (!item.title) {
            menu->addItem(*MenuItem::separatorItem());
            continue;
        }
        std::optional<Selector> action = item.action ? std::optional<Selector>(Selector(item.action)) : std::nullopt;
        auto entry = make<MenuItem>(*String::withUTF8(item.title), action, *String::withUTF8(item.key));
        if (item.submenu)
            entry->setSubmenu(item.submenu().get());
        menu->addItem(*entry);
    }
    return menu;
}

void install(Menu& menu)
{
    Menu* mainMenu = Application::sharedApplication().mainMenu();
    // A missing main menu and a missing item both end as null here, so installing then changes
    // nothing.
    if (MenuItem* item = mainMenu ? mainMenu->itemWithTitle(*"PlugIn"_s) : nullptr)
        item->setSubmenu(&menu);
}

} // namespace PlugInMenu
