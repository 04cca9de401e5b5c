#pragma once

// Modal runs of the shared panels, answered from inside the run as a person would.

#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Quarivo/Panels/GetObjectNameController.h"

#include <functional>

// The button of that title in the view's tree (the view included); nil when there is none.
inline Button* buttonTitled(View& view, const char* title)
{
    if (auto* button = as<Button>(&view); button && button->title()->utf8() == title)
        return button;
    for (const auto& subview : view.subviews()) {
        if (Button* found = buttonTitled(*subview, title))
            return found;
    }
    return nullptr;
}

// Schedules the answer for the modal run that starts next, and aborts that run after 10 seconds
// should the answer not end it.
class ModalAnswer {
public:
    explicit ModalAnswer(std::function<void()> answer)
        : answer_(after(0.05, ModalPanelRunLoopMode, std::move(answer)))
        , safety_(after(10, ModalPanelRunLoopMode, [] { Application::sharedApplication().abortModal(); }))
    {
    }
    ~ModalAnswer()
    {
        answer_->invalidate();
        safety_->invalidate();
    }
    ModalAnswer(const ModalAnswer&) = delete;
    ModalAnswer& operator=(const ModalAnswer&) = delete;

private:
    Ref<Timer> answer_;
    Ref<Timer> safety_;
};

// Types the text into the input panel's field as a person would.
inline void typeIntoNameField(GetObjectNameController& panel, const char* text)
{
    panel.mainWin()->makeFirstResponder(panel.nameField());
    postText(*panel.mainWin(), QString::fromUtf8(text));
    deliverPostedInput();
}
