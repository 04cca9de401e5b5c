#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Array;
class Dictionary;
class Object;
class OVObject;
class String;

// What one level dictionary of a bound outline's binding says (see FBOutlineViewAssociation):
// the relationship from a parent to its links and the links' sort property ("sortKey"), the
// relationship from a link to its child and the shown property ("valueKey"), and whether the
// level's values are editable and its objects take drops.
class FBOutlineLevel {
public:
    explicit FBOutlineLevel(const Dictionary& level);

    // Both "sortKey" and "valueKey" are given and not empty.
    bool isComplete() const;
    Ref<String> sortRelationshipName() const;
    // nil when "sortKey" has one component.
    Ref<String> sortProperty() const;
    // Only when "valueKey" has exactly two components.
    Ref<String> extendingRelationshipName() const;
    // The path from a parent to its children: the sort relationship, followed by the extending
    // relationship when "valueKey" has more than one component; nil when incomplete.
    Ref<String> valueRelationshipKey() const;
    // The first component of "valueKey" when it has more than one, leading from a link to its
    // child; nil when the links are the children.
    Ref<String> childKey() const;
    Ref<String> shownKey() const;
    bool targetEditable() const { return targetEditable_; }
    bool targetReceptive() const { return targetReceptive_; }

private:
    Ref<Array> sortComponents_;
    Ref<Array> valueComponents_;
    bool targetEditable_;
    bool targetReceptive_;
};

// The parent's links in ascending order of their sort property.
Ref<Array> sortedLinksOf(OVObject& parent, const FBOutlineLevel& level);
// The children of the parent in the order of their links; links without a child are left out.
Ref<Array> childObjectsOf(OVObject& parent, const FBOutlineLevel& level);
