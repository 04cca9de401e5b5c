// The register of the main menu's key equivalents and their hand-over to other items.
#include "Docuvane/Desktop/SDMMenuManager.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuItem.h"

#include <gtest/gtest.h>

namespace {

// Builds a small main menu, makes it the shared application's and checks which items the manager
// registers and what a hand-over of keys changes. The menu has to be complete and set before
// buildRegister runs, and the register has to be built before alternatives are given, since the
// hand-over goes by the registered items.
Ref<MenuItem> item(const char* title, const char* key) { return make<MenuItem>(*String::withUTF8(title), std::nullopt, *String::withUTF8(key)); }

// The bar's own item has an empty key, so only the items inside can be registered. The menu is
// returned so that more can be added to it.
Ref<Menu> submenuOf(Menu& bar, const char* title, std::initializer_list<Ref<MenuItem>> items)
{
    auto menu = make<Menu>(*String::withUTF8(title));
    for (const Ref<MenuItem>& each : items)
        menu->addItem(*each);
    auto top = item(title, "");
    top->setSubmenu(menu.get());
    bar.addItem(*top);
    return menu;
}

} // namespace

TEST(MenuManager, OfTwoItemsWithOneKeyTheLaterIsRegisteredAndOnlyItLosesTheKeyHandedOver)
{
    Application& application = Application::sharedApplication();
    // The application is shared with other tests, so its menu is held here and put back at the
    // end.
    Ref<Menu> previous(application.mainMenu());
    auto bar = make<Menu>(*String::withUTF8("Main"));
    auto print = item("Print", "p");
    auto palette = item("Palette", "p");
    auto open = item("Open", "o");
    auto deeper = item("Deeper", "d");
    auto nested = submenuOf(*bar, "File", {print, open});
    auto more = submenuOf(*bar, "Documents", {palette});
    // A submenu of a submenu is not visited.
    auto holder = item("More", "");
    auto deepest = make<Menu>(*String::withUTF8("More"));
    deepest->addItem(*deeper);
    holder->setSubmenu(deepest.get());
    more->addItem(*holder);
    application.setMainMenu(bar.get());

    SDMMenuManager manager;
    manager.buildRegister();
    EXPECT_EQ(manager.registeredItemForKey("p"), palette.get()) << "the later item";
    EXPECT_EQ(manager.registeredItemForKey("o"), open.get());
    EXPECT_EQ(manager.registeredItemForKey("d"), nullptr);

    auto preview = item("Preview", "");
    auto other = item("Other", "");
    // Of the two items with "p" only the later, palette, gives its key to preview. Nothing is
    // registered for "x", so other stays without a key.
    manager.setKeyEquivalentsAlternative({{"p", preview}, {"x", other}});
    EXPECT_EQ(preview->keyEquivalent()->utf8(), "p");
    EXPECT_EQ(palette->keyEquivalent()->utf8(), "") << "the registered item hands its key over";
    EXPECT_EQ(print->keyEquivalent()->utf8(), "p") << "the earlier item is not in the register";
    EXPECT_EQ(other->keyEquivalent()->utf8(), "") << "a key the register lacks is left alone";
    application.setMainMenu(previous.get());
}
