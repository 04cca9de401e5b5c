/*
 * Asks the user for one text, number or date in a shared modal panel and answers the result. The
 * panel is built on first use, and each request for it removes the field's formatter, so a caller
 * sets a format after controller and before runWithTitle. The run fills the field, blocks until an
 * action ends the modal loop, then maps the field's content to a value, the null object or nil.
 * Label and content live in the shared views and carry over to the next run unless replaced.
 */
#include "Quarivo/Panels/GetObjectNameController.h"

#include "Appterra/Desktop/Interface/NSCellExtension.h"
#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Baserik/Logging/SRLog.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/FieldEditor.h"
#include "Platform/Gui/Controls/TextField.h"

namespace {

// An empty number or date field holds no value, although a date formatter that refuses the empty
// text leaves that text as the cell's value.
bool hasValue(const TextField& field, Object* value)
{
    auto* text = as<String>(value);
    // An empty text counts as a value in a plain field, but as none once a formatter is set. A
    // null value is none in both cases.
    return value && !(field.formatter() && text && !text->length());
}

} // namespace

DEFINE_CLASS(GetObjectNameController, Object,
    c.keySetter("setNameField:", &setPanelOutlet<GetObjectNameController, TextField, &GetObjectNameController::nameField_>);
    c.keySetter("setLabelField:", &setPanelOutlet<GetObjectNameController, TextField, &GetObjectNameController::labelField_>);
    c.keySetter("setOkButton:", &setPanelOutlet<GetObjectNameController, Button, &GetObjectNameController::okButton_>);
    c.method("stopModal", &GetObjectNameController::stopModal);
    c.method("abortModal", &GetObjectNameController::abortModal););

GetObjectNameController& GetObjectNameController::controller()
{
    assertMainThread();
    // Keeps its creator's reference for the life of the process.
    static GetObjectNameController* shared = [] {
        // Loading runs once, inside the static's initialiser; a failed load is not tried again.
        auto* made = new GetObjectNameController();
        made->loadPanel();
        return made;
    }();
    // A caller that holds on to the reference instead of asking again keeps the format set last.
    shared->resetFormatter();
    return *shared;
}

GetObjectNameController::GetObjectNameController() = default;
GetObjectNameController::~GetObjectNameController() = default;

void GetObjectNameController::loadPanel()
{
    markupCarrier_ = loadSmibNamed(*"GetObjectName"_s, this);
    mainWin_ = markupCarrier_ ? as<GSPanel>(markupCarrier_->rootWindow()) : nullptr;
    // The label field and the OK button may be missing: the panel still runs without them.
    if (!mainWin_ || !nameField_) {
        SRLog("The form GetObjectName could not be loaded: the input panel answers nothing");
        return;
    }
    nameField_->setTarget(this);
    nameField_->setAction(Selector("stopModal"));
}

void GetObjectNameController::resetFormatter()
{
    if (nameField_)
        nameField_->setFormatter(nullptr);
}

void GetObjectNameController::setNumberFormat(const String* format)
{
    if (!nameField_)
        return;
    // The kind 1 installs a number formatter; the date variant below passes 2.
    setFormatterForKind(*nameField_->cell(), 1, format);
    nameField_->setObjectValue(nullptr);
}

void GetObjectNameController::setDateFormat(const String* format)
{
    if (!nameField_)
        return;
    // Emptied before the formatter is installed, so the date formatter does not meet text left by
    // an earlier run.
    nameField_->setStringValue(*""_s);
    setFormatterForKind(*nameField_->cell(), 2, format);
    nameField_->setObjectValue(nullptr);
}

void GetObjectNameController::setLabel(const String* label)
{
    if (!labelField_)
        return;
    Ref<String> text = label ? Ref<String>(const_cast<String*>(label)) : ""_s;
    // "Name" becomes "Name:", "Name:" stays as it is, and a null label shows a lone ":".
    labelField_->setStringValue(text->hasSuffix(*":"_s) ? *text : *text->stringByAppendingString(*":"_s));
}

void GetObjectNameController::setObjectValue(Object* value)
{
    if (nameField_)
        nameField_->setObjectValue(value);
}

Object* GetObjectNameController::objectValue() const { return nameField_ ? nameField_->objectValue() : nullptr; }

Ref<Object> GetObjectNameController::runWithTitle(const String* title, Object* name, const String* label)
{
    assertMainThread();
    GSPanel* panel = mainWin();
    // A panel that could not be loaded answers the same nil as a cancelled run, so callers need no
    // separate case.
    if (!panel || !nameField_)
        return nullptr;
    panel->setTitle(title ? *title : *""_s);
    // An edit an earlier run left in the field would otherwise outlast what this run sets.
    nameField_->abortEditing();
    // A text bypasses the object value and is set as a string. A null name leaves the current
    // content in place.
    if (auto* text = as<String>(name))
        nameField_->setStringValue(*text);
    else if (name)
        nameField_->setObjectValue(name);
    if (label)
        setLabel(label);
    panel->open();
    panel->relayoutPostA();
    panel->makeFirstResponder(nameField_.get());
    // The field has an editor only once it is first responder, so the selection has to come after
    // that step. With everything selected, typing replaces the initial value.
    if (FieldEditor* editor = nameField_->currentEditor(); editor && nameField_->stringValue()->length())
        editor->selectAll(nullptr);
    // Any response other than a stop counts as cancelled, so the field is not read then.
    if (Application::sharedApplication().runModalForWindow(*panel) != RunStoppedResponse)
        return nullptr;
    Object* value = nameField_->objectValue();
    return hasValue(*nameField_.get(), value) ? Ref<Object>(value) : Ref<Object>(Null::null());
}

// The flag tells the two endings apart: true leads to the stopped response that runWithTitle
// checks for, false to a cancelled run.
void GetObjectNameController::stopModal() { endModalRunOfSender(nullptr, mainWin(), true); }
void GetObjectNameController::abortModal() { endModalRunOfSender(nullptr, mainWin(), false); }

TextField* GetObjectNameController::nameField() const { return nameField_.get(); }

TextField* GetObjectNameController::labelField() const { return labelField_.get(); }

GSPanel* GetObjectNameController::mainWin() const { return mainWin_.get(); }

Button* GetObjectNameController::okButton() const { return okButton_.get(); }
