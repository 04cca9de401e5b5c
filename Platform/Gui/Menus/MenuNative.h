#pragma once

// Menus shown by Qt. Include only in .cpp files of Platform/Gui.

class Menu;
class QMenuBar;
class QWidget;

// A menu bar of the menu's items in the widget; each submenu validates its items and is built
// again whenever it opens, so it always shows the items as they are.
QMenuBar* makeNativeMenuBar(Menu& menu, QWidget& parent);
