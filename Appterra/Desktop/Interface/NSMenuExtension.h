#pragma once

// Pull-down menus whose first item stands for the menu's title: the items after it are removed
// and the first item is given a new title, action, key equivalent and target.

#include <optional>

class Menu;
class Object;
class Selector;
class String;

// A menu without items logs "NSMenu should have at least one item" and stays as it is.
void setFirstMenuItemTitle(Menu& menu, const String& title, std::optional<Selector> action, const String& keyEquivalent, Object* target);
// The same with an empty title and key equivalent, no action and no target.
void decompose(Menu& menu);
