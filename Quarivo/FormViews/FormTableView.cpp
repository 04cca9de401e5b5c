/*
 * Makes a form's table a drag source and an editing target, and works out which pasteboard types
 * it takes in drops. Most answers start from the delegate: its display group leads to the data
 * source and its entity, and from the entity's name come the private pasteboard types. Edit
 * commands go to the handler and the editing delegate, with fallbacks for cut and delete. Mouse
 * events are sorted by design mode, modifiers and click count; a Control press becomes a drag only
 * once the pointer moves. Rows are written to the drag pasteboard before the drag image is shown.
 */
#include "Quarivo/FormViews/FormTableView.h"

#include "Appterra/Desktop/Associations/FBAssociation.h"
#include "Appterra/Desktop/Associations/FBObjectIDPasteboard.h"
#include "Appterra/Desktop/Tables/FBTableViewAssociation.h"
#include "Baserik/Archiving/SRArchivingProtocol.h"
#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Errors/SRAlertPanel.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVGlobalID.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVObject.h"
#include "Facetta/Tables/GSMarkupTagTableView.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/FormViews/FormDesignMode.h"
#include "Quarivo/FormViews/FormTableViewIntermediates.h"
#include "Quarivo/FormViews/Quarivo.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

DEFINE_NOTIFICATION_NAME(FormTableViewBeginDragOperationNotification);
DEFINE_NOTIFICATION_NAME(FBFormTableViewKeyDownNotification);

// Callers reach these members through the quoted names, so a renamed string breaks key lookup or
// action dispatch without a build error. The action "delete:" maps to deleteSelection because
// delete is a reserved word in C++.
DEFINE_CLASS(FormTableView, GSTableView,
    c.keyAccessor("tableView", &FormTableView::tableView);
    c.keyAccessor("displayGroup", &FormTableView::displayGroup);
    c.keyAccessor("pboardType", &FormTableView::pboardType);
    c.keyAccessor("acceptedOwnPboardTypes", &FormTableView::acceptedOwnPboardTypes);
    c.keyAccessor("acceptedCarePboardTypes", &FormTableView::acceptedCarePboardTypes);
    c.keyAccessor("acceptedHandlerPboardTypes", &FormTableView::acceptedHandlerPboardTypes);
    c.keyAccessor("pboardTypes", &FormTableView::pboardTypes);
    c.method("acceptedEntitiesInTableView:model:", &FormTableView::acceptedEntitiesInTableView);
    c.method("setDragAndDropHandler:", &FormTableView::setDragAndDropHandler);
    c.keyAccessor("dragAndDropHandler", &FormTableView::dragAndDropHandler);
    c.method("copy:", &FormTableView::copy);
    c.method("cut:", &FormTableView::cut);
    c.method("paste:", &FormTableView::paste);
    c.method("delete:", &FormTableView::deleteSelection);
    c.method("shouldDelayWindowOrderingForEvent:", &FormTableView::shouldDelayWindowOrderingForEvent);
    c.method("draggedFilesPromiseManagerReceived:", &FormTableView::draggedFilesPromiseManagerReceived););

