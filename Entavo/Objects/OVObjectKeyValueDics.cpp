/*
 * Turns an object into dictionaries of its attribute values, either for a change broadcast or for
 * callers that ask for given keys. keyValueDicConcreteOnly reads attribute values as stored in
 * valueDic, while the two keyValueDicForKeys methods go through valueForKey. A null value becomes
 * Null or is left out, depending on the flag given.
 */
#include "Entavo/Objects/OVObject.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Null.h"

namespace {

// "@" tells the receiver of a change broadcast to fetch the key again.
const Ref<String>& refetchMarker()
{
    static const Ref<String> marker = "@"_s;
    return marker;
}

void putValue(MutableDictionary& dic, const String& key, Object* value, bool leaveOutNulls)
{
    if (value)
        dic.setObjectForKey(value, key);
    else if (!leaveOutNulls)
        dic.setObjectForKey(Null::null(), key);
}

} // namespace

Ref<MutableDictionary> OVObject::keyValueDicConcreteOnly(bool concreteOnly, bool leaveOutNulls, bool skipDataAttributes, const Array* keys)
{
    auto dic = MutableDictionary::dictionary();
    if (!entity_)
        return dic;
    // Null and a missing entry both come out as null here; putValue then decides whether the key
    // appears.
    const auto storedValue = [this](const String& name) { return Ref<Object>(nilForNull(valueDic().objectForKey(name))); };
    if (!keys) {
        for (const auto& attribute : entity_->allAttributes()) {
            const String& name = *attribute->name();
            if (skipDataAttributes && attribute->isDataType())
                continue;
            // An uncached derived attribute counts only while its name is in
            // validDerivedAttributes, since otherwise the stored value may be stale.
            const bool currentDerived = !attribute->isCached() && attribute->isDerived() && side_ && side_->validDerivedAttributes
                && side_->validDerivedAttributes->containsObject(&name);
            if (attribute->isConcrete() || (!concreteOnly && currentDerived))
                putValue(*dic, name, storedValue(name).get(), leaveOutNulls);
        }
        return dic;
    }

    // A dictionary for given keys must name its object, so without a primary key it stays empty.
    // concreteOnly plays no part from here on.
    Ref<Object> key = primaryKey();
    Ref<String> primaryKeyName = entity_->primaryKeyAttributeName();
    if (!key || !primaryKeyName) {
        SRLog("This is bogus. No primaryKey for %@", this);
        return dic;
    }
    dic->setObjectForKey(key.get(), *primaryKeyName);
    for (const auto& element : *keys) {
        auto* name = as<String>(element.get());
        if (!name)
            continue;
        Ref<OVAttribute> attribute = entity_->findAttributeNamed(*name);
        if (attribute && skipDataAttributes && attribute->isDataType()) {
            auto data = as<Data>(storedValue(*name));
            SRLog("Skipping %@::%@ of length %ld", entity_->name(), name, static_cast<long>(data ? data->length() : 0));
            continue;
        }
        // For the keys title, concrete, and total, derived, the result holds the stored title and
        // "@" for total. A name the entity does not know as an attribute gets "@" too.
        if (attribute && attribute->isConcrete())
            putValue(*dic, *name, storedValue(*name).get(), leaveOutNulls);
        else
            dic->setObjectForKey(refetchMarker().get(), *name);
    }
    return dic;
}

Ref<MutableDictionary> OVObject::keyValueDicForKeys(const Array& keys, bool includeNulls)
{
    auto dic = MutableDictionary::dictionary();
    for (const auto& element : keys) {
        auto* name = as<String>(element.get());
        // includeNulls is the opposite of putValue's leaveOutNulls, hence the negation; names that
        // are not attributes are skipped.
        if (name && entity_ && entity_->findAttributeNamed(*name))
            putValue(*dic, *name, valueForKey(*name).get(), !includeNulls);
    }
    return dic;
}

Ref<MutableDictionary> OVObject::keyValueDicForKeysPlusPrimayKeyAndClassId(const Array& keys)
{
    // Nulls are included, so a requested attribute whose value is null already holds Null and is
    // not replaced below.
    Ref<MutableDictionary> dic = keyValueDicForKeys(keys, true);
    const auto addWhenMissing = [&dic](const String* name, const Ref<Object>& value) {
        if (name && value && !dic->objectForKey(*name))
            dic->setObjectForKey(value.get(), *name);
    };
    Ref<String> primaryKeyName = entity_ ? entity_->primaryKeyAttributeName() : nullptr;
    addWhenMissing(primaryKeyName.get(), primaryKey());
    addWhenMissing(&"classId"_key, valueForKey("classId"_key));
    return dic;
}
