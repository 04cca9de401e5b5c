/*
 * Implements an outline node that reads and writes one value of its object by key and caches its
 * child nodes. The children pass through a cycle: invalidateChildren sets the built list aside,
 * formerChildNode finds reusable nodes in it during the next build, and setChildren installs the
 * new list and lets the old one go. Lookups of former nodes therefore have to come before
 * setChildren. Key access on the node also resolves dotted paths through its object.
 */
#include "Appterra/Desktop/Outlines/FBOutlineItem.h"

#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/AttributedString.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

namespace {

Ref<Object> outlineItemObject(const FBOutlineItem& item)
{
    return item.object();
}

Ref<Object> outlineItemChildren(const FBOutlineItem& item)
{
    return item.children();
}

bool outlineItemEditable(const FBOutlineItem& item)
{
    return item.editable();
}

} // namespace

DEFINE_CLASS(FBOutlineItem, Object,
    c.keyAccessor("object", &outlineItemObject);
    c.keyAccessor("children", &outlineItemChildren);
    c.keyAccessor("editable", &outlineItemEditable);
    c.keyAccessor("objectValue", &FBOutlineItem::objectValue);
    c.method("setObjectValue:", &FBOutlineItem::setObjectValue);
    c.method("invalidateChildren", &FBOutlineItem::invalidateChildren););

FBOutlineItem::FBOutlineItem(OVObject* object, const String* key, bool editable)
    : object_(object)
    , key_(key ? as<String>(key->copy()) : nullptr)
    , editable_(editable)
{
}

FBOutlineItem::~FBOutlineItem() = default;

void FBOutlineItem::setChildren(Array* children)
{
    children_ = children;
    // The shown list was drawn from the replaced children, so it must be set again after each
    // build.
    shownChildren_ = nullptr;
    formerChildren_ = nullptr;
}

void FBOutlineItem::invalidateChildren()
{
    // The test protects the former nodes when children are invalidated twice before a rebuild;
    // otherwise the second call would overwrite them with null.
    if (children_)
        formerChildren_ = children_;
    children_ = nullptr;
    shownChildren_ = nullptr;
}

FBOutlineItem* FBOutlineItem::formerChildNode(const OVObject* object, const String* key) const
{
    for (const Ref<Object>& each : formerChildren_ ? formerChildren_->elements() : Array::Elements {}) {
        auto* node = as<FBOutlineItem>(each.get());
        // Objects are compared by identity and keys by text, with two null keys counting as equal.
        // The answered node is still owned by the former list, so it has to be retained before
        // setChildren.
        if (node && node->object() == object && (node->key() == key || (node->key() && key && node->key()->isEqualToString(key))))
            return node;
    }
    return nullptr;
}

void FBOutlineItem::setShownChildren(Array* children)
{
    shownChildren_ = children;
}

Ref<Object> FBOutlineItem::objectValue() const
{
    if (!object_ || !key_)
        return nullptr;
    return object_->valueForKey(*key_);
}

void FBOutlineItem::setObjectValue(Object* value)
{
    if (!object_ || !key_ || as<AttributedString>(value))
        return;
    object_->takeValueForKey(value, *key_);
}

Ref<String> FBOutlineItem::description() const
{
    return String::format("%@ %@", Object::description(), object_);
}

Ref<Object> FBOutlineItem::ownValueForKey(const String& key)
{
    // For "object.name" the dot is at 6: the node answers "object" and that answer resolves
    // "name". The first component holds no dot, so it cannot be split again.
    Range dot = key.rangeOfString("."_key);
    if (dot.length == 0)
        return defaultValueForKey(key);
    Ref<Object> first = valueForKey(*key.substringToIndex(dot.location));
    return first ? first->valueForKeyPath(*key.substringFromIndex(dot.location + 1)) : nullptr;
}

Ref<Object> FBOutlineItem::valueForUndefinedKey(const String&)
{
    return nullptr;
}
