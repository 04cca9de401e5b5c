/*
 * Turns the entries of a form into one qualifier and fetches the documents and the books with it.
 * Waking connects the fields to the fetch and sets the starting choices; from then on a fetch
 * reads the controls afresh, so no copy of the search is kept here. The open and duplicate actions
 * work on the selection of a display group and beep when there is none. Becoming key starts a
 * delayed request for keyboard focus, which has to be cancelled before the controller goes away.
 */
#include "Docuvane/Desktop/SDMDocumentsController.h"

#include "Docuvane/Desktop/SDMNamedRecords.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/RunLoop/DelayedPerforming.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/FormWindows/FBMarkupController.h"

// The names matter beyond the form: "fetch" and "makeSeekFieldFirstResponder" are also called by
// selector further down, so a renamed entry must be changed there as well.
DEFINE_CLASS(SDMDocumentsController, NativeSuperController,
    c.method("fetch", &SDMDocumentsController::fetch);
    c.method("newSection", &SDMDocumentsController::newSection);
    c.method("newBook", &SDMDocumentsController::newBook);
    c.method("openSection", &SDMDocumentsController::openSection);
    c.method("openBook", &SDMDocumentsController::openBook);
    c.method("duplicateDocument", &SDMDocumentsController::duplicateDocument);
    c.method("windowDidBecomeKey:", &SDMDocumentsController::windowDidBecomeKey);
    c.method("makeSeekFieldFirstResponder", &SDMDocumentsController::makeSeekFieldFirstResponder);
    c.keySetter("setBookDisplayGroup:", &SDMDocumentsController::setBookDisplayGroup);
    c.keySetter("setDocumentDisplayGroup:", &SDMDocumentsController::setDocumentDisplayGroup);
    c.keySetter("setCategoryDisplayGroup:", &SDMDocumentsController::setCategoryDisplayGroup);
    c.keySetter("setOwnerDisplayGroup:", &SDMDocumentsController::setOwnerDisplayGroup);
    c.keySetter("setSeekField:", &SDMDocumentsController::setSeekField);
    c.keySetter("setFromField:", &SDMDocumentsController::setFromField);
    c.keySetter("setToField:", &SDMDocumentsController::setToField);
    c.keySetter("setRadioMatrix:", &SDMDocumentsController::setRadioMatrix);
    c.keySetter("setOwnerSelRadio:", &SDMDocumentsController::setOwnerSelRadio););

namespace {

// The search field takes the keyboard this long after the window became key.
constexpr double seekFieldDelay = 0.1;

// A missing field and an empty one both give null, so callers need a single test for "nothing
// typed".
Ref<String> fieldText(TextField* field)
{
    Ref<String> text = field ? field->stringValue() : nullptr;
    return text && text->length() > 0 ? text : nullptr;
}

// A typed day (year-month-day) as the start of that day in local time, or the start of the next
// one for an inclusive upper bound; `valid` turns NO for a text that is no such day.
Ref<Date> dayOfField(TextField* field, bool nextDay, bool& valid)
{
    // An empty field is no error: it returns null and leaves the flag alone. The flag is only ever
    // lowered here, so the caller sets it to true first and one bad field is enough to keep it
    // false.
    Ref<String> text = fieldText(field);
    if (!text)
        return nullptr;
    Ref<Date> day = Date::dateWithStringCalendarFormat(*text, *"%Y-%m-%d"_s);
    if (!day) {
        valid = false;
        return nullptr;
    }
    // An upper day of 2024-03-31 becomes the start of 2024-04-01. Compared with "less than", it
    // takes in the whole of the 31st.
    return nextDay ? day->dateByAddingYears(0, 0, 1, 0, 0, 0) : day;
}

void addKeyValue(MutableArray& qualifiers, const char* key, const char* selector, Object* value)
{
    qualifiers.addObject(OVKeyValueQualifier::qualifierWithKey(*String::withUTF8(key), Selector(selector), Ref<Object>(value)).get());
}

} // namespace

SDMDocumentsController::SDMDocumentsController() = default;