namespace {

const char* const OVDicsPboardType = "OVDicsPboardType";
const char* const SRMapPresentableObjectPboardType = "SRMapPresentableObjectPboardType";
const char* const SRArchivedObjectsPboardType = "SRArchivedObjectsPboardType";
const char* const PromisedFileContentType = "com.apple.pasteboard.promised-file-content-type";
// A model that holds an entity of this name makes writeSelectedRowsToPasteboard add the remote
// objects type.
const char* const FormTableDatabaseEntityName = "TXDatabase";
// A table bound to the entity of this name offers no own types, see acceptedOwnPboardTypes.
const char* const FormTableRootEntityName = "TXObject";

Ref<String> typeText(const char* type) { return String::withUTF8(type); }

// Keeps the first position of a type that comes twice, so the order of the list is the order of
// first mention. The const_cast is there because the array holds non-const objects.
void appendUnlessPresent(MutableArray& types, const String& type)
{
    if (!types.containsObject(&type))
        types.addObject(const_cast<String*>(&type));
}

// Includes the entity itself, so a table of a parent entity also takes rows dragged as one of its
// sub-entities.
void appendTypesOfEntityAndSubEntities(MutableArray& types, const OVEntity& entity)
{
    for (const auto& each : entity.allSubEntitiesIncludingSelf())
        appendUnlessPresent(types, *FormTableView::pboardTypeForEntity(each.get()));
}

// The modified double-click keys of the notification, "YES" for each key held.
Ref<Dictionary> pressedKeys(bool control, bool shift, bool command)
{
    // A key that is not held gets no entry at all, so observers test for presence, not for a "NO".
    // Control with Shift gives controlPressed and shiftPressed only.
    auto userInfo = MutableDictionary::dictionary();
    const std::pair<bool, const char*> keys[] = {{control, "controlPressed"}, {shift, "shiftPressed"}, {command, "commandPressed"}};
    for (const auto& [pressed, key] : keys)
        if (pressed)
            userInfo->setObjectForKey("YES"_s.get(), key);
    return userInfo;
}

// Does not answer nil: a missing resource is logged and replaced by an empty 32 by 32 image, which
// lets formTableDragImage dereference the result unchecked.
Ref<Image> quarivoTIFFImageNamed(const char* name)
{
    Ref<Image> image = Quarivo::tiffImageNamed(name);
    if (!image)
        SRLog("The form engine's drag image %s is missing", name);
    return image ? image : Image::imageWithSize(Size {32, 32});
}

// The drag images of the form engine, read once from its resources; a blank square when missing.
Image& formTableDragImage(bool multiple)
{
    // Both images are loaded on the first call, whichever is asked for, and stay for the life of
    // the process. The returned reference therefore remains valid.
    static Ref<Image> single = quarivoTIFFImageNamed("SingleObject");
    static Ref<Image> several = quarivoTIFFImageNamed("MultipleObjects");
    return multiple ? *several : *single;
}

} // namespace

FormTableView::FormTableView()
    : FormTableView(Rect {})
{
}

FormTableView::FormTableView(Rect frame)
    : GSTableView(frame)
{
    setSuppressAlteredDragBehaviour(true);
}

FormTableView::~FormTableView() = default;

// The number is the object's address in decimal, which tells two tables apart in a log.
Ref<String> FormTableView::description() const
{
    return String::format("<FormTableView: %llu>", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)));
}

// Types.

OVDisplayGroup* FormTableView::displayGroup() const
{
    // Only a delegate that is an association leads to a group. With any other delegate this is
    // nil, and entity() and pboardType() are then nil too.
    auto* association = as<FBAssociation>(delegate());
    return association ? association->displayGroupForAspect("source"_key) : nullptr;
}

OVEntity* FormTableView::entity() const
{
    OVDisplayGroup* group = displayGroup();
    OVDataSource* source = group ? group->dataSource() : nullptr;
    return source ? source->entity() : nullptr;
}

// The type is built from the entity name alone: an entity named Customer gives
// "ObjektoCustomerPboardType". Dragging tables and accepting tables must both use this method, or
// their types no longer match. Nil for a nil entity.
Ref<String> FormTableView::pboardTypeForEntity(const OVEntity* entity)
{
    return entity ? String::format("Objekto%@PboardType", entity->name().get()) : nullptr;
}

Ref<String> FormTableView::pboardType() const { return pboardTypeForEntity(entity()); }

Ref<Array> FormTableView::acceptedOwnPboardTypes() const
{
    auto types = MutableArray::array();
    OVEntity* own = entity();
    // A table of the root entity gets an empty list here; otherwise it would take the types of the
    // root and all its sub-entities.
    if (own && !own->name()->isEqualToString(typeText(FormTableRootEntityName).get()))
        appendTypesOfEntityAndSubEntities(*types, *own);
    return types;
}

OVRelationship* FormTableView::careRelationship() const
{
    // An entity without a care relationship name, or with an empty one, has no care relationship,
    // and acceptedCarePboardTypes is then empty.
    OVEntity* own = entity();
    const Ref<String>& name = own ? own->careRelationshipName() : Ref<String>();
    Ref<OVRelationship> relationship = name && name->length() ? own->findRelationshipNamed(*name) : nullptr;
    // The entity's model keeps its relationships.
    return relationship.get();
}

