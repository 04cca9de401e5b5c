/*
 * Works out which pasteboard types the view accepts, holds its keys and handlers, and supplies the
 * files when items are dragged out. Types are gathered from the display group's entity, the entity
 * it cares for and the drag-and-drop handler, merged without duplicates and registered in
 * setDroppingEnabled, which setting the handler triggers. That registration is a snapshot, so the
 * delegate and the blob key should be in place before the handler is set. A drag out first writes
 * the selected items to disk; their paths go onto the pasteboard when file names are asked for. In
 * design mode the view passes clicks on and refuses the focus.
 */
#include "Quarivo/FormViews/FormContainerView.h"

#include "Appterra/Desktop/Associations/FBAssociation.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Model/OVRelationship.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Quarivo/FormViews/FormContainerViewHandlers.h"
#include "Quarivo/FormViews/FormContainerViewOpenedItems.h"
#include "Quarivo/FormViews/FormDesignMode.h"

// The strings are the names under which the methods are reached at run time. They do not follow a
// renamed C++ method by themselves.
DEFINE_CLASS(FormContainerView, FBContainerView,
    c.adopts<FBContainerViewDoubleClickTarget>();
    c.adopts<FBContainerViewDragHandlerProtocol>();
    c.adopts<DraggingSource>();
    c.adopts<GSMarkupMadeObject>();
    c.method("setBlobKey:", &FormContainerView::setBlobKey);
    c.keyAccessor("blobKey", &FormContainerView::blobKey);
    c.method("setNameKey:", &FormContainerView::setNameKey);
    c.keyAccessor("nameKey", &FormContainerView::nameKey);
    c.method("setDragAndDropHandler:", &FormContainerView::setDragAndDropHandler);
    c.method("setAccessHandler:", &FormContainerView::setAccessHandler);
    c.method("itemDoubleClicked:event:", &FormContainerView::itemDoubleClickedEvent);
    c.method("checkForChanges", &FormContainerView::checkForChanges);
    c.method("unlockItems", &FormContainerView::unlockItems);
    c.method("draggedFilesPromiseManagerReceived:", &FormContainerView::draggedFilesPromiseManagerReceived););

namespace {

// Null passes through silently, so clearing a handler logs nothing; an object without the protocol
// is logged and comes back as null, which clears the handler set before.
template <class Protocol>
Object* handlerOrLogged(Object* object, const char* role)
{
    if (!object || dynamic_cast<Protocol*>(object))
        return object;
    SRLog("FormContainerView: %@ is no %@ and is not set", String::withUTF8(object->className()).get(), String::withUTF8(role).get());
    return nullptr;
}

// Null is skipped here so that callers can pass the result of a failed cast directly. The first
// occurrence keeps its place.
void addTypeOnce(MutableArray& types, Ref<String> type)
{
    if (type && !types.containsObject(type.get()))
        types.addObject(type.get());
}

// Sub-entities count as well: an entity Document with a sub-entity Letter adds
// ObjektoDocumentPboardType and ObjektoLetterPboardType.
void addEntityTypes(MutableArray& types, const OVEntity& entity)
{
    for (const Ref<OVEntity>& each : entity.subEntitiesVisitChildrenIncludingSelf())
        addTypeOnce(types, FormContainerView::pboardTypeForEntity(*each));
}

} // namespace

FormContainerView::FormContainerView() : FormContainerView(makeRect(0, 0, 0, 0)) {}

FormContainerView::FormContainerView(Rect frame) : FBContainerView(frame), opened_(std::make_unique<OpenedItems>())
{
    assertMainThread();
}

// The body runs while opened_ and the other members still exist, which powerdown needs. A virtual
// call from a destructor reaches this class's version, not a subclass's, and it may be the second
// call for a form that has already powered down.
FormContainerView::~FormContainerView()
{
    // A view that goes without a power-down still lets go of its files and locks.
    powerdown();
}

void FormContainerView::setBlobKey(String* key)
{
    // Builds a new string instead of holding the caller's object. Null clears the key; file names
    // then drop out of acceptedPboardTypes and dropped files are no longer stored.
    blobKey_ = key ? String::withCharacters(key->characters()) : nullptr;
}

void FormContainerView::setNameKey(String* key)
{
    // Dropped files need this key as well as the blob key, because dropFiles sets both values on
    // each new object.
    nameKey_ = key ? String::withCharacters(key->characters()) : nullptr;
}

void FormContainerView::setDragAndDropHandler(Object* handler)
{
    dragAndDropHandler_ = handlerOrLogged<FormContainerViewDragAndDropHandler>(handler, "container drag and drop handler");
    // Must follow the assignment above: enabling registers acceptedPboardTypes, which asks the
    // handler just stored for its types.
    setDroppingEnabled(dragAndDropHandler_.get() != nullptr);
}

void FormContainerView::setAccessHandler(Object* handler)
{
    accessHandler_ = handlerOrLogged<FormContainerViewAccessHandler>(handler, "container access handler");
}

void FormContainerView::setDroppingEnabled(bool enabled)
{
    FBContainerView::setDroppingEnabled(enabled);
    // The list is computed at this moment; calling again with true registers it anew.
    if (enabled)
        registerForDraggedTypes(*acceptedPboardTypes());
    else
        unregisterDraggedTypes();
}

OVDisplayGroup* FormContainerView::displayGroup() const
{
    // A delegate of another kind gives no group, and the type methods below then find no entity.
    auto* association = as<FBAssociation>(delegate());
    return association ? association->displayGroupForAspect(*"source"_s) : nullptr;
}

