#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <span>

class Menu;

// The main menu's "PlugIn" item, whose submenu the controller of the key window fills with its own
// commands. The items have no target: each action goes along the responder chain.
namespace PlugInMenu {

// An entry without title is a separator; one with a submenu has no action.
struct Item {
    const char* title;
    const char* action;
    const char* key;
    Ref<Menu> (*submenu)() = nullptr;
};

Ref<Menu> menuWithItems(std::span<const Item> items);
// Makes the menu the submenu of the main menu's "PlugIn" item, when there is one.
void install(Menu& menu);

} // namespace PlugInMenu
