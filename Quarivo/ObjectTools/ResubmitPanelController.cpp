/*
 * Fills the resubmission form, lets the date be stepped or replaced, and turns what the fields say
 * into a stored reminder. The date and time live only as text in their fields: setters write it,
 * stepping rewrites it and submitting parses it back. The object is kept as an identity and
 * resolved in the editing context on each use, so display, title and submission follow the same
 * rule for help rows. Loading must succeed before any other call, because the later methods use
 * the window and outlets unchecked.
 */
#include "Quarivo/ObjectTools/ResubmitPanelController.h"

#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Appterra/Desktop/Windows/FBApplication.h"
#include "Baserik/Dates/SRCalendarDateExtension.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/FormViews/Quarivo.h"
#include "Quarivo/FormWindows/FormWindowTexts.h"

// Loading the form fills the outlets through these key setters, and the form's buttons reach the
// three methods by name, so both sets of names must match the form.
DEFINE_CLASS(ResubmitPanelController, Object,
    c.keySetter("setDateField:", &setPanelOutlet<ResubmitPanelController, TextField, &ResubmitPanelController::dateField_>);
    c.keySetter("setTimeField:", &setPanelOutlet<ResubmitPanelController, TextField, &ResubmitPanelController::timeField_>);
    c.keySetter("setClassField:", &setPanelOutlet<ResubmitPanelController, TextField, &ResubmitPanelController::classField_>);
    c.keySetter("setObjectField:", &setPanelOutlet<ResubmitPanelController, TextField, &ResubmitPanelController::objectField_>);
    c.keySetter("setOwnerField:", &setPanelOutlet<ResubmitPanelController, TextField, &ResubmitPanelController::ownerField_>);
    c.method("next", &ResubmitPanelController::next);
    c.method("previous", &ResubmitPanelController::previous);
    c.method("submit", &ResubmitPanelController::submit););

namespace {

const char* const resubmitDateFormat = "%d.%m.%Y";
const char* const resubmitTimeFormat = "%H:%M";

// Null, a Null object and a value that is not a string all give the empty text, so a field can be
// set without further checks.
Ref<String> textOrEmpty(Object* value)
{
    auto* text = as<String>(nilForNull(value));
    return text ? Ref<String>(text) : ""_s;
}

void showDate(TextField* field, const Date& date, const char* format)
{
    if (field)
        field->setStringValue(*date.descriptionWithCalendarFormat(*String::withUTF8(format)));
}

} // namespace

Ref<ResubmitPanelController> ResubmitPanelController::initWithEditingContext(OVEditingContext& context)
{
    auto panel = make<ResubmitPanelController>();
    if (!panel->load(context)) {
        SRLog("The form ResubmitPanel could not be loaded: no resubmission panel");
        return nullptr;
    }
    return panel;
}

bool ResubmitPanelController::load(OVEditingContext& context)
{
    editingContext_ = &context;
    // The outlets are weak, so the carrier has to be held for as long as the panel is used. The
    // check below must come after this call, which connects them.
    markupCarrier_ = loadSmibNamed(*"ResubmitPanel"_s, this);
    mainWin_ = markupCarrier_ ? as<Window>(markupCarrier_->rootWindow()) : nullptr;
    if (!mainWin_ || !dateField_ || !timeField_ || !classField_ || !objectField_ || !ownerField_)
        return false;
    // By the calendar, so a clock change tonight still gives 09:00.
    Ref<Date> tomorrow = calendarDateWithNullifiedHoursAndMinutes()->dateByAddingYears(0, 0, 1, 0, 0, 0);
    showDate(dateField_.get(), *tomorrow, resubmitDateFormat);
    showDate(timeField_.get(), *tomorrow->dateByAddingYears(0, 0, 0, 9, 0, 0), resubmitTimeFormat);
    FBApplication::positionNewWindow(mainWin_.get());
    return true;
}

// Shows the new object at once; a null identity empties the three object fields and leaves date
// and time alone.
void ResubmitPanelController::setObjectID(OVObjectID* objectID)
{
    objectID_ = objectID;
    displayProperties();
}

// Null keeps the day already shown. Only the day reaches the field, so a time of day in the
// argument is dropped; setTime does the reverse.
void ResubmitPanelController::setDate(const Date* date)
{
    if (date)
        showDate(dateField_.get(), *date, resubmitDateFormat);
}

void ResubmitPanelController::setTime(const Date* time)
{
    if (time)
        showDate(timeField_.get(), *time, resubmitTimeFormat);
}

