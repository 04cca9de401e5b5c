/*
 * Numbers entity names and tracks property identities per object in one shared instance.
 * identifierForEntity hands out the numbers that entityNameForIdentifier resolves, so a name must
 * have been numbered in this process before it can be looked up. Separately, registered property
 * identities are held until their object is invalidated.
 */
#include "Entavo/Identities/OVEntityManager.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Identities/OVPropertyID.h"
#include "Entavo/Model/OVEntity.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(OVEntityManager, Object, );

OVEntityManager& OVEntityManager::manager()
{
    static OVEntityManager* const shared = new OVEntityManager();
    return *shared;
}

int32_t OVEntityManager::identifierForEntity(const OVEntity* entity)
{
    if (!entity)
        throw InvalidArgumentException("Warning: identifierForEntity: called with null!");
    auto name = entity->objectIDEntityName();
    if (!name) {
        throw InvalidArgumentException(String::format("identifierForEntity:: entityName must not be nil entity %@ rootEntity %@",
            entity->name(), entity->rootEntity()));
    }
    // The candidate position is the list's current length, and try_emplace keeps the position of a
    // known name. The first name gets number 0, the second -1. The name must join the list exactly
    // when it was added, or positions and list drift apart.
    auto [position, added] = positions_.try_emplace(name->characters(), static_cast<int32_t>(entities_.size()));
    if (added)
        entities_.push_back(name);
    return -position->second;
}

Ref<String> OVEntityManager::entityNameForIdentifier(int32_t identifier) const
{
    // Widened first because negating the smallest 32-bit integer would overflow. A positive
    // identifier turns negative here and fails the range check.
    const int64_t position = -static_cast<int64_t>(identifier);
    if (position >= 0 && position < static_cast<int64_t>(entities_.size()))
        return entities_[static_cast<size_t>(position)];
    SRLog("OVEntityManager: no entity for identifier %d", identifier);
    return nullptr;
}

void OVEntityManager::registerPropertyID(OVPropertyID* propertyID)
{
    if (!propertyID || !propertyID->object())
        return;
    propertyIDs_[propertyID->object()].emplace_back(propertyID);
}

void OVEntityManager::invalidatePropertyIDsForObject(const Object* object)
{
    auto found = object ? propertyIDs_.find(object) : propertyIDs_.end();
    if (found == propertyIDs_.end())
        return;
    // Others may still hold these identities, so each is detached before the registry drops its
    // references.
    for (const auto& propertyID : found->second)
        propertyID->invalidateObject();
    propertyIDs_.erase(found);
}

void OVEntityManager::printStatus() const
{
    SRLog("OVEntityManager entities:");
    for (size_t position = 0; position < entities_.size(); ++position)
        SRLog("%d %@", -static_cast<int>(position), entities_[position]);
}
