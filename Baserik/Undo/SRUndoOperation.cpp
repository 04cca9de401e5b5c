#include "Baserik/Undo/SRUndoOperation.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(SRUndoOperation, Object,
    c.keyAccessor("target", &SRUndoOperation::target);
    c.keyAccessor("selector", &SRUndoOperation::selector);
    c.keyAccessor("arg", &SRUndoOperation::arg););

SRUndoOperation::SRUndoOperation(Object* target, Selector selector, Object* arg, bool holdsTargetWeakly)
    : target_(holdsTargetWeakly ? nullptr : target)
    , weakTarget_(holdsTargetWeakly ? target : nullptr)
    , selector_(selector)
    , arg_(arg)
{
}
