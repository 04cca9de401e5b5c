#include "Entavo/DisplayGroups/OVDisplayGroupObjectIndex.h"

#include "Entavo/Objects/OVObject.h"

#include <algorithm>

void OVDisplayGroup::ObjectIndex::rebuild(const Array& objects)
{
    keys_.clear();
    objectsByKey_.clear();
    unkeyed_.clear();
    for (const auto& object : objects)
        add(object.get());
}

void OVDisplayGroup::ObjectIndex::add(Object* object)
{
    if (!object || keys_.contains(object))
        return;
    auto* enterprise = as<OVObject>(object);
    auto key = enterprise ? enterprise->primaryKey() : nullptr;
    keys_.emplace(object, key);
    if (key)
        objectsByKey_[key] = enterprise;
    else if (enterprise)
        unkeyed_.push_back(enterprise);
}

void OVDisplayGroup::ObjectIndex::remove(const Object* object)
{
    auto found = keys_.find(object);
    if (found == keys_.end())
        return;
    if (const auto& key = found->second) {
        if (auto filed = objectsByKey_.find(key); filed != objectsByKey_.end() && filed->second == object)
            objectsByKey_.erase(filed);
    }
    if (!found->second)
        std::erase(unkeyed_, object);
    keys_.erase(found);
}

void OVDisplayGroup::ObjectIndex::keyUnkeyedObjects()
{
    std::erase_if(unkeyed_, [this](OVObject* object) {
        auto key = object->primaryKey();
        if (!key)
            return false;
        keys_[object] = key;
        objectsByKey_[key] = object;
        return true;
    });
}

OVObject* OVDisplayGroup::ObjectIndex::objectWithPrimaryKey(Object* primaryKey)
{
    if (!primaryKey)
        return nullptr;
    keyUnkeyedObjects();
    auto filed = objectsByKey_.find(primaryKey);
    if (filed == objectsByKey_.end() || !::isEqual(filed->second->primaryKey().get(), primaryKey))
        return nullptr;
    return filed->second;
}
