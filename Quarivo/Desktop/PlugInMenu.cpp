#include "Quarivo/Desktop/PlugInMenu.h"

#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuItem.h"

namespace PlugInMenu {

Ref<Menu> menuWithItems(std::span<const Item> items)
{
    auto menu = make<Menu>(*"PlugIn"_s);
    for (const Item& item : items) {
        if (!item.title)
            menu->addItem(*MenuItem::separatorItem());
        else
            menu->addItem(*make<MenuItem>(*String::withUTF8(item.title), Selector(item.action), *String::withUTF8(item.key)));
    }
    return menu;
}

void install(Menu& menu)
{
    Menu* mainMenu = Application::sharedApplication().mainMenu();
    if (MenuItem* item = mainMenu ? mainMenu->itemWithTitle(*"PlugIn"_s) : nullptr)
        item->setSubmenu(&menu);
}

} // namespace PlugInMenu
