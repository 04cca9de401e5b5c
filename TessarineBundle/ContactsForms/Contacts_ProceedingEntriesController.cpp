/*
 * Lists entries for a span of days and prints the selected ones. Two day fields and two switches
 * are turned into conditions, which fetch sets as the auxiliary qualifier of the display group's
 * data source before it refetches the group. With the submission switch on, the submissions are
 * fetched first: their targets limit the entries, and once the entries are displayed each
 * submission is hung on the entry it names. That order matters, because attachSubmissions walks
 * the displayed objects. Printing passes the controller itself, whose ownValueForKey supplies the
 * values.
 */
#include "TessarineBundle/ContactsForms/Contacts_ProceedingEntriesController.h"

#include "Appterra/Printing/PrintableObjectExtension.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Gui/Application/Application.h"
#include "TessarineBundle/Contacts/Logic/ContactsClock.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"
#include "TessarineBundle/ContactsForms/ContactsSearchForm.h"

// The string "fetch:" is used again in awakeFromSleep for the Return key, so both places must keep
// the same spelling.
DEFINE_CLASS(Contacts_ProceedingEntriesController, Object,
    c.adopts<GSMarkupMadeObject>();
    GSMarkupMadeObject::registerSelectors(c);
    c.method("fetch:", &Contacts_ProceedingEntriesController::fetch);
    c.method("generatePDF:", &Contacts_ProceedingEntriesController::generatePDF);
    c.keySetter("setFromField:", &Contacts_ProceedingEntriesController::setFromField);
    c.keySetter("setToField:", &Contacts_ProceedingEntriesController::setToField);
    c.keySetter("setMyOnlySwitch:", &Contacts_ProceedingEntriesController::setMyOnlySwitch);
    c.keySetter("setSubmissionOnlySwitch:", &Contacts_ProceedingEntriesController::setSubmissionOnlySwitch);
    c.keySetter("setEntryDisplayGroup:", &Contacts_ProceedingEntriesController::setEntryDisplayGroup););

namespace {

// The value may be null: fetch passes null for a missing user, and the comparison is built with it
// all the same.
Ref<OVQualifier> compared(const char* key, const char* selector, Ref<Object> value)
{
    return OVKeyValueQualifier::qualifierWithKey(*String::withUTF8(key), Selector(selector), std::move(value));
}

// The key from the day on (when given) and before the day after (when given).
void addSpan(MutableArray& conditions, const char* key, Date* from, Date* afterTo)
{
    // Either bound may be missing, and the span is then open on that side; with both missing no
    // condition is added.
    if (from)
        conditions.addObject(compared(key, "isGreaterThanOrEqualTo:", Ref<Object>(from)).get());
    if (afterTo)
        conditions.addObject(compared(key, "isLessThan:", Ref<Object>(afterTo)).get());
}

} // namespace

void Contacts_ProceedingEntriesController::awakeFromSleep()
{
    // The from field is filled before the fetch below, so the first list starts at today. The to
    // field is left as it is.
    if (TextField* from = fromField_.get()) {
        Ref<Date> now = ContactsClock::now()->dateWithTimeZone(nullptr);
        from->setStringValue(*now->descriptionWithCalendarFormat(*"%d.%m.%Y"_s));
    }
    sendActionOnReturn(*this, "fetch:", {fromField_.get(), toField_.get()});
    fetch(nullptr);
}

// Hands back two results: the submissions themselves, for attachSubmissions after the entry fetch,
// and through entryCondition the limit on the entries, which the caller must add to its
// conditions.
Ref<Array> Contacts_ProceedingEntriesController::dueSubmissions(OVEditingContext& context, Date* from, Date* afterTo, Ref<OVQualifier>& entryCondition) const
{
    auto conditions = MutableArray::array();
    // Without days the bound is the present moment, not the start of today: at 14:00 a submission
    // due at 9:00 the same day is left out, while typing today as the from day brings it in.
    if (from || afterTo) {
        conditions->addObject(OVKeyIsNotNullQualifier::qualifierWithKey(*"due"_s).get());
        addSpan(*conditions, "due", from, afterTo);
    } else
        conditions->addObject(compared("due", "isGreaterThanOrEqualTo:", ContactsClock::now()).get());
    Ref<OVQualifier> qualifier = OVAndQualifier::qualifierWithQualifierArray(*conditions);
    SRLog("TXSubmission qualifiers %@", qualifier.get());
    Ref<Array> submissions = context.objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(&*"TXSubmission"_s, qualifier, nullptr));
    auto dues = MutableArray::array();
    auto targets = MutableArray::array();
    // Null values are skipped, so a submission without a target adds nothing to the entry
    // condition. The dues are gathered for the log line only.
    for (const Ref<Object>& submission : submissions->elements()) {
        if (Ref<Object> due = nilForNull(submission->valueForKey(*"due"_s)))
            dues->addObject(due.get());
        if (Ref<Object> target = nilForNull(submission->valueForKey(*"targetId"_s)))
            targets->addObject(target.get());
    }
    SRLog("dues %@", dues.get());
    // The condition is made even when no target was found, then over an empty list, so fetch
    // always has one to add.
    entryCondition = OVInQualifier::qualifierWithKey(*"txobjectId"_s, targets);
    return submissions;
}

