/*
 * Fills the project type pop-ups of two forms with template names when the forms wake. Both
 * controllers keep their pop-up as a weak outlet, which has to be connected before
 * awakeFromSleep(), and share one filling function; a missing pop-up is skipped.
 */
#include "Docuvane/Desktop/SDMCodingProjectControllers.h"

#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Projekta/Projects/ProjectMaker.h"

DEFINE_CLASS(SDMCodingProjectInspectorController, NativeSuperController,
    c.keySetter("setProjectTypePopUp:", &SDMCodingProjectInspectorController::setProjectTypePopUp););

DEFINE_CLASS(SDMCodingProjectsController, NativeSuperController,
    c.keySetter("setProjectDisplayGroup:", &SDMCodingProjectsController::setProjectDisplayGroup);
    c.keySetter("setProjectTypePopUp:", &SDMCodingProjectsController::setProjectTypePopUp););

void SDMCodingProjectInspectorController::setProjectTypePopUp(Object* popUp) { projectTypePopUp_ = as<PopUpButton>(popUp); }

void fillPopUpWithNames(PopUpButton* popUp, const Array* names)
{
    if (!popUp)
        return;
    popUp->removeAllItems();
    // Null names count as an empty list, so the pop-up then ends up without items. An element that
    // is not a String is passed over.
    for (const auto& name : names ? names->elements() : Array::Elements {})
        if (auto* title = as<String>(name.get()))
            popUp->addItemWithTitle(*title);
}

void SDMCodingProjectInspectorController::awakeFromSleep() { fillPopUpWithNames(projectTypePopUp(), ProjectMaker::sprojectTemplates().get()); }

void SDMCodingProjectsController::setProjectTypePopUp(Object* popUp) { projectTypePopUp_ = as<PopUpButton>(popUp); }

void SDMCodingProjectsController::awakeFromSleep() { fillPopUpWithNames(projectTypePopUp(), &ProjectMaker::projectTemplatesArray()); }
