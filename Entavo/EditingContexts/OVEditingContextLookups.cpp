// The key-value lookup cache, the state objects and the fetch-ident caches of the editing context.

#include "Entavo/EditingContexts/OVEditingContext.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/Qualifiers/OVQualifierSupport.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Support/FunctionRef.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <unordered_set>

namespace {

// One place builds the qualifier for both the fetches and the in-memory filter, so a key and value
// are compared by the same rule either way.
Ref<OVQualifier> equalityQualifier(const String& key, Object* value, bool caseSensitive)
{
    return OVKeyValueQualifier::qualifierWithKey(key, qualifier_detail::isEqualToSelector(), Ref<Object>(value), caseSensitive);
}

// Keeps the order of the input, which matters because objectForEntityName takes the last match.
Ref<Array> objectsMatching(const Array& objects, const OVQualifier& qualifier)
{
    auto matching = MutableArray::array();
    for (const auto& object : objects)
        if (qualifier.evaluateWithObject(object.get()))
            matching->addObject(object.get());
    return matching;
}

// Elements that are no OVObject count as not belonging, so callers can pass mixed lists.
bool isOfEntity(const Object* element, const OVEntity& entity)
{
    auto* object = as<const OVObject>(element);
    return object && object->isKindOfEntity(&entity);
}

// A null list gives an empty array rather than nil, so an unknown fetch ident needs no check by
// the caller.
Ref<Array> elementsOfEntity(const Array* elements, const OVEntity& entity)
{
    auto result = MutableArray::array();
    if (!elements)
        return result;
    for (const auto& element : *elements)
        if (isOfEntity(element.get(), entity))
            result->addObject(element.get());
    return result;
}

Ref<Number> fetchIdentKey(uint32_t fetchIdent) { return Number::numberWithUnsignedInt(fetchIdent); }

// Ident 12 with key "name" gives "12_name". The ident is all digits, so the first underscore
// always ends it and a key with underscores of its own can't collide with another pair.
Ref<String> validatedMastersKey(uint32_t fetchIdent, const String& key)
{
    return String::format("%d_%@", static_cast<long long>(fetchIdent), &key);
}

// Removes the lookups of one entity whose answer matches.
void removeCachedLookups(Dictionary& entityCache, FunctionRef<bool(Object*)> matches)
{
    for (const auto& [key, byValue] : entityCache) {
        auto* keyCache = dynamic_cast<MutableDictionary*>(byValue.get());
        if (!keyCache)
            continue;
        // The values are gathered first and removed after the loop, so that keyCache is not
        // changed while it is being iterated.
        auto matching = MutableArray::array();
        for (const auto& [value, found] : *keyCache)
            if (matches(found.get()))
                matching->addObject(value.get());
        for (const auto& value : *matching)
            keyCache->removeObjectForKey(*value);
    }
}

} // namespace

// Answers from a cache nested by entity name, key and value, and fetches only when that has no
// entry. With fetch off, a value that was never looked up gives nil, just like a known miss.
Ref<OVObject> OVEditingContext::objectForEntityName(const String& entityName, const String& key, Object* value,
    bool fetch, bool caseSensitive)
{
    if (keyValueAccessCache_) {
        auto* entityCache = dynamic_cast<Dictionary*>(keyValueAccessCache_->objectForKey(entityName));
        auto* keyCache = entityCache ? dynamic_cast<Dictionary*>(entityCache->objectForKey(key)) : nullptr;
        auto* cached = keyCache && value ? keyCache->objectForKey(*value) : nullptr;
        // A remembered miss is stored as Null. It counts as cached, so it comes back as nil here
        // without another fetch.
        if (cached)
            return Ref<OVObject>(dynamic_cast<OVObject*>(nilForNull(cached)));
    }
    if (!fetch)
        return nullptr;

    auto qualifier = equalityQualifier(key, value, caseSensitive);
    auto entity = model_ ? model_->entityNamed(entityName) : nullptr;
    Ref<Array> found;
    // Only an attribute the model knows can be used in the fetch itself. For another key, or an
    // unknown entity, all objects are fetched and filtered in memory, which is costly for large
    // tables and therefore logged.
    if (entity && entity->findAttributeNamed(key, true)) {
        auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(&entityName, qualifier, nullptr);
        found = objectsWithFetchSpecification(*specification);
    } else {
        SRLog("Warning: fetching all instances of %@", &entityName);
        auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(&entityName, nullptr, nullptr);
        auto all = objectsWithFetchSpecification(*specification);
        found = all ? objectsMatching(*all, *qualifier) : nullptr;
    }
    // With several matches the last one wins; an empty or nil result gives nil, and the call below
    // records that as a miss.
    Ref<OVObject> object(found ? dynamic_cast<OVObject*>(found->lastObject()) : nullptr);
    setObject(object.get(), entityName, &key, value);
    return object;
}

