#pragma once

#include "Platform/Core/Values/AttributedString.h"

class Object;

// An attributed string that changes in place: characters are replaced with or without attributes
// of their own, attributes are set, added or removed over ranges. Characters that come without
// attributes take those of the first character they replace, or of the character before them
// (after them at the start).
//
// Every change reports itself through `edited`, which a text storage overrides to tell its views.
// Changes between beginEditing and endEditing are one edit for that purpose.
class MutableAttributedString : public AttributedString {
    OBJECT_CLASS(MutableAttributedString)
public:
    // What an edit changed (`edited`): the attributes, the characters, or both.
    enum EditMask : unsigned {
        EditedAttributes = 1,
        EditedCharacters = 2,
    };

    MutableAttributedString();
    MutableAttributedString(const String& string, const Dictionary* attributes);
    explicit MutableAttributedString(const AttributedString& attributedString);
    // A copy changes characters of its own: the member-wise copy shared the text, so editing the
    // copy changed the original's characters under its runs.
    MutableAttributedString(const MutableAttributedString& other);
    MutableAttributedString& operator=(const MutableAttributedString&) = delete;

    // Ranges beyond the text raise RangeException. The primitive changes are virtual, so that a
    // storage that records its changes hears of every one; the others go through them.
    virtual void replaceCharactersInRange(Range range, const String& string);
    virtual void replaceCharactersInRange(Range range, const AttributedString& attributedString);
    void insertAttributedString(const AttributedString& attributedString, size_t index);
    void appendAttributedString(const AttributedString& attributedString);
    void deleteCharactersInRange(Range range);
    void setAttributedString(const AttributedString& attributedString);

    virtual void setAttributes(const Dictionary* attributes, Range range);
    virtual void addAttribute(const String& name, Object* value, Range range);
    virtual void addAttributes(const Dictionary& attributes, Range range);
    virtual void removeAttribute(const String& name, Range range);
    // Gives each character of the range its own value of the attribute (nil: none), in one pass
    // over the runs, so that colouring a whole text costs about a walk over it. One attribute edit
    // over the characters whose attributes changed (none when all were as given). Raises
    // InvalidArgumentException unless there is one value for each character.
    virtual void setAttributeValues(const String& name, Range range, const std::vector<Object*>& values);
    // Gives the characters the attributes of a text of the same characters: one attribute edit
    // over the range where they differ (none when they agree). No character is replaced, so a
    // storage that hears of replacements does not take it for typing. Raises
    // InvalidArgumentException for a text of other characters.
    virtual void takeAttributesOfText(const AttributedString& sameCharacters);

    // Groups changes into one edit; nests.
    virtual void beginEditing();
    virtual void endEditing();

    Ref<Object> copy() const override;

protected:
    // The range from the first to the last character whose attributes differ in the other text
    // of the same characters; empty (at the end) when none does.
    Range rangeOfDifferingAttributes(const AttributedString& sameCharacters) const;
    // Called after every change: which kinds changed, the range the change covers now and how
    // much longer (shorter: negative) the text became.
    virtual void edited(unsigned editMask, Range newRange, long long changeInLength) {}

private:
    void replaceRuns(Range range, std::vector<Run> newRuns);
    // Puts the new runs in place of those from first up to (not including) last.
    void spliceRuns(size_t first, size_t last, std::vector<Run> newRuns);
    void noteEdit(unsigned editMask, Range newRange, long long changeInLength);
    // Splits the runs so that one starts at the index; answers that run's position.
    size_t splitRunsAt(size_t index);
    // Merges the changed runs from first up to (not including) last, and the neighbours on both
    // sides, where their attributes are equal; the other runs were merged before. Drops empty
    // ones.
    void mergeRunsAround(size_t first, size_t last);
    // Changes the attributes of each run of the range that the change touches (all by default).
    template <class Change, class Touches = bool (*)(const Dictionary&)>
    void changeAttributes(Range range, Change change, Touches touches = [](const Dictionary&) { return true; });

    unsigned editingDepth_ = 0;
    unsigned pendingMask_ = 0;
    Range pendingRange_;
    long long pendingChange_ = 0;
};
