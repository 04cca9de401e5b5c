#pragma once

#include "Quarivo/ModelEditor/ModelEditorController.h"

class SplitView;
class View;

// The model editor whose window is built in code: the class-model and the object-model view are
// split views put into the box by turns, the subclass/role pop-up and the timed-role box are the
// headers of the browser's first two columns. Its window becoming key shows the chosen attribute,
// else the editor, in the inspector, as the form's editor does: an activation of the editor
// alone would take the chosen attribute and the editor's user info out of the inspector.
class OVModelController : public ModelEditorController {
    OBJECT_CLASS(OVModelController)
public:
    OVModelController();
    ~OVModelController() override;

    void toggleView(Object* sender) override;

protected:
    bool buildWindow() override;
    Ref<String> windowTitle() const override;

private:
    void buildObjectModelView();

    Ref<SplitView> splitView_;
    Ref<View> box_;
    Ref<SplitView> obmodelSplitView_;
    Ref<SplitView> eomodelSplitView_;
};