// Records one lookup and creates the missing cache levels on the way. A nil object is a valid
// input and means that nothing was found; a nil or empty key or a nil value leaves the cache
// untouched. An existing entry for the value is replaced.
void OVEditingContext::setObject(OVObject* object, const String& entityName, const String* key, Object* value)
{
    if (!key || key->length() == 0 || !value)
        return;
    if (!keyValueAccessCache_)
        keyValueAccessCache_ = MutableDictionary::dictionary();
    auto* entityCache = dynamic_cast<MutableDictionary*>(keyValueAccessCache_->objectForKey(entityName));
    if (!entityCache) {
        auto created = MutableDictionary::dictionary();
        keyValueAccessCache_->setObjectForKey(created.get(), entityName);
        // The local reference ends with this block, so the raw pointer relies on the cache holding
        // the new dictionary set just before.
        entityCache = created.get();
    }
    auto* keyCache = dynamic_cast<MutableDictionary*>(entityCache->objectForKey(*key));
    if (!keyCache) {
        auto created = MutableDictionary::dictionary();
        entityCache->setObjectForKey(created.get(), *key);
        keyCache = created.get();
    }
    // Null keeps "looked up, nothing there" apart from "never looked up", which has no entry.
    keyCache->setObjectForKey(object ? static_cast<Object*>(object) : Null::null(), *value);
}

// With onlyMisses, found objects stay cached while values that had no object are looked up again,
// as is needed once a new object might match them. Otherwise all lookups of the entity go.
void OVEditingContext::forgetKeyValueLookupsOfEntity(const String& entityName, bool onlyMisses)
{
    if (!keyValueAccessCache_)
        return;
    if (!onlyMisses) {
        keyValueAccessCache_->removeObjectForKey(entityName);
        return;
    }
    if (auto* entityCache = dynamic_cast<Dictionary*>(keyValueAccessCache_->objectForKey(entityName)))
        removeCachedLookups(*entityCache, [](Object* found) { return Null::isNull(found); });
}

// Searches the lookups of every entity name, because one object can be cached under several names,
// keys and values. Objects are compared by identity.
void OVEditingContext::forgetKeyValueLookupsOfObject(const OVObject& object)
{
    if (!keyValueAccessCache_)
        return;
    for (const auto& [entityName, entityCache] : *keyValueAccessCache_)
        removeCachedLookups(*static_cast<Dictionary*>(entityCache.get()), [&](Object* found) { return found == &object; });
}

// An entity stays listed even when removeCachedLookups has emptied its lookups, since that leaves
// the dictionaries in place.
Ref<Array> OVEditingContext::entityNamesOfKeyValueLookups() const
{
    return keyValueAccessCache_ ? keyValueAccessCache_->allKeys() : Array::array();
}

// Without a key it fetches all objects of the entity. Neither reads nor fills the lookup cache.
Ref<Array> OVEditingContext::objectsForEntityName(const String& entityName, const String* key, Object* value)
{
    auto qualifier = key ? equalityQualifier(*key, value, true) : nullptr;
    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(&entityName, qualifier, nullptr);
    return objectsWithFetchSpecification(*specification);
}

// Finds the state object of a key or inserts a new one, so a call can change the context. Nil
// comes back only for a nil key or when no object could be created.
Ref<OVObject> OVEditingContext::stateObjectForKey(const String* key)
{
    if (!key)
        return nullptr;
    const auto entityName = "TXState"_s;
    if (auto found = objectForEntityName(*entityName, *"key"_s, const_cast<String*>(key)))
        return found;
    auto entity = model_ ? model_->entityNamed(*entityName) : nullptr;
    auto state = createObjectForEntity(entity.get());
    if (!state) {
        SRLog("No entity %@ to keep the state %@", entityName, key);
        return nullptr;
    }
    insertObject(*state);
    state->takeValueForKey(const_cast<String*>(key), &"key"_key);
    // Replaces a miss that the lookup above may have recorded. Without this, the next call for the
    // key would find that Null and insert a second state object.
    setObject(state.get(), *entityName, "key"_s.get(), const_cast<String*>(key));
    return state;
}

// Reading goes through stateObjectForKey too, so asking for an unknown key inserts a state object
// for it.
Ref<Object> OVEditingContext::numValueOfStateObjectForKey(const String& key)
{
    auto state = stateObjectForKey(&key);
    return state ? state->valueForKey("numValue"_key) : nullptr;
}

void OVEditingContext::setNumValueOfStateObjectForKey(Object* value, const String& key)
{
    if (auto state = stateObjectForKey(&key))
        state->takeValueForKey(value, &"numValue"_key);
}

