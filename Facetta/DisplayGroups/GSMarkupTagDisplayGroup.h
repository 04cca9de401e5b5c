#pragma once

#include "Facetta/Markup/GSMarkupTagObject.h"

class Array;
class OVDisplayGroup;
class OVEditingContext;
class OVQualifier;

// "displaygroup": one list of business objects of a form. A master group shows the objects of
// one entity ("entityName", or the entity "ovIdent" identifies) of the load's editing context; a
// detail group ("parent" and "detailKey") shows what the selected object of its master reaches
// through the key. The group is made and configured in step 1; it fetches only when the form wakes
// (fetch-on-load) or when its master changes.
class GSMarkupTagDisplayGroup : public GSMarkupTagObject {
    OBJECT_CLASS(GSMarkupTagDisplayGroup)
public:
    GSMarkupTagDisplayGroup();
    ~GSMarkupTagDisplayGroup() override;

    const Class* defaultPlatformObjectClass() const override;
    // Keeps the editing context the load registered as "editingContext".
    void initWithContents(const GSMarkupElement& element, GSMarkupCarrier& carrier, int kind) override;

    // "key:YES, other:NO": blanks removed, one ordering per entry in list order, ascending exactly
    // when the flag is "YES" in any case. Entries without ":" or without key are left out; nil
    // without text.
    static Ref<Array> sortOrderingsFromString(const String* text);

    OVDisplayGroup* displayGroup();
    OVEditingContext* editingContext() const noexcept { return editingContext_.get(); }

    // The group fetches when it was told to fetch on load.
    void wakePlatformObject() override;
    // The group stops observing notifications and leaves its context's editors, then powers
    // down and shuts down like any platform object.
    void shutdown() override;

protected:
    const Class* platformObjectAlloc() override;
    void platformObjectInit() override {}

private:
    // Whether this tag is making its group just now: a detail group whose master is such a tag
    // closes a cycle of parents.
    bool isMakingGroup() const noexcept { return makingGroup_; }
    Ref<OVDisplayGroup> makeDetailGroup(const String& parent, const String& detailKey);
    Ref<OVDisplayGroup> makeMasterGroup();
    // The qualifier text parsed against the group's entity; nil without text or entity, and when
    // the text does not parse (logged).
    Ref<OVQualifier> qualifierForGroup(const OVDisplayGroup& group) const;

    Ref<OVEditingContext> editingContext_;
    bool makingGroup_ = false;
};
