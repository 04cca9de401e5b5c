/*
 * Holds what one menu entry shows and sends, and passes its action on to the application. Changes
 * to the title, key equivalent or submenu are reported to the owning menu, which refreshes the
 * menu bars if it is the main menu; an item in no menu reports nothing. The link to the owning
 * menu is set and cleared by Menu, while setSubmenu keeps the submenu's link upwards.
 */
#include "Platform/Gui/Menus/MenuItem.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Menus/Menu.h"

DEFINE_CLASS(MenuItem, Object,
    c.keyAccessor("title", &MenuItem::title);
    c.keyAccessor("tag", &MenuItem::tag);
    c.keyAccessor("state", &MenuItem::state);
    c.keyAccessor("isEnabled", &MenuItem::isEnabled);
    c.keyAccessor("representedObject", &MenuItem::representedObject);
    c.keySetter("setState:", &MenuItem::setState);
    c.keySetter("setEnabled:", &MenuItem::setEnabled););

MenuItem::MenuItem() : MenuItem(*String::string(), std::nullopt, *String::string()) {}

MenuItem::MenuItem(const String& title, std::optional<Selector> action, const String& keyEquivalent)
    : title_(String::withCharacters(title.characters()))
    , action_(action)
    , keyEquivalent_(String::withCharacters(keyEquivalent.characters()))
    , keyEquivalentModifierMask_(CommandKeyMask)
{
}

MenuItem::~MenuItem() = default;

Ref<MenuItem> MenuItem::separatorItem()
{
    auto item = make<MenuItem>();
    item->separator_ = true;
    // Menu::update skips separators, so this stays as set here.
    item->enabled_ = false;
    return item;
}

Menu* MenuItem::menu() const
{
    return menu_.get();
}

void MenuItem::nativeChanged()
{
    if (Menu* menu = this->menu())
        menu->nativeChanged();
}

void MenuItem::setTitle(const String& title)
{
    title_ = String::withCharacters(title.characters());
    nativeChanged();
}

void MenuItem::setAction(std::optional<Selector> action)
{
    action_ = action;
}

void MenuItem::setKeyEquivalent(const String& keyEquivalent)
{
    keyEquivalent_ = String::withCharacters(keyEquivalent.characters());
    nativeChanged();
}

void MenuItem::setState(int state)
{
    // No refresh is needed: the native menu reads the state when it is filled on opening.
    state_ = state;
}

void MenuItem::setEnabled(bool enabled)
{
    enabled_ = enabled;
}

void MenuItem::setImage(Image* image)
{
    image_ = image;
}

void MenuItem::setSubmenu(Menu* submenu)
{
    // The old submenu is unlinked before it is replaced, as the assignment may release it. Setting
    // the same submenu again just restores its link.
    if (submenu_)
        submenu_->supermenu_ = nullptr;
    submenu_ = submenu;
    if (submenu)
        submenu->supermenu_ = menu();
    nativeChanged();
}

bool MenuItem::performAction()
{
    // False also when the action finds no taker, as sendAction's answer is passed on.
    if (!action_ || !enabled_)
        return false;
    return Application::sharedApplication().sendAction(*action_, target(), this);
}
