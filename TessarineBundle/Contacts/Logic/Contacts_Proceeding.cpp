/*
 * Numbers and describes proceedings and limits how long their entries can be altered. A proceeding
 * draws its number from a counter when inserted; validateForSave tries again if it is still
 * missing and refuses the save when that fails too. An entry gets its privileges at insertion, and
 * from then on its age, measured from "creation" against ContactsClock, decides whether its remark
 * may change and whether it may be deleted. Both checks share olderThanTwoDays, so they end at the
 * same moment.
 */
#include "TessarineBundle/Contacts/Logic/Contacts_Proceeding.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/MetaModel/TXClassDescription.h"
#include "Entavo/MetaObjects/TXObjectCounting.h"
#include "Entavo/Objects/OVChangePropertyRule.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Date.h"
#include "TessarineBundle/Contacts/Logic/ContactsClock.h"
#include "TessarineBundle/Contacts/Logic/ContactsMessages.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"

DEFINE_CLASS(Contacts_Proceeding, OVCustomClassProtocol,
    c.derivedKey("shortDescription", &Contacts_Proceeding::shortDescription);
    c.derivedKey("contact", &Contacts_Proceeding::contact);
    c.derivedKey("longDescription", &Contacts_Proceeding::longDescription););
DEFINE_CLASS(Contacts_ProceedingEntry, OVCustomClassProtocol,
    c.derivedKey("shortDescritpion", &Contacts_ProceedingEntry::shortDescritpion););

namespace {

constexpr const char* proceedingCounter = "Contacts_Proceeding";
// Read, change and delete for the owner and the group, read for others.
constexpr int32_t entryPrivileges = 457;
// Two days of 86400 seconds each.
constexpr double editableSeconds = 172800;

// The counter's next number as text, or nil when it gives none.
Ref<String> drawnNumber(OVEditingContext* context)
{
    Ref<Number> number = TXObjectCounting::nextIdentForTXClassNamed(*String::withUTF8(proceedingCounter), nullptr, context);
    return number ? number->stringValue() : nullptr;
}

void drawNumberWhenMissing(OVObject& proceeding, OVEditingContext* context)
{
    // A number already present is kept, which lets insertion and save both call this without
    // drawing a second one.
    if (contactsHasText(proceeding.valueForKey(*"identification"_s).get()))
        return;
    // A counter without a number is only logged here, so a proceeding can still be inserted; it is
    // validateForSave that turns the lack into an error.
    if (Ref<String> number = drawnNumber(context))
        proceeding.takeValueForKey(number.get(), *"identification"_s);
    else
        SRLog("The counter %s gave no number: the proceeding stays without one", proceedingCounter);
}

bool olderThanTwoDays(OVObject& entry)
{
    Ref<Date> creation = as<Date>(entry.valueForKey(*"creation"_s));
    // An entry without a creation date counts as not old and stays editable. The limit itself
    // still belongs to the open period: at 172800 seconds the answer is false, at 172801 it is
    // true.
    return creation && ContactsClock::now()->timeIntervalSinceDate(*creation) > editableSeconds;
}

} // namespace

Ref<Object> Contacts_Proceeding::shortDescription(OVObject& proceeding)
{
    Ref<Object> name = nilForNull(proceeding.valueForKey(*"name"_s));
    // Answers an empty string for a missing name, so callers get a text and not nil.
    return name ? name : String::string();
}

Ref<Object> Contacts_Proceeding::contact(OVObject& proceeding)
{
    // The supplier goes first: once one is set, its company is the answer even when that is nil,
    // and the customer is not read.
    if (Ref<Object> supplier = nilForNull(proceeding.valueForKey(*"supplier"_s)))
        return nilForNull(supplier->valueForKey(*"company"_s));
    Ref<Object> customer = nilForNull(proceeding.valueForKey(*"customer"_s));
    return customer ? nilForNull(customer->valueForKey(*"contact"_s)) : nullptr;
}