Ref<Array> FormTableView::acceptedCarePboardTypes() const
{
    auto types = MutableArray::array();
    OVRelationship* care = careRelationship();
    if (OVEntity* destination = care ? care->destinationEntity() : nullptr)
        appendTypesOfEntityAndSubEntities(*types, *destination);
    return types;
}

// Turns the entity names given by the handler into entities of the model, each followed by its
// sub-entities and without duplicates. The result is empty without a handler or without a model.
Ref<Array> FormTableView::acceptedEntitiesInTableView(FormTableView* tableView, OVModel* model) const
{
    auto entities = MutableArray::array();
    FormTableViewDragAndDropHandler* answering = handler();
    // The names are asked for only when there is a model, so the loop below can use the model
    // without testing it again.
    Ref<Array> names = answering && model ? answering->acceptedEntityNamesInTableView(tableView) : nullptr;
    for (const Ref<Object>& element : names ? names->elements() : Array::Elements {}) {
        auto* name = as<String>(element.get());
        // Elements that are not strings and names the model does not know are passed over, and the
        // remaining names still count.
        Ref<OVEntity> named = name ? model->entityNamed(*name) : nullptr;
        if (!named)
            continue;
        for (const auto& each : named->allSubEntitiesIncludingSelf())
            if (!entities->containsObject(each.get()))
                entities->addObject(each.get());
    }
    return entities;
}

// Joins two answers of the handler: entity names, translated through the model of the table's own
// entity, and plain pasteboard types. A table without an entity has no model to search, so only
// the plain types remain.
Ref<Array> FormTableView::acceptedHandlerPboardTypes() const
{
    auto types = MutableArray::array();
    FormTableViewDragAndDropHandler* answering = handler();
    if (!answering)
        return types;
    OVEntity* own = entity();
    Ref<Array> entities = acceptedEntitiesInTableView(const_cast<FormTableView*>(this), own ? own->model() : nullptr);
    // The unchecked cast holds because acceptedEntitiesInTableView puts nothing but entities into
    // its array.
    for (const Ref<Object>& each : *entities)
        appendUnlessPresent(*types, *pboardTypeForEntity(static_cast<OVEntity*>(each.get())));
    Ref<Array> own_types = answering->acceptedPboardTypesInTableView(const_cast<FormTableView*>(this));
    for (const Ref<Object>& type : own_types ? own_types->elements() : Array::Elements {})
        if (auto* text = as<String>(type.get()))
            appendUnlessPresent(*types, *text);
    return types;
}

// The order is own, care, handler and then the fixed types, which are added only where the handler
// has not already named them.
Ref<Array> FormTableView::pboardTypes() const
{
    auto types = MutableArray::array();
    for (const Ref<Array>& group : {acceptedOwnPboardTypes(), acceptedCarePboardTypes(), acceptedHandlerPboardTypes()})
        for (const Ref<Object>& type : *group)
            types->addObject(type.get());
    for (const char* type : {FormTableView::ObjectsPboardType, RemoteObjectsPboardType, PromisedFileContentType, PasteboardType::FilesPromise})
        appendUnlessPresent(*types, *typeText(type));
    return types;
}

// Takes the full list of pboardTypes and removes what is only meant for drags within this process:
// the types named after entities and the plain objects type. What remains are the handler's
// further types, the remote objects type and the promised file types.
Ref<Array> FormTableView::typesTakenFromOtherProcesses() const
{
    auto local = MutableArray::array();
    for (const Ref<Array>& group : {acceptedOwnPboardTypes(), acceptedCarePboardTypes()})
        for (const Ref<Object>& type : *group)
            local->addObject(type.get());
    // The handler's entity types are worked out again here because acceptedHandlerPboardTypes
    // mixes them with the handler's plain types, which must stay in the result.
    OVEntity* own = entity();
    Ref<Array> handlerEntities = acceptedEntitiesInTableView(const_cast<FormTableView*>(this), own ? own->model() : nullptr);
    for (const Ref<Object>& each : *handlerEntities)
        local->addObject(pboardTypeForEntity(static_cast<OVEntity*>(each.get())).get());
    local->addObject(typeText(FormTableView::ObjectsPboardType).get());
    auto taken = MutableArray::array();
    const Ref<Array> accepted = pboardTypes();
    for (const Ref<Object>& type : *accepted)
        if (!local->containsObject(type.get()))
            taken->addObject(type.get());
    return taken;
}

