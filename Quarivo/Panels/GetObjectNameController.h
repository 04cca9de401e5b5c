#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/WeakRef.h"

class Button;
class GSMarkupCarrier;
class GSPanel;
class String;
class TextField;

// The shared modal panel that asks for one value: a text, or a number or date through the format
// set before the run. Every use through controller starts as a plain text input. Its views come
// from the form "GetObjectName", whose carrier it owns; the outlets are weak. Main thread only.
class GetObjectNameController : public Object {
    OBJECT_CLASS(GetObjectNameController)
public:
    // The shared panel, its input field without formatter.
    static GetObjectNameController& controller();
    GetObjectNameController();
    ~GetObjectNameController() override;

    void resetFormatter();
    // A number (date) formatter of that format on the field, whose value is cleared.
    void setNumberFormat(const String* format);
    void setDateFormat(const String* format);
    // Shows the text before the field, ending with ":".
    void setLabel(const String* label);
    void setObjectValue(Object* value);
    Object* objectValue() const;

    // Runs the panel with the title; the initial value (a text is shown as it stands) and the label
    // replace the field's content and label when given. Answers the entered value, the null
    // object for an empty number or date field, nil when cancelled or the panel is missing.
    Ref<Object> runWithTitle(const String* title, Object* name = nullptr, const String* label = nullptr);
    // Actions: OK (also Return in the field) and Cancel.
    void stopModal();
    void abortModal();

    // Outlets.
    TextField* nameField() const;
    TextField* labelField() const;
    GSPanel* mainWin() const;
    Button* okButton() const;

private:
    void loadPanel();

    Ref<GSMarkupCarrier> markupCarrier_;
    WeakRef<TextField> nameField_;
    WeakRef<TextField> labelField_;
    WeakRef<GSPanel> mainWin_;
    WeakRef<Button> okButton_;
};
