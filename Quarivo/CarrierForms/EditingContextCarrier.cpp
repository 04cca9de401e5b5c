/*
 * Answers connections aimed at the form's editing context. An outlet name is looked up in one of
 * two fixed lists: an action outlet becomes a receiver plus a selector, while a value outlet
 * becomes an index that picks a constant, the current date or a question to the context. Power-up
 * stores the context and observes three of its notifications, each ending in notifyObservers;
 * power-down undoes both. The constants and the date work without a context, the other value
 * outlets need one.
 */
#include "Quarivo/CarrierForms/EditingContextCarrier.h"

#include "Desivo/Components/UIControl.h"
#include "Desivo/Connections/UIConnection.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"
#include "Quarivo/FormViews/Quarivo.h"

#include <optional>

DEFINE_CLASS(EditingContextCarrier, ControlCarrier,
    c.adopts<UIActionConnectionTargetProtocol>();
    c.adopts<UIValueConnectionTargetProtocol>();
    c.adopts<UIEnabledConnectionTargetProtocol>(););

namespace {

// The values are positions in the array of singleValueOutlets and must keep its order:
// "calendarDate" is the third name there, so index 2 is calendarDate here. A name inserted in one
// place alone would shift the later outlets onto wrong answers.
enum ContextOutlet : size_t { hasChanges, hasNoChanges, calendarDate, alwaysTrue, alwaysFalse, updateEnabled, insertEnabled, deleteEnabled };

std::optional<size_t> indexOfOutlet(const Array& outlets, UIConnection* connection)
{
    // A null connection, a connection without an outlet and an unlisted name give the same empty
    // result, so callers need a single test.
    String* outlet = connection ? connection->outlet() : nullptr;
    const size_t index = outlet ? outlets.indexOfObject(outlet) : NotFound;
    return index == NotFound ? std::nullopt : std::optional<size_t>(index);
}

// The truth of an outlet that asks the context; nothing without one.
std::optional<bool> contextAnswer(size_t outlet, const OVEditingContext* context)
{
    if (!context)
        return std::nullopt;
    switch (outlet) {
    case hasChanges: return context->hasChanges();
    case hasNoChanges: return !context->hasChanges();
    case updateEnabled: return context->isUpdateEnabled();
    case insertEnabled: return context->isInsertEnabled();
    case deleteEnabled: return context->isDeleteEnabled();
    default: return std::nullopt;
    }
}

} // namespace

EditingContextCarrier::EditingContextCarrier()
{
    setControl(UIControl::editingContext().get());
    setFrame(CarrierIcon::carrierFrame(editingContextImage(), 20, 20));
}

EditingContextCarrier::~EditingContextCarrier() = default;

Image* EditingContextCarrier::editingContextImage()
{
    static const Ref<Image> image = Quarivo::tiffImageNamed("EditingContext");
    return image.get();
}

const Array& EditingContextCarrier::actionOutlets()
{
    static const Ref<Array> outlets = Array::withObjects({"save"_s, "refetch"_s});
    return *outlets;
}

const Array& EditingContextCarrier::singleValueOutlets()
{
    static const Ref<Array> outlets = Array::withObjects(
        {"hasChanges"_s, "hasNoChanges"_s, "calendarDate"_s, "true"_s, "false"_s, "isUpdateEnabled"_s, "isInsertEnabled"_s, "isDeleteEnabled"_s});
    return *outlets;
}

Ref<Array> EditingContextCarrier::outletsForMask(uint32_t mask, const String*, const String*)
{
    // Actions are tested first, so a mask with both bits gets the action outlets alone. The array
    // is shared by the carriers and the const_cast only fits it to the return type: a caller that
    // changed it would change the outlets everywhere.
    if (mask & UIConnection::actionMask)
        return Ref<Array>(const_cast<Array*>(&actionOutlets()));
    if (mask & UIConnection::valueKeyMask)
        return Ref<Array>(const_cast<Array*>(&singleValueOutlets()));
    return nullptr;
}

void EditingContextCarrier::powerupWithEditingContext(OVEditingContext* editingContext)
{
    // Powering down first drops the tokens of an earlier context, so a second power-up leaves
    // three in the list, not six. A null context therefore simply ends in the powered-down state.
    powerdown();
    editingContext_ = editingContext;
    if (!editingContext)
        return;
    for (const Key* name : {&OVObjectsChangedInStoreNotification, &OVEditingContextDidSaveChangesNotification, &OVInvalidatedAllObjectsInStoreNotification})
        observations_.push_back(NotificationCenter::defaultCenter().observe(name, editingContext, [this](Notification& notification) {
            handleNotification(&notification);
        }));
}

void EditingContextCarrier::powerdown()
{
    observations_.clear();
    editingContext_ = nullptr;
}

Ref<Object> EditingContextCarrier::receiverForConnection(UIConnection* connection)
{
    return isActionConnection(connection) ? Ref<Object>(editingContext_) : nullptr;
}

// The selector does not depend on the context: while powered down, "save" still maps to
// saveChanges, but receiverForConnection gives nil.
Ref<String> EditingContextCarrier::selectorForConnection(UIConnection* connection)
{
    if (!isActionConnection(connection))
        return nullptr;
    String* outlet = connection->outlet();
    if (outlet && outlet->isEqualToASCII("save"))
        return "saveChanges"_s;
    if (outlet && outlet->isEqualToASCII("refetch"))
        return "refetch"_s;
    return nullptr;
}

Ref<Object> EditingContextCarrier::valueForConnection(UIConnection* connection)
{
    const std::optional<size_t> outlet = indexOfOutlet(singleValueOutlets(), connection);
    if (!outlet)
        return nullptr;
    switch (*outlet) {
    case calendarDate: return Date::date();
    case alwaysTrue: return Number::numberWithInt(1);
    case alwaysFalse: return Number::numberWithInt(0);
    default: break;
    }
    // An empty answer stays distinct from NO: "hasChanges" gives 0 for an unchanged context and
    // nil when there is no context.
    const std::optional<bool> answer = contextAnswer(*outlet, editingContext_.get());
    return answer ? Number::numberWithInt(*answer ? 1 : 0) : nullptr;
}

bool EditingContextCarrier::enabledForConnection(UIConnection* connection)
{
    const std::optional<size_t> outlet = indexOfOutlet(singleValueOutlets(), connection);
    if (!outlet)
        return false;
    if (*outlet == calendarDate || *outlet == alwaysTrue)
        return true;
    // alwaysFalse has no case in contextAnswer and comes back empty, which value_or turns into NO,
    // just as for a missing context.
    return contextAnswer(*outlet, editingContext_.get()).value_or(false);
}

void EditingContextCarrier::updateForDesign()
{
    icon_.install(*this, editingContextImage(), false, nullptr);
    icon_.showTitle(*this, *"Context"_s);
}
