#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Core/Values/MutableAttributedString.h"

#include <vector>

class TextStorage;

// What a text storage tells the views that lay its text out (a text view): after every edit, or
// once at the outermost end of nested editing brackets. Nothing unless overridden.
class TextLayoutManager {
public:
    virtual ~TextLayoutManager() = default;
    virtual void textStorageEdited(TextStorage& storage, unsigned editedMask, Range newCharRange, long long changeInLength, Range invalidatedCharRange) {}
    // The storage that added this layout manager; nil when it removed it.
    virtual void storageAttached(TextStorage* storage) {}
};

// What a text storage tells its delegate around processing an edit. Nothing unless overridden.
class TextStorageDelegate {
public:
    virtual ~TextStorageDelegate() = default;
    virtual void textStorageWillProcessEditing(TextStorage& storage) {}
    virtual void textStorageDidProcessEditing(TextStorage& storage) {}
};

// The text of text views: an attributed string whose every edit its layout managers hear of.
// Nested editing brackets make one edit, processed once at the outermost end: the delegate hears
// before and after, then the layout managers are told the edited mask, range and change in length.
//
// Ownership: a text view owns its storage; layout managers and the delegate are not retained.
// Main thread only.
class TextStorage : public MutableAttributedString {
    OBJECT_CLASS(TextStorage)
public:
    using MutableAttributedString::MutableAttributedString;

    // An object adopting TextLayoutManager; another is refused with a log line.
    void addLayoutManager(Object* layoutManager);
    void removeLayoutManager(Object* layoutManager);
    // The layout managers told of every edit, in the order they were added.
    std::vector<Object*> layoutManagers() const;
    // An object adopting TextStorageDelegate, or nil; another is refused with a log line.
    void setTextStorageDelegate(Object* delegate);

    // The last edit's kinds, range (in the text after it) and change in length.
    unsigned editedMask() const { return editedMask_; }
    Range editedRange() const { return editedRange_; }
    long long changeInLength() const { return changeInLength_; }

    // Tells the delegate and the layout managers of the last edit. What the delegate changes while
    // it hears of the edit (attributes fixed after typing) becomes part of that edit: the layout
    // managers hear of one edit covering both.
    virtual void processEditing();

protected:
    void edited(unsigned editMask, Range newRange, long long changeInLength) override;

private:
    std::vector<WeakRef<Object>> layoutManagers_;
    WeakRef<Object> delegate_;
    unsigned editedMask_ = 0;
    Range editedRange_ {0, 0};
    long long changeInLength_ = 0;
    bool delegateProcessing_ = false;
};
