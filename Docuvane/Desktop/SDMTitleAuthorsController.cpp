/*
 * Asks for a record's title page texts in a modal panel and stores the answers in the record.
 * runForRecord makes a controller for one run, loads the form, fills the fields, waits for the
 * modal run to end and writes back only if it was stopped, not aborted. The same key list drives
 * the loading check, the filling and the writing, so fields and attributes stay paired.
 */
#include "Docuvane/Desktop/SDMTitleAuthorsController.h"

#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Desktop/SDMExportSupport.h"
#include "Entavo/Objects/OVObject.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/TextField.h"

#include <string_view>

DEFINE_CLASS(SDMTitleAuthorsController, Object, c.adopts<GSMarkupMadeObject>();
             c.method("stopModal", &SDMTitleAuthorsController::stopModal);
             c.method("abortModal", &SDMTitleAuthorsController::abortModal);
             c.keySetter("setTitleField:", &setPanelOutlet<SDMTitleAuthorsController, TextField, &SDMTitleAuthorsController::titleField_>);
             c.keySetter("setAuthorsField:", &setPanelOutlet<SDMTitleAuthorsController, TextField, &SDMTitleAuthorsController::authorsField_>);
             c.keySetter("setOrganizationField:",
                 &setPanelOutlet<SDMTitleAuthorsController, TextField, &SDMTitleAuthorsController::organizationField_>);
             c.keySetter("setThanksField:", &setPanelOutlet<SDMTitleAuthorsController, TextField, &SDMTitleAuthorsController::thanksField_>););

// One missing field fails the whole load. runForRecord relies on this, as it uses the panel and
// the fields without testing them for null.
bool SDMTitleAuthorsController::load()
{
    carrier_ = loadSmibNamed(*"TitleAuthors"_s, this);
    bool complete = panel() != nullptr;
    for (const char* key : editedKeys)
        complete = complete && fieldForKey(key);
    if (!complete)
        SRLog("The form TitleAuthors could not be loaded: the title page is not asked for");
    return complete;
}

GSPanel* SDMTitleAuthorsController::panel() const { return carrier_ ? as<GSPanel>(carrier_->rootWindow()) : nullptr; }

TextField* SDMTitleAuthorsController::fieldForKey(const char* key) const
{
    const std::string_view name(key);
    if (name == "title")
        return titleField_.get();
    if (name == "authors")
        return authorsField_.get();
    if (name == "organization")
        return organizationField_.get();
    return name == "thanks" ? thanksField_.get() : nullptr;
}

// False means that the form did not load or the run was not confirmed; in both cases the record
// has not been changed.
bool SDMTitleAuthorsController::runForRecord(OVObject& record)
{
    auto controller = make<SDMTitleAuthorsController>();
    if (!controller->load())
        return false;
    for (const char* key : editedKeys) {
        TextField* field = controller->fieldForKey(key);
        // A record may lack some of these attributes. Its field is then blank and disabled, and
        // the loop after the run skips the key, so no value is set for an attribute that does not
        // exist.
        const bool present = recordHasAttribute(record, key);
        auto* value = present ? as<String>(nilForNull(record.valueForKey(*String::withUTF8(key))).get()) : nullptr;
        field->setStringValue(value ? *value : *""_s);
        field->setEditable(present);
        field->setEnabled(present);
    }
    GSPanel* panel = controller->panel();
    panel->open();
    panel->makeFirstResponder(controller->titleField_.get());
    if (Application::sharedApplication().runModalForWindow(*panel) != RunStoppedResponse)
        return false;
    for (const char* key : editedKeys) {
        if (!recordHasAttribute(record, key))
            continue;
        Ref<String> text = controller->fieldForKey(key)->stringValue();
        // An empty field is stored as null, not as empty text. This mirrors the filling above,
        // where a null value is shown as an empty field.
        record.takeValueForKey(text && text->length() > 0 ? text.get() : nullptr, *String::withUTF8(key));
    }
    return true;
}

// Ends the run that runForRecord waits in. The true here stands for confirming; abortModal passes
// false, and the typed texts are dropped.
void SDMTitleAuthorsController::stopModal() { endModalRunOfSender(nullptr, panel(), true); }

void SDMTitleAuthorsController::abortModal() { endModalRunOfSender(nullptr, panel(), false); }