Ref<Object> Contacts_Proceeding::longDescription(OVObject& proceeding)
{
    TXClassDescription* meta = proceeding.txclass();
    Ref<String> className = meta ? meta->name() : nullptr;
    // The heading is the translated name of the proceeding's class, so derived classes appear
    // under their own name.
    Ref<String> translated = SRInfoCenter::infoCenter().translationForKey(className ? className.get() : String::string().get());
    auto text = MutableString::withString(translated ? *translated : *String::string());
    Ref<Object> number = proceeding.valueForKey(*"identification"_s);
    // With the heading "Proceeding", number "17" and name "Roof" the text is "Proceeding 17 -
    // Roof". Each part brings its own separator, so without a number it reads "Proceeding - Roof".
    if (contactsHasText(number.get()))
        text->appendString(*String::format(" %@", number.get()));
    Ref<Object> name = shortDescription(proceeding);
    if (contactsHasText(name.get()))
        text->appendString(*String::format(" - %@", name.get()));
    return text;
}

void Contacts_Proceeding::awakeFromInsertionInEditingContext(OVEditingContext& context, OVObject& proceeding)
{
    drawNumberWhenMissing(proceeding, &context);
}

Ref<Array> Contacts_Proceeding::changePropertyRules()
{
    // The two rules mirror each other, supplier naming customer and customer naming supplier. They
    // are built at the first call, and the same array is returned from then on.
    static const Ref<Array> rules = Array::withObjects({
        OVChangePropertyRule::ruleWithPropertyName(&*"supplier"_s, nullptr, Array::withObjects({"customer"_s}).get(), false),
        OVChangePropertyRule::ruleWithPropertyName(&*"customer"_s, nullptr, Array::withObjects({"supplier"_s}).get(), false),
    });
    return rules;
}

std::shared_ptr<Exception> Contacts_Proceeding::validateForSave(OVObject& proceeding)
{
    // Drawn before the check, which gives a number to a proceeding whose counter failed at
    // insertion or whose identification was emptied since.
    drawNumberWhenMissing(proceeding, proceeding.editingContext());
    if (contactsHasText(proceeding.valueForKey(*"identification"_s).get()))
        return nullptr;
    // The message names the counter, so the reader knows which one gave no number.
    return std::make_shared<InternalInconsistencyException>(
        contactsMessage("Contacts_ProceedingNumberMissing", {String::withUTF8(proceedingCounter).get()}));
}

Ref<Object> Contacts_ProceedingEntry::shortDescritpion(OVObject& entry)
{
    Ref<Date> creation = as<Date>(entry.valueForKey(*"creation"_s));
    Ref<Object> day = creation ? Ref<Object>(creation->dateWithTimeZone(nullptr)->descriptionWithCalendarFormat(*"%d.%m.%Y"_s)) : nullptr;
    Ref<Object> contact = nilForNull(entry.valueForKey(*"backTo_Contact_proceedingEntries"_s));
    // The contact is described by its "documentName", which for a person is the full name.
    return String::format("Entry %@ %@", day.get(), contact ? contact->valueForKey(*"documentName"_s).get() : nullptr);
}

void Contacts_ProceedingEntry::awakeFromInsertionInEditingContext(OVEditingContext&, OVObject& entry) { entry.grantPrivileges(entryPrivileges); }

bool Contacts_ProceedingEntry::shouldChangeProperty(const String& key, OVObject& entry)
{
    // Only "remark" is bound to the age of the entry; other properties pass without the date being
    // read.
    return !key.isEqualToString(&*"remark"_s) || !olderThanTwoDays(entry);
}

std::shared_ptr<Exception> Contacts_ProceedingEntry::validateForDelete(OVObject& entry)
{
    // A null result lets the deletion go ahead; an exception returned instead refuses it and
    // carries the message.
    if (!olderThanTwoDays(entry))
        return nullptr;
    // Named after the custom logic, not the address of its instance.
    return std::make_shared<InternalInconsistencyException>(String::withUTF8(className() + " can no longer be deleted!"));
}
