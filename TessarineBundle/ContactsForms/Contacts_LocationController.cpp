/*
 * Works on the one object selected in the location display group and on a second display group
 * holding the addresses found for it. The two geocode actions fill the address group. The two
 * apply actions copy from that group's selection back into the location, so they beep until an
 * address is selected there. Location actions ask selectedLocation() anew, so a changed selection
 * takes effect at the next click. The chosen locate server is kept by SRLocateRequest, and the
 * pop-up only mirrors it.
 */
#include "TessarineBundle/ContactsForms/Contacts_LocationController.h"

#include "Baserik/Errors/SRAlertPanel.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Locating/SRLocateRequest.h"
#include "Baserik/Locating/SRLocateResponse.h"
#include "Baserik/Locating/SRLocateResponseAddress.h"
#include "Baserik/Locating/SRLocateReverseRequest.h"
#include "Baserik/Maps/SRMapPresentableObject.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/MapViewer/SRMapViewController.h"
#include "TessarineBundle/Contacts/Logic/ContactsDisplayGroups.h"
#include "TessarineBundle/Contacts/Logic/ContactsFoundAddresses.h"
#include "TessarineBundle/Contacts/Logic/ContactsMessages.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Country.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Location.h"
#include "TessarineBundle/ContactsForms/ContactsCoordinatesPanel.h"
#include "TessarineBundle/ContactsForms/ContactsSearchForm.h"

// These strings are the names by which actions and outlets are found at run time. awakeFromSleep
// passes "geocodeAddress:" as text too, so a renamed action has to be changed in both places.
DEFINE_CLASS(Contacts_LocationController, NativeSuperController,
    c.method("serverSelected:", &Contacts_LocationController::serverSelected);
    c.method("runCoordinatePanel:", &Contacts_LocationController::runCoordinatePanel);
    c.method("geocodeAddress:", &Contacts_LocationController::geocodeAddress);
    c.method("geocodeCoordinates:", &Contacts_LocationController::geocodeCoordinates);
    c.method("applyAddress:", &Contacts_LocationController::applyAddress);
    c.method("applyCoordinates:", &Contacts_LocationController::applyCoordinates);
    c.method("showMap:", &Contacts_LocationController::showMap);
    c.method("windowDidBecomeKey:", &Contacts_LocationController::windowDidBecomeKey);
    c.adopts<SRMapViewGenericClientProtocol>();
    c.keySetter("setLocationDisplayGroup:", &Contacts_LocationController::setLocationDisplayGroup);
    c.keySetter("setAddressDisplayGroup:", &Contacts_LocationController::setAddressDisplayGroup);
    c.keySetter("setCityField:", &Contacts_LocationController::setCityField);
    c.keySetter("setServerSelectPopUp:", &Contacts_LocationController::setServerSelectPopUp););

namespace {

// A missing value, a value that is no string and an empty string all come back as null, so callers
// test only the pointer. A string of blanks still counts as text.
Ref<String> textOrNil(OVObject& location, const char* key)
{
    Ref<String> text = as<String>(location.valueForKey(*String::withUTF8(key)));
    return text && text->length() > 0 ? text : nullptr;
}

// Null means there is no number. A coordinate of 0 is still a Number object, so callers that test
// the Ref accept it.
Ref<Number> numberOrNil(Object& object, const char* key) { return as<Number>(object.valueForKey(*String::withUTF8(key))); }

// "No" (the default) stops, "Yes" applies the address.
bool askToApplyDistantAddress()
{
    auto translated = [](const char* key) { return SRInfoCenter::infoCenter().translationForKey(String::withUTF8(key).get()); };
    // "Yes" is the alternate button, so whatever other answer the panel returns counts as a
    // refusal.
    return SRAlertPanel::runAlertPanel(*ProcessInfo::processInfo().processName(), *contactsMessage("Contacts_33"), *translated("No"), *translated("Yes"))
        == SRAlertPanel::Answer::AlternateButton;
}

} // namespace

Contacts_LocationController::Contacts_LocationController() = default;

Contacts_LocationController::~Contacts_LocationController()
{
    SRMapViewController* viewer = SRMapViewController::existingSharedController();
    // Another location controller may have made itself the client since; its registration must
    // stay, so only this controller's own is withdrawn.
    if (viewer && viewer->genericMapViewClient() == this)
        viewer->setGenericMapViewClient(nullptr);
}

void Contacts_LocationController::awakeFromSleep()
{
    if (PopUpButton* popUp = serverSelectPopUp_.get(); popUp && popUp->window()) {
        // The callback captures this without keeping the controller alive, so the token is held in
        // a member and the observation must not outlast the controller.
        becameKey_ = NotificationCenter::defaultCenter().observe(&WindowDidBecomeKeyNotification, popUp->window(),
            [this](Notification& notification) { windowDidBecomeKey(&notification); });
        // Shows the current server at once instead of waiting for the next time the window becomes
        // key. The handler ignores its argument, so null will do.
        windowDidBecomeKey(nullptr);
    }
    sendActionOnReturn(*this, "geocodeAddress:", {cityField_.get()});
}