Ref<String> FormContainerView::pboardTypeForEntity(const OVEntity& entity)
{
    // For an entity named File this gives ObjektoFilePboardType. The same pattern is spelled out
    // in isObjectType and concludeDropThroughHandler in the drop code, so the three must change
    // together.
    return String::format("Objekto%@PboardType", entity.name());
}

Ref<String> FormContainerView::pboardType() const
{
    OVDisplayGroup* group = displayGroup();
    OVEntity* entity = group && group->dataSource() ? group->dataSource()->entity() : nullptr;
    return entity ? pboardTypeForEntity(*entity) : nullptr;
}

Ref<Array> FormContainerView::acceptedOwnPboardTypes() const
{
    auto types = MutableArray::array();
    OVDisplayGroup* group = displayGroup();
    if (OVEntity* entity = group && group->dataSource() ? group->dataSource()->entity() : nullptr)
        addEntityTypes(*types, *entity);
    return types;
}

Ref<Array> FormContainerView::acceptedCarePboardTypes() const
{
    auto types = MutableArray::array();
    OVDisplayGroup* group = displayGroup();
    OVEntity* entity = group && group->dataSource() ? group->dataSource()->entity() : nullptr;
    // Each link may be missing: no group, no data source, no relationship name, or a name the
    // entity does not know. Any gap leaves the list empty.
    Ref<OVRelationship> care = entity && entity->careRelationshipName() ? entity->findRelationshipNamed(*entity->careRelationshipName()) : nullptr;
    if (OVEntity* destination = care ? care->destinationEntity() : nullptr)
        addEntityTypes(*types, *destination);
    return types;
}

Ref<Array> FormContainerView::acceptedHandlerPboardTypes() const
{
    auto types = MutableArray::array();
    // The handler is linked weakly; this strong reference keeps it alive through the calls below.
    Ref<Object> handlerObject = dragAndDropHandler_.get();
    auto* handler = dynamic_cast<FormContainerViewDragAndDropHandler*>(handlerObject.get());
    if (!handler)
        return types;
    OVDisplayGroup* group = displayGroup();
    OVEntity* entity = group && group->dataSource() ? group->dataSource()->entity() : nullptr;
    OVModel* model = entity ? entity->model() : nullptr;
    // Entity names mean something only within the group's model, so without a model they are
    // ignored. Names the model does not know are skipped.
    if (Ref<Array> names = handler->acceptedEntityNamesInContainerView(const_cast<FormContainerView*>(this)); names && model) {
        for (const Ref<Object>& name : *names)
            if (Ref<OVEntity> named = as<String>(name.get()) ? model->entityNamed(*as<String>(name.get())) : nullptr)
                addTypeOnce(*types, pboardTypeForEntity(*named));
    }
    // Plain types need no model and are added even when the view has no display group.
    if (Ref<Array> handlerTypes = handler->acceptedPboardTypesInContainerView(const_cast<FormContainerView*>(this))) {
        for (const Ref<Object>& type : *handlerTypes)
            addTypeOnce(*types, Ref<String>(as<String>(type.get())));
    }
    return types;
}

Ref<Array> FormContainerView::acceptedPboardTypes() const
{
    auto types = MutableArray::array();
    for (const Ref<Array>& group : {acceptedOwnPboardTypes(), acceptedCarePboardTypes(), acceptedHandlerPboardTypes()})
        for (const Ref<Object>& type : *group)
            addTypeOnce(*types, Ref<String>(as<String>(type.get())));
    // File names are accepted only when there is a key to store a file's contents under.
    if (blobKey_)
        addTypeOnce(*types, String::withUTF8(PasteboardType::Filenames));
    // Added whatever the keys and handlers say, so the list is never empty.
    addTypeOnce(*types, String::withUTF8("com.apple.pasteboard.promised-file-content-type"));
    return types;
}

// The files must exist before their paths are handed out. One item that cannot be written refuses
// the whole drag; items written before it are not taken back here.
bool FormContainerView::beginDragOperationInContainerView(FBContainerView*)
{
    Ref<Array> selected = selectedItems();
    for (const Ref<Object>& item : *selected)
        if (!writeItemToDisk(item.get()))
            return false;
    return true;
}

void FormContainerView::pasteboardProvideDataForTypesItemView(Pasteboard* pasteboard, Array* types, View*)
{
    pasteboardProvideDataForTypes(pasteboard, types);
}

void FormContainerView::pasteboardProvideDataForTypes(Pasteboard* pasteboard, Array* types)
{
    Ref<String> filenames = String::withUTF8(PasteboardType::Filenames);
    if (!pasteboard || !types || !types->containsObject(filenames.get()))
        return;
    auto paths = MutableArray::array();
    Ref<Array> selected = selectedItems();
    // Items without a usable path are left out: of three selected items, one with an unusable
    // name, two paths go onto the pasteboard.
    for (const Ref<Object>& item : *selected)
        if (Ref<String> path = pathForItem(item.get()))
            paths->addObject(path.get());
    pasteboard->setPropertyList(paths.get(), *filenames);
}

void FormContainerView::mouseDown(Event* event)
{
    // While the form is being designed, a click belongs to the component carrier around the view.
    // Without a carrier the click is swallowed and never reaches the items.
    if (isInDesignMode(*this)) {
        if (View* carrier = componentCarrierOfView(*this))
            carrier->mouseDown(event);
        return;
    }
    FBContainerView::mouseDown(event);
}

bool FormContainerView::becomeFirstResponder()
{
    return !isInDesignMode(*this);
}
