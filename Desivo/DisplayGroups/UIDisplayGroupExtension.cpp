/*
 * Maps the outlet names of a form's connections onto a running display group. For an action, one
 * function picks the receiver, one translates the outlet into an operation name and one carries
 * that operation out: "@next" leads to the group, becomes "selectNext" and moves the selection.
 * For a control, the value and the enabled state come from the group or from its selected object.
 * Nothing is kept between calls, so the answers follow the current selection.
 */
#include "Desivo/DisplayGroups/UIDisplayGroupExtension.h"

#include "Desivo/DisplayGroups/UIDisplayGroup.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVValue.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

namespace {

// A selected object's value of a key that is no outlet of the display group: its entity's value
// definition of that name, else (when asked for) its key accessor, else its value for the key.
Ref<Object> selectedObjectValueForOutlet(OVDisplayGroup& displayGroup, const String& outlet, bool withAccessor)
{
    Object* selected = displayGroup.selectedObject();
    if (!selected)
        return nullptr;
    // An object without an entity, or whose entity has no value of that name, falls through to the
    // steps below. A definition that is found ends the search, even when its result is null.
    if (auto* object = as<OVObject>(selected); object && object->entity())
        if (auto value = object->entity()->findValueNamed(outlet))
            return value->determineValueOnObject(*object, nullptr);
    // Only valueForOutlet asks for this step; enabledForOutlet goes straight on to the value for
    // the key.
    if (withAccessor)
        if (const Method* accessor = selected->objectClass().keyAccessor(outlet))
            return accessor->invoke(*selected, {});
    return selected->valueForKey(outlet);
}

} // namespace

// Only action outlets lead to the group. "@count" is not among them and gives the selected object,
// like a plain key; the result is null without a selection.
Object* receiverForOutlet(OVDisplayGroup& displayGroup, const String& outlet)
{
    if (UIDisplayGroup::actionOutlets()->containsObject(&outlet))
        return &displayGroup;
    return displayGroup.selectedObject();
}

Ref<String> selectorForOutlet(const String& outlet)
{
    // The right-hand names must match the comparisons in performDisplayGroupOperation to the
    // letter, colons included.
    static const char* const operations[][2] = {{"@insert", "insert"}, {"@insertObject:", "insertObject:"}, {"@insertObjects:", "insertObjects:"},
        {"@delete", "delete"}, {"@next", "selectNext"}, {"@previous", "selectPrevious"}, {"@fetch", "fetch"}};
    for (const auto& [name, operation] : operations)
        if (outlet.isEqualToASCII(name))
            return String::withUTF8(operation);
    // Returns the caller's own string under a new reference, not a copy; the cast is there because
    // the reference takes a non-const pointer.
    return Ref<String>(const_cast<String*>(&outlet));
}

// Expects the translated name: "@next" itself matches no branch and gives NO, as does a plain key.
bool performDisplayGroupOperation(OVDisplayGroup& displayGroup, const String& operation, const std::vector<Ref<Object>>& arguments)
{
    Object* first = arguments.empty() ? nullptr : arguments.front().get();
    if (operation.isEqualToASCII("insert"))
        displayGroup.insert();
    else if (operation.isEqualToASCII("insertObject:"))
        displayGroup.insertObject(first);
    else if (operation.isEqualToASCII("insertObjects:")) {
        // The result tells whether the name is known, not whether anything changed: without an
        // array as first argument nothing is inserted and the answer is still YES.
        if (auto* objects = as<Array>(first))
            displayGroup.insertObjects(*objects);
    } else if (operation.isEqualToASCII("delete"))
        displayGroup.deleteSelection();
    else if (operation.isEqualToASCII("selectNext"))
        displayGroup.selectNext();
    else if (operation.isEqualToASCII("selectPrevious"))
        displayGroup.selectPrevious();
    else if (operation.isEqualToASCII("fetch"))
        displayGroup.fetch();
    else
        return false;
    return true;
}

Ref<Object> valueForOutlet(OVDisplayGroup& displayGroup, const String& outlet)
{
    if (outlet.isEqualToASCII("@count"))
        return Number::numberWithUnsignedLongLong(displayGroup.numberOfDisplayedObjects());
    if (outlet.isEqualToASCII("@selectedIndex"))
        return Number::numberWithLongLong(displayGroup.selectedIndex());
    if (outlet.isEqualToASCII("@isDeleteEnabled"))
        return Number::numberWithBool(displayGroup.isDeleteEnabled());
    if (outlet.isEqualToASCII("@selectedObject"))
        return Ref<Object>(displayGroup.selectedObject());
    if (outlet.isEqualToASCII("@selectedObjects"))
        return displayGroup.selectedObjects();
    return selectedObjectValueForOutlet(displayGroup, outlet, true);
}

bool enabledForOutlet(OVDisplayGroup& displayGroup, const String& outlet)
{
    if (outlet.isEqualToASCII("@count"))
        return displayGroup.numberOfDisplayedObjects() > 0;
    // As a signed number, the -1 of an empty selection compares below 0 and gives NO; index 1 is
    // the first to give YES.
    if (outlet.isEqualToASCII("@selectedIndex"))
        return static_cast<int32_t>(displayGroup.selectedIndex()) > 0;
    if (outlet.isEqualToASCII("@isDeleteEnabled"))
        return displayGroup.isDeleteEnabled();
    if (outlet.isEqualToASCII("@selectedObject"))
        return displayGroup.selectedObject() != nullptr;
    if (outlet.isEqualToASCII("@selectedObjects"))
        return displayGroup.numberOfSelectedObjects() > 0;
    // A null object becomes nil first, or it would count as a value and enable the control. A
    // number decides by its integer value, so 0 and -3 disable and 2 enables; any other value
    // enables by being there, even an empty text.
    auto value = nilForNull(selectedObjectValueForOutlet(displayGroup, outlet, false));
    if (auto* number = as<Number>(value.get()))
        return number->intValue() > 0;
    return value != nullptr;
}
