/*
 * Keeps two stacks of step groups and lets the current condition decide which one a new step
 * joins. Nested edit brackets are counted, and the outermost one in the normal condition prepares
 * the group that the steps share. A playback runs in three stages: the begin call sets the
 * condition and pushes a group for the opposite steps, undo or redo performs the last group, and
 * the end call removes that group.
 */
#include "Baserik/Undo/SRUndoManager.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Undo/SRUndoOperation.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <algorithm>
#include <iterator>

DEFINE_CLASS(SRUndoManager, Object,
    c.keyAccessor("canUndo", &SRUndoManager::canUndo);
    c.keyAccessor("canRedo", &SRUndoManager::canRedo);
    c.keyAccessor("isUndoing", &SRUndoManager::isUndoing);
    c.keyAccessor("isRedoing", &SRUndoManager::isRedoing););

namespace {

// Keeps an edit bracket open for its lifetime, also when a step raises.
class EditingBracket {
public:
    explicit EditingBracket(SRUndoManager& manager) : manager_(manager) { manager_.beginEditing(); }
    ~EditingBracket() { manager_.endEditing(); }
    EditingBracket(const EditingBracket&) = delete;
    EditingBracket& operator=(const EditingBracket&) = delete;

private:
    SRUndoManager& manager_;
};

} // namespace

void SRUndoManager::beginEditing()
{
    // While undoing or redoing, the begin call has already pushed the receiving group; opening
    // another here would split one action in two.
    bool opensGroup = isEditingCounter_ == 0 && condition_ == Condition::Normal;
    ++isEditingCounter_;
    if (!opensGroup)
        return;
    if (undoOperations_.empty() || !undoOperations_.back().empty())
        undoOperations_.emplace_back();
}

void SRUndoManager::endEditing()
{
    // forgetAll can zero the counter inside an open bracket, and the matching end call must not
    // wrap the unsigned value.
    if (isEditingCounter_ > 0)
        --isEditingCounter_;
}

SRUndoManager::SRUndoManager(TargetHold hold) : targetHold_(hold) {}

void SRUndoManager::registerUndoWithTarget(Object* target, Selector selector, Object* arg)
{
    record(make<SRUndoOperation>(target, selector, arg, targetHold_ == TargetHold::Weak));
}

void SRUndoManager::registerUndoWithTarget(Object* target, Selector selector, SRUndoOperation::Entries entries)
{
    record(make<SRUndoOperation>(target, selector, std::move(entries), targetHold_ == TargetHold::Weak));
}

void SRUndoManager::record(Ref<SRUndoOperation> step)
{
    // A step outside any bracket gets its own, so the next lone step starts a new group instead of
    // joining this one.
    bool ownBracket = isEditingCounter_ == 0;
    if (ownBracket)
        beginEditing();
    Stack& stack = condition_ == Condition::Undoing ? redoOperations_ : undoOperations_;
    // The stack can be empty when it was forgotten or its group removed while a bracket was open;
    // the step then starts a group instead of being lost.
    if (stack.empty())
        stack.emplace_back();
    stack.back().push_back(std::move(step));
    if (ownBracket)
        endEditing();
}

void SRUndoManager::takeLastUndoGroupOf(SRUndoManager& other)
{
    if (&other == this || other.undoOperations_.empty())
        return;
    // The group leaves the other manager before anything is recorded here. If it is empty, it is
    // dropped and no group is opened.
    Group taken = std::move(other.undoOperations_.back());
    other.undoOperations_.pop_back();
    if (taken.empty())
        return;
    EditingBracket bracket(*this);
    Stack& stack = condition_ == Condition::Undoing ? redoOperations_ : undoOperations_;
    if (stack.empty())
        stack.emplace_back();
    // Appended in their original order, so the reverse playback still undoes the latest step
    // first.
    std::move(taken.begin(), taken.end(), std::back_inserter(stack.back()));
}

bool SRUndoManager::beginUndoing()
{
    if (undoOperations_.empty())
        return false;
    condition_ = Condition::Undoing;
    // Receives the steps that the targets register during undo, and must be there before the
    // playback starts.
    redoOperations_.emplace_back();
    return true;
}

void SRUndoManager::undo() { playBack(undoOperations_, Condition::Undoing, "Warning: call beginUndoing first"); }

void SRUndoManager::endUndoing()
{
    condition_ = Condition::Normal;
    // The group was played from a copy and is still on the stack; without this the next undo would
    // repeat it.
    if (!undoOperations_.empty())
        undoOperations_.pop_back();
}

bool SRUndoManager::beginRedoing()
{
    if (redoOperations_.empty())
        return false;
    condition_ = Condition::Redoing;
    undoOperations_.emplace_back();
    return true;
}

void SRUndoManager::redo() { playBack(redoOperations_, Condition::Redoing, "Warning: call beginRedoing first"); }

void SRUndoManager::endRedoing()
{
    condition_ = Condition::Normal;
    if (!redoOperations_.empty())
        redoOperations_.pop_back();
}

void SRUndoManager::playBack(Stack& stack, Condition expected, const char* warning)
{
    // The warning does not stop the playback. In the normal condition the steps registered
    // meanwhile go to the undo stack.
    if (condition_ != expected)
        SRLog(warning);
    if (stack.empty())
        return;
    // Taken before the bracket opens: without the begin call, the bracket would push a new empty
    // group. A copy, because the steps' targets may change the stacks while it plays.
    Group group = stack.back();
    // Holds the depth above 0 during the playback, so steps registered by different targets share
    // one group.
    EditingBracket bracket(*this);
    // Steps A, B are performed as B, A. If each registers its opposite, the other stack receives
    // B', A', and playing that back performs A' before B'.
    for (auto step = group.rbegin(); step != group.rend(); ++step) {
        // The local reference keeps the target alive while it performs the selector, which may
        // release other holds on it. A step without a target is skipped.
        if (Ref<Object> target {(*step)->target()})
            target->perform((*step)->selector(), {Ref<Object>((*step)->arg())});
    }
}

void SRUndoManager::forgetAll()
{
    undoOperations_.clear();
    redoOperations_.clear();
    // The condition stays as it is, so calling this during a playback still leaves the end call to
    // restore the normal one.
    isEditingCounter_ = 0;
}

void SRUndoManager::forgetAllWithTarget(const Object* target)
{
    for (Stack* stack : {&undoOperations_, &redoOperations_}) {
        // Targets are compared by identity, not with isEqual.
        for (Group& group : *stack)
            std::erase_if(group, [target](const Ref<SRUndoOperation>& step) { return step->target() == target; });
    }
}

void SRUndoManager::undoAll() { SRLog("undoAll called but not implemented! :-("); }

SRUndoManager* SRUndoManager::prepareWithInvocationTarget(Object*) { return this; }
