#pragma once

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/Class.h"

#include <cstdint>

class OVObject;
class TXPropertyDescription;

// The state of the one duplication running in the process (OVObject::createDuplicateForObject):
// the source objects marked on the way, the properties the caller excluded and the nesting count
// of begun duplications. Main thread only.
//
// Sources carry two transient marks while a duplication runs: "myDuplicate" (their duplicate) and
// "myPhaseTwoDone" (their references are wired). endDuplication removes both from every object
// registered here.
class SRDuplicationManager : public Object {
    OBJECT_CLASS(SRDuplicationManager)
public:
    SRDuplicationManager();
    // Created on first use, kept for the life of the process.
    static SRDuplicationManager& sharedManager();

    void addBlackListedProperty(TXPropertyDescription* property);
    void clearBlackListedPropertyList();
    bool isBlackListedProperty(const TXPropertyDescription* property) const;

    void beginDuplication() { ++prepareCounter_; }
    bool isDuplicating() const noexcept { return prepareCounter_ > 0; }
    // Registers an object that received a mark (once).
    void addObject(OVObject* object);
    // Removes the marks of every registered object, forgets them, empties the black list and
    // resets the nesting count.
    void endDuplication();

private:
    Ref<MutableArray> objects_;
    Ref<MutableArray> blackListedProperties_;
    int32_t prepareCounter_ = 0;
};
