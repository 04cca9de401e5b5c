#pragma once

// What the kit's window tests share: the window layer's test support (an offscreen application,
// runs of the loop until a condition holds, timers in a mode) on a main screen whose visible
// frame is 0, 0, 1440, 877, and the kit's initialisation.

#include "Platform/Gui/tests/GuiTestSupport.h"

#include <vector>

class Application;
class QPushButton;
class String;

// The application, made on first use, with the kit initialised.
Application& desktopApplication();

// The visible Qt push buttons of the application's windows, left to right within a window.
std::vector<QPushButton*> visiblePushButtons();
QPushButton* visiblePushButtonTitled(const char* title);

// The text, nil for nullptr.
Ref<String> textOrNil(const char* text);