// Every element is checked before anything is stored, so a mismatch throws with the table
// unchanged. An empty list returns early and leaves an existing entry as it was.
void OVEditingContext::setObjectsForFetchIdent(const Array& objects, uint32_t fetchIdent, const OVEntity& entity)
{
    if (objects.isEmpty())
        return;
    for (const auto& element : objects) {
        if (isOfEntity(element.get(), entity))
            continue;
        auto* object = dynamic_cast<OVObject*>(element.get());
        SRLog("object mismatch %@ expected but got %@", entity.name(), object && object->entity() ? object->entity()->name() : descriptionOf(element.get()));
        throw InternalInconsistencyException("object mismatch");
    }
    auto ident = fetchIdentKey(fetchIdent);
    if (auto* existing = fetchIdentObjects_->objectForKey(*ident)) {
        SRLog("Ouch, we already have an entry for %@: %@", ident, existing);
        SRLog("This is so wrong!!!");
    }
    // Stores a new array built from the elements, not the caller's array; an entry already there
    // is logged above and then replaced.
    fetchIdentObjects_->setObjectForKey(Array::withElements(objects.elements()).get(), *ident);
}

Ref<Array> OVEditingContext::objectsForFetchIdent(uint32_t fetchIdent, const OVEntity& entity) const
{
    return elementsOfEntity(dynamic_cast<Array*>(fetchIdentObjects_->objectForKey(*fetchIdentKey(fetchIdent))), entity);
}

// Marks objects as done for one fetch ident and key, so mastersToValidate no longer returns them.
// Adding an object twice changes nothing.
void OVEditingContext::addValidatedMasters(const Array& objects, uint32_t fetchIdent, const String& key)
{
    auto& index = validatedMastersIndex_[validatedMastersKey(fetchIdent, key)->characters()];
    for (const auto& object : objects)
        index.members.emplace(object.get(), object);
}

// Returns up to limit fetched objects of the entity that are not yet validated, in fetch order. It
// doesn't mark them: until the caller passes them to addValidatedMasters, the next call returns
// the same ones.
Ref<MutableArray> OVEditingContext::mastersToValidate(uint32_t fetchIdent, const String& key, const OVEntity& entity, size_t limit)
{
    auto masters = MutableArray::array();
    auto* fetched = dynamic_cast<Array*>(fetchIdentObjects_->objectForKey(*fetchIdentKey(fetchIdent)));
    if (!fetched)
        return masters;
    auto& index = validatedMastersIndex_[validatedMastersKey(fetchIdent, key)->characters()];
    const auto& candidates = fetched->elements();
    auto waiting = [&](const Object* candidate) { return !index.members.contains(candidate) && isOfEntity(candidate, entity); };
    // Moves past the leading candidates that need no more work, so later calls don't scan them
    // again. With A, B, C, D fetched, A and B validated and a limit of 1, passed becomes 2 and C
    // is returned; passed stays at 2 until C is validated.
    while (index.passed < candidates.size() && !waiting(candidates[index.passed].get()))
        ++index.passed;
    for (size_t at = index.passed; at < candidates.size() && masters->count() < limit; ++at)
        if (waiting(candidates[at].get()))
            masters->addObject(candidates[at].get());
    return masters;
}

// Both go together, because the passed positions in the index refer to the fetched lists.
void OVEditingContext::forgetFetchIdentsAndValidatedMasters()
{
    fetchIdentObjects_->removeAllObjects();
    validatedMastersIndex_.clear();
}

void OVEditingContext::removeObjectsFromFetchIdentsAndValidatedMasters(const Array& objects)
{
    if (objects.isEmpty())
        return;
    std::unordered_set<const Object*> leaving;
    for (const auto& object : objects)
        leaving.insert(object.get());
    // Iterates over a separate array of the keys, since the loop sets entries in the dictionary.
    for (const Ref<Array> keys = fetchIdentObjects_->allKeys(); const auto& key : *keys) {
        auto* list = static_cast<Array*>(fetchIdentObjects_->objectForKey(*key));
        Array::Elements kept;
        for (const auto& element : *list)
            if (!leaving.count(element.get()))
                kept.push_back(element);
        // Only lists that lost an element are replaced. A list that lost all of them stays as an
        // empty array.
        if (kept.size() != list->count())
            fetchIdentObjects_->setObjectForKey(Array::withElements(std::move(kept)).get(), *key);
    }
    for (auto& [listKey, index] : validatedMastersIndex_) {
        for (const Object* object : leaving)
            index.members.erase(object);
        // Removal shifts the later elements forward, so an old position could skip some. With
        // passed at 3 in A, B, C, D, E, removing A moves D to position 2, where it would never be
        // looked at. Starting at 0 costs one rescan.
        index.passed = 0;
    }
}

