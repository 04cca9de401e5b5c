// The drop side of the form table view: validating and taking drops by the handler's types, its
// entities or the view's own rules (own objects, care intermediates), and promised mails.

#include "Quarivo/FormViews/FormTableView.h"

#include "Appterra/Desktop/Associations/FBObjectIDPasteboard.h"
#include "Baserik/Errors/SRAlertPanel.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Quarivo/FormViews/FormTableViewIntermediates.h"
#include "Quarivo/FormViews/Quarivo.h"

#include <vector>

namespace {

// Asks for a one-element list, so a non-null answer means exactly this type is on the pasteboard.
// The const_cast is there because the array holds non-const references; the string itself is not
// changed.
bool pasteboardHolds(const Pasteboard& pasteboard, const String& type)
{
    return pasteboard.availableTypeFromArray(*Array::withObjects({Ref<String>(const_cast<String*>(&type))})) != nullptr;
}

bool sharesType(const Array& held, const Array& accepted)
{
    for (const Ref<Object>& type : held)
        if (accepted.containsObject(type.get()))
            return true;
    return false;
}

} // namespace

// The answer is the handler's when there is one. Without a handler the same mask is returned that
// the handler's default implementation gives.
unsigned FormTableView::tableViewValidateDropProposedRowProposedDropOperation(TableView* tableView, DraggingInfo* info, long row, int operation)
{
    if (FormTableViewDragAndDropHandler* answering = handler()) {
        // The table holds its handler only weakly, so this reference keeps the handler alive until
        // its own call has returned.
        Ref<Object> keep(handler_.get());
        return answering->tableViewValidateDropProposedRowProposedDropOperation(tableView, info, row, operation);
    }
    return DragOperationCopy | DragOperationLink | DragOperationGeneric | DragOperationPrivate;
}

bool FormTableView::tableViewAcceptDropRowDropOperation(TableView* tableView, DraggingInfo* info, long row, int operation)
{
    if (FormTableViewDragAndDropHandler* answering = handler()) {
        Ref<Object> keep(handler_.get());
        return answering->tableViewAcceptDropRowDropOperation(tableView, info, row, operation);
    }
    return true;
}

// Decides whether a released drag is taken at all; the data is read later, in
// concludeDragOperation. Promised files go to their own object first and pass by both the type
// check and the base class.
bool FormTableView::performDragOperation(DraggingInfo* info)
{
    Pasteboard* pasteboard = info ? info->draggingPasteboard() : nullptr;
    if (!pasteboard)
        return false;
    if (PromisedFilesDrop::promisesFiles(*pasteboard))
        return promisedFiles_.performDragOperation(info);
    // A drag that starts in another process has no source object here, so a null source marks a
    // foreign drop.
    const bool fromThisProcess = info->draggingSource() != nullptr;
    // A foreign drop is measured against the shorter list. A drag that carries nothing but this
    // process's object types is therefore taken when it began here and refused when it came from
    // elsewhere.
    Ref<Array> accepted = fromThisProcess ? pboardTypes() : typesTakenFromOtherProcesses();
    if (!sharesType(*pasteboard->types(), *accepted)) {
        if (!fromThisProcess)
            SRLog("%@ refuses a drop of another process's objects", this);
        return false;
    }
    return GSTableView::performDragOperation(info);
}

// Selects the row under the mouse before the drop is handed on, so that handlers already find it
// selected. A drop outside the rows changes nothing, and a row that is already selected is left
// alone, which keeps a multiple selection containing it.
void FormTableView::selectDropRow(DraggingInfo& info)
{
    const long row = rowAtPoint(convertPointFromView(info.draggingLocation(), nullptr));
    if (row >= 0 && row < numberOfRows() && !isRowSelected(row))
        selectRow(row, false);
}

// Offers the drop to three takers in order: the handler by type, the handler by entity, then the
// table's own rules. The first one that returns true ends the search. The handler's finishing call
// comes afterwards, whichever of them took the drop.
void FormTableView::concludeDragOperation(DraggingInfo* info)
{
    Ref<Pasteboard> pasteboard(info ? info->draggingPasteboard() : nullptr);
    if (!pasteboard)
        return;
    // Handler calls below run foreign code that may let go of the form, so the table and its
    // handler are both held until the end.
    Ref<FormTableView> keep(this);
    Ref<Object> keepHandler(handler_.get());
    promisedFiles_.concludeDragOperation(*pasteboard);
    selectDropRow(*info);
    // Object identities of other processes name other entities: of their drops the handler reads
    // only its types that are not this process's object types.
    const bool fromThisProcess = info->draggingSource() != nullptr;
    // The order of the conditions matters: a foreign drop stops after concludeByType, so its
    // identities never reach concludeByEntity or the own rules, which would resolve them with this
    // process's entity numbers.
    if (!concludeByType(*pasteboard, fromThisProcess) && fromThisProcess && !concludeByEntity(*pasteboard))
        concludeByOwnRules(*pasteboard);
    // The handler is asked for again here because the calls above may have replaced or cleared it.
    if (FormTableViewDragAndDropHandler* answering = handler())
        answering->concludeDragOperationDidFinish(this);
}