// A focus request may still be waiting for its delay to pass, and it must not reach a destroyed
// controller.
SDMDocumentsController::~SDMDocumentsController() { cancelPreviousPerformRequestsWithTarget(*this); }

// An object of another class leaves the outlet null, which is why the controls are tested before
// use throughout.
void SDMDocumentsController::setSeekField(Object* field) { seekField_ = as<TextField>(field); }
void SDMDocumentsController::setFromField(Object* field) { fromField_ = as<TextField>(field); }
void SDMDocumentsController::setToField(Object* field) { toField_ = as<TextField>(field); }
void SDMDocumentsController::setRadioMatrix(Object* matrix) { radioMatrix_ = as<Matrix>(matrix); }
void SDMDocumentsController::setOwnerSelRadio(Object* matrix) { ownerSelRadio_ = as<Matrix>(matrix); }

void SDMDocumentsController::awakeFromSleep()
{
    // Gives the three fields the same action, so sending it from any of them runs the whole search
    // and not just that field's part.
    for (TextField* field : {seekField(), fromField(), toField()})
        if (field) {
            field->setTarget(this);
            field->setAction(Selector("fetch"));
        }
    // Tag 0 means "any of the categories" in the first group and "only mine" in the second, so the
    // form starts out limited to the current user's records.
    for (Matrix* radio : {radioMatrix(), ownerSelRadio()})
        if (radio)
            radio->selectCellWithTag(0);
    if (OVDisplayGroup* owners = ownerDisplayGroup(); owners && currentUser()) {
        // The owners are fetched only when none are loaded, as there must be objects in the group
        // before the current user can be selected among them.
        if (owners->numberOfObjects() == 0)
            owners->fetch();
        owners->selectObject(currentUser());
    }
    // No sender is given, so other windows' notifications arrive too. The handler compares the
    // sender with the window the search field is in at that moment.
    windowObservation_ = NotificationCenter::defaultCenter().observe(&WindowDidBecomeKeyNotification, nullptr, [this](Notification& notification) {
        if (seekField() && notification.object().get() == seekField()->window())
            windowDidBecomeKey(&notification);
    });
}

void SDMDocumentsController::shutdown()
{
    // The observation goes first. In the other order, a window becoming key could still start a
    // new request after the cancelling.
    windowObservation_ = ObserverToken();
    cancelPreviousPerformRequestsWithTarget(*this);
    NativeSuperController::shutdown();
}

void SDMDocumentsController::windowDidBecomeKey(Notification*)
{
    performSelector(*this, Selector("makeSeekFieldFirstResponder"), nullptr, seekFieldDelay);
}

void SDMDocumentsController::makeSeekFieldFirstResponder()
{
    // The field is only weakly held and may have gone during the delay, so field and window are
    // looked up again here.
    if (Window* window = seekField() ? seekField()->window() : nullptr)
        window->makeFirstResponder(seekField());
}

// The user comes from the editing context behind the documents group. Null is returned if the
// group, its data source or the context is missing.
OVObject* SDMDocumentsController::currentUser() const
{
    OVDisplayGroup* documents = documentDisplayGroup();
    OVEditingContext* context = documents && documents->dataSource() ? documents->dataSource()->editingContext() : nullptr;
    return context ? context->currentUser().get() : nullptr;
}

