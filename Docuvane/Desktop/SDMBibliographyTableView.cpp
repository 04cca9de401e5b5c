/*
 * Passes "createLink:" on from the table to the files owner of its window's form, looked up afresh
 * at each call, and beeps when there is no such owner or it does not respond to the command.
 */
#include "Docuvane/Desktop/SDMBibliographyTableView.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/FormWindows/FBMarkupController.h"

DEFINE_CLASS(SDMBibliographyTableView, FormTableView, c.method("createLink:", &SDMBibliographyTableView::createLink););

void SDMBibliographyTableView::createLink(Object* sender)
{
    auto* form = window() ? as<FBMarkupController>(window()->delegate()) : nullptr;
    Object* owner = form ? form->filesOwner() : nullptr;
    static const Selector command("createLink:");
    if (!owner || !owner->respondsToSelector(command)) {
        Application::beep();
        return;
    }
    owner->perform(command, {Ref<Object>(sender)});
}
