#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Core/Values/MutableAttributedString.h"

#include <vector>

class TextView;

// The text of text views: an attributed string whose every edit the views showing it hear of.
//
// Ownership: a text view owns its storage; the storage's views are back links.
class TextStorage : public MutableAttributedString {
    OBJECT_CLASS(TextStorage)
public:
    using MutableAttributedString::MutableAttributedString;

    void addTextView(TextView& view);
    void removeTextView(TextView& view);
    // The last edit's kinds, range (in the text after it) and change in length.
    unsigned editedMask() const { return editedMask_; }
    Range editedRange() const { return editedRange_; }
    long long changeInLength() const { return changeInLength_; }

protected:
    void edited(unsigned editMask, Range newRange, long long changeInLength) override;

private:
    std::vector<WeakRef<TextView>> views_;
    unsigned editedMask_ = 0;
    Range editedRange_ {0, 0};
    long long changeInLength_ = 0;
};
