#pragma once

// The stand-ins of a form context by identity: one hash map from the entity's number and the
// primary key, so a lookup by object id is one hash lookup. Used by the form context's files only.

#include "Entavo/FormContexts/OVFormContext.h"
#include "Entavo/FormContexts/OVObjectProxy.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"

#include <cstdint>
#include <unordered_map>
#include <utility>

struct OVFormContext::Registry {
    static uint64_t keyOf(int32_t identifier, uint32_t primaryKey)
    {
        return (static_cast<uint64_t>(static_cast<uint32_t>(identifier)) << 32) | primaryKey;
    }
    static uint64_t keyOf(const OVObjectID& objectID) { return keyOf(objectID.identifier(), objectID.primaryKey()); }

    Ref<OVObjectProxy> proxyFor(const OVObjectID& objectID) const
    {
        auto found = proxies.find(keyOf(objectID));
        return found == proxies.end() ? nullptr : found->second;
    }
    void setProxy(OVObjectProxy* proxy, const OVObjectID& objectID) { proxies[keyOf(objectID)] = Ref<OVObjectProxy>(proxy); }
    void remove(const OVObjectID& objectID) { proxies.erase(keyOf(objectID)); }
    // Each stand-in dropped lets go of the ones it holds: a list may keep it alive after this.
    void clear()
    {
        const auto dropped = std::move(proxies);
        proxies.clear();
        for (const auto& [key, proxy] : dropped)
            proxy->forgetRelatedStandIns();
    }

    Ref<Array> allProxies() const
    {
        auto all = MutableArray::array();
        for (const auto& [key, proxy] : proxies)
            all->addObject(proxy.get());
        return all;
    }
    // The stand-ins of exactly that entity.
    Ref<Array> proxiesOfEntity(const OVEntity& entity) const
    {
        auto found = MutableArray::array();
        for (const auto& [key, proxy] : proxies)
            if (proxy->entity() == &entity)
                found->addObject(proxy.get());
        return found;
    }

    std::unordered_map<uint64_t, Ref<OVObjectProxy>> proxies;
    bool alive = true;
};
