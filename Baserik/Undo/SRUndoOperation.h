#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/WeakRef.h"

#include <array>
#include <utility>

// One recorded undo step: sending the selector with the argument as its one parameter to the
// target undoes a change. The step retains its argument, and its target unless it is told to hold
// it weakly (a target that owns the manager); a target gone answers nil.
class SRUndoOperation : public Object {
    OBJECT_CLASS(SRUndoOperation)
public:
    // The keys and values of a dictionary argument of at most two entries (unused ones empty),
    // made only when the step is undone: most steps never are, and a change then records no
    // dictionary of its own.
    using Entries = std::array<std::pair<Ref<Object>, Ref<Object>>, 2>;

    SRUndoOperation(Object* target, Selector selector, Object* arg, bool holdsTargetWeakly = false);
    SRUndoOperation(Object* target, Selector selector, Entries entries, bool holdsTargetWeakly = false);

    Object* target() const { return target_ ? target_.get() : weakTarget_.get(); }
    Selector selector() const { return selector_; }
    Ref<Object> arg() const;

private:
    Ref<Object> target_;
    WeakRef<Object> weakTarget_;
    Selector selector_;
    Ref<Object> arg_;
    Entries entries_;
};
