/*
 * Sets a text field's background by its enabled state and passes drops on to a handler object.
 * Setting the handler turns dropping on or off, which registers the field for the types the
 * handler names at that moment. A drop then goes through performDragOperation, which accepts it
 * when the pasteboard holds a taken type, and concludeDragOperation, which calls the handler for
 * the types and once more at the end. Both get their types from typesTakenFromDrag, so they agree
 * on what a drag may bring.
 */
#include "Facetta/Controls/GSTextField.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Pasteboard/DragOperation.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"

DEFINE_CLASS(GSTextField, TextField,
    c.adopts<DraggingDestination>();
    c.method("setPreceedingLabelField:", &GSTextField::setPreceedingLabelField);
    c.method("setForcedBackgroundColor:", &GSTextField::setForcedBackgroundColor);
    c.method("setDragAndDropHandler:", &GSTextField::setDragAndDropHandler);
    c.method("setDroppingEnabled:", &GSTextField::setDroppingEnabled););
DEFINE_CLASS(GSSecureTextField, SecureTextField, );
DEFINE_NOTIFICATION_NAME(GSTextFieldShiftDoubledClickedNotificationName);

GSTextField::~GSTextField() = default;
GSSecureTextField::~GSSecureTextField() = default;

Ref<Color> GSTextField::disabledBackgroundColor()
{
    return Color::colorWithDeviceWhite(0.9, 1.0);
}

void GSTextField::setEnabled(bool enabled)
{
    TextField::setEnabled(enabled);
    showPreceedingLabelEnabled(enabled);
    // A forced colour wins over the state, so enabling and disabling then show the same
    // background.
    if (forcedBackgroundColor_)
        setBackgroundColor(forcedBackgroundColor_.get());
    else
        setBackgroundColor(enabled ? Color::whiteColor().get() : disabledBackgroundColor().get());
}

void GSTextField::setForcedBackgroundColor(Color* color)
{
    // The colour is just kept here: it shows at the next setEnabled, and nil brings the state's
    // colours back in the same way.
    forcedBackgroundColor_ = color;
}

GSTextFieldDragAndDropHandler* GSTextField::handler() const
{
    return dynamic_cast<GSTextFieldDragAndDropHandler*>(dragAndDropHandler_.get());
}

void GSTextField::setDragAndDropHandler(Object* handler)
{
    if (handler && !dynamic_cast<GSTextFieldDragAndDropHandler*>(handler)) {
        SRLog("%@ takes no drops for %@: it is no drag-and-drop handler of text fields", this, handler);
        handler = nullptr;
    }
    // Must be stored before dropping is switched, because setDroppingEnabled asks this handler for
    // its types. A refused handler arrives here as nil, so it also removes the one before it.
    dragAndDropHandler_ = handler;
    setDroppingEnabled(handler != nullptr);
}

Ref<Array> GSTextField::acceptedTypes()
{
    auto* dropHandler = handler();
    Ref<Array> types = dropHandler ? dropHandler->acceptedPboardTypesInTextField(this) : nullptr;
    // An empty array stands in for nil, since the callers dereference the answer.
    return types ? types : Array::array();
}

Ref<Array> GSTextField::typesTakenFromDrag(const DraggingInfo* info)
{
    Ref<Array> types = acceptedTypes();
    // A dragging source is known only for drags that began in this process, so these keep the full
    // list.
    if (!info || info->draggingSource())
        return types;
    // Object identities name entities by this process's numbers: another process's are refused.
    auto taken = MutableArray::array();
    // From another process, the types "A" and "OVObjectsPboardType" come out as "A" alone, in the
    // handler's order.
    for (const auto& type : types->elements())
        if (auto* name = as<String>(type.get()); !name || !name->isEqualToString(String::withUTF8("OVObjectsPboardType").get()))
            taken->addObject(type.get());
    return taken;
}

void GSTextField::setDroppingEnabled(bool enabled)
{
    droppingEnabled_ = enabled;
    // Clearing first keeps the types of an earlier handler from staying registered beside the new
    // ones.
    unregisterDraggedTypes();
    if (enabled)
        registerForDraggedTypes(*acceptedTypes());
}

void GSTextField::mouseDown(Event* event)
{
    // Code run by the click or by an observer may release the field, which is still used below.
    Ref<GSTextField> keep(this);
    TextField::mouseDown(event);
    // Counts of 2 and above pass, so a third quick click with Shift posts again.
    if (event && (event->modifierFlags() & ShiftKeyMask) && event->clickCount() > 1)
        NotificationCenter::defaultCenter().postNotificationName(GSTextFieldShiftDoubledClickedNotificationName, this);
}

unsigned GSTextField::draggingEntered(DraggingInfo*)
{
    return DragOperationEvery;
}

unsigned GSTextField::draggingUpdated(DraggingInfo*)
{
    return DragOperationCopy | DragOperationLink | DragOperationGeneric | DragOperationPrivate;
}

bool GSTextField::performDragOperation(DraggingInfo* info)
{
    Pasteboard* pasteboard = info ? info->draggingPasteboard() : nullptr;
    // One taken type on the pasteboard is enough. The handler is not called yet: its work waits
    // for concludeDragOperation.
    return pasteboard && pasteboard->availableTypeFromArray(*typesTakenFromDrag(info));
}

void GSTextField::concludeDragOperation(DraggingInfo* info)
{
    Ref<GSTextField> keep(this);
    auto* dropHandler = handler();
    if (!dropHandler)
        return;
    // A callback may set another handler on the field; this reference keeps the one in use alive
    // until the last call.
    Ref<Object> keepHandler = dragAndDropHandler_;
    Ref<Array> types = typesTakenFromDrag(info);
    Pasteboard* pasteboard = info ? info->draggingPasteboard() : nullptr;
    for (size_t index = 0; index < types->count(); ++index)
        dropHandler->textFieldConcludeDragWithPasteboardForPboardType(this, pasteboard, as<String>(types->objectAtIndex(index)));
    // Sent even when the list of types was empty, so the handler can count on it as the end of the
    // drop.
    dropHandler->concludeDragOperationDidFinish(this);
}
