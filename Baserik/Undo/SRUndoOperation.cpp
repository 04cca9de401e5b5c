/*
 * Holds one undo step and makes its dictionary argument on demand. The target goes into one of two
 * fields, retained or weak, and the argument comes either from arg_ or from entries_.
 */
#include "Baserik/Undo/SRUndoOperation.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <vector>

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

SRUndoOperation::SRUndoOperation(Object* target, Selector selector, Entries entries, bool holdsTargetWeakly)
    : SRUndoOperation(target, selector, nullptr, holdsTargetWeakly)
{
    entries_ = std::move(entries);
}

Ref<Object> SRUndoOperation::arg() const
{
    // Entries count only when the first key is set, so a lone entry belongs in the first slot. A
    // key without a value is left out, which can leave an empty dictionary.
    if (arg_ || !entries_[0].first)
        return arg_;
    std::vector<Dictionary::Entry> present;
    for (const auto& [key, value] : entries_) {
        if (key && value)
            present.emplace_back(key, value);
    }
    return Dictionary::withEntries(present);
}
