#pragma once

// How the controller tests answer the shared input panel that asks for a title.

#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/Panels/GetObjectNameController.h"
#include "Quarivo/tests/PanelsTestSupport.h"

#include <deque>
#include <functional>

// The next modal run answers the panel with the title typed over its text and Return; nil cancels.
inline void answerTitlePanel(std::deque<std::function<void(Window&)>>& windowAnswers, const char* typed)
{
    windowAnswers.push_back([typed](Window&) {
        GetObjectNameController& panel = GetObjectNameController::controller();
        if (!typed) {
            buttonTitled(*panel.mainWin()->contentView(), "Cancel")->performClick(nullptr);
            return;
        }
        panel.nameField()->setStringValue(*String::withUTF8(typed));
        pressKey(*panel.mainWin(), Qt::Key_Return);
    });
}
