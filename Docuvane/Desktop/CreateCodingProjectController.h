#pragma once

#include "Facetta/Markup/GSMarkupMadeObject.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Controls/TextField.h"

class Dictionary;
class GSMarkupCarrier;
class String;

// The shared modal dialog that asks for the name and the template of a new code project (the form
// "CreateCodingProject"): the template pop-up lists the code-project tools' templates in their
// order, "ZidivOruDovuvod" chosen at first. OK answers {"name", "template"}, Cancel nothing. The
// outlets are weak; the carrier of the form is owned. Main thread only.
class CreateCodingProjectController : public Object, public GSMarkupMadeObject {
    OBJECT_CLASS(CreateCodingProjectController)
public:
    // The shared dialog, made on first use.
    static CreateCodingProjectController& controller();
    CreateCodingProjectController();
    ~CreateCodingProjectController() override;

    // Shows the dialog with the proposed name (an empty field for nil) and runs it modally: the
    // typed name and the chosen template's title after OK, nil after Cancel or without the form.
    Ref<Dictionary> runWithName(const String* name);
    Ref<Dictionary> run() { return runWithName(nullptr); }
    // Actions of the form's OK and Cancel buttons (Return in the name field is OK).
    void stopModal();
    void abortModal();

    // Outlets.
    GSPanel* mainWin() const { return mainWin_.get(); }
    PopUpButton* templatePopUp() const { return templatePopUp_.get(); }
    TextField* nameField() const { return nameField_.get(); }

private:
    Ref<GSMarkupCarrier> markupCarrier_;
    WeakRef<GSPanel> mainWin_;
    WeakRef<PopUpButton> templatePopUp_;
    WeakRef<TextField> nameField_;
};
