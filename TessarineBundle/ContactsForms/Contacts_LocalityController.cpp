/*
 * Looks up an address from typed fields and turns chosen results into localities.
 * determineLocation fills one display group with the addresses found, and addAddresses takes those
 * selected there and inserts a locality for each into the other. That second group is filled by
 * fetch, which runs once at opening and again on request, narrowed by the switch. The lookup has
 * to come first, since addAddresses works only on what is selected among its results.
 */
#include "TessarineBundle/ContactsForms/Contacts_LocalityController.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Locating/SRLocateResponse.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/TextField.h"
#include "TessarineBundle/Contacts/Logic/ContactsDisplayGroups.h"
#include "TessarineBundle/Contacts/Logic/ContactsFoundAddresses.h"
#include "TessarineBundle/ContactsForms/ContactsSearchForm.h"

DEFINE_CLASS(Contacts_LocalityController, NativeSuperController,
    c.method("determineLocation:", &Contacts_LocalityController::determineLocation);
    c.method("addAddresses:", &Contacts_LocalityController::addAddresses);
    c.method("fetch:", &Contacts_LocalityController::fetch);
    c.keySetter("setZipField:", &Contacts_LocalityController::setZipField);
    c.keySetter("setCityField:", &Contacts_LocalityController::setCityField);
    c.keySetter("setStreetField:", &Contacts_LocalityController::setStreetField);
    c.keySetter("setCountryDisplayGroup:", &Contacts_LocalityController::setCountryDisplayGroup);
    c.keySetter("setDicDisplayGroup:", &Contacts_LocalityController::setDicDisplayGroup);
    c.keySetter("setLocalityDisplayGroup:", &Contacts_LocalityController::setLocalityDisplayGroup);
    c.keySetter("setShowCompanySquaresSwitch:", &Contacts_LocalityController::setShowCompanySquaresSwitch););

namespace {

// Turns a missing field, a missing text and an empty text alike into null, so callers have one
// test to make. Blanks are not trimmed: a single space counts as text.
Ref<String> fieldText(TextField* field)
{
    auto text = field ? field->stringValue() : nullptr;
    return text && text->length() > 0 ? text : nullptr;
}

} // namespace

void Contacts_LocalityController::awakeFromSleep()
{
    // Return in any of the three fields starts the lookup, just as the action does.
    sendActionOnReturn(*this, "determineLocation:", {zipField_.get(), cityField_.get(), streetField_.get()});
    fetch(nullptr);
}

void Contacts_LocalityController::fetch(Object*)
{
    OVDisplayGroup* localities = localityDisplayGroup_.get();
    if (!localities)
        return;
    Ref<OVQualifier> ofNobody;
    // A form without the switch is treated as if it were off, so the narrowed list is the default.
    if (!showCompanySquaresSwitch_ || showCompanySquaresSwitch_->state() != OnState) {
        auto conditions = MutableArray::array();
        for (const char* key : {"backToContactlocalitiesId", "backToTimberItemCustomerlocalitiesId", "backToTimberItemSupplierlocalitiesId"})
            if (localities->dataSource()->entity()->findAttributeNamed(*String::withUTF8(key)))
                conditions->addObject(OVKeyIsNullQualifier::qualifierWithKey(*String::withUTF8(key)).get());
        ofNobody = OVAndQualifier::qualifierWithQualifierArray(*conditions);
    }
    // With the switch on the qualifier is null, and setting it removes the condition left by an
    // earlier fetch.
    localities->dataSource()->setAuxiliaryQualifier(ofNobody.get());
    localities->fetch();
}

void Contacts_LocalityController::determineLocation(Object*)
{
    auto zip = fieldText(zipField_.get());
    auto city = fieldText(cityField_.get());
    // Zip or city alone is enough for a lookup. A street with neither of them only beeps.
    if (!zip && !city) {
        Application::beep();
        return;
    }
    auto street = fieldText(streetField_.get());
    OVDisplayGroup* countries = countryDisplayGroup_.get();
    auto* country = countries ? as<OVObject>(countries->selectedObject()) : nullptr;
    // The country is optional: with none selected, or no text as its code, the lookup is made with
    // a null code.
    Ref<String> code = country ? as<String>(country->valueForKey(*"countryCode"_s)) : nullptr;
    auto response = contactsLocateAddress(zip.get(), city.get(), street.get(), code.get());
    if (!response) {
        Application::beep();
        return;
    }
    // A lookup that failed shows its message if it has one. Here, as after the beep above, the
    // results of the previous lookup stay listed.
    if (!response->requestSucceeded()) {
        if (response->errorMessage())
            SRErrorManager::inputMessage(*response->errorMessage());
        return;
    }
    // Replaces the earlier results with those that contactsMappableAddresses lets through.
    if (OVDisplayGroup* addresses = dicDisplayGroup_.get())
        addresses->setObjectArray(contactsMappableAddresses(response->resultAddresses().get()).get());
}

void Contacts_LocalityController::addAddresses(Object*)
{
    OVDisplayGroup* addresses = dicDisplayGroup_.get();
    OVDisplayGroup* localities = localityDisplayGroup_.get();
    OVEditingContext* context = contactsContextOf(localities);
    if (!addresses || !context)
        return;
    auto chosen = addresses->selectedObjects();
    for (const auto& address : chosen->elements()) {
        // A refused insert ends the loop. With three addresses chosen and the second refused, the
        // first stays inserted and the third is not tried.
        if (!localities->insert())
            return;
        // Relies on insert leaving the new locality selected; the address is written to whatever
        // is selected at this point.
        auto* locality = as<OVObject>(localities->selectedObject());
        // The address goes into the locality's location object, not the locality itself, and is
        // taken over only if there is one.
        Ref<OVObject> location = locality ? as<OVObject>(locality->valueForKey(*"location"_s)) : nullptr;
        if (location)
            contactsTakeFoundAddress(*location, *address, *context);
    }
}
