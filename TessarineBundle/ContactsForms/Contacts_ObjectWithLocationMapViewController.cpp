/*
 * Shows one located object on a map and moves it where the user double-clicks. The object is kept
 * as an ID with its editing context and looked up again at each use, so every display and placing
 * works on what the context holds then. A display goes through showObjectWithAdditonalLocalities,
 * which builds a fresh map request; a successful placing ends in the same redraw, and save writes
 * the context's changes.
 */
#include "TessarineBundle/ContactsForms/Contacts_ObjectWithLocationMapViewController.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Maps/SRMapRequest.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Controls/Button.h"
#include "TessarineBundle/ContactsForms/ContactsMapPlacing.h"

DEFINE_CLASS(Contacts_ObjectWithLocationMapViewController, SRMapViewController,
    c.method("save:", &Contacts_ObjectWithLocationMapViewController::save);
    c.method("showObject", &Contacts_ObjectWithLocationMapViewController::showObject);
    c.method("mapViewMouseDoubleClicked:", &Contacts_ObjectWithLocationMapViewController::mapViewMouseDoubleClicked);
    c.keySetter("setPositionButton:", &Contacts_ObjectWithLocationMapViewController::setPositionButton););

namespace {

const String& formName()
{
    // The static reference keeps the string alive, so its address stays valid for the base
    // constructor and the log.
    static const Ref<String> name = "Contacts_ObjectWithLocationMapView"_s;
    return *name;
}

} // namespace

// Loading is completed in the body, once this class's members exist; an outlet set during the base
// constructor would write to positionButton_ before it is constructed.
Contacts_ObjectWithLocationMapViewController::Contacts_ObjectWithLocationMapViewController(OVObject& object)
    : SRMapViewController(&formName(), LoadedBySubclass {})
    , objectID_(object.objectID())
    , editingContext_(object.editingContext())
{
    SRLog("loading %@ ...", &formName());
    finishLoading();
    if (editingContext_)
        objectDisplayGroup_ = OVDisplayGroup::createDisplayGroupForEntityNamed(*"TXObject_Location"_s, editingContext_.get());
    if (objectDisplayGroup_) {
        objectDisplayGroup_->setDelayed(false);
        objectDisplayGroup_->setAuxiliaryQualifierForObject(&object);
    }
    // The observer is tied to this controller's own view, so double clicks in another map window
    // do not arrive here.
    if (FBMapView* view = mapView())
        doubleClicks_ = NotificationCenter::defaultCenter().observe(&MapViewMouseDoubleClickedNotificationName, view,
            [this](Notification& notification) { mapViewMouseDoubleClicked(&notification); });
}

Contacts_ObjectWithLocationMapViewController::~Contacts_ObjectWithLocationMapViewController() = default;

Ref<OVObject> Contacts_ObjectWithLocationMapViewController::object() const
{
    return objectID_ && editingContext_ ? editingContext_->objectForObjectID(*objectID_) : nullptr;
}

void Contacts_ObjectWithLocationMapViewController::save(Object*)
{
    if (!editingContext_)
        return;
    // A failed save ends here as a message with the exception's reason; the caller is not told.
    try {
        editingContext_->saveChanges();
    } catch (const Exception& exception) {
        SRErrorManager::outputMessage(exception.reason());
    }
}

void Contacts_ObjectWithLocationMapViewController::showObject() { showObjectWithAdditonalLocalities(nullptr); }

void Contacts_ObjectWithLocationMapViewController::showObjectWithAdditonalLocalities(const Array* localities)
{
    Ref<OVObject> shown = object();
    if (!shown)
        return;
    Ref<SRMapRequest> request = SRMapRequest::createMapRequest();
    // Read before the new request takes the former's place. A former scale of 25000 is carried
    // over, while a scale of 0 or no former request leaves the new request's own scale.
    if (SRMapRequest* former = mapRequest(); former && former->scale() > 0)
        request->setScale(former->scale());
    core().setMapRequest(request.get());
    auto objects = MutableArray::array();
    objects->addObject(shown.get());
    if (localities)
        objects->addObjectsFromArray(*localities);
    displayMapAfterAddingPresentableObjects(objects.get());
}

void Contacts_ObjectWithLocationMapViewController::mapViewMouseDoubleClicked(Notification* notification)
{
    Button* button = positionButton_.get();
    if (!button || button->state() != OnState)
        return;
    // The pixel is converted by the request now on display, so the placing must come before
    // showObject, which replaces that request. Without a request, or when the placing fails,
    // nothing is redrawn, yet the button still goes off.
    SRMapRequest* request = mapRequest();
    if (request && placeObjectAtDoubleClick(object().get(), notification, [request](Point pixel) { return request->gpsFromPixel(pixel); }))
        showObject();
    button->setState(OffState);
}