// The handler.

FormTableViewDragAndDropHandler* FormTableView::handler() const
{
    return dynamic_cast<FormTableViewDragAndDropHandler*>(handler_.get());
}

// The handler states the operations it implements as a bit mask. Without a handler the answer is
// false for any operation.
bool FormTableView::handlerAnswers(FormTableViewHandlerOperation operation) const
{
    FormTableViewDragAndDropHandler* answering = handler();
    return answering && (answering->answeredOperations() & operation) != 0;
}

void FormTableView::setDragAndDropHandler(Object* handlerObject)
{
    // A refused object changes nothing: the earlier handler and the dropping state stay as they
    // were. Nil passes the test, removes the handler and turns dropping off.
    if (handlerObject && !dynamic_cast<FormTableViewDragAndDropHandler*>(handlerObject)) {
        SRLog("%@ does not adopt FormTableViewDragAndDropHandler and is not set as drag-and-drop handler", handlerObject);
        return;
    }
    handler_ = handlerObject;
    setDroppingEnabled(handlerObject != nullptr);
}

GSMarkupTagTableView* FormTableView::markupTagTableView() const { return as<GSMarkupTagTableView>(target()); }

// Edit actions.

void FormTableView::copy(Object* sender)
{
    // The handler and the delegate run foreign code that may release this table, its handler or
    // its delegate. The local references keep each of them alive until its call has returned.
    Ref<FormTableView> keep(this);
    if (FormTableViewDragAndDropHandler* answering = handler()) {
        Ref<Object> keepHandler(handler_.get());
        answering->declareTypesAndSetDataForPasteboard(&Pasteboard::generalPasteboard());
    }
    // The delegate is read after the handler has run, so a delegate exchanged by the handler is
    // the one that copies. Both get their turn; the handler does not replace the delegate's copy.
    Ref<Object> keepDelegate(delegate());
    if (FBTableViewEditingDelegate* editing = editingDelegate())
        editing->copyRows(sender);
}

void FormTableView::paste(Object* sender)
{
    Ref<FormTableView> keep(this);
    // Follows the same order as copy: the handler reads the general pasteboard first, then the
    // editing delegate pastes its rows.
    if (FormTableViewDragAndDropHandler* answering = handler()) {
        Ref<Object> keepHandler(handler_.get());
        answering->pasteFromPasteboard(&Pasteboard::generalPasteboard());
    }
    Ref<Object> keepDelegate(delegate());
    if (FBTableViewEditingDelegate* editing = editingDelegate())
        editing->pasteRows(sender);
}

void FormTableView::cut(Object* sender)
{
    Ref<FormTableView> keep(this);
    Ref<Object> keepDelegate(delegate());
    // A true answer means that the delegate has done the whole cut. On false, or without an
    // editing delegate, cut is copy followed by deleteSelection; a user who then declines the
    // deletion still has the rows on the pasteboard.
    if (FBTableViewEditingDelegate* editing = editingDelegate(); editing && editing->cutRows(sender))
        return;
    copy(sender);
    deleteSelection(sender);
}

// Tries the ways to delete in turn: the display group if the editing delegate has deletion
// enabled, else the delegate's own deleteSelection, else a delegate that merely answers the
// selector. A table that does not allow deletion ends at the beep.
void FormTableView::deleteSelection(Object* sender)
{
    Ref<FormTableView> keep(this);
    Ref<Object> keepDelegate(delegate());
    FBTableViewEditingDelegate* deleter = editingDelegate();
    if (allowsDeletion() && deleter && deleter->isDeleteEnabled()) {
        if (confirmDeletion()) {
            auto answer = SRAlertPanel::runAlertPanel(*Quarivo::text("Warning"), *Quarivo::text("ReallyDelete"), *Quarivo::text("No"), *Quarivo::text("Yes"));
            // The default button is labelled No, so pressing Return leaves the rows in place.
            if (answer == SRAlertPanel::Answer::DefaultButton)
                return;
        }
        // Fetched after the panel has closed, since events handled while it was open may have
        // changed the delegate. The reference keeps the group alive while it deletes.
        Ref<OVDisplayGroup> group(displayGroup());
        if (!group)
            return;
        // An exception from the deletion is reported to the user here and does not travel on into
        // the event loop.
        try {
            group->deleteSelection();
        } catch (const Exception& exception) {
            SRErrorManager::reportException(exception);
        }
        return;
    }
    if (allowsDeletion() && deleter) {
        deleter->deleteSelection(sender);
        return;
    }
    // A delegate that answers delete: without the editing protocol, such as a window controller
    // that is its table's delegate, takes the command as well.
    static const Selector deleteSelector("delete:");
    if (Object* receiver = delegate(); allowsDeletion() && receiver && receiver->respondsToSelector(deleteSelector)) {
        receiver->perform(deleteSelector, {Ref<Object>(sender)});
        return;
    }
    Application::beep();
}