void Contacts_LocationController::windowDidBecomeKey(Notification*)
{
    PopUpButton* popUp = serverSelectPopUp_.get();
    const int32_t server = SRLocateRequest::locateServer();
    // The server number doubles as the item index, so the pop-up's items must stand in server
    // order. The sign is tested before the cast because -1 would turn into a huge size_t. With
    // three items, 0 to 2 are selected and 3 leaves the pop-up as it was.
    if (popUp && server >= 0 && static_cast<size_t>(server) < popUp->numberOfItems())
        popUp->selectItemAtIndex(static_cast<size_t>(server));
}

void Contacts_LocationController::serverSelected(Object*)
{
    // The choice is written for the whole process; other open forms take it over in
    // windowDidBecomeKey.
    if (PopUpButton* popUp = serverSelectPopUp_.get())
        SRLocateRequest::setLocateServer(static_cast<int32_t>(popUp->indexOfSelectedItem()));
}

void Contacts_LocationController::runCoordinatePanel(Object*)
{
    OVObject* location = selectedLocation();
    if (!location) {
        Application::beep();
        return;
    }
    // The group can be dereferenced without a test because selectedLocation() gives null when
    // there is no group.
    runContactsCoordinatesPanel(*locationDisplayGroup_.get());
}

void Contacts_LocationController::geocodeAddress(Object*)
{
    OVObject* location = selectedLocation();
    auto zip = location ? textOrNil(*location, "zip") : nullptr;
    auto city = location ? textOrNil(*location, "city") : nullptr;
    // Either zip or city is enough, while a street alone is refused. Both are null when there is
    // no location, so the code below can dereference it.
    if (!zip && !city) {
        Application::beep();
        reportContactsMessage("Contacts_1");
        return;
    }
    auto response = contactsLocateAddress(zip.get(), city.get(), textOrNil(*location, "street").get());
    OVDisplayGroup* addresses = addressDisplayGroup_.get();
    // Success is decided by the request, not by the number of addresses: an answer without
    // mappable ones neither beeps nor reports a message.
    if (response && response->requestSucceeded()) {
        if (addresses)
            addresses->setObjectArray(contactsMappableAddresses(response->resultAddresses().get()).get());
        return;
    }
    // The list is emptied on failure so that addresses of an earlier lookup cannot be applied to
    // this location.
    if (addresses)
        addresses->setObjectArray(Array::array().get());
    Application::beep();
    if (response && response->errorMessage())
        SRErrorManager::inputMessage(*response->errorMessage());
}

void Contacts_LocationController::geocodeCoordinates(Object*)
{
    OVObject* location = selectedLocation();
    auto x = location ? numberOrNil(*location, "x") : nullptr;
    auto y = location ? numberOrNil(*location, "y") : nullptr;
    // Both coordinates are needed. The Refs are tested, not their values, so x = 0 passes.
    if (!x || !y) {
        Application::beep();
        reportContactsMessage("Contacts_2");
        return;
    }
    auto request = SRLocateRequest::createLocateReverseRequest();
    if (!request) {
        Application::beep();
        return;
    }
    request->setPoint(Point {x->floatValue(), y->floatValue()});
    auto response = request->executeRequest();
    auto found = response ? contactsMappableAddresses(response->resultAddresses().get()) : nullptr;
    // With nothing found the address list keeps its content, unlike in geocodeAddress, which
    // empties it on failure.
    if (!found || found->count() == 0) {
        Application::beep();
        return;
    }
    if (OVDisplayGroup* addresses = addressDisplayGroup_.get())
        addresses->setObjectArray(prepareAddresses(found.get()).get());
}

// Returns the array unchanged. geocodeCoordinates calls it only with a non-empty array and puts
// the result straight into the address group.
Ref<Array> Contacts_LocationController::prepareAddresses(Array* addresses) { return addresses; }

void Contacts_LocationController::applyAddress(Object*)
{
    OVDisplayGroup* addresses = addressDisplayGroup_.get();
    auto* address = addresses ? as<SRLocateResponseAddress>(addresses->selectedObject()) : nullptr;
    OVObject* location = selectedLocation();
    OVEditingContext* context = location ? location->editingContext() : nullptr;
    // A location without an editing context is refused as well, since the country is looked up in
    // that context.
    if (!address || !context) {
        Application::beep();
        return;
    }
    // Checked before the distance, so the user is not asked about an address that will not be
    // applied.
    if (isAddressOfQualifiedContact(*location)) {
        reportContactsMessage("Contacts_38");
        return;
    }
    auto x = numberOrNil(*location, "x");
    auto y = numberOrNil(*location, "y");
    // Without both coordinates there is no distance to measure, and the address is applied without
    // a question.
    if (x && y) {
        address->calculateDistanceToTarget(Point {x->doubleValue(), y->doubleValue()});
        const Number* distance = address->distanceToTarget().get();
        // The distance was stored in the address by the call above. The comparison is strict: with
        // a limit of 5, a distance of 5 passes silently and 6 asks. The question stands last in
        // the condition, so it appears only when the limit is exceeded.
        if (distance && distance->floatValue() > Contacts_Location::maxAcceptedDistance() && !askToApplyDistantAddress())
            return;
    }
    // An address without a country code gives null, which is written below too, so the previous
    // country does not stay beside the new city.
    auto country = address->countryCode() ? Contacts_Country::countryForCountryCode(*address->countryCode(), *context) : nullptr;
    OVDisplayGroup& group = *locationDisplayGroup_.get();
    // All four values are written, null ones included, so that no part of the old address is mixed
    // with the new one. The group writes to its selected object, which is the location checked
    // above.
    group.setSelectedObjectValue(address->zip().get(), *"zip"_s);
    group.setSelectedObjectValue(address->city().get(), *"city"_s);
    group.setSelectedObjectValue(address->street().get(), *"street"_s);
    group.setSelectedObjectValue(country.get(), *"country"_s);
}

