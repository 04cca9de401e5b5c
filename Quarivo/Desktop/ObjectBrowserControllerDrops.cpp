// Drops onto the desktop: objects of this process's windows, dropped files and promised mails, each
// becoming an item at the drop point.

#include "Quarivo/Desktop/ObjectBrowserController.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/ChangePropagation/SRBlobServiceClient.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/RunLoop/DelayedPerforming.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Quarivo/Desktop/EnterpriseObject.h"
#include "Quarivo/Desktop/FileItem.h"
#include "Quarivo/Files/SRBlobManagerQuarivoExtension.h"

#include <cmath>

namespace {

// The object a dropped identity names; a generic link row stands for the object it links to.
Ref<OVObject> droppedObject(OVEditingContext& context, const String& idText)
{
    Ref<OVObjectID> objectID = OVObjectID::objectIDWithStringRepresentation(&idText);
    Ref<OVObject> object = objectID ? context.objectForObjectID(*objectID) : nullptr;
    // A Null in the row becomes nil, and a value that is not an OVObject becomes null too. A link
    // row without a far object therefore yields null, and the caller skips it.
    if (object && object->isKindOfEntityNamed(*"TXRelation"_s))
        object = Ref<OVObject>(as<OVObject>(nilForNull(object->valueForKey("backTo_TXObject_destinations"_key)).get()));
    return object;
}

} // namespace

// Placing takes two steps because the size is known only after layout: the item goes in with its
// anchor at the point, then moves back by half its size. With point (200, 120) and a laid-out size
// of 65 x 40, the final origin is (200 - 32, 120 - 20) = (168, 100). Rounding the halves down
// keeps a whole-numbered point on whole numbers.
void ObjectBrowserController::placeItem(ObjectBrowserItem& item, Point point, bool announce)
{
    item.setAnchorOrigin(point);
    addItem(item);
    item.updateForDesign();
    const Size size = item.anchorRect().size;
    item.setAnchorOrigin(makePoint(point.x - std::floor(size.width / 2), point.y - std::floor(size.height / 2)));
    item.setFrame(item.anchorRect());
    item.setNeedsDisplay(true);
    objectBrowserView_->setNeedsDisplay(true);
    if (announce)
        NotificationCenter::defaultCenter().postNotificationName(ObjectBrowserViewDidChangeNotification, objectBrowserView_.get());
}

// The null view stands for window coordinates, which is how dragLocation_ is kept. The member is
// read at the time of the call, so files and mails placed later use the location recorded last.
Point ObjectBrowserController::dropPointInView() const { return objectBrowserView_->convertPointFromView(dragLocation_, nullptr); }

// True only when the pasteboard promises files and the promise manager accepts them. Object
// identities and file names are read in concludeDesktopDragOperation instead.
bool ObjectBrowserController::performDesktopDragOperation(DraggingInfo* info)
{
    Pasteboard* pasteboard = info ? info->draggingPasteboard() : nullptr;
    return pasteboard && PromisedFilesDrop::promisesFiles(*pasteboard) && promisedFiles_.performDragOperation(info);
}

void ObjectBrowserController::concludeDesktopDragOperation(DraggingInfo* info)
{
    Ref<Pasteboard> pasteboard(info ? info->draggingPasteboard() : nullptr);
    if (!pasteboard || !objectBrowserView_)
        return;
    // Keeps the controller alive until the method returns, even if a call below gives up the last
    // other reference.
    Ref<ObjectBrowserController> keep(this);
    // Must be recorded before anything is placed, since dropPointInView converts this value.
    dragLocation_ = info->draggingLocation();
    promisedFiles_.concludeDragOperation(*pasteboard);
    // Identities and file names are tested independently, so a pasteboard carrying both has both
    // handled.
    Ref<Object> objects = pasteboard->propertyListForType(*"OVObjectsPboardType"_s);
    if (auto* idTexts = as<Array>(objects.get())) {
        // Identities of other processes name rows of other databases.
        if (info->draggingSource())
            placeDroppedObjects(*idTexts);
        else
            SRLog("The desktop refuses a drop of another process's objects");
    }
    Ref<Object> paths = pasteboard->propertyListForType(*String::withUTF8(PasteboardType::Filenames));
    if (as<Array>(paths.get()))
        performSelector(*this, Selector("createFilesFromFilenamesPropertyList:"), paths.get(), 0);
}

// An element that is not a string, names no object or gets no item is skipped without stopping the
// rest. The others all centre on the same point, and each announces its own change.
void ObjectBrowserController::placeDroppedObjects(const Array& idTexts)
{
    for (const Ref<Object>& element : idTexts) {
        auto* idText = as<String>(element.get());
        Ref<OVObject> object = idText ? droppedObject(*editingContext_, *idText) : nullptr;
        if (Ref<EnterpriseObject> item = object ? EnterpriseObject::createEnterpriseObjectForObject(*object, this) : nullptr)
            placeItem(*item, dropPointInView());
    }
}

void ObjectBrowserController::desktopDraggingEnded(DraggingInfo*) { promisedFiles_.draggingEnded(); }

// Runs from the event loop after the drop has returned, so the context is checked at that time.
// The leading :: below selects the free function of the same name; without it the call would name
// this method.
void ObjectBrowserController::createFilesFromFilenamesPropertyList(Object* paths)
{
    auto* list = as<Array>(paths);
    if (list && editingContext_)
        placeStoredFiles(*::createFilesFromFilenamesPropertyList(SRBlobServiceClient::defaultManager(), *list, *editingContext_));
}

void ObjectBrowserController::promisedMailsReceived(Dictionary& mails)
{
    if (editingContext_)
        placeStoredFiles(*createFilesFromPathToEMLDataDic(SRBlobServiceClient::defaultManager(), mails, *editingContext_));
}

void ObjectBrowserController::placeStoredFiles(const Array& files)
{
    if (files.count() == 0 || !objectBrowserView_)
        return;
    Ref<ObjectBrowserController> keep(this);
    for (const Ref<Object>& element : files) {
        auto* file = as<OVObject>(element.get());
        OVObjectID* objectID = file ? file->objectID() : nullptr;
        if (!objectID)
            continue;
        auto item = make<FileItem>();
        item->setItemServiceProvider(this);
        // Announcing is turned off here because one notification follows the loop: three files
        // cause one, not three.
        if (item->initWithObjectID(*objectID))
            placeItem(*item, dropPointInView(), false);
        // Opened even if the item could not be set up, so the viewer does not depend on the
        // placement.
        openViewerForObjectID(*objectID);
    }
    NotificationCenter::defaultCenter().postNotificationName(ObjectBrowserViewDidChangeNotification, objectBrowserView_.get());
    objectBrowserView_->setNeedsDisplay(true);
}