// Events.

bool FormTableView::becomeFirstResponder()
{
    // Refusing the focus keeps keystrokes away from a table that is only being laid out.
    if (isInDesignMode(*this))
        return false;
    return GSTableView::becomeFirstResponder();
}

void FormTableView::mouseDown(Event* event)
{
    if (!event)
        return;
    Ref<FormTableView> keep(this);
    // In design mode the carrier gets the press, so that the component can be handled as a whole;
    // a table without a carrier swallows it.
    if (isInDesignMode(*this)) {
        if (View* carrier = componentCarrierOfView(*this))
            carrier->mouseDown(event);
        return;
    }
    const uint64_t flags = event->modifierFlags();
    const bool control = (flags & ControlKeyMask) != 0;
    const bool shift = (flags & ShiftKeyMask) != 0;
    const bool command = (flags & CommandKeyMask) != 0;
    // Tested before the Control drag, as the second press of a Control double-click would
    // otherwise start one. The count must be exactly 2; a plain double-click goes on to the base.
    if (event->clickCount() == 2 && (control || shift || command)) {
        modifiedDoubleClick(*event, control, shift, command);
        return;
    }
    // Control with Command also drags, since only Shift is excluded. Control with Shift is left to
    // the base, as is every Control press while dragging is disabled.
    if (draggingEnabled() && control && !shift) {
        controlDrag(*event);
        return;
    }
    GSTableView::mouseDown(event);
}

void FormTableView::modifiedDoubleClick(Event& event, bool control, bool shift, bool command)
{
    // Observers hear of the double-click first, whether or not an action follows.
    NotificationCenter::defaultCenter().postNotificationName(SRTableViewDoubleClickedNotificationName, this,
        pressedKeys(control, shift, command).get());
    // Only three combinations have an action of their own. Control alone, Command alone, both
    // together or all three leave this empty, as does a combination whose action is not set, and
    // the markup tag is tried next.
    std::optional<Selector> action;
    if (control && shift && !command)
        action = controlShiftDoubleAction();
    else if (command && shift && !control)
        action = commandShiftDoubleAction();
    else if (shift && !control && !command)
        action = shiftDoubleAction();
    // A set action is final: if the receiver is missing or does not answer it, that is logged and
    // the tag is not tried.
    if (action) {
        Ref<Object> receiver(modifierActionTarget());
        if (receiver && receiver->respondsToSelector(*action))
            receiver->perform(*action, {Ref<Object>(this)});
        else
            SRLog("%@: %@ does not answer the modified double action", this, receiver.get());
        return;
    }
    // By name: the object tools add the dispatch to the markup table tag from a higher layer.
    Ref<GSMarkupTagTableView> tag(markupTagTableView());
    const Selector dispatch("performDoubleActionsWithFlags:");
    if (tag && tag->respondsToSelector(dispatch)) {
        tag->perform(dispatch, {Number::numberWithUnsignedLongLong(event.modifierFlags())});
        return;
    }
    Application::beep();
}

