/*
 * Keeps the bookkeeping of a running duplication in one shared object: which sources carry marks
 * and which properties are left out. Sources and excluded properties gather while it runs, and
 * endDuplication uses the source list to strip the marks before it empties everything for the next
 * run.
 */
#include "Entavo/Objects/SRDuplicationManager.h"

#include "Entavo/MetaModel/TXPropertyDescription.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Range.h"

DEFINE_CLASS(SRDuplicationManager, Object);

SRDuplicationManager::SRDuplicationManager() : objects_(MutableArray::array()) {}

SRDuplicationManager& SRDuplicationManager::sharedManager()
{
    assertMainThread();
    static const Ref<SRDuplicationManager> manager = make<SRDuplicationManager>();
    return *manager;
}

void SRDuplicationManager::addBlackListedProperty(TXPropertyDescription* property)
{
    if (!property)
        return;
    if (!blackListedProperties_)
        blackListedProperties_ = MutableArray::array();
    // The list holds the property's row, not the description itself; isBlackListedProperty must
    // look up the same row to find it.
    blackListedProperties_->addObject(&property->row());
}

void SRDuplicationManager::clearBlackListedPropertyList()
{
    if (blackListedProperties_)
        blackListedProperties_->removeAllObjects();
}

bool SRDuplicationManager::isBlackListedProperty(const TXPropertyDescription* property) const
{
    return property && blackListedProperties_ && blackListedProperties_->containsObject(&property->row());
}

void SRDuplicationManager::addObject(OVObject* object)
{
    // Searched by identity, so two distinct sources that compare equal are both registered and
    // both lose their marks.
    if (object && objects_->indexOfObjectIdenticalTo(object) == NotFound)
        objects_->addObject(object);
}

void SRDuplicationManager::endDuplication()
{
    for (const auto& element : objects_->elements()) {
        auto* object = static_cast<OVObject*>(element.get());
        object->removeIVarObjectForKey("myDuplicate"_key);
        object->removeIVarObjectForKey("myPhaseTwoDone"_key);
    }
    objects_->removeAllObjects();
    clearBlackListedPropertyList();
    // Set to zero, not decremented: after three beginDuplication calls, one endDuplication ends
    // all three.
    prepareCounter_ = 0;
}
