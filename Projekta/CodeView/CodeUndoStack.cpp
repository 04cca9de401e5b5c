/*
 * Changes collect in the newest undo group until that group is closed. Undo and redo each move one
 * whole group between the two stacks and hand its changes to the caller's replace function, so
 * this code never touches a text itself.
 */
#include "Projekta/CodeView/CodeUndoStack.h"

void CodeUndoStack::record(size_t location, std::u16string removed, std::u16string inserted)
{
    if (!groupOpen_ || undoGroups_.empty()) {
        undoGroups_.emplace_back();
        groupOpen_ = true;
    }
    undoGroups_.back().push_back(Change {location, std::move(removed), std::move(inserted)});
    redoGroups_.clear();
}

Range CodeUndoStack::undo(const Replace& replace)
{
    if (undoGroups_.empty())
        return notFoundRange();
    Group group = std::move(undoGroups_.back());
    undoGroups_.pop_back();
    // A change made after this must not join the older group now on top.
    groupOpen_ = false;
    Range left = notFoundRange();
    // Each location counts the group's earlier changes as already made, so the last goes first:
    // with a put in at 0 and b at 1, b leaves before a.
    for (auto change = group.rbegin(); change != group.rend(); ++change) {
        replace(Range {change->location, change->inserted.size()}, change->removed);
        left = Range {change->location, change->removed.size()};
    }
    redoGroups_.push_back(std::move(group));
    return left;
}

Range CodeUndoStack::redo(const Replace& replace)
{
    if (redoGroups_.empty())
        return notFoundRange();
    Group group = std::move(redoGroups_.back());
    redoGroups_.pop_back();
    groupOpen_ = false;
    Range left = notFoundRange();
    for (const Change& change : group) {
        replace(Range {change.location, change.removed.size()}, change.inserted);
        left = Range {change.location + change.inserted.size(), 0};
    }
    undoGroups_.push_back(std::move(group));
    return left;
}