void FormTableView::controlDrag(Event& event)
{
    Ref<Window> window(this->window());
    if (!window)
        return;
    // The base, which would normally handle the press, has not been called yet, so the focus is
    // taken here.
    window->makeFirstResponder(this);
    const long row = rowAtPoint(convertPointFromView(event.locationInWindow(), nullptr));
    // With one selected row, the drag takes the row under the pointer: row 2 selected and row 5
    // pressed drags row 5. A selection of several rows is kept and dragged whole, and a press
    // below the last row changes nothing.
    if (numberOfSelectedRows() == 1 && row >= 0)
        selectRow(row, false);
    const uint64_t mask = eventMaskFromType(EventType::LeftMouseUp) | eventMaskFromType(EventType::LeftMouseDragged);
    // Waits for the next release or drag event, which alone tells a click from a drag.
    Ref<Event> next = window->nextEventMatchingMask(mask);
    if (!next)
        return;
    if (next->type() == EventType::LeftMouseUp) {
        // No drag: the base takes the whole click, release included.
        Application::sharedApplication().postEvent(*next, true);
        GSTableView::mouseDown(&event);
        return;
    }
    Ref<Pasteboard> pasteboard = Pasteboard::pasteboardWithName(*typeText(PasteboardName::Drag));
    // With nothing written, as for an empty selection, no drag starts and no notification is sent.
    if (!writeSelectedRowsToPasteboard(*pasteboard))
        return;
    // The notification's object is the display group, not the table, so observers must register
    // for the group.
    NotificationCenter::defaultCenter().postNotificationName(FormTableViewBeginDragOperationNotification, displayGroup(), nullptr);
    Ref<Image> image = dragImageForSelection();
    Point at = convertPointFromView(next->locationInWindow(), nullptr);
    // Centres the image on the pointer: a 32 by 32 image at (100, 50) is placed at (84, 66).
    // Truncating keeps the shift to whole points for odd sizes.
    at.x -= std::trunc(image->size().width / 2);
    at.y += std::trunc(image->size().height / 2);
    View::dragImage(*image, at, Size {}, next.get(), *pasteboard, this, true);
}

void FormTableView::keyDown(Event* event)
{
    // Guards the reads of characters and key code below, which need a real key event.
    if (!event || !event->isKeyEvent()) {
        GSTableView::keyDown(event);
        return;
    }
    Ref<FormTableView> keep(this);
    // Space is consumed even when the data source is no such association, so the base does not see
    // it.
    if (event->characters()->isEqualToString(" "_s.get())) {
        if (auto* association = as<FBTableViewAssociation>(dataSource())) {
            Ref<Object> keepAssociation(association);
            association->spacePressed();
        }
        return;
    }
    const uint16_t key = event->keyCode();
    // The range test relies on the arrow key codes lying side by side, with left the lowest and up
    // the highest. These keys are announced with their code and not passed to the base.
    if ((event->modifierFlags() & CommandKeyMask) != 0 && key >= KeyCodeLeftArrow && key <= KeyCodeUpArrow) {
        auto userInfo = MutableDictionary::dictionary();
        userInfo->setObjectForKey(Number::numberWithInt(key).get(), "keyCode");
        NotificationCenter::defaultCenter().postNotificationName(FBFormTableViewKeyDownNotification, this, userInfo.get());
        return;
    }
    GSTableView::keyDown(event);
}

// Dragging rows out.

Ref<Image> FormTableView::dragImageForSelection() const { return Ref<Image>(&formTableDragImage(numberOfSelectedRows() > 1)); }

unsigned FormTableView::draggingSourceOperationMaskForLocal(bool)
{
    // The answer is the same inside and outside the process, and a move is not among the
    // operations offered.
    return DragOperationCopy | DragOperationLink | DragOperationGeneric | DragOperationPrivate;
}

