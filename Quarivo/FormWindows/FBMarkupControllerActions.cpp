// The actions a form's markup may aim at its window: bookmarks, resubmissions, recomputing,
// deleting, extracting a file, the privileges drawer, printing, and the drag of the title icon.

#include "Quarivo/FormWindows/FBMarkupController.h"

#include "Appterra/Printing/PrintableObjectExtension.h"
#include "Baserik/Errors/SRAlertPanel.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Objects/OVObject.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Markup/GSMarkupTagObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Panels/Drawer.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Windows/Panel.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/FormWindows/FBPrivilegesDrawerController.h"
#include "Quarivo/FormWindows/FormWindowTexts.h"

namespace {

// The actions that concern an object look up the selection when they run, then either work on that
// object directly or post a notification with this controller as sender and leave the rest to its
// observers. Printing and its menu check both go through printedObject(), which searches further
// than selectedObject(), so the two judge the same object. The privileges drawer depends on the
// anchor display group itself and is created once, then kept and toggled.
Ref<String> objectsPboardType() { return "OVObjectsPboardType"_s; }

} // namespace

Ref<Date> FBMarkupController::resubmissionDateFrom(const Date& now)
{
    // By the calendar, so a clock change in between still gives 09:00.
    auto midnight = Date::dateWithYear(now.yearOfCommonEra(), now.monthOfYear(), now.dayOfMonth(), 0, 0, 0, now.timeZone());
    // Starting from midnight makes the result independent of the hour of the call: 20 March 15:40
    // becomes 20 March 00:00, and 14 days plus 9 hours on top give 3 April 09:00.
    return midnight->dateByAddingYears(0, 0, 14, 9, 0, 0);
}

void FBMarkupController::bookmarkObject(Object*)
{
    OVObject* object = selectedObject();
    OVObjectID* objectID = object ? object->objectID() : nullptr;
    // Without a selected object or ID the user info stays nil and the notification is still
    // posted, so observers have to check for it.
    Ref<Dictionary> userInfo = objectID ? Dictionary::withEntries({{"objectID"_s, Ref<Object>(objectID)}}) : nullptr;
    NotificationCenter::defaultCenter().postNotificationName(FBMarkupControllerBookmarkObjectNotification, this, userInfo.get());
}

void FBMarkupController::submitObject(Object*)
{
    OVObject* object = selectedObject();
    OVObjectID* objectID = object ? object->objectID() : nullptr;
    // Unlike a bookmark, a resubmission is not announced without an ID, so observers get both
    // entries whenever this method posts.
    if (!objectID)
        return;
    auto userInfo = Dictionary::withEntries({{"objectID"_s, Ref<Object>(objectID)}, {"date"_s, resubmissionDateFrom(*Date::date())}});
    NotificationCenter::defaultCenter().postNotificationName(ObjectBrowserViewOpenResubmitNotification, this, userInfo.get());
}

void FBMarkupController::updateObject(Object*)
{
    if (OVObject* object = selectedObject())
        object->updateCachedDerivedProperties();
}

void FBMarkupController::deleteObject(Object*)
{
    // Held across the alert: the selection may change while the question is open, and the object
    // deleted must be the one the user was asked about.
    Ref<OVObject> object(selectedObject());
    if (!object)
        return;
    Ref<Object> name = object->valueForKey("stringRepresentation"_key);
    auto question = String::format(quarivoMessage(29)->utf8(), nilForNull(name).get());
    // The default answer ("No", also what a dismissed alert answers) deletes nothing.
    auto answer = SRAlertPanel::runAlertPanel(*quarivoText("Attention"), *question, *quarivoText("No"), *quarivoText("Yes"));
    if (answer != SRAlertPanel::Answer::AlternateButton)
        return;
    // The object's own context does the deleting, and an object that has none is left alone. This
    // method itself does not save.
    if (OVEditingContext* context = object->editingContext())
        context->deleteObject(*object);
}

void FBMarkupController::extractFile(Object*)
{
    NotificationCenter::defaultCenter().postNotificationName(FBMarkupControllerExtractFileNotification, this);
}

void FBMarkupController::showPrivileges(Object*)
{
    // The drawer is built on the anchor group, so the fallback to a form's first display group
    // does not apply here and a form without anchor only beeps.
    OVDisplayGroup* anchor = anchorDisplayGroup_.get();
    if (!anchor) {
        Application::beep();
        return;
    }
    if (privilegesDrawerController_) {
        privilegesDrawerController_->drawer()->toggle(this);
    } else {
        privilegesDrawerController_ = FBPrivilegesDrawerController::initWithDisplayGroup(*anchor);
        if (!privilegesDrawerController_)
            return;
        // The parent window has to be set before the drawer opens, as the drawer is attached to
        // it.
        privilegesDrawerController_->drawer()->setParentWindow(mainWin());
        privilegesDrawerController_->drawer()->open(this);
    }
    // Reached on every call that has a drawer, whether it was just created or toggled.
    privilegesDrawerController_->displayProperties();
}

OVObject* FBMarkupController::printedObject() const
{
    if (OVObject* object = selectedObject())
        return object;
    if (!carrier_)
        return nullptr;
    // Tags are tried in the carrier's order and the first display group with a selected OVObject
    // wins; tags for other objects and groups without selection are passed over.
    for (const auto& tag : carrier_->tagObjects()) {
        auto* group = as<OVDisplayGroup>(tag->platformObject());
        if (auto* object = group ? as<OVObject>(group->selectedObject()) : nullptr)
            return object;
    }
    return nullptr;
}

void FBMarkupController::print(Object*)
{
    // The template test is repeated here because a form may call the action without the menu's
    // check; without a template nothing happens.
    if (Ref<OVObject> object(printedObject()); object && hasPrintTemplateForObject(*object, nullptr))
        printWithSuffix(*object, nullptr);
}

bool FBMarkupController::validateMenuItem(MenuItem* item)
{
    if (item && item->action() == Selector("print:")) {
        OVObject* object = printedObject();
        return object && hasPrintTemplateForObject(*object, nullptr);
    }
    // Items with another action, and a nil item, count as enabled.
    return true;
}

bool FBMarkupController::windowShouldDragDocumentWithPasteboard(Window*, Pasteboard& pasteboard)
{
    // The type must be declared before data can be set for it below.
    pasteboard.declareTypes(*Array::withObjects({objectsPboardType()}), nullptr);
    OVObject* object = selectedObject();
    if (OVObjectID* objectID = object ? object->objectID() : nullptr)
        pasteboard.setPropertyList(Array::withObjects({objectID->stringRepresentation()}).get(), *objectsPboardType());
    return true;
}
