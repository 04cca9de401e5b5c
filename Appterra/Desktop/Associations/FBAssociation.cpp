/*
 * Keeps a dictionary from aspect name to a small entry with a display group and an optional key,
 * and answers group, key, selected object and value out of it. Establishing the connection
 * registers the association as observer of each entry's group, and breaking it takes the same walk
 * to unregister; both visit just the entries present at that moment, so aspects are to be bound
 * before connecting and left alone until the break. Values are written through setValueForAspect,
 * which silences the written group meanwhile and calls subjectChanged after a refused write.
 */
#include "Appterra/Desktop/Associations/FBAssociation.h"

#include "Appterra/Desktop/Associations/FBControlCarrier.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Observing/OVObserverCenter.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Views/View.h"

DEFINE_CLASS(FBAssociation, OVDelayedObserver,
    c.adopts<OVDisplayGroupObserving>();
    c.method("establishConnection", &FBAssociation::establishConnection);
    c.method("breakConnection", &FBAssociation::breakConnection);
    c.method("subjectChanged", &FBAssociation::subjectChanged););

namespace {

const Key& displayGroupEntryKey()
{
    static const Key& key = Key::named("displayGroup");
    return key;
}

const Key& keyEntryKey()
{
    static const Key& key = Key::named("key");
    return key;
}

} // namespace

FBAssociation::FBAssociation(Object& displayObject) : displayObject_(&displayObject), aspectDic_(MutableDictionary::dictionary())
{
    assertMainThread();
}

FBAssociation::~FBAssociation() = default;

const Array& FBAssociation::aspects() const
{
    // Built on the first call and kept from then on, so the returned reference stays valid for
    // callers.
    static const Ref<Array> none = aspectList({});
    return *none;
}

Ref<Array> FBAssociation::aspectList(std::initializer_list<const char*> names)
{
    auto list = MutableArray::array();
    for (const char* name : names)
        list->addObject(const_cast<Key*>(&Key::named(name)));
    return list;
}

void FBAssociation::bindAspect(const String* aspectName, OVDisplayGroup* displayGroup, const String* key)
{
    if (!aspectName)
        throw InternalInconsistencyException("Invalid parameter not satisfying: aspectName != nil");
    if (!displayGroup)
        throw InternalInconsistencyException("Invalid parameter not satisfying: displayGroup != nil");
    if (!aspects().containsObject(aspectName)) {
        SRLog("%@ does not support %@!", String::withUTF8(className()), aspectName);
        return;
    }
    // A new entry is made on each call, so binding an aspect again without a key drops its former
    // key along with the former group.
    auto entry = MutableDictionary::dictionary();
    entry->setObjectForKey(displayGroup, displayGroupEntryKey());
    // An entry may hold a group alone: isBound then answers true, while displayGroupKeyForAspect
    // answers nil and setValueForAspect refuses to write.
    if (key)
        entry->setObjectForKey(const_cast<String*>(key), keyEntryKey());
    aspectDic_->setObjectForKey(entry.get(), *aspectName);
}

OVDisplayGroup* FBAssociation::displayGroupForAspect(const String& aspectName) const
{
    auto* entry = as<Dictionary>(aspectDic_->objectForKey(aspectName));
    return entry ? static_cast<OVDisplayGroup*>(entry->objectForKey(displayGroupEntryKey())) : nullptr;
}

String* FBAssociation::displayGroupKeyForAspect(const String& aspectName) const
{
    auto* entry = as<Dictionary>(aspectDic_->objectForKey(aspectName));
    return entry ? as<String>(entry->objectForKey(keyEntryKey())) : nullptr;
}

bool FBAssociation::isBound(const String& aspectName) const
{
    return displayGroupForAspect(aspectName) != nullptr;
}

void FBAssociation::establishConnection()
{
    assertMainThread();
    // There is one entry per aspect, so a group bound under two aspects is passed to the observer
    // center twice, here and in breakConnection alike.
    Ref<Array> entries = aspectDic_->allValues();
    for (const auto& entry : *entries)
        OVObserverCenter::addObserver(this, static_cast<Dictionary*>(entry.get())->objectForKey(displayGroupEntryKey()));
}

void FBAssociation::breakConnection()
{
    assertMainThread();
    // Has to come before the loop, since the removals give up the observer center's reference,
    // which may be the last one.
    keepAliveUntilEndOfEvent();
    Ref<Array> entries = aspectDic_->allValues();
    for (const auto& entry : *entries)
        OVObserverCenter::removeObserver(this, static_cast<Dictionary*>(entry.get())->objectForKey(displayGroupEntryKey()));
}

void FBAssociation::keepAliveUntilEndOfEvent()
{
    // The block has no work to do; it is queued for the reference it captures, which goes when the
    // block is discarded.
    RunLoop::performOnMainThread([kept = Ref<FBAssociation>(this)] {}, false);
}

bool FBAssociation::setValueForAspect(Object* value, const String& aspectName)
{
    OVDisplayGroup* displayGroup = displayGroupForAspect(aspectName);
    String* key = displayGroupKeyForAspect(aspectName);
    bool written = false;
    if (displayGroup && key)
        changeUnheard(*displayGroup, [&] { written = displayGroup->setSelectedObjectValue(value, *key); });
    // Also reached when the aspect has no group or no key, as written is still false then. The
    // control may show a value the group did not take, so it is redisplayed.
    if (!written)
        subjectChanged();
    return written;
}

void FBAssociation::changeUnheard(OVDisplayGroup& displayGroup, FunctionRef<void()> change)
{
    // The observation and the extra references come back on every way out, so the association
    // never stays deaf to its group.
    Ref<FBAssociation> kept(this);
    Ref<OVDisplayGroup> keptGroup(&displayGroup);
    OVObserverCenter::removeObserver(this, &displayGroup);
    // Declared after both references and therefore destroyed before them: the observer is added
    // again while the association and the group are still held.
    ScopeGuard observeAgain([&] { OVObserverCenter::addObserver(this, keptGroup.get()); });
    change();
}

Ref<Object> FBAssociation::valueForAspect(const String& aspectName) const
{
    OVDisplayGroup* displayGroup = displayGroupForAspect(aspectName);
    String* key = displayGroupKeyForAspect(aspectName);
    return displayGroup && key ? displayGroup->selectedObjectValueForKey(*key) : nullptr;
}

Object* FBAssociation::selectedObjectForAspect(const String& aspectName) const
{
    OVDisplayGroup* displayGroup = displayGroupForAspect(aspectName);
    return displayGroup ? displayGroup->selectedObject() : nullptr;
}

void FBAssociation::notifyControlCarrierOf(Object* control)
{
    auto* view = as<View>(control);
    // A nil control, or one that is no View, gives a null superview; the cast then yields null and
    // nobody is told.
    if (auto* carrier = dynamic_cast<FBControlCarrier*>(view ? view->superview() : nullptr))
        carrier->notifyObservers();
}

bool FBAssociation::hasValueClass(const OVAttribute* attribute, const char* className)
{
    return attribute && attribute->valueClassName() && attribute->valueClassName()->utf8() == className;
}
