#pragma once

#include "Docuvane/Formulas/Parts/SDMParentPart.h"

#include <cstdint>
#include <optional>

class CharacterSet;
class MutableArray;

// A row of parts: the root of every formula and the content of every slot of a fixed-slot part
// (numerator, exponent, matrix cell ...). It spaces its children by their kinds and aligns them on
// a common baseline or, when a tall centred child dominates, on a common middle line; it draws them
// with the caret and the selection; it infers the identifier class of what it denotes from the
// operators between its children, letting the operator table pick their records; it evaluates
// itself with operator precedence; and it writes its LaTeX.
//
// Operators bind by significance: the higher, the looser. Classes and values split the row at its
// loosest operators first and fold their segments from the left.
//
// Files: SDMExpressionPart.cpp (state, restrictions, assignments), SDMExpressionPartLayout.cpp
// (size, gaps, drawing, clicks), SDMExpressionPartValue.cpp (classes, operator scan, values),
// SDMExpressionPartLaTeX.cpp, SDMExpressionPartMathML.cpp.
class SDMExpressionPart : public SDMParentPart {
    OBJECT_CLASS(SDMExpressionPart)
public:
    SDMExpressionPart();
    ~SDMExpressionPart() override;

    // Classes and values of part lists (SDMExpressionPartValue.cpp) ---------------------------------
    // The identifier class the parts denote, or none; fixes the operator records of their operator
    // parts on the way.
    static Ref<String> identifierClassNameForParts(const SDMPartList& parts, Dictionary* identifierDic);
    // Gives every part the dictionary first, then infers as above.
    static Ref<String> determineOperatorsAndIdentifierClassesForParts(const SDMPartList& parts, Dictionary* identifierDic);
    // The first index from start whose part is a text part with an operator record of at least that
    // significance; -1 when there is none.
    static int32_t indexOfOperatorWithMinSignificance(int significance, size_t start, const SDMPartList& parts);
    // The value of the parts read with operator precedence, or none.
    static Ref<Number> scalarForParts(const SDMPartList& parts, const Dictionary* coefficients, const String* argumentKey);
    // Whether the simplifier may apply its inner rules to the MathML: no lower limit and fewer than
    // two integrals.
    static bool allowInnerRulesForMathML(const String& mathml);

    // State -------------------------------------------------------------------------------------------
    // Also marks the operator scan due.
    void invalidateSize() override;
    // Unless the status is 3, the selection becomes 1 child in status 2 and none otherwise.
    void setStatus(int32_t status) override;
    // The row's own mode and that of its single child.
    void setMappingMode(bool flag) override;
    // Re-lays the row out.
    void setTextFormula(bool flag) override;
    // The selection: that many children from the current index (status 3).
    uint32_t selectionLength() const noexcept { return selectionLength_; }
    void setSelectionLength(uint32_t length) noexcept { selectionLength_ = length; }
    // Which end of the selection Shift-arrows move.
    bool selectingToTheRight() const noexcept { return selectingToTheRight_; }
    void setSelectingToTheRight(bool flag) noexcept { selectingToTheRight_ = flag; }
    bool needsOperatorScan() const noexcept { return needsOperatorScan_; }
    // Deactivates the active child and puts the caret before the child at the index.
    void setCursorToIndex(int32_t index);
    // The installed row keyboard's answer (SDMRowKeyboard.h), else the parent part's.
    bool handleStroke(SDMStroke& stroke) override;
    bool handleCommand(const String& command) override;

    // Restrictions set by the owner of a row ----------------------------------------------------------
    // The row can be entered neither by a click nor by the down arrow.
    void suppressCActivation(bool flag) noexcept { cActivationSuppressed_ = flag; }
    bool cActivationSuppressed() const noexcept { return cActivationSuppressed_; }
    // Clears the white list; YES makes it the letters and digits.
    void setAllowLettersAndDigitsOnly(bool flag);
    bool allowLettersAndDigitsOnly() const noexcept { return allowLettersAndDigitsOnly_; }
    // Strokes of these characters are refused.
    void setBlacklistCharacterSet(Ref<CharacterSet> characters);
    const Ref<CharacterSet>& whiteListSet() const noexcept { return whiteListSet_; }
    const Ref<CharacterSet>& blackListSet() const noexcept { return blackListSet_; }

