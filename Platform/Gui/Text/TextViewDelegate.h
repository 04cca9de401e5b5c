#pragma once

// Adopters register the selectors, which box notifications and ranges.
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Values/Value.h"
#include "Platform/Gui/Text/TextView.h"

// What a text view asks and tells its delegate while its text is edited. Every answer has a
// default. A class adopts it by deriving from it next to Object and registering
// `c.adopts<TextViewDelegate>()`.
class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    virtual bool textShouldBeginEditing(TextView* textView) { return true; }
    virtual bool textShouldEndEditing(TextView* textView) { return true; }
    // With the text view as object: the first change of an edit, each change, the end of an edit.
    virtual void textDidBeginEditing(Notification* notification) {}
    virtual void textDidChange(Notification* notification) {}
    virtual void textDidEndEditing(Notification* notification) {}
    // The selection the view takes instead of the proposed one; the default takes it.
    virtual Range textViewWillChangeSelectionFromCharacterRangeToCharacterRange(TextView* textView, Range oldRange, Range newRange)
    {
        return newRange;
    }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("textShouldBeginEditing:", &TextViewDelegate::textShouldBeginEditing);
        c.method("textShouldEndEditing:", &TextViewDelegate::textShouldEndEditing);
        c.method("textDidBeginEditing:", &TextViewDelegate::textDidBeginEditing);
        c.method("textDidChange:", &TextViewDelegate::textDidChange);
        c.method("textDidEndEditing:", &TextViewDelegate::textDidEndEditing);
        c.method("textView:willChangeSelectionFromCharacterRange:toCharacterRange:",
            &TextViewDelegate::textViewWillChangeSelectionFromCharacterRangeToCharacterRange);
    }
};