void Contacts_ProceedingEntriesController::fetch(Object*)
{
    OVDisplayGroup* entries = entryDisplayGroup_.get();
    OVDataSource* source = entries ? entries->dataSource() : nullptr;
    OVEditingContext* context = source ? source->editingContext() : nullptr;
    // The group, its data source and its editing context are all needed; if one is missing the
    // list stays as it was.
    if (!context)
        return;
    Ref<Date> from = dayTypedInField(fromField_.get());
    Ref<Date> to = dayTypedInField(toField_.get());
    // The bound moves to the next day because addSpan compares with less than: with 31 March typed
    // it becomes 1 April, so an entry made on the afternoon of 31 March still counts.
    Ref<Date> afterTo = to ? to->dateByAddingYears(0, 0, 1, 0, 0, 0) : nullptr;
    auto conditions = MutableArray::array();
    Ref<Array> submissions;
    if (contactsSwitchIsOn(submissionOnlySwitch_)) {
        Ref<OVQualifier> entryCondition;
        submissions = dueSubmissions(*context, from.get(), afterTo.get(), entryCondition);
        // In this mode the days apply to the due date of the submissions, so the creation date of
        // the entries is not limited.
        conditions->addObject(entryCondition.get());
    } else
        addSpan(*conditions, "creation", from.get(), afterTo.get());
    // The owner condition is joined to whichever condition was chosen above. Without a current
    // user it is still added, with a null value, and not skipped.
    if (contactsSwitchIsOn(myOnlySwitch_)) {
        Ref<OVObject> user = context->currentUser();
        conditions->addObject(compared("ownerId", "isEqualTo:", user ? nilForNull(user->valueForKey(*"userId"_s)) : nullptr).get());
    }
    // With both days empty and both switches off there is no condition, and null replaces the
    // qualifier of the previous fetch.
    source->setAuxiliaryQualifier(conditions->count() ? OVAndQualifier::qualifierWithQualifierArray(*conditions).get() : nullptr);
    entries->fetch();
    if (submissions)
        attachSubmissions(*submissions);
}

// Compares each submission's targetId with the txobjectId of each displayed entry. If two
// submissions name the same entry, the later one in the array replaces the earlier.
void Contacts_ProceedingEntriesController::attachSubmissions(const Array& submissions)
{
    OVDisplayGroup* entries = entryDisplayGroup_.get();
    auto attached = MutableArray::array();
    for (const Ref<Object>& submission : submissions.elements()) {
        Ref<Object> target = submission->valueForKey(*"targetId"_s);
        for (const Ref<Object>& entry : entries->displayedObjects().elements())
            if (auto* shown = as<OVObject>(entry.get()); shown && target && target->isEqual(shown->valueForKey(*"txobjectId"_s).get())) {
                shown->setIVarObject(submission.get(), *"submission"_s);
                // An entry without a primary key still carries its submission but cannot be named
                // in the redisplay below.
                if (Ref<Object> key = shown->primaryKey())
                    attached->addObject(key.get());
            }
    }
    // The observers hear that the values of the displayed entries changed.
    OVEntity* entity = entries->dataSource() ? entries->dataSource()->entity() : nullptr;
    if (entity && attached->count())
        entries->redisplayObjectsWithPrimaryKeys(*attached, entity->tableEntity());
}

// The beep tells the user that printing did not succeed.
void Contacts_ProceedingEntriesController::generatePDF(Object*)
{
    if (!printWithSuffix(*this, nullptr))
        Application::beep();
}

// "from" and "to" give the text as it stands in the fields, not the parsed days, and "entries"
// gives the selection, not the whole list. Any other key gives null.
Ref<Object> Contacts_ProceedingEntriesController::ownValueForKey(const String& key)
{
    if (key.isEqualToString(&*"from"_s))
        return fromField_ ? Ref<Object>(fromField_->stringValue()) : nullptr;
    if (key.isEqualToString(&*"to"_s))
        return toField_ ? Ref<Object>(toField_->stringValue()) : nullptr;
    if (key.isEqualToString(&*"entries"_s))
        return entryDisplayGroup_ ? Ref<Object>(entryDisplayGroup_->selectedObjects()) : nullptr;
    return nullptr;
}
