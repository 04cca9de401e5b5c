#pragma once

#include "Platform/Core/Values/Range.h"

#include <functional>
#include <string>
#include <vector>

// The undo steps of a code view: groups of text changes, each undone as one step. The view starts
// a group for every change except a letter typed after a letter, so a word undoes at once.
class CodeUndoStack {
public:
    // Replaces the range of the text with the characters.
    using Replace = std::function<void(Range range, const std::u16string& characters)>;

    // Closes the open group; the next change opens a new one.
    void endGroup() { groupOpen_ = false; }
    // A change of the text: `removed` at the location became `inserted`. A new change forgets
    // what was undone.
    void record(size_t location, std::u16string removed, std::u16string inserted);
    bool canUndo() const { return !undoGroups_.empty(); }
    bool canRedo() const { return !redoGroups_.empty(); }
    // The last group taken back (or done again), its changes in reverse (or in order); answers
    // the range of what the step left, notFoundRange() with nothing to do.
    Range undo(const Replace& replace);
    Range redo(const Replace& replace);

private:
    struct Change {
        size_t location;
        std::u16string removed;
        std::u16string inserted;
    };
    using Group = std::vector<Change>;

    std::vector<Group> undoGroups_;
    std::vector<Group> redoGroups_;
    bool groupOpen_ = false;
};
