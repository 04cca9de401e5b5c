/*
 * Converts between a number holding privilege bits and a row of check boxes. show sets the boxes
 * from the number, while shown and shownWithLowerRights build a number back from the boxes;
 * storedPrivileges reads the number an object holds. The box index links the two sides, so the
 * order of the outlets has to match privilegeBitOfSwitch.
 */
#include "Quarivo/FormWindows/PrivilegeSwitches.h"

#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Controls/Button.h"

namespace {

constexpr int allPrivilegeBits = 511;
constexpr int ownerReadPrivilege = 64;

// Owner, group, others; each read, update, delete.
int privilegeBitOfSwitch(int switchIndex)
{
    // Index 5 gives party 1 and kind 2, so the shift is 3 + 2 and the bit 32.
    const int party = switchIndex / 3;
    const int kind = switchIndex % 3;
    return 1 << ((2 - party) * 3 + kind);
}

} // namespace

void PrivilegeSwitches::show(int privileges) const
{
    for (int index = 0; index < count; ++index)
        if (Button* button = buttons[static_cast<size_t>(index)].get())
            button->setState((privileges & privilegeBitOfSwitch(index)) ? 1 : 0);
}

int PrivilegeSwitches::shown() const
{
    int privileges = ownerReadPrivilege;
    // Starts at 1 because the bit of box 0 is already in; an unconnected box counts as off.
    for (int index = 1; index < count; ++index)
        if (Button* button = buttons[static_cast<size_t>(index)].get(); button && button->state() > 0)
            privileges |= privilegeBitOfSwitch(index);
    return privileges;
}

int PrivilegeSwitches::shownWithLowerRights() const
{
    int privileges = ownerReadPrivilege;
    // Box 8 alone adds the bits of boxes 6, 7 and 8, giving 64 + 1 + 2 + 4 = 71.
    for (int index = 1; index < count; ++index)
        if (Button* button = buttons[static_cast<size_t>(index)].get(); button && button->state() > 0)
            for (int lower = index - index % 3; lower <= index; ++lower)
                privileges |= privilegeBitOfSwitch(lower);
    return privileges;
}

int storedPrivileges(OVObject* object)
{
    // A stored 0 is a Number and stays 0; only a missing or non-numeric value falls back to 511.
    auto* stored = object ? as<Number>(nilForNull(object->valueForKey("privileges"_key).get())) : nullptr;
    return stored ? stored->intValue() : allPrivilegeBits;
}
