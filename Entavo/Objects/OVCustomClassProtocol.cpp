/*
 * Supplies the neutral answers of an entity's behaviour object: value hooks and rule lists answer
 * nil, change checks accept, and notifications do nothing. The exception is valueForKey, which
 * finds an accessor through the class of the actual instance and runs it on that instance, so a
 * subclass gets its derived keys without overriding the method. The entity is held through a weak
 * reference, so setEntity does not keep it alive.
 */
#include "Entavo/Objects/OVCustomClassProtocol.h"

#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"

// The entity hands itself over by selector when it creates the instance.
DEFINE_CLASS(OVCustomClassProtocol, Object, c.method("setEntity:", &OVCustomClassProtocol::setEntity););

void OVCustomClassProtocol::setEntity(OVEntity* entity) { entity_ = entity; }

OVEntity* OVCustomClassProtocol::entity() const noexcept { return entity_.get(); }

Ref<Object> OVCustomClassProtocol::customLogicValueForKey(const String&, OVObject&) { return nullptr; }

void OVCustomClassProtocol::takeCustomLogicValue(Object*, const String&, OVObject&) {}

void OVCustomClassProtocol::awakeFromFetchInEditingContext(OVEditingContext&, OVObject&) {}

void OVCustomClassProtocol::awakeFromInsertionInEditingContext(OVEditingContext&, OVObject&) {}

Ref<Object> OVCustomClassProtocol::valueForKey(const String& key, OVObject& object)
{
    // objectClass() is asked at run time, so the accessors of the concrete subclass are searched.
    // A key without one answers nil, which a caller cannot tell from an accessor that itself
    // answered nil.
    const Method* derived = objectClass().derivedKeyAccessor(key);
    if (!derived)
        return nullptr;
    // The accessor takes exactly one argument, the object; the span covers this single local
    // reference.
    const Ref<Object> argument(&object);
    return derived->invoke(*this, std::span(&argument, 1));
}

bool OVCustomClassProtocol::shouldChangeProperty(const String&, OVObject&) { return true; }

bool OVCustomClassProtocol::shouldChangePropertyToValue(const String&, Object*, OVObject&) { return true; }

Ref<Array> OVCustomClassProtocol::changePropertyRules() { return nullptr; }

Ref<Array> OVCustomClassProtocol::saveObjectRules() { return nullptr; }

Ref<Array> OVCustomClassProtocol::deleteObjectRules() { return nullptr; }

std::shared_ptr<Exception> OVCustomClassProtocol::validateForSave(OVObject&) { return nullptr; }

std::shared_ptr<Exception> OVCustomClassProtocol::validateForDelete(OVObject&) { return nullptr; }

void OVCustomClassProtocol::objectWillBeDeleted(OVObject&) {}

void OVCustomClassProtocol::didChangeProperty(const String&, OVObject&) {}

void OVCustomClassProtocol::finishDuplicateAfterDuplicatingObject(OVObject&) {}
