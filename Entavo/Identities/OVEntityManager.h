#pragma once

#include "Platform/Core/Runtime/Class.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class OVEntity;
class OVPropertyID;
class String;

// The process-wide registry behind object identities. It numbers entities by the name of the
// entity that owns their table (objectIDEntityName), in the order they are first asked for:
// 0, -1, -2 ... so every entity stored in one table shares one number, and a number is valid only
// within the running process. It also keeps the property identities handed out per object, so
// that they can be told when the object leaves its editing context.
//
// Lives for the whole process and only grows. Used from the main thread, without locks.
class OVEntityManager : public Object {
    OBJECT_CLASS(OVEntityManager)
public:
    static OVEntityManager& manager();

    // Raises InvalidArgumentException for a nil entity or one whose table and root entity have no
    // name.
    int32_t identifierForEntity(const OVEntity* entity);
    // nil, with a log line, for a number the manager never handed out.
    Ref<String> entityNameForIdentifier(int32_t identifier) const;

    // Keeps the property id under its object; a property id without object is ignored.
    void registerPropertyID(OVPropertyID* propertyID);
    // Clears the object of every property id registered for it and forgets them.
    void invalidatePropertyIDsForObject(const Object* object);

    // Writes the entity list to the log.
    void printStatus() const;

private:
    OVEntityManager() = default;

    // entities: entity names; an entity's number is its position negated.
    std::vector<Ref<String>> entities_;
    std::unordered_map<std::u16string, int32_t> positions_;
    // propertyIDsDic: property ids by the address of their object.
    std::unordered_map<const Object*, std::vector<Ref<OVPropertyID>>> propertyIDs_;
};
