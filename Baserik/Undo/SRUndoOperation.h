#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/WeakRef.h"

// One recorded undo step: sending the selector with the argument as its one parameter to the
// target undoes a change. The step retains its argument, and its target unless it is told to hold
// it weakly (a target that owns the manager); a target gone answers nil.
class SRUndoOperation : public Object {
    OBJECT_CLASS(SRUndoOperation)
public:
    SRUndoOperation(Object* target, Selector selector, Object* arg, bool holdsTargetWeakly = false);

    Object* target() const { return target_ ? target_.get() : weakTarget_.get(); }
    Selector selector() const { return selector_; }
    Object* arg() const { return arg_.get(); }

private:
    Ref<Object> target_;
    WeakRef<Object> weakTarget_;
    Selector selector_;
    Ref<Object> arg_;
};
