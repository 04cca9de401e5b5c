/*
 * Runs the panel that asks for a new file's name and kind and has the project controller create
 * it. The constructor loads the form, selectType keeps the header switch in step with the chosen
 * kind, and ok turns the kind into one or two selectors. send passes each to the controller if it
 * takes part in NewFileProjectController and answers that selector. The object that comes back is
 * then selected in the project.
 */
#include "Projekta/Panels/NewFileController.h"

#include "Projekta/Panels/NewFileProjectController.h"

#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Facetta/Controls/GSChoiceControls.h"
#include "Facetta/Controls/GSTextField.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Range.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Controls/Button.h"

DEFINE_CLASS(NewFileController, PanelController,
    c.keySetter("setFileNameField:", &setPanelOutlet<NewFileController, GSTextField, &NewFileController::fileNameField_>);
    c.keySetter("setFileTypePopUp:", &setPanelOutlet<NewFileController, GSPopUpButton, &NewFileController::fileTypePopUp_>);
    c.keySetter("setCreateHeaderSwitch:", &setPanelOutlet<NewFileController, Button, &NewFileController::createHeaderSwitch_>);
    c.keySetter("setOkButton:", &setPanelOutlet<NewFileController, Button, &NewFileController::okButton_>);
    c.method("selectType:", &NewFileController::selectType);
    c.method("ok", &NewFileController::ok););

namespace {

// False when nothing is selected or the kind has no translation, so ok then matches no kind at
// all.
bool isKind(const String* title, const char* kind)
{
    auto translated = SRInfoCenter::infoCenter().translationForKey(&*String::withUTF8(kind));
    return title && translated && title->isEqualToString(translated.get());
}

} // namespace

NewFileController::NewFileController()
{
    if (!loadForm(*"NewFile"_s))
        return;
    // The switch starts on, as selectType would set it for the first item. The Return key presses
    // OK.
    if (createHeaderSwitch_)
        createHeaderSwitch_->setState(1);
    if (okButton_)
        okButton_->setKeyEquivalent(*"\r"_s);
}

NewFileController::~NewFileController() = default;

NewFileController* NewFileController::sharedController()
{
    static const Ref<NewFileController> shared = make<NewFileController>();
    return shared.get();
}

void NewFileController::open()
{
    if (fileNameField_)
        fileNameField_->setStringValue(*""_s);
    PanelController::open();
}

void NewFileController::selectType(Object* titleOrPopUp)
{
    if (!fileTypePopUp_)
        return;
    // A text is looked up as it stands first and then translated. Anything else, such as the
    // pop-up itself, leaves the selection as the user made it.
    if (auto* title = as<String>(titleOrPopUp)) {
        if (!fileTypePopUp_->selectItemWithTitle(*title)) {
            auto translated = SRInfoCenter::infoCenter().translationForKey(title);
            if (!translated || !fileTypePopUp_->selectItemWithTitle(*translated))
                fileTypePopUp_->selectItemAtIndex(NotFound);
        }
    }
    if (createHeaderSwitch_)
        createHeaderSwitch_->setState(fileTypePopUp_->indexOfSelectedItem() == 0 ? 1 : 0);
}

Ref<Object> NewFileController::send(const char* selector, String* name)
{
    Object* controller = projectController();
    auto* adopter = dynamic_cast<NewFileProjectController*>(controller);
    // A null controller fails the cast, so this test stops before it is asked about the selector.
    if (!adopter || !controller->respondsToSelector(Selector(selector))) {
        SRLog("%@ does not respond to %@", controller, selector);
        return nullptr;
    }
    std::string_view operation = selector;
    if (operation == "newCFileWithName:")
        return adopter->newCFileWithName(name);
    if (operation == "newSmibWithName:")
        return adopter->newSmibWithName(name);
    if (operation == "newClassWithName:")
        return adopter->newClassWithName(name);
    // Whatever was not matched above ends up here as a header, so a new selector needs a branch of
    // its own before this line.
    return adopter->newHeaderWithName(name);
}

void NewFileController::ok()
{
    Ref<String> name = fileNameField_ ? fileNameField_->stringValue() : ""_s;
    Ref<String> kind = fileTypePopUp_ ? fileTypePopUp_->titleOfSelectedItem() : nullptr;
    Ref<Object> created;
    if (isKind(kind.get(), "C File")) {
        created = send("newCFileWithName:", name.get());
    } else if (isKind(kind.get(), "Smib")) {
        created = send("newSmibWithName:", name.get());
    } else {
        if (isKind(kind.get(), "Class"))
            created = send("newClassWithName:", name.get());
        // The header switch counts for classes and headers, not for C files or smibs. The kind
        // "Header" with the switch on still sends one request, since both conditions share this
        // branch.
        if ((createHeaderSwitch_ && createHeaderSwitch_->state() == 1) || isKind(kind.get(), "Header")) {
            auto header = send("newHeaderWithName:", name.get());
            // With a class and its header both made, the class stays the one to be selected; the
            // header is taken only when there is no class.
            if (!created)
                created = header;
        }
    }
    Object* controller = projectController();
    // When nothing was created there is nothing to select, but the panel closes all the same.
    if (created && controller && controller->respondsToSelector(Selector("selectFile:")))
        if (auto* adopter = dynamic_cast<NewFileProjectController*>(controller))
            adopter->selectFile(created.get());
    close();
}
