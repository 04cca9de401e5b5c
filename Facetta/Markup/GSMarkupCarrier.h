#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/WeakRef.h"

#include <vector>

class Array;
class Dictionary;
class GSMarkupConnector;
class GSMarkupTagObject;
class MutableDictionary;
class String;

// One loaded markup document: every tag object the load made (children before their parent), the
// name table through which tags and connectors find each other, the connectors that keep a
// binding alive, the owner and the root window's tag. The carrier owns its tag objects, which own
// their platform objects, so the windows and views of a load live as long as its carrier. The
// owner is not owned. Main thread only.
//
// Names: "NSOwner" is always the owner; "0" the anchor object of the load; "editingContext" the
// owner's editing context; every "id" its tag; anything else what the caller's table held.
class GSMarkupCarrier : public Object {
    OBJECT_CLASS(GSMarkupCarrier)
public:
    GSMarkupCarrier();
    ~GSMarkupCarrier() override;

    // A carrier whose name table is a copy of the table (empty without one).
    static Ref<GSMarkupCarrier> carrierWithDictionary(const Dictionary* table);

    void setObjectForKey(Object* object, const String& name);
    void addObject(GSMarkupTagObject& tagObject);
    void addConnector(GSMarkupConnector& connector);

    Object* owner() const { return owner_.get(); }
    void setOwner(Object* owner) { owner_ = owner; }

    // "NSOwner" the owner, any other name its entry; nil for none.
    Object* objectForKey(const String* name) const;
    // The entry's platform object when it is a tag (made now if needed), else the entry; for "-1"
    // with nothing registered, the "editingContext" entry.
    Object* platformObjectForKey(const String* name) const;
    GSMarkupTagObject* tagObjectForKey(const String* name) const;

    const std::vector<Ref<GSMarkupTagObject>>& tagObjects() const noexcept { return tagObjects_; }
    const std::vector<Ref<GSMarkupConnector>>& connectors() const noexcept { return connectors_; }

    // Only the first window tag offered is taken.
    void setRootMarkupTagWindow(GSMarkupTagObject* tagObject);
    GSMarkupTagObject* rootMarkupTagWindow() const;
    Object* rootWindow() const;
    // The platform objects of the window tags in creation order; nil when there are none.
    Ref<Array> windows() const;
    Ref<Array> windowsWithoutRootWindow() const;
    // The platform object of the first "instance" tag whose "id" holds no "_"; nil when none.
    Object* filesOwner() const;

    // Wakes every platform object in creation order (children before their parents, top-level
    // tags in document order); a tag without platform object is logged.
    void awakeFromSleep();
    void windowDidBecomeKey();
    // Gives each "instance" tag's platform object that is a markup-made object (GSMarkupMadeObject)
    // the form manager and the owner as its form controller.
    void setFormManager(Object* formManager);
    // Lets the connectors go first (each ends its binding), then shuts every tag object down in
    // creation order and lets them go. The name table stays until the carrier goes.
    void shutdown();

private:
    std::vector<Ref<GSMarkupTagObject>> tagObjects_;
    Ref<MutableDictionary> identDic_;
    std::vector<Ref<GSMarkupConnector>> connectors_;
    WeakRef<Object> owner_;
    WeakRef<GSMarkupTagObject> rootMarkupTagWindow_;
};
