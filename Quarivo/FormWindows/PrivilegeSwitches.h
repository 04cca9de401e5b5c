#pragma once

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/WeakRef.h"

#include <array>

class Button;
class OVObject;

// The nine check boxes of an object's "privileges", one per bit: owner read, update, delete (64,
// 128, 256), then group (8, 16, 32), then others (1, 2, 4). A missing value shows as 511, all on.
// The owner may always read: what the boxes store always holds 64, whatever its box shows. The
// boxes are outlets of a form ("ownerReadSwitch" ... "otherDeleteSwitch"), held weakly.
struct PrivilegeSwitches {
    static constexpr int count = 9;
    std::array<WeakRef<Button>, count> buttons;

    void show(int privileges) const;
    int shown() const;
    // As shown, with each right taking the lower ones of its class along: update gives read,
    // delete gives update and read.
    int shownWithLowerRights() const;

    // Registers the nine outlet setters of the owner's member.
    template <class Owner, PrivilegeSwitches Owner::*Member>
    static void registerOutlets(ClassBuilder<Owner>& c);

private:
    template <class Owner, PrivilegeSwitches Owner::*Member, int Index>
    static void setOutlet(Owner& owner, Object* button);
};

// The object's stored privileges; 511 when it has none.
int storedPrivileges(OVObject* object);

template <class Owner, PrivilegeSwitches Owner::*Member, int Index>
void PrivilegeSwitches::setOutlet(Owner& owner, Object* button)
{
    (owner.*Member).buttons[Index] = as<Button>(button);
}

template <class Owner, PrivilegeSwitches Owner::*Member>
void PrivilegeSwitches::registerOutlets(ClassBuilder<Owner>& c)
{
    c.keySetter("setOwnerReadSwitch:", &setOutlet<Owner, Member, 0>);
    c.keySetter("setOwnerUpdateSwitch:", &setOutlet<Owner, Member, 1>);
    c.keySetter("setOwnerDeleteSwitch:", &setOutlet<Owner, Member, 2>);
    c.keySetter("setGroupReadSwitch:", &setOutlet<Owner, Member, 3>);
    c.keySetter("setGroupUpdateSwitch:", &setOutlet<Owner, Member, 4>);
    c.keySetter("setGroupDeleteSwitch:", &setOutlet<Owner, Member, 5>);
    c.keySetter("setOtherReadSwitch:", &setOutlet<Owner, Member, 6>);
    c.keySetter("setOtherUpdateSwitch:", &setOutlet<Owner, Member, 7>);
    c.keySetter("setOtherDeleteSwitch:", &setOutlet<Owner, Member, 8>);
}
