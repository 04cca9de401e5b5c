/*
 * Maps key equivalents to the main menu's items and hands single keys over to other items.
 * buildRegister() takes a snapshot that the other methods rely on, so items added to the menu
 * later are missing until it runs again.
 */
#include "Docuvane/Desktop/SDMMenuManager.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuItem.h"

DEFINE_CLASS(SDMMenuManager, Object, );

SDMMenuManager& SDMMenuManager::manager()
{
    static Ref<SDMMenuManager> shared = [] {
        auto made = make<SDMMenuManager>();
        made->buildRegister();
        return made;
    }();
    return *shared;
}

void SDMMenuManager::buildRegister()
{
    // Emptied before the menu is looked up, so without a main menu the register ends up empty and
    // not outdated.
    defaultRegister_.clear();
    Menu* mainMenu = Application::sharedApplication().mainMenu();
    if (!mainMenu)
        return;
    for (const Ref<MenuItem>& top : mainMenu->itemArray()) {
        Menu* submenu = top->submenu();
        if (!submenu)
            continue;
        for (const Ref<MenuItem>& item : submenu->itemArray())
            if (Ref<String> key = item->keyEquivalent(); key && key->length() > 0)
                defaultRegister_[key->utf8()] = item;
    }
}

void SDMMenuManager::setKeyEquivalentsAlternative(const std::map<std::string, Ref<MenuItem>>& alternative)
{
    altRegister_ = alternative;
    for (const auto& [key, item] : altRegister_) {
        auto registered = defaultRegister_.find(key);
        if (registered == defaultRegister_.end() || !item)
            continue;
        // Clearing comes before setting, so an item handed its own key ends up keeping it. The
        // register entry itself stays: after "k" is handed over, registeredItemForKey("k") still
        // answers the item that had it first.
        registered->second->setKeyEquivalent(*String::string());
        item->setKeyEquivalent(*String::withUTF8(key));
    }
}

MenuItem* SDMMenuManager::registeredItemForKey(const std::string& key) const
{
    auto found = defaultRegister_.find(key);
    return found == defaultRegister_.end() ? nullptr : found->second.get();
}
