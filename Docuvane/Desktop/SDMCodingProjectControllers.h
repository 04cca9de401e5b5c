#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

class Array;
class OVDisplayGroup;
class PopUpButton;

// The pop-up lists the names (texts) in their order, and nothing else.
void fillPopUpWithNames(PopUpButton* popUp, const Array* names);

// The controller of a code project's inspector (its viewer): the project type pop-up lists the
// project templates installed with the code-project tools. Main thread only.
class SDMCodingProjectInspectorController : public NativeSuperController {
    OBJECT_CLASS(SDMCodingProjectInspectorController)
public:
    void setProjectTypePopUp(Object* popUp);
    PopUpButton* projectTypePopUp() const { return projectTypePopUp_.get(); }

    void awakeFromSleep() override;

private:
    WeakRef<PopUpButton> projectTypePopUp_;
};

// The controller of the code projects list: its type pop-up lists every project template a new
// project may be made from, in their order. Main thread only.
class SDMCodingProjectsController : public NativeSuperController {
    OBJECT_CLASS(SDMCodingProjectsController)
public:
    void awakeFromSleep() override;

    void setProjectDisplayGroup(OVDisplayGroup* group) { projectDisplayGroup_ = group; }
    OVDisplayGroup* projectDisplayGroup() const { return projectDisplayGroup_.get(); }
    void setProjectTypePopUp(Object* popUp);
    PopUpButton* projectTypePopUp() const { return projectTypePopUp_.get(); }

private:
    WeakRef<OVDisplayGroup> projectDisplayGroup_;
    WeakRef<PopUpButton> projectTypePopUp_;
};
