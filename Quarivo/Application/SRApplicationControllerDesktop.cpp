// What the form windows ask of the desktop, answered through the shared one.

#include "Quarivo/Application/SRApplicationController.h"

#include "Entavo/Identities/OVObjectID.h"
#include "Platform/Graphics/Images/Image.h"
#include "Quarivo/Desktop/FileItem.h"
#include "Quarivo/Desktop/ObjectBrowserController.h"

// Serves requests for viewers, file items and the enterprise object image by handing them to the
// desktop classes. Viewer requests go to the shared object browser controller and give null when
// there is none.
FBWindowController* SRApplicationController::openViewerForObjectID(OVObjectID& objectID, String* viewerIdent)
{
    ObjectBrowserController* desktop = ObjectBrowserController::sharedObjectBrowserController();
    return desktop ? desktop->openViewerForObjectID(objectID, viewerIdent) : nullptr;
}

FBWindowController* SRApplicationController::openViewerForObjectIDThroughDesktop(OVObjectID& objectID, String*)
{
    // The viewer identifier is not used on this path; the object ID alone decides.
    ObjectBrowserController* desktop = ObjectBrowserController::sharedObjectBrowserController();
    return desktop ? desktop->openViewerForObjectIDWithoutLookup(objectID) : nullptr;
}

Ref<Object> SRApplicationController::fileItemWithObjectID(OVObjectID& objectID)
{
    auto item = make<FileItem>();
    // Creation takes two steps, and a refused initialisation becomes null so that no half-prepared
    // item reaches the caller.
    return item->initWithObjectID(objectID) ? Ref<Object>(item) : nullptr;
}

Ref<Image> SRApplicationController::enterpriseObjectImage() { return EnterpriseObject::enterpriseObjectImage(); }