// Needs both a type list and the by-type operation; if either is missing, false lets the next rule
// try. Otherwise the result is true even when no type was handed over, and the later rules are
// skipped.
bool FormTableView::concludeByType(Pasteboard& pasteboard, bool fromThisProcess)
{
    FormTableViewDragAndDropHandler* answering = handler();
    Ref<Array> types = answering ? answering->acceptedPboardTypesInTableView(this) : nullptr;
    if (!types || !handlerAnswers(FormTableViewHandlerConcludesByType))
        return false;
    const Ref<Array> takenFromOthers = fromThisProcess ? nullptr : typesTakenFromOtherProcesses();
    // The pasteboard is not asked whether it holds the type, so the handler can be called for a
    // type this drag lacks. With a list of A and B and a foreign drop for which only B is allowed,
    // there is one call, for B.
    for (const Ref<Object>& type : *types)
        if (auto* text = as<String>(type.get()); text && (fromThisProcess || takenFromOthers->containsObject(text)))
            answering->tableViewConcludeDragWithPasteboardForPboardType(this, &pasteboard, text);
    return true;
}

// Hands the handler the identities, not the objects, one call per entity whose type is on the
// pasteboard. Sub-entities have types of their own, so a drag with objects of two sub-entities
// leads to two calls, each with that sub-entity's name.
bool FormTableView::concludeByEntity(Pasteboard& pasteboard)
{
    FormTableViewDragAndDropHandler* answering = handler();
    if (!answering || !handlerAnswers(FormTableViewHandlerConcludesByEntity) || !answering->acceptedEntityNamesInTableView(this))
        return false;
    OVEntity* own = entity();
    const Ref<Array> entities = acceptedEntitiesInTableView(this, own ? own->model() : nullptr);
    for (const Ref<Object>& each : *entities) {
        auto* accepted = static_cast<OVEntity*>(each.get());
        Ref<String> type = pboardTypeForEntity(accepted);
        if (!pasteboardHolds(pasteboard, *type))
            continue;
        if (Ref<Array> objectIDs = objectIDsFromDroppedArchive(pasteboard.dataForType(*type).get()))
            answering->tableViewConcludeDragWithObjectIDsForEntiytName(this, objectIDs.get(), accepted->name().get());
    }
    // Once the handler names entities and implements the operation, the drop counts as taken even
    // if no type matched, and the own rules do not run.
    return true;
}

void FormTableView::concludeByOwnRules(Pasteboard& pasteboard)
{
    bool handled = insertOwnObjects(pasteboard);
    // The call stands left of the || so that it runs even when own objects were already inserted;
    // the other way round it would be skipped. The objects type is the fallback for when neither
    // step found something to handle.
    handled = insertCareIntermediates(pasteboard) || handled;
    if (!handled)
        insertCareObjectsOfObjectsType(pasteboard);
}

// Inserts dropped objects of the table's own types into the display group. Returns false without a
// group, data source or editing context, since the identities can only be turned into objects
// within a context.
bool FormTableView::insertOwnObjects(Pasteboard& pasteboard)
{
    Ref<OVDisplayGroup> group(displayGroup());
    OVEditingContext* context = group && group->dataSource() ? group->dataSource()->editingContext() : nullptr;
    if (!context)
        return false;
    bool handled = false;
    const Ref<Array> ownTypes = acceptedOwnPboardTypes();
    for (const Ref<Object>& type : *ownTypes) {
        const auto& text = static_cast<const String&>(*type);
        if (!pasteboardHolds(pasteboard, text))
            continue;
        Ref<Array> objectIDs = objectIDsFromDroppedArchive(pasteboard.dataForType(text).get());
        Ref<Array> objects = objectIDs ? objectsForObjectIDsFetchingOnce(*context, *objectIDs) : nullptr;
        // The lookup gives nil as soon as one identity names no object. Of three dropped objects
        // with one gone, none is inserted and the alert appears; the loop then goes on with the
        // next type.
        if (!objects || objects->count() == 0) {
            SRAlertPanel::runAlertPanel(*ProcessInfo::processInfo().processName(), *Quarivo::message(14), *Quarivo::text("Ok"), *""_s);
            continue;
        }
        // A filtering handler decides object by object and replaces the entity check of the other
        // branch. If it refuses them all, the type still counts as handled.
        if (handlerAnswers(FormTableViewHandlerFiltersObjects)) {
            auto acceptedObjects = MutableArray::array();
            for (const Ref<Object>& object : *objects)
                if (handler()->acceptObjectTableView(object.get(), this))
                    acceptedObjects->addObject(object.get());
            group->insertObjects(*acceptedObjects, false);
            handled = true;
        } else if (static_cast<OVObject*>(objects->lastObject())->isKindOfEntity(entity())) {
            group->insertObjects(*objects, true);
            handled = true;
        }
    }
    return handled;
}