Ref<OVObject> ResubmitPanelController::object() const
{
    Ref<OVObject> object = objectID_ ? editingContext_->objectForObjectID(*objectID_) : nullptr;
    OVEntity* entity = object ? object->entity() : nullptr;
    // A help row with an empty care relationship gives null, not the row itself, and submit then
    // refuses.
    if (entity && entity->isHelpEntity() && entity->careRelationshipName())
        return Ref<OVObject>(as<OVObject>(nilForNull(object->valueForKey(*entity->careRelationshipName())).get()));
    return object;
}

void ResubmitPanelController::displayProperties()
{
    Ref<OVObject> shown = object();
    classField_->setStringValue(*textOrEmpty(shown ? shown->valueForKeyPath(*"class.name"_s).get() : nullptr));
    Ref<String> representation = shown ? shown->stringRepresentation() : nullptr;
    objectField_->setStringValue(representation ? *representation : *""_s);
    ownerField_->setStringValue(*textOrEmpty(shown ? shown->valueForKeyPath(*"owner.username"_s).get() : nullptr));
}

// Without an object or a representation the window keeps its earlier title but is still brought to
// the front.
void ResubmitPanelController::showMainWin()
{
    Ref<OVObject> shown = object();
    if (Ref<String> title = shown ? shown->stringRepresentation() : nullptr)
        mainWin_->setTitle(*title);
    mainWin_->makeKeyAndOrderFront(nullptr);
}

// Works on the field's own text, so a date typed by hand is the starting point: 31.01.2025 moved
// by 1 becomes 01.02.2025. Text that does not parse stays as it is, and the time field is not
// touched.
void ResubmitPanelController::moveDateByDays(int days)
{
    Ref<Date> date = dateWithString(*dateField_->stringValue(), *String::withUTF8(resubmitDateFormat), nullptr);
    if (date)
        showDate(dateField_.get(), *date->dateByAddingYears(0, 0, days, 0, 0, 0), resubmitDateFormat);
}

void ResubmitPanelController::next() { moveDateByDays(1); }

void ResubmitPanelController::previous() { moveDateByDays(-1); }

Ref<Date> ResubmitPanelController::dueDate() const
{
    Ref<String> time = timeField_->stringValue();
    // An empty time counts as nine o'clock: "05.03.2025" with no time is parsed as "05.03.2025
    // 09:00". An empty date has no such default and gives null.
    if (!time || time->length() == 0)
        time = "09:00"_s;
    Ref<String> text = String::format("%@ %@", dateField_->stringValue().get(), time.get());
    return dateWithString(*text, *String::withUTF8("%d.%m.%Y %H:%M"), nullptr);
}

void ResubmitPanelController::submit()
{
    // Read before the reminder is inserted, since the insertion is itself a change and would make
    // the test below true every time.
    const bool hadChanges = editingContext_->hasChanges();
    Ref<Date> due = dueDate();
    Ref<OVObject> reminded = object();
    if (!reminded) {
        Application::beep();
        SRErrorManager::errorCode(31, Quarivo::projectKey());
        return;
    }
    if (!due) {
        // A date the fields do not make would store a reminder for no time at all.
        Application::beep();
        SRErrorManager::errorIdent(*"UnreadableDueDate"_s, Quarivo::projectKey());
        return;
    }
    OVEntity* entity = editingContext_->model() ? editingContext_->model()->entityNamed(*"TXSubmission"_s).get() : nullptr;
    Ref<OVObject> submission = entity ? editingContext_->createObjectForEntity(entity) : nullptr;
    if (!submission || !editingContext_->insertObject(*submission))
        return;
    // The target is the resolved object's id, so for a help row the reminder points at the object
    // cared for.
    submission->takeValueForKey(reminded->valueForKey(*"txobjectId"_s).get(), *"targetId"_s);
    submission->takeValueForKey(due.get(), *"due"_s);
    submission->takeValueForKey(editingContext_->currentUser().get(), *"owner"_s);
    // Saving writes the whole context, so it happens only when the reminder is the one thing
    // pending.
    if (!hadChanges) {
        try {
            editingContext_->saveChanges();
        } catch (const Exception& exception) {
            SRErrorManager::outputMessage(exception.reason());
        }
    }
    // The panel goes before its note is shown, so the note does not stand over a panel done with.
    mainWin_->close();
    Ref<String> representation = reminded->stringRepresentation();
    SRErrorManager::outputMessage(*String::format(quarivoMessage(19)->utf8(), representation ? representation.get() : ""_s.get(),
        due->descriptionWithCalendarFormat(*String::withUTF8(resubmitDateFormat)).get()));
}
