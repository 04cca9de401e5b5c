#pragma once

#include "Projekta/Projects/PanelController.h"

class Button;
class GSPopUpButton;
class GSTextField;

// The shared panel that asks for the name and kind of a new file and hands the request to its
// project controller (NewFileProjectController). File kinds are told apart by their translated
// titles: "Class" (the pop-up's first item), "Header", "C File" and "Smib". Main thread only.
class NewFileController : public PanelController {
    OBJECT_CLASS(NewFileController)
public:
    NewFileController();
    ~NewFileController() override;
    static NewFileController* sharedController();

    // Empties the name field, then shows the panel.
    void open() override;
    // The item of that title, else of its translation, else none; the header switch is on exactly
    // when the first item is selected. The pop-up's action passes itself.
    void selectType(Object* titleOrPopUp);
    // Creates the file through the project controller and closes the panel.
    void ok();

    GSTextField* fileNameField() const { return fileNameField_.get(); }
    GSPopUpButton* fileTypePopUp() const { return fileTypePopUp_.get(); }
    Button* createHeaderSwitch() const { return createHeaderSwitch_.get(); }
    Button* okButton() const { return okButton_.get(); }

private:
    Ref<Object> send(const char* selector, String* name);

    WeakRef<GSTextField> fileNameField_;
    WeakRef<GSPopUpButton> fileTypePopUp_;
    WeakRef<Button> createHeaderSwitch_;
    WeakRef<Button> okButton_;
};