    // Children and assignments --------------------------------------------------------------------------
    // The only child, or none.
    SDMPart* singlePart() override;
    SDMPart* firstPart() const { return partAtIndex(0); }
    bool isGradientOperator() override;
    bool hasMultipleEqualSigns() const;
    // For "name = ...": the assigned identifier's name (a subscripted one or a mapping in
    // underscore form).
    Ref<String> assignmentIdentifier();
    // For exactly "left = right": the right side.
    SDMPart* assignmentOfComparison() const;
    // Empty, or exactly one text part.
    bool isTextPart() const;

    // Classes, operators and values (SDMExpressionPartValue.cpp) ----------------------------------------
    // Lets the operator table pick the records of the operator children and the children take their
    // classes. Without a dictionary a row of several children waits for one.
    void determineOperatorsAndIdentifierClasses();
    // Nothing when it is the row's dictionary; otherwise handed to all children, then the operators
    // and classes are determined again.
    void setIdentifierClassesWithIdentifierDic(Dictionary* identifierDic) override;
    Ref<String> identifierClassName() override;
    Ref<Number> scalarForCoefficientDic(const Dictionary* coefficients, const String* argumentKey) override;
    // For "name = ...", only the right side is evaluated and preParts receives the name and the
    // equal sign; otherwise all children are, and preParts receives nothing.
    Ref<Number> scalarForCoefficientDic(const Dictionary* coefficients, const String* argumentKey, SDMPartList* preParts);
    // A row is never a factor of an implicit product.
    bool timeable() override { return false; }
    bool writesNothing() override;
    // The plain text of the parts written, joined; none when one of them has none, or none is written.
    Ref<String> plainTextWritten() override;

    // Layout and drawing (SDMExpressionPartLayout.cpp) ----------------------------------------------------
    Size size() override;
    void drawWithFrame(Rect frame, Object* view) override;
    // The gap after the left child when the right one follows.
    float displacementBetween(SDMPart& left, SDMPart& right);
    float identifierShift() const { return 0.2f * defaultFontSize(); }
    float operatorShift() const { return 0.4f * defaultFontSize(); }
    float relationShift() const { return 1.2f * defaultFontSize(); }
    // The x of the last child "=" after a layout (the row is laid out first); none without one.
    std::optional<float> minLeftMarginToCompareSymbol();
    // A child under the point (neither a text part nor a subscript) takes the cursor and the click;
    // otherwise the caret goes before the first child right of the point.
    void clickedOnPoint(Point point) override;

    // MathML (SDMExpressionPartMathML.cpp) ------------------------------------------------------------------
    // The parts written as one application of their loosest operator (the first of equals), each
    // side written the same way; an application of the suppressed operator is left out where its
    // operands join the enclosing one. Parts without operators are an implicit product of the
    // factors among them.
    static Ref<String> mathmlForParts(const SDMPartList& parts, OVObject* suppressedOperator = nullptr);
    // The parts without those that write nothing.
    static SDMPartList partsWritten(const SDMPartList& parts);
    // The children after a due operator scan.
    Ref<String> mathmlWithSuppressApplyForOperator(OVObject* suppressedOperator) override;

    // LaTeX (SDMExpressionPartLaTeX.cpp) ------------------------------------------------------------------
    Ref<String> latexRepresentation() override;
    // The lines of a multi-line equation: an equal sign ends a line and is left out; every n-th
    // (100th for 0) operator a long formula may break before starts a new line.
    Ref<Array> latexMultilineRepresentationEvery(int count);
    // The children's LaTeX without blanks, a power of ten written as "e" (1.5e3).
    Ref<String> latexRepresentationForSIValue() override;
    Ref<String> latexRepresentationForSIUnit() override;

private:
    std::optional<float> minLeftMarginToCompareSymbol_;
    uint32_t selectionLength_ = 0;
    bool selectingToTheRight_ = false;
    bool needsOperatorScan_ = true;
    bool cActivationSuppressed_ = false;
    Ref<CharacterSet> whiteListSet_;
    Ref<CharacterSet> blackListSet_;
    bool allowLettersAndDigitsOnly_ = false;
};

// For the rule matcher: the text from start up to the next "{" (the rest of the text without one);
// the braced piece that follows, braces included, goes to joker (none without "{"). A "{" without
// a closing "}" is a syntax error of the rule: logged, and the rest of the text is answered.
Ref<String> searchUpToJoker(const String& text, Ref<String>& joker, size_t start);
