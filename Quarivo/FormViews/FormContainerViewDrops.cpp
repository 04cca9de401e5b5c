// What a form container view takes from a drop: files as new objects, objects of its entity, of
// the entity its objects care for and of the handler's entities.

#include "Quarivo/FormViews/FormContainerView.h"

#include "Appterra/Desktop/Associations/FBObjectIDPasteboard.h"
#include "Appterra/Desktop/Containers/FBContainerItemView.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Files/FileWrapper.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Quarivo/FormViews/FormContainerViewHandlers.h"

#include <algorithm>
#include <sys/stat.h>
#include <vector>

namespace {

// Offered during the whole drag by draggingUpdated, wherever the pointer is.
constexpr unsigned containerViewDropOperations = DragOperationCopy | DragOperationLink | DragOperationGeneric | DragOperationPrivate;

// Null is allowed and gives null, so the result of a weak handler link can be passed without a
// check.
FormContainerViewDragAndDropHandler* dropHandlerOf(Object* handler)
{
    return dynamic_cast<FormContainerViewDragAndDropHandler*>(handler);
}

OVEditingContext* contextOfGroup(OVDisplayGroup& group)
{
    return group.dataSource() ? group.dataSource()->editingContext() : nullptr;
}

// stat follows symbolic links, so a link to a folder counts as a folder. A path that cannot be
// examined counts as a file.
bool isFolder(const String& path)
{
    struct stat status {};
    return stat(path.utf8().c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The objects of the dropped archive of object identities that still exist.
Ref<Array> droppedObjects(OVEditingContext& context, Pasteboard& pasteboard, const String& type)
{
    // The result is never null: an archive that yields no identities gives an empty array, and
    // elements that are no identities or whose object is not found are left out. Callers can
    // therefore test the count alone.
    Ref<Data> archive = pasteboard.dataForType(type);
    Ref<Array> objectIDs = objectIDsFromDroppedArchive(archive.get());
    if (!objectIDs)
        return Array::array();
    auto found = MutableArray::array();
    for (const Ref<Object>& element : *objectIDs)
        if (auto* objectID = as<OVObjectID>(element.get()))
            if (Ref<OVObject> object = context.objectForObjectID(*objectID))
                found->addObject(object.get());
    return found;
}

// Object identities and archives name objects of the process they come from: another process's
// drop brings only what is not one of them (files, the handler's own types).
bool isObjectType(const String& type)
{
    // Goes by spelling alone: ObjektoFilePboardType matches, and so would a handler's own type
    // that began and ended the same way.
    const std::string text = type.utf8();
    return text == "OVObjectsPboardType" || text == OVObjectIDPboardType || (text.starts_with("Objekto") && text.ends_with("PboardType"));
}

// The platform knows the source object of a drag only when the drag started in this process.
bool isFromThisProcess(DraggingInfo& info) { return info.draggingSource() != nullptr; }

} // namespace

// The base class decides only when the pointer is over an item view; over empty space, or without
// drag info, the answer is a link.
unsigned FormContainerView::draggingEntered(DraggingInfo* info)
{
    if (!info)
        return DragOperationLink;
    // A null view stands for the window, in whose coordinates the drag location is given.
    const Point point = convertPointFromView(info->draggingLocation(), nullptr);
    for (const Ref<View>& view : subviews())
        if (itemViewOfSubview(view.get()) && mouseInRect(point, view->frame()))
            return FBContainerView::draggingEntered(info);
    return DragOperationLink;
}

unsigned FormContainerView::draggingUpdated(DraggingInfo*)
{
    return containerViewDropOperations;
}

bool FormContainerView::performDragOperation(DraggingInfo* info)
{
    Pasteboard* pasteboard = info ? info->draggingPasteboard() : nullptr;
    if (!pasteboard)
        return false;
    // Promised files are checked first because they do not exist yet; the answer then depends only
    // on whether the manager could take the drop, not on the accepted types.
    if (PromisedFilesDrop::promisesFiles(*pasteboard))
        return promisedFiles_.performDragOperation(info);
    // A stored file of the system is an object, not a file: it does not become the blob of another.
    if (blobKey_ && pasteboard->types()->containsObject(String::withUTF8("ObjektoFilePboardType").get()))
        return false;
    // From another process only types that name no objects remain. If the view accepts
    // ObjektoLetterPboardType and file names, a foreign drag passes with files but not with
    // letters alone. The cast needs no null check because addTypeOnce lets only strings into the
    // list.
    auto accepted = MutableArray::array();
    const Ref<Array> acceptedTypes = acceptedPboardTypes();
    for (const Ref<Object>& type : *acceptedTypes)
        if (isFromThisProcess(*info) || !isObjectType(*as<String>(type.get())))
            accepted->addObject(type.get());
    if (pasteboard->availableTypeFromArray(*accepted))
        return true;
    if (!isFromThisProcess(*info))
        SRLog("%@ refuses a drop of another process's objects", this);
    return false;
}

// Leaves either hitItem_ or the neighbours set, never both. It runs before any handler is called,
// so that a handler can read the position while it deals with the drop.
void FormContainerView::recordDropPosition(DraggingInfo& info)
{
    const Point point = convertPointFromView(info.draggingLocation(), nullptr);
    draggingSourceOperationMask_ = info.draggingSourceOperationMask();
    // Values of the previous drop are cleared first, since each path below sets only some of them.
    hitItem_ = nullptr;
    leftView_ = nullptr;
    rightView_ = nullptr;
    std::vector<View*> itemViews;
    for (const Ref<View>& view : subviews()) {
        FBContainerItemView* itemView = itemViewOfSubview(view.get());
        if (!itemView)
            continue;
        // A hit ends the search at once, and the neighbours stay empty.
        if (mouseInRect(point, view->frame())) {
            hitItem_ = itemView->item();
            return;
        }
        itemViews.push_back(view.get());
    }
    // Sorting by the left edge lets the loop below find both neighbours in one pass.
    std::stable_sort(itemViews.begin(), itemViews.end(), [](View* left, View* right) { return left->frame().origin.x < right->frame().origin.x; });
    // The left neighbour is overwritten until the last view that starts before the point; the
    // right one is kept from the first that starts after it. With views at x 10, 60 and 110 and a
    // drop between items at x 80, left is the one at 60 and right the one at 110. A view starting
    // exactly at the point's x is neither, and y plays no part.
    for (View* view : itemViews) {
        if (view->frame().origin.x < point.x)
            leftView_ = Ref<View>(view);
        else if (view->frame().origin.x > point.x && !rightView_)
            rightView_ = Ref<View>(view);
    }
}

void FormContainerView::concludeDragOperation(DraggingInfo* info)
{
    Pasteboard* pasteboard = info ? info->draggingPasteboard() : nullptr;
    if (!pasteboard)
        return;
    // Handler calls below may let go of the view or the pasteboard; these references keep both
    // alive until the method returns.
    Ref<FormContainerView> kept(this);
    Ref<Pasteboard> keptPasteboard(pasteboard);
    recordDropPosition(*info);
    // Sets up the wait for promised mails; the files themselves are looked for only from
    // draggingEnded on.
    promisedFiles_.concludeDragOperation(*pasteboard);
    Ref<Object> handlerObject = dragAndDropHandler_.get();
    FormContainerViewDragAndDropHandler* handler = dropHandlerOf(handlerObject.get());
    Ref<OVDisplayGroup> group(displayGroup());
    OVEditingContext* context = group ? contextOfGroup(*group) : nullptr;
    const bool fromThisProcess = isFromThisProcess(*info);

    // Objects listed as text identities go into the group one at a time, each only if the handler
    // accepts it. This step does not end the drop: the routes below still run. Identities are
    // resolved in the group's editing context, so a group with a data source is needed.
    if (fromThisProcess && handler && handler->answersAcceptObject() && group && context) {
        Ref<Array> texts(as<Array>(pasteboard->propertyListForType(*String::withUTF8("OVObjectsPboardType")).get()));
        for (const Ref<Object>& text : texts ? texts->elements() : Array::Elements {}) {
            Ref<OVObjectID> objectID = OVObjectID::objectIDWithStringRepresentation(as<String>(text.get()));
            Ref<OVObject> object = objectID ? context->objectForObjectID(*objectID) : nullptr;
            if (object && handler->acceptObjectContainerView(object.get(), this))
                group->insertObject(object.get());
        }
    }
    // When the handler takes the drop, none of the view's own routes run. Otherwise files are
    // taken from any process, but objects only from this one.
    if (!concludeDropThroughHandler(*pasteboard, fromThisProcess) && group) {
        Ref<Array> files = as<Array>(pasteboard->propertyListForType(*String::withUTF8(PasteboardType::Filenames)).get());
        if (files && blobKey_ && nameKey_)
            dropFiles(*group, *files);
        if (fromThisProcess) {
            dropOwnObjects(*group, *pasteboard);
            dropCaredForObjects(*group, *pasteboard);
        }
    }
    // Told after every route, even if nothing was taken, and before the reload, so that changes
    // the handler makes to the group are there when the view reloads.
    if (handler)
        handler->concludeDragOperationDidFinish(this);
    reloadData();
}

void FormContainerView::draggingEnded(DraggingInfo*)
{
    promisedFiles_.draggingEnded();
}

// The notification is only passed on; PromisedFilesDrop comes back through promisedMailsReceived
// if there are mails.
void FormContainerView::draggedFilesPromiseManagerReceived(Notification* notification)
{
    promisedFiles_.filesReceived(notification);
}

void FormContainerView::promisedMailsReceived(Dictionary& mails)
{
    Ref<FormContainerView> kept(this);
    // The handler may have gone between the drop and the arrival of the mails, so it is looked up
    // anew; without one the mails are passed to nobody.
    Ref<Object> handlerObject = dragAndDropHandler_.get();
    if (FormContainerViewDragAndDropHandler* handler = dropHandlerOf(handlerObject.get()))
        handler->containerViewReceiveDroppedMails(this, &mails);
}

// True means that the view's own routes must not run, not that the handler was given anything. The
// route by pasteboard type is tried first; the route by entity name is used only when the handler
// does not support the first or names no list of types.
bool FormContainerView::concludeDropThroughHandler(Pasteboard& pasteboard, bool fromThisProcess)
{
    Ref<Object> handlerObject = dragAndDropHandler_.get();
    FormContainerViewDragAndDropHandler* handler = dropHandlerOf(handlerObject.get());
    if (!handler)
        return false;
    // The handler is called once for each type it lists, whether or not the pasteboard holds that
    // type, so it has to check for itself. An empty list still counts as taking the drop.
    if (Ref<Array> types = handler->answersConcludeDragWithPasteboard() ? handler->acceptedPboardTypesInContainerView(this) : nullptr) {
        for (const Ref<Object>& type : *types)
            if (auto* text = as<String>(type.get()); fromThisProcess || (text && !isObjectType(*text)))
                handler->containerViewConcludeDragWithPasteboardForPboardType(this, &pasteboard, text);
        return true;
    }
    Ref<Array> names = handler->answersConcludeDragWithObjectIDs() ? handler->acceptedEntityNamesInContainerView(this) : nullptr;
    if (!names)
        return false;
    // Identities from another process are not passed on, but the drop still counts as taken, so
    // the view stores no files from it either.
    if (!fromThisProcess)
        return true;
    Ref<Array> present = pasteboard.types();
    // For the name Letter the type looked up is ObjektoLetterPboardType. The handler receives the
    // identities themselves, not the objects, and entities missing from the pasteboard cause no
    // call.
    for (const Ref<Object>& name : *names) {
        auto* entityName = as<String>(name.get());
        Ref<String> type = entityName ? String::format("Objekto%@PboardType", entityName) : nullptr;
        if (!type || !present->containsObject(type.get()))
            continue;
        Ref<Data> archive = pasteboard.dataForType(*type);
        if (Ref<Array> objectIDs = objectIDsFromDroppedArchive(archive.get()))
            handler->containerViewConcludeDragWithObjectIDsForEntiytName(this, objectIDs.get(), entityName);
    }
    return true;
}

void FormContainerView::dropFiles(OVDisplayGroup& group, const Array& paths)
{
    for (const Ref<Object>& element : paths) {
        auto* path = as<String>(element.get());
        // insert makes the new object and selects it, which is why the object is read back from
        // the selection below. If it fails, this file is skipped and the next one tried.
        if (!path || !group.insert())
            continue;
        auto* object = as<OVObject>(group.selectedObject());
        if (!object)
            continue;
        Ref<Data> stored;
        // A folder has no contents to read as one block of data, so its whole tree is stored in
        // serialized form.
        if (isFolder(*path)) {
            Application::beep();
            Ref<FileWrapper> folder = FileWrapper::fileWrapperWithPath(*path);
            stored = folder ? folder->serializedRepresentation() : nullptr;
        } else {
            stored = Data::withContentsOfFile(*path);
        }
        object->takeValueForKey(stored.get(), blobKey_.get());
        // Only the last part of the path is kept: /Reports/plan.txt is stored under the name
        // plan.txt.
        object->takeValueForKey(path->lastPathComponent().get(), nameKey_.get());
    }
}

void FormContainerView::dropOwnObjects(OVDisplayGroup& group, Pasteboard& pasteboard)
{
    OVEditingContext* context = contextOfGroup(group);
    if (!context)
        return;
    Ref<Object> handlerObject = dragAndDropHandler_.get();
    FormContainerViewDragAndDropHandler* handler = dropHandlerOf(handlerObject.get());
    Ref<Array> present = pasteboard.types();
    Ref<Array> ownTypes = acceptedOwnPboardTypes();
    // One drop can carry several of the types, since sub-entities have their own; each is handled
    // by itself.
    for (const Ref<Object>& type : *ownTypes) {
        if (!present->containsObject(type.get()))
            continue;
        Ref<Array> found = droppedObjects(*context, pasteboard, *as<String>(type.get()));
        // The type was on the pasteboard but none of its objects could be found. The error is
        // reported and the remaining types still get their turn.
        if (found->count() == 0) {
            SRErrorManager::errorCode(14, *String::withUTF8("Quarivo"));
            continue;
        }
        // Without a handler that judges objects, all found ones are inserted and selected. With
        // one, only the accepted objects are inserted and the selection is not set here.
        if (!handler || !handler->answersAcceptObject()) {
            group.insertObjects(*found, true);
            group.selectObjects(*found);
            continue;
        }
        auto accepted = MutableArray::array();
        for (const Ref<Object>& object : *found)
            if (handler->acceptObjectContainerView(object.get(), this))
                accepted->addObject(object.get());
        group.insertObjects(*accepted, false);
    }
}

// The dropped objects themselves do not enter the group. Each gets a new object of the group's
// entity whose care relationship points to it, and these new objects are inserted.
void FormContainerView::dropCaredForObjects(OVDisplayGroup& group, Pasteboard& pasteboard)
{
    OVEditingContext* context = contextOfGroup(group);
    OVEntity* entity = group.dataSource() ? group.dataSource()->entity() : nullptr;
    if (!context || !entity || !entity->careRelationshipName())
        return;
    const String& key = *entity->careRelationshipName();
    Ref<Object> handlerObject = dragAndDropHandler_.get();
    FormContainerViewDragAndDropHandler* handler = dropHandlerOf(handlerObject.get());
    Ref<Array> present = pasteboard.types();
    Ref<Array> careTypes = acceptedCarePboardTypes();
    auto created = MutableArray::array();
    for (const Ref<Object>& type : *careTypes) {
        if (!present->containsObject(type.get()))
            continue;
        Ref<Array> dropped = droppedObjects(*context, pasteboard, *as<String>(type.get()));
        for (const Ref<Object>& caredFor : *dropped) {
            const Array& shown = group.allObjects();
            // An unset relationship may be held as a null object, which nilForNull turns into nil
            // before the comparison. Objects are compared by identity: if the group already shows
            // an object caring for A, dropping A and B creates one new object, for B.
            const bool alreadyShown = std::any_of(shown.begin(), shown.end(),
                [&](const Ref<Object>& object) { return nilForNull(object->valueForKey(key)).get() == caredFor.get(); });
            // The handler is asked only about objects not yet shown, and about the dropped object,
            // not the new one.
            if (alreadyShown || (handler && handler->answersAcceptObject() && !handler->acceptObjectContainerView(caredFor.get(), this)))
                continue;
            // The new object joins the editing context before its relationship is set; one that
            // cannot be created or inserted is skipped.
            Ref<OVObject> object = context->createObjectForEntity(entity);
            if (!object || !context->insertObject(*object))
                continue;
            object->takeValueForKey(caredFor.get(), &key);
            created->addObject(object.get());
        }
    }
    // With nothing created, the group's selection stays as it was.
    if (created->count() == 0)
        return;
    group.insertObjects(*created, true);
    group.selectObjects(*created);
}
