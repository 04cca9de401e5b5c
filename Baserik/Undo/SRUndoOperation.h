#pragma once

#include "Platform/Core/Runtime/Class.h"

// One recorded undo step: sending the selector with the argument as its one parameter to the
// target undoes a change. The step retains its target and its argument.
class SRUndoOperation : public Object {
    OBJECT_CLASS(SRUndoOperation)
public:
    SRUndoOperation(Object* target, Selector selector, Object* arg);

    Object* target() const { return target_.get(); }
    Selector selector() const { return selector_; }
    Object* arg() const { return arg_.get(); }

private:
    Ref<Object> target_;
    Selector selector_;
    Ref<Object> arg_;
};
