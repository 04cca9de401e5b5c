/*
 * Answers questions about whole arrays of objects: whether they all belong to one entity, and what
 * values they have for given keys. The arrays may hold elements that are not OVObjects; these fail
 * the entity check but still get a dictionary.
 */
#include "Entavo/Objects/OVObjectLists.h"

#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Null.h"

bool allObjectsKindOfEntity(const Array& objects, const OVEntity* entity)
{
    // An empty array gives false, although no element in it fails the check.
    if (!entity || objects.isEmpty())
        return false;
    for (const auto& element : objects) {
        auto* object = as<OVObject>(element.get());
        if (!object || !object->isKindOfEntity(entity))
            return false;
    }
    return true;
}

bool allObjectsKindOfEntityNamed(const Array& objects, const String& entityName)
{
    // The last object alone supplies the model; without it, its context or the entity, the answer
    // is false.
    auto* last = as<OVObject>(objects.lastObject());
    OVEditingContext* context = last ? last->editingContext() : nullptr;
    OVModel* model = context ? context->model() : nullptr;
    auto entity = model ? model->entityNamed(entityName) : nullptr;
    return allObjectsKindOfEntity(objects, entity.get());
}

Ref<Array> keyValueDicsForKeys(const Array& objects, const Array& keys)
{
    Array::Elements dictionaries;
    dictionaries.reserve(objects.count());
    for (const auto& element : objects) {
        if (auto* object = as<OVObject>(element.get())) {
            dictionaries.push_back(object->keyValueDicForKeys(keys));
            continue;
        }
        // Elements of other classes are read through valueForKey, and keys with a null value are
        // left out.
        auto values = MutableDictionary::dictionary();
        for (const auto& key : keys)
            if (auto* name = as<String>(key.get()))
                if (auto value = nilForNull(element->valueForKey(*name)))
                    values->setObjectForKey(value.get(), *name);
        dictionaries.push_back(values);
    }
    return Array::withElements(std::move(dictionaries));
}
