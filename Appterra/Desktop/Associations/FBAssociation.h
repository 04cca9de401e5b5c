#pragma once

#include "Entavo/DisplayGroups/OVDisplayGroupObserving.h"
#include "Entavo/Observing/OVDelayedObserver.h"
#include "Platform/Core/Support/FunctionRef.h"

class Array;
class MutableDictionary;
class OVAttribute;
class OVDisplayGroup;
class String;

// Ties one control (its display object) to display groups of business objects, both ways: what
// the person types, picks or clicks is written to a key of a group's selected object, and every
// change of a bound group is shown again in the control. Each kind of control has its subclass,
// which names the aspects it binds (`aspects`), hooks itself into the control in
// `establishConnection` and redisplays in `subjectChanged`.
//
// Ownership: the association holds its control; the observer center holds the association from
// `establishConnection` to `breakConnection`, and the control refers to it weakly (delegate,
// target, data source). Refreshes are coalesced by the delayed observer: any number of changes
// within one event lead to one `subjectChanged` in the next turn of the run loop, during which
// `notificationMaskForObject` answers the OR of the masks of each group. Main thread only.
class FBAssociation : public OVDelayedObserver, public OVDisplayGroupObserving {
    OBJECT_CLASS(FBAssociation)
public:
    // An association of the class for the control; nil for a nil control.
    template <class Association>
    static Ref<Association> associationWithObject(Object* displayObject)
    {
        return displayObject ? make<Association>(*displayObject) : nullptr;
    }

    explicit FBAssociation(Object& displayObject);
    ~FBAssociation() override;

    // The aspect names the class binds, in order; the base binds none.
    virtual const Array& aspects() const;

    // Raises InternalInconsistencyException without an aspect name or a display group. An aspect
    // the class does not bind is logged and ignored; binding an aspect again replaces it.
    void bindAspect(const String* aspectName, OVDisplayGroup* displayGroup, const String* key);
    OVDisplayGroup* displayGroupForAspect(const String& aspectName) const;
    String* displayGroupKeyForAspect(const String& aspectName) const;

    // Observes every bound group; subclasses call this first, then hook themselves into the
    // control.
    virtual void establishConnection();
    // Stops observing every bound group; subclasses unhook themselves first and call this last.
    virtual void breakConnection();

    // Writes the value to the bound key of the aspect's group's selected object without hearing
    // of its own write, and refreshes when the write was refused. Answers the group's answer (NO
    // for an aspect not bound).
    bool setValueForAspect(Object* value, const String& aspectName);
    // The bound key's value of the selected object; nil when not bound or nothing is selected.
    Ref<Object> valueForAspect(const String& aspectName) const;

    virtual bool endEditing() { return true; }
    Object* displayObject() const { return displayObject_.get(); }

protected:
    // Keeps the association alive until the event under way has been handled: breakConnection
    // lets the observer center's reference go while the control may still be calling it.
    void keepAliveUntilEndOfEvent();
    // Runs the change to the group without hearing of it; the association observes the group again
    // on every way out, a raising change included.
    void changeUnheard(OVDisplayGroup& displayGroup, FunctionRef<void()> change);
    // The selected object of the aspect's group, or nil.
    Object* selectedObjectForAspect(const String& aspectName) const;
    bool isBound(const String& aspectName) const;
    bool hasKey(const String& aspectName) const { return displayGroupKeyForAspect(aspectName) != nullptr; }
    // Tells the control's superview, when it is a form's control carrier (FBControlCarrier), that
    // the control's state changed.
    static void notifyControlCarrierOf(Object* control);
    // Whether the attribute's values are of the class ("NSString", "NSData", "NSImage").
    static bool hasValueClass(const OVAttribute* attribute, const char* className);
    // The aspect list of a subclass, made once from literal names.
    static Ref<Array> aspectList(std::initializer_list<const char*> names);

private:
    Ref<Object> displayObject_;
    Ref<MutableDictionary> aspectDic_;
};