void Contacts_LocationController::applyCoordinates(Object*)
{
    OVDisplayGroup* addresses = addressDisplayGroup_.get();
    Object* address = addresses ? addresses->selectedObject() : nullptr;
    if (!address || !selectedLocation()) {
        Application::beep();
        return;
    }
    // Address and location use the same key for each coordinate, so "x" is read from the one and
    // written to the other, then "y". The address's text fields are not touched.
    for (const char* key : {"x", "y"}) {
        auto name = String::withUTF8(key);
        locationDisplayGroup_->setSelectedObjectValue(Contacts_Location::coordinateNumber(address->valueForKey(*name).get()).get(), *name);
    }
}

void Contacts_LocationController::showMap(Object*)
{
    OVObject* location = selectedLocation();
    // A logistics item takes precedence: the method returns before the selected addresses or the
    // shared viewer are used.
    if (Ref<OVObject> item = location ? Contacts_Location::logisticsItemOf(*location) : nullptr) {
        showLogisticsItemMap(*item);
        return;
    }
    OVDisplayGroup* addresses = addressDisplayGroup_.get();
    auto shown = MutableArray::array();
    if (addresses)
        shown->addObjectsFromArray(*addresses->selectedObjects());
    // A location lacking one of its coordinates gets no mark, but the selected addresses are still
    // shown.
    if (location && numberOrNil(*location, "x") && numberOrNil(*location, "y")) {
        auto mark = SRMapPresentableObject::initWithPoint(Contacts_Location::pointForLocation(location));
        mark->setMark(&*"P"_s);
        shown->addObject(mark.get());
    }
    if (shown->count() == 0) {
        Application::beep();
        return;
    }
    SRMapViewController& viewer = SRMapViewController::sharedController();
    // The viewer is shared, so this controller claims it on each call, and the destructor gives it
    // up again. The reset has to come before the new objects are added.
    viewer.setGenericMapViewClient(this);
    viewer.reset();
    viewer.displayMapAfterAddingPresentableObjects(shown.get());
}

void Contacts_LocationController::showLogisticsItemMap(OVObject& item)
{
    Ref<MapViewController> window(itemMapWindows_.windowOf(item));
    // Title and accessory are set only when the window is created; a reused one keeps the title it
    // was opened with. An identification of "17" gives "Polter 17", and a missing one gives
    // "Polter " with nothing after it.
    if (!window) {
        window = make<MapViewController>();
        itemMapWindows_.keep(item, window, formController());
        Ref<Object> identification = nilForNull(item.valueForKey(*"identification"_s));
        window->setTitle(String::format("Polter %@", identification ? identification.get() : &*""_s).get());
        window->setAccessoryControllerClass(*"Lignavo_MapViewPolterMapAccessoryController"_s, Dictionary::withEntries({{"locality"_s, Ref<Object>(&item)}}).get());
    }
    // Runs for a reused window too, so the item is displayed again on each call.
    window->displayMapForPresentableObjects(Array::withObjects({Ref<Object>(&item)}).get());
}

OVEditingContext* Contacts_LocationController::editingContext()
{
    // The location group, not the address group, decides the form's context.
    return contactsContextOf(locationDisplayGroup_.get());
}

OVObject* Contacts_LocationController::selectedLocation() const
{
    OVDisplayGroup* group = locationDisplayGroup_.get();
    // Null stands for three cases: the group is gone, nothing is selected, or the selection is no
    // OVObject.
    return group ? as<OVObject>(group->selectedObject()) : nullptr;
}

bool Contacts_LocationController::isAddressOfQualifiedContact(OVObject& location) const
{
    auto contact = Contacts_Location::ownerOfEntityNamed(location, *"Contacts_Contact"_s);
    // No owner, or an owner of another entity, gives false, and applyAddress may then change the
    // address.
    return contact && contact->isKindOfEntityNamed(*"Contacts_Contact"_s) && contactsValueIsSet(contact->valueForKey(*"isQualifiedContact"_s).get());
}
