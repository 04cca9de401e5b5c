#pragma once

#include "Baserik/Undo/SRUndoOperation.h"
#include "Platform/Core/Runtime/Class.h"

#include <cstdint>
#include <vector>

class SRUndoOperation;

// Records undo steps (target, selector, one argument) in groups, one group per user action, and
// plays a group back in reverse order. The caller brackets a playback:
//
//     if (manager.beginUndoing()) { manager.undo(); manager.endUndoing(); }
//
// While a group is undone, the steps that its targets register form the group for redo, and the
// other way round. Registering in the normal condition leaves the redo stack as it is. Misuse is
// logged, not raised. One manager belongs to one editing context or text storage and is used from
// the main thread.
class SRUndoManager : public Object {
    OBJECT_CLASS(SRUndoManager)
public:
    enum class Condition : int32_t { Normal = 0, Undoing = 1, Redoing = 2 };

    // A manager that its steps' target owns (a text storage's own undo) holds the targets weakly,
    // so that target and manager do not keep each other alive.
    enum class TargetHold { Retained, Weak };

    explicit SRUndoManager(TargetHold hold = TargetHold::Retained);

    // Opens an edit bracket; the outermost one opens a group in the normal condition (reusing a
    // last group that is still empty). Steps registered until the outermost endEditing form one group.
    void beginEditing();
    // Closes one bracket; the depth does not go below 0.
    void endEditing();

    // Records a step, retaining its argument and (unless the manager holds them weakly) its target:
    // on the undo stack when normal or redoing, on the redo stack when undoing. Outside any bracket
    // the step forms a group of its own.
    void registerUndoWithTarget(Object* target, Selector selector, Object* arg);
    // The same with a dictionary of at most two entries as the argument, made only when the step
    // is undone (entries with no value are left out).
    void registerUndoWithTarget(Object* target, Selector selector, SRUndoOperation::Entries entries);

    bool canUndo() const { return !undoOperations_.empty(); }
    bool canRedo() const { return !redoOperations_.empty(); }

    // NO when there is nothing to undo; else enters the undoing condition and opens the redo group.
    bool beginUndoing();
    // Plays back the last undo group, last step first. The group stays until endUndoing.
    void undo();
    // Back to the normal condition; removes the last undo group.
    void endUndoing();

    bool beginRedoing();
    void redo();
    void endRedoing();

    bool isUndoing() const { return condition_ == Condition::Undoing; }
    bool isRedoing() const { return condition_ == Condition::Redoing; }

    // Drops both stacks and closes all brackets.
    void forgetAll();
    // Removes every step whose target is the object from both stacks. A group left empty stays on its
    // stack, so that the group an open bracket or a playback refers to is never a different one.
    void forgetAllWithTarget(const Object* target);

    // Takes the other manager's last undo group over, as a step registered here would go: into
    // the group an open bracket fills, else as a group of its own. Nothing when it has none.
    void takeLastUndoGroupOf(SRUndoManager& other);

    // Not supported: logs that and does nothing.
    void undoAll();
    // Recording through forwarded messages is not supported; answers the manager itself.
    SRUndoManager* prepareWithInvocationTarget(Object* target);

private:
    void record(Ref<SRUndoOperation> step);

    using Group = std::vector<Ref<SRUndoOperation>>;
    using Stack = std::vector<Group>;

    void playBack(Stack& stack, Condition expected, const char* warning);

    TargetHold targetHold_;
    Stack undoOperations_;
    Stack redoOperations_;
    Condition condition_ = Condition::Normal;
    uint32_t isEditingCounter_ = 0;
};
