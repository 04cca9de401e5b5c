#include "Facetta/Desktop/GSMarkupTagMenu.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Text/FontManager.h"

DEFINE_CLASS(GSMarkupTagMenu, GSMarkupTagObject, );
DEFINE_CLASS(GSMarkupTagMenuItem, GSMarkupTagObject, );
DEFINE_CLASS(GSMarkupTagMenuSeparator, GSMarkupTagObject, );

namespace {

Ref<Menu> newMenu(const Class* menuClass, const String* title)
{
    Ref<Menu> menu = menuClass ? as<Menu>(menuClass->createInstance()) : nullptr;
    if (!menu)
        menu = make<Menu>();
    if (title)
        menu->setTitle(*title);
    return menu;
}

// The item that carries a submenu into its supermenu.
Ref<MenuItem> itemForSubmenu(Menu& submenu)
{
    auto item = make<MenuItem>(*submenu.title(), std::nullopt, *""_s);
    item->setSubmenu(&submenu);
    return item;
}

void applyMenuType(const String* type, Menu& menu)
{
    if (!type)
        return;
    Application* application = Application::existingApplication();
    if (type->isEqualToASCII("main") && application) {
        application->setMainMenu(&menu);
    } else if (type->isEqualToASCII("windows") && application) {
        application->setWindowsMenu(&menu);
    } else if (type->isEqualToASCII("services")) {
        static bool logged = false;
        if (!logged)
            SRLog("The services menu of markup is not supported; it stays an ordinary menu");
        logged = true;
    }
}

// The key equivalent of markup: the arrow-key names stand for the function-key characters.
Ref<String> keyEquivalentForText(const String* text)
{
    if (!text)
        return ""_s;
    if (text->isEqualToASCII("NSRightArrowFunctionKey"))
        return String::withCharacter(u'\uF703');
    if (text->isEqualToASCII("NSLeftArrowFunctionKey"))
        return String::withCharacter(u'\uF702');
    return Ref<String>(const_cast<String*>(text));
}

int menuItemStateForText(const String* text)
{
    if (!text)
        return 0;
    if (text->isEqualToASCII("on"))
        return 1;
    if (text->isEqualToASCII("mixed"))
        return -1;
    return 0;
}

} // namespace

const Class* GSMarkupTagMenu::defaultPlatformObjectClass() const { return &Menu::staticClass(); }

Ref<String> GSMarkupTagMenu::title() const { return localizedStringValueForAttribute("title"); }

void GSMarkupTagMenu::platformObjectInit()
{
    assertMainThread();
    Ref<String> menuTitle = title();
    Ref<String> type = valueForAttribute("type");
    Ref<Menu> menu;
    if (type && type->isEqualToASCII("font")) {
        menu = &FontManager::sharedFontManager().fontMenu();
        if (menuTitle)
            menu->setTitle(*menuTitle);
    } else {
        menu = newMenu(platformObjectClass(), menuTitle.get());
    }
    setPlatformObject(menu.get());
    for (const auto& child : tagObjects()) {
        Object* childObject = child->platformObject();
        if (auto* submenu = as<Menu>(childObject))
            menu->addItem(*itemForSubmenu(*submenu));
        else if (auto* item = as<MenuItem>(childObject))
            menu->addItem(*item);
    }
    applyMenuType(type.get(), *menu);
    if (boolValueForAttribute("autoenablesItems") == GSMarkupFlag::No)
        menu->setAutoenablesItems(false);
}

const Class* GSMarkupTagMenuItem::defaultPlatformObjectClass() const { return &MenuItem::staticClass(); }

void GSMarkupTagMenuItem::platformObjectInit()
{
    Ref<String> title = localizedStringValueForAttribute("title");
    std::optional<Selector> action;
    bool unanswered = false;
    if (Ref<String> actionName = valueForAttribute("action")) {
        action = Selector::existing(actionName->utf8());
        unanswered = !action;
        if (unanswered)
            SRLog("Action %@ of menu item %@ is no operation of any class", actionName.get(), title.get());
    }
    Ref<String> key = keyEquivalentForText(valueForAttribute("key").get());
    const Class* itemClass = platformObjectClass();
    Ref<MenuItem> item = itemClass ? as<MenuItem>(itemClass->createInstance()) : nullptr;
    if (!item)
        item = make<MenuItem>();
    item->setTitle(title ? *title : *""_s);
    item->setAction(action);
    item->setKeyEquivalent(*key);
    if (Ref<String> imageName = valueForAttribute("image"))
        item->setImage(Image::imageNamed(*imageName).get());
    item->setTag(intValueForAttribute("tag"));
    // An item whose action nothing answers stays off: choosing it could do nothing.
    if (unanswered)
        item->setEnabled(false);
    else if (auto enabled = setFlagValueForAttribute("enabled"))
        item->setEnabled(*enabled);
    item->setState(menuItemStateForText(valueForAttribute("state").get()));
    setPlatformObject(item.get());
}

const Class* GSMarkupTagMenuSeparator::defaultPlatformObjectClass() const { return &MenuItem::staticClass(); }

void GSMarkupTagMenuSeparator::platformObjectInit()
{
    setPlatformObject(MenuItem::separatorItem().get());
}
