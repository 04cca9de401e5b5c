#pragma once

#include "Baserik/Archiving/SRArchivingProtocol.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Core/Values/String.h"

#include <map>
#include <vector>

class Array;
class OVEntity;

// A named message of an entity to send later by name: the selector name and arguments fixed by
// position, completed by arguments given when the message is sent. Entity actions and entity
// values are stored messages. Only methods registered with the runtime for the receiver's class
// can be reached. Owned by its entity; `entity` is a back link, nil once the entity is gone.
//
// In an archive: four objects, the name, the selector, the entity and the stored arguments by
// position. The entity is written as missing and read as none: the receiving side's entity takes
// the message (an entity read from an archive would have no owner).
class OVStoredMessage : public Object, public SRArchivingProtocol {
    OBJECT_CLASS(OVStoredMessage)
public:
    const Ref<String>& name() const noexcept { return name_; }
    void setName(const String* name);
    OVEntity* entity() const noexcept;
    void setEntity(OVEntity* entity);

    const Ref<String>& selector() const noexcept { return selector_; }
    void setSelector(const String* selector);

    // Stores the argument for the position, replacing an earlier one.
    void setArgument(Object* argument, int index);
    // The stored argument of the position, or nil.
    Ref<Object> argumentAtIndex(int index) const;
    size_t storedArgumentCount() const noexcept { return arguments_.size(); }

    // As many arguments as there are stored and given ones: position i takes the stored argument
    // of i when there is one, else the next given argument not yet used, in the list's order (nil
    // once the given ones are used up).
    std::vector<Ref<Object>> argumentsWith(const Array* given) const;

    // The method the receiver's class registers for the selector; nullptr when it registers none
    // (also when no class ever registered a selector of that name).
    const Method* methodOf(const Object& receiver) const;

    void encodeWithArchiver(SRArchiver& archiver) const override;
    // Raises SRArchiveException for a stored argument whose position is no number.
    void initWithArchiver(SRUnarchiver& unarchiver) override;

protected:
    OVStoredMessage() = default;

private:
    Ref<String> name_;
    Ref<String> selector_;
    std::map<int, Ref<Object>> arguments_;
    WeakRef<OVEntity> entity_;
};
