#pragma once

#include "Platform/Core/Runtime/Class.h"

class Array;
class OVObject;
class String;

// One node of a bound outline: an object and the key of the value the outline shows of it. Its
// children are built by the outline's association when the outline first asks for them and are
// kept until they are dropped (`invalidateChildren`), so a tree is built only as far as rows are
// shown.
//
// Ownership: a node holds its object and its children; the association holds the root node.
class FBOutlineItem : public Object {
    OBJECT_CLASS(FBOutlineItem)
public:
    // A nil key stands for the root, which shows no value.
    FBOutlineItem(OVObject* object, const String* key, bool editable);
    ~FBOutlineItem() override;

    OVObject* object() const { return object_.get(); }
    String* key() const { return key_.get(); }
    bool editable() const { return editable_; }

    // The built child nodes; nil while not built.
    Array* children() const { return children_.get(); }
    void setChildren(Array* children);
    // Drops the built children; the next build takes the node of an object that is still a child
    // again (formerChildNode), so the outline keeps it expanded.
    void invalidateChildren();
    // The node the children held before they were dropped for the object and key; nil when none.
    FBOutlineItem* formerChildNode(const OVObject* object, const String* key) const;
    // The child nodes the outline shows (a cell manager may show fewer than were built); nil while
    // the children are not built.
    Array* shownChildren() const { return shownChildren_.get(); }
    void setShownChildren(Array* children);

    // The object's value for the key; nil for the root.
    Ref<Object> objectValue() const;
    // Writes the value to the object's key; rich text is not written (the shown values are plain).
    void setObjectValue(Object* value);

    Ref<String> description() const override;

protected:
    // A dotted key asks the node for its first component and the answer for the rest; a plain key
    // that names none of the node's accessors answers nil.
    Ref<Object> ownValueForKey(const String& key) override;
    Ref<Object> valueForUndefinedKey(const String& key) override;

private:
    Ref<OVObject> object_;
    Ref<String> key_;
    Ref<Array> children_;
    Ref<Array> shownChildren_;
    Ref<Array> formerChildren_;
    bool editable_;
};