// Works in two steps: it first collects the rows and one writer for each type that fits, then
// declares all the types and runs the writers. The last selected row decides by its class which
// types are offered. False means that no row was found and the pasteboard is untouched.
bool FormTableView::writeSelectedRowsToPasteboard(Pasteboard& pasteboard)
{
    assertMainThread();
    OVDisplayGroup* group = displayGroup();
    const Array* shown = group ? &group->displayedObjects() : nullptr;
    Array::Elements rows;
    // The selection may name rows the group no longer shows; such indexes are skipped.
    for (long row : selectedRowIndexes())
        if (shown && row >= 0 && static_cast<size_t>(row) < shown->count())
            rows.push_back(shown->elements()[static_cast<size_t>(row)]);
    if (rows.empty())
        return false;
    Ref<Array> rowArray = Array::withElements(rows);
    Object* last = rows.back().get();
    auto* lastObject = as<OVObject>(last);
    const bool dictionaries = as<Dictionary>(last) != nullptr;

    Array::Elements objectTexts;
    Array::Elements objectIDs;
    Array::Elements presentables;
    // Stays true only while each row is an object with a presentable form. One row without it
    // withdraws the whole type, so a partial list is not offered.
    bool everyPresentable = lastObject != nullptr;
    for (const Ref<Object>& row : rows) {
        auto* object = as<OVObject>(row.get());
        if (!object) {
            everyPresentable = false;
            continue;
        }
        // Objects without an identifier are left out of both lists, which may thus be shorter than
        // the selection.
        if (OVObjectID* objectID = object->objectID()) {
            objectTexts.push_back(objectID->stringRepresentation());
            objectIDs.push_back(Ref<Object>(objectID));
        }
        if (everyPresentable) {
            Ref<Object> presentable = object->presentableObject();
            everyPresentable = presentable != nullptr;
            if (presentable)
                presentables.push_back(presentable);
        }
    }

    // The writers hold references to the local arrays and must therefore run before this method
    // returns. Their order is also the order in which the types are declared.
    std::vector<std::pair<Ref<String>, std::function<void(const String&)>>> writers;
    if (dictionaries)
        writers.emplace_back(typeText(OVDicsPboardType), [&](const String& type) { pasteboard.setPropertyList(rowArray.get(), type); });
    if (lastObject)
        writers.emplace_back(typeText(FormTableView::ObjectsPboardType),
            [&](const String& type) { pasteboard.setPropertyList(Array::withElements(objectTexts).get(), type); });
    if (Ref<String> entityType = pboardType())
        writers.emplace_back(entityType, [&](const String& type) {
            // Dictionaries are archived whole, while objects travel as their identifiers only.
            Ref<Array> archived = dictionaries ? rowArray : Array::withElements(objectIDs);
            pasteboard.setData(SRSerializer::serializedObject(archived.get()).get(), type);
        });
    if (everyPresentable)
        writers.emplace_back(typeText(SRMapPresentableObjectPboardType),
            [&](const String& type) { pasteboard.setData(SRSerializer::serializedObject(Array::withElements(presentables).get()).get(), type); });
    if (dynamic_cast<SRArchivingProtocol*>(last))
        writers.emplace_back(typeText(SRArchivedObjectsPboardType),
            [&](const String& type) { pasteboard.setData(SRSerializer::serializedObject(rowArray.get()).get(), type); });
    OVEditingContext* context = lastObject ? lastObject->editingContext() : nullptr;
    if (context && context->model() && context->model()->entityNamed(*typeText(FormTableDatabaseEntityName)))
        writers.emplace_back(typeText(RemoteObjectsPboardType), [&](const String& type) {
            // The store's identity may take a fetch: it is asked once per context.
            Array::Elements globalTexts;
            bool asked = false;
            OVEditingContext* askedContext = nullptr;
            Ref<String> database;
            for (const Ref<Object>& row : rows) {
                auto* object = as<OVObject>(row.get());
                if (!object)
                    continue;
                // The flag is needed because the first object may have a nil context, which would
                // equal the initial askedContext. Only the latest context is remembered: rows in
                // contexts A, A, B ask twice, A, B, A three times.
                if (!asked || object->editingContext() != askedContext) {
                    asked = true;
                    askedContext = object->editingContext();
                    database = OVGlobalID::databaseIdentOfContext(askedContext);
                }
                if (Ref<OVGlobalID> globalID = OVGlobalID::globalIDForObjectInDatabase(*object, database))
                    globalTexts.push_back(globalID->stringRepresentation());
            }
            pasteboard.setPropertyList(Array::withElements(std::move(globalTexts)).get(), type);
        });

    Array::Elements types;
    for (const auto& [type, write] : writers)
        types.push_back(type);
    // Declaring clears the pasteboard and must come before the writers, since data can only be set
    // for a declared type.
    pasteboard.declareTypes(*Array::withElements(std::move(types)), this);
    for (const auto& [type, write] : writers)
        write(*type);
    return true;
}

// Dropping in.