// Collects one rule for each control that has something to say and joins them with "and". A
// control that is missing or empty adds no rule, apart from the "only mine" choice, which does so
// even when no user is known.
Ref<OVQualifier> SDMDocumentsController::restriction(bool& valid)
{
    valid = true;
    auto qualifiers = MutableArray::array();
    if (Ref<Date> from = dayOfField(fromField(), false, valid))
        addKeyValue(*qualifiers, "creation", "isGreaterThanOrEqualTo:", from.get());
    // Both dates are read even if the first was bad. The lower bound is included and the upper one
    // is not, because it is already the following day.
    if (Ref<Date> to = dayOfField(toField(), true, valid))
        addKeyValue(*qualifiers, "creation", "isLessThan:", to.get());
    auto* owner = ownerDisplayGroup() ? as<OVObject>(ownerDisplayGroup()->selectedObject()) : nullptr;
    if (owner)
        addKeyValue(*qualifiers, "ownerId", "isEqualTo:", owner->primaryKey().get());
    // This comes on top of the selected owner, so both must hold: with another owner selected and
    // "only mine" set, no single ownerId can satisfy the two.
    if (ownerSelRadio() && ownerSelRadio()->selectedTag() == 0) {
        OVObject* user = currentUser();
        addKeyValue(*qualifiers, "ownerId", "isEqualTo:", user ? user->primaryKey().get() : nullptr);
    }
    Ref<Array> categories = categoryDisplayGroup() ? categoryDisplayGroup()->selectedObjects() : nullptr;
    const bool allCategories = radioMatrix() && radioMatrix()->selectedTag() != 0;
    // Without a rule from the factory, the categories do not limit the search. The flag chooses
    // between records that have all the selected categories and those that have any of them.
    if (auto categoryRule = OVKeyArrayQualifier::qualifierWithKey(*"categories"_s, allCategories, categories))
        qualifiers->addObject(categoryRule.get());
    if (Ref<String> text = fieldText(seekField())) {
        // The stars let the text stand anywhere in the title: "plan" becomes "*plan*".
        auto pattern = String::format("*%@*", text.get());
        qualifiers->addObject(make<OVKeyValueQualifier>("title"_s, Selector("isLike:"), Ref<Object>(pattern), false).get());
    }
    return OVAndQualifier::qualifierWithQualifierArray(*qualifiers);
}

void SDMDocumentsController::fetch()
{
    bool valid = true;
    Ref<OVQualifier> qualifier = restriction(valid);
    // Checked before either group is touched, so after a mistyped date both lists keep what they
    // showed.
    if (!valid) {
        SRLog("A date of the documents list is not year-month-day: nothing fetched");
        Application::beep();
        return;
    }
    SRLog("qualifiers %@", qualifier.get());
    for (OVDisplayGroup* group : {documentDisplayGroup(), bookDisplayGroup()})
        if (group && group->dataSource()) {
            // Both groups get the same qualifier, and it has to be in place before the fetch that
            // uses it.
            group->dataSource()->setAuxiliaryQualifier(qualifier.get());
            group->fetch();
        }
}

void SDMDocumentsController::createRecord(OVDisplayGroup* group, const char* panelTitle)
{
    createNamedRecordInGroup(group, formController(), panelTitle, "<title>"_s.get(), "Title", "title");
}

void SDMDocumentsController::newSection() { createRecord(documentDisplayGroup(), "New Section"); }

void SDMDocumentsController::newBook() { createRecord(bookDisplayGroup(), "New Book"); }

void SDMDocumentsController::openSelectedOf(OVDisplayGroup* group)
{
    // The beep below covers three cases: no group, no selected record and no form window to open a
    // viewer from.
    auto* record = group ? as<OVObject>(group->selectedObject()) : nullptr;
    FBMarkupController* window = formController();
    if (!record || !window) {
        Application::beep();
        return;
    }
    // A record not saved yet lives only in this form's context: its own form manager shows it.
    window->openViewerForObject(record, nullptr, !record->isInsertedObject());
}

void SDMDocumentsController::openSection() { openSelectedOf(documentDisplayGroup()); }

void SDMDocumentsController::openBook() { openSelectedOf(bookDisplayGroup()); }

void SDMDocumentsController::duplicateDocument()
{
    OVDisplayGroup* documents = documentDisplayGroup();
    auto* document = documents ? as<OVObject>(documents->selectedObject()) : nullptr;
    if (!document) {
        Application::beep();
        return;
    }
    Ref<OVObject> duplicate = OVObject::createDuplicateForObject(*document);
    SRLog("duplicated document %@ now have duplicate %@", document, duplicate.get());
    if (duplicate)
        documents->insertObject(duplicate.get());
    // Opens whatever the group has selected after the insertion; the duplicate is not handed over
    // directly.
    openSection();
}