// Links dropped objects to the table through intermediate rows. Take objects 7, 8 and 9, where 7
// has a row in the group and 8 has one only in the store: 7 is merely reported as touched, the row
// of 8 is inserted into the group, and 9 gets a new row if the handler accepts it.
bool FormTableView::insertCareIntermediates(Pasteboard& pasteboard)
{
    Ref<OVDisplayGroup> group(displayGroup());
    Ref<OVRelationship> care(careRelationship());
    OVEditingContext* context = group && group->dataSource() ? group->dataSource()->editingContext() : nullptr;
    if (!context || !care)
        return false;
    bool handled = false;
    const Ref<Array> careTypes = acceptedCarePboardTypes();
    for (const Ref<Object>& type : *careTypes) {
        const auto& text = static_cast<const String&>(*type);
        if (!pasteboardHolds(pasteboard, text))
            continue;
        Ref<Array> objectIDs = objectIDsFromDroppedArchive(pasteboard.dataForType(text).get());
        Ref<Array> objects = objectIDs ? objectsForObjectIDsFetchingOnce(*context, *objectIDs) : nullptr;
        // Built anew for every care type, so its picture of the held rows starts from the group as
        // the previous type left it.
        FormTableViewIntermediates intermediates(*group, *care);
        auto collected = MutableArray::array();
        for (const Ref<Object>& element : objects ? objects->elements() : Array::Elements {}) {
            auto& object = static_cast<OVObject&>(*element);
            Ref<OVObject> intermediate = intermediates.heldIntermediate(object);
            if (!intermediate) {
                intermediate = intermediates.storedIntermediate(object, *objects);
                if (!intermediate) {
                    // Only objects that need a new row are put to the filter; one with a held or
                    // stored row has passed this point already.
                    if (handlerAnswers(FormTableViewHandlerFiltersObjects) && !handler()->acceptObjectTableView(&object, this))
                        continue;
                    intermediate = intermediates.newIntermediate(object);
                }
                if (!intermediate)
                    continue;
                collected->addObject(intermediate.get());
                group->insertObjects(*Array::withObjects({intermediate}), false);
                // The held rows were collected before the loop, so the new one must be noted by
                // hand. Without this, an object listed twice in the drop would get two rows.
                intermediates.noteHeld(object, *intermediate);
            }
            if (FormTableViewDragAndDropHandler* answering = handler())
                answering->touchedIntermediateTableView(intermediate.get(), this);
        }
        // Selects the rows this type added; rows the group held before are not in the list.
        group->selectObjects(*collected);
        // Finding the type is enough to count as handled, which keeps the same drag from being
        // read a second time through the objects type.
        handled = true;
    }
    return handled;
}

// Reads the general objects type, whose identities are texts and may belong to various entities.
// Objects that are not of the care relationship's destination entity are passed over.
void FormTableView::insertCareObjectsOfObjectsType(Pasteboard& pasteboard)
{
    Ref<OVDisplayGroup> group(displayGroup());
    Ref<OVRelationship> care(careRelationship());
    OVEditingContext* context = group && group->dataSource() ? group->dataSource()->editingContext() : nullptr;
    OVEntity* destination = care ? care->destinationEntity() : nullptr;
    if (!context || !destination)
        return;
    Ref<Object> texts = pasteboard.propertyListForType(*String::withUTF8(FormTableView::ObjectsPboardType));
    auto* list = as<Array>(texts.get());
    FormTableViewIntermediates intermediates(*group, *care);
    for (const Ref<Object>& element : list ? list->elements() : Array::Elements {}) {
        Ref<OVObjectID> objectID = OVObjectID::objectIDWithStringRepresentation(as<String>(element.get()));
        Ref<OVObject> object = objectID ? context->objectForObjectID(*objectID) : nullptr;
        // The held check also covers repeats within the list, because noteHeld below records each
        // row as it is made.
        if (!object || !object->isKindOfEntity(destination) || intermediates.heldIntermediate(*object))
            continue;
        if (Ref<OVObject> intermediate = intermediates.newIntermediate(*object)) {
            group->insertObjects(*Array::withObjects({intermediate}), false);
            intermediates.noteHeld(*object, *intermediate);
        }
    }
}

void FormTableView::draggingEnded(DraggingInfo*)
{
    promisedFiles_.draggingEnded();
}

void FormTableView::draggedFilesPromiseManagerReceived(Notification* notification)
{
    promisedFiles_.filesReceived(notification);
}

// Called back by the promised files drop once the mails are there. Without a handler they are
// dropped silently; otherwise table and handler are held for the length of the call.
void FormTableView::promisedMailsReceived(Dictionary& mails)
{
    Ref<FormTableView> keep(this);
    if (FormTableViewDragAndDropHandler* answering = handler()) {
        Ref<Object> keepHandler(handler_.get());
        answering->tableViewReceiveDroppedMails(this, &mails);
    }
}
