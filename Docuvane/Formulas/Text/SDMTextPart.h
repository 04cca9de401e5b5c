#pragma once

#include "Docuvane/Formulas/Parts/SDMPart.h"

#include <vector>

class MutableArray;
class MutableString;
class OVObject;
class SDMFunction;
class SDMGlyphObject;

// The leaf of a formula: an identifier, a number, an operator, a function name, a unit or a
// separator. It owns its characters and lays them out glyph by glyph in the fonts of its kind;
// it draws them with their accent, vector arrow, focus background, empty-slot frame and caret; it
// takes typed characters and decides whether a character still belongs to it or whether the
// enclosing row must start a new part; and it gives its LaTeX, identifier names and value.
//
// Files: SDMTextPart.cpp (characters, operators, identifiers, values, LaTeX),
// SDMTextPartTyping.cpp (strokes), SDMTextPartLayout.cpp (fonts, layout, drawing).
class SDMTextPart : public SDMPart {
    OBJECT_CLASS(SDMTextPart)
public:
    // Accents: 0 none, 1 dot, 2 ddot, 3 tilde, 4 hat, 5 grave, 6 acute, 7 breve, 8 check, 9 bar.
    static constexpr int32_t AccentCount = 10;

    SDMTextPart();
    ~SDMTextPart() override;

    // The accent's name; "" for 0 and for numbers outside the table.
    static Ref<String> stringForAccent(int32_t accent);
    // The accent number of the name; -1 (not found) for other names.
    static int32_t accentFromStrring(const String& name);
    // Whether the user default "UseArrowForVectors" is "YES": vectors get an arrow instead of a
    // bold face.
    static bool useArrowForVectors();

    // Characters and flags --------------------------------------------------------------------------
    Ref<String> contents() const;
    // The characters without a copy, to read before the part changes (layout asks for every pair
    // of neighbours).
    const String& contentsInPlace() const noexcept { return *contents_; }
    // The characters to lay out and draw (those of the runs).
    Ref<String> stringToDraw() const;
    bool isEmpty() const;
    // A calligraphic stroke character (U+E030..U+E049) is stored as its capital and makes the part
    // calligraphic; the size becomes invalid and the part modified.
    void setContents(const String& contents);
    // Deletes a leading "-" (no notification).
    void removeLeadingMinus();
    int32_t accent() const noexcept { return accent_; }
    void setAccent(int32_t accent) noexcept { accent_ = accent; }
    bool isVector() const noexcept { return vector_; }
    void setVector(bool flag) noexcept { vector_ = flag; }
    bool isCalligraph() const noexcept { return calligraph_; }
    void setCalligraph(bool flag) noexcept { calligraph_ = flag; }
    bool drawVectorArrow() const { return vector_ && useArrowForVectors(); }
    bool drawlWithBoldFont() const { return vector_ && !useArrowForVectors(); }
    bool subMode() const noexcept { return subMode_; }
    void leaveSubMode() noexcept { subMode_ = false; }
    SDMFunction* function() const noexcept { return function_.get(); }
    const Ref<MutableArray>& vectorArguments() const noexcept { return vectorArguments_; }
    virtual bool multipleCharactersAllowed() const { return true; }
    // A number's caret may stop at its left and right edges.
    bool leftAndRightMarginCActivatable() const noexcept { return kind_ == NumberKind; }
    int32_t currentIndex() const noexcept { return currentIndex_; }

    // Operators -----------------------------------------------------------------------------------
    bool isEqualOperator() const;
    bool isPlusOperator() const;
    // An operator a long formula may break before ("+", "-", "x").
    bool isMultiLineSeparationOperator() const;
    bool isGradientOperator() override;
    // Begins with "d" or "∂" and has more than one character.
    bool isDifferentialOperator() const;
    // For an operator part, the record, looked up by its characters on first use; for other kinds
    // the record kept, if any.
    OVObject* operatorRecord();
    // Only for operator parts; a new record marks the part modified.
    void setOperatorRecord(OVObject* record);
    // The record's "significance", else the operator table's for the characters.
    int operatorSignificance();

    // Differential prefix ---------------------------------------------------------------------------
    bool insertLeadingD() { return insertLeadingD(false); }
    // Puts "d" (or "∂" for a partial derivative) in front, replacing the other sign; NO for an empty
    // part and for one that has the sign already.
    bool insertLeadingD(bool partial);

    // Identifiers and values ------------------------------------------------------------------------
    // An identifier part: its characters as typed.
    Ref<Array> identifiers() override;
    Ref<String> identifierNameUnderscoreRepresentation() override;
    // Identifier parts take the dictionary's class of their underscore name, else its
    // "StandardVector" or "StandardScalar".
    void setIdentifierClassesWithIdentifierDic(Dictionary* identifierDic) override;
    // "StandardVector" for one upper-case character and for the gradient, else the class's name.
    Ref<String> identifierClassName() override;
    // The presentation name of the MathML writer.
    Ref<String> presentationMarkup() const;
    // The name of the variable of a differential, without the signs in front whether inserted or
    // typed ("du" typed into a derivative's denominator): its bound variable, which reads back with
    // the sign inserted.
    Ref<String> differentialVariableMarkup() const;
    // A text as the content of a MathML element: "&", "<", ">" and the quotes as entities, which
    // the formula reader decodes.
    static Ref<String> mathmlText(const String& text);
    // Plain text as an element of its own (none for no text).
    static Ref<String> plainElement(const String& text);
    // Plain text and the text of a mapping's subscripted name.
    Ref<String> plainTextWritten() override { return kind_ == PlainKind || kind_ == MappingIdentifierKind ? contents() : nullptr; }
    // The attributes of an identifier element: its class unless it is the scalar one, its accent.
    static Ref<String> mathmlAttributes(OVObject* identifierClass, int32_t accent);
    // "<ci ...>markup</ci>" with those attributes.
    static Ref<String> identifierElement(const String& markup, OVObject* identifierClass, int32_t accent);
    // Identifiers "ci", numbers "cn", units "cu"; operators nothing (the row writes them); any
    // other kind its characters.
    Ref<String> mathmlWithSuppressApplyForOperator(OVObject* suppressedOperator) override;
    // Identifiers: the coefficient of the characters as typed, else e or π; numbers: the characters
    // read in single precision; other kinds: nothing.
    Ref<Number> scalarForCoefficientDic(const Dictionary* coefficients, const String* argumentKey) override;
    bool timeable() override;
    Ref<String> latexRepresentation() override;
    // Every "m" as "\meter ", then every "s" as "\second ".
    Ref<String> latexRepresentationForSIUnit() override;

    // Cursor and keyboard ---------------------------------------------------------------------------
    // Always YES: deep puts the caret at the start or the end, otherwise the part is focused.
    bool activateFromLeft(bool fromLeft, bool deep) override;
    void setCursorToIndex(int32_t index);
    bool handleStroke(SDMStroke& stroke) override;
    // Whether the character of the stroke still belongs to this part (SDMTextPartTyping.cpp).
    bool handlePrintableStroke(SDMStroke& stroke, int32_t index);

    // Layout and drawing ----------------------------------------------------------------------------
    Size size() override;
    // Half the height, after a layout.
    float middleline() override;
    // The font the part's characters are set in (by kind; missing fonts give "Helvetica").
    SDMFont font() const;
    Point drawOffset() const noexcept { return drawOffset_; }
    const std::vector<Ref<SDMGlyphObject>>& glyphObjects() const noexcept { return glyphObjects_; }
    void drawWithFrame(Rect frame, Object* view) override;

    Ref<String> description() const override;

protected:
    // A run of the characters to draw in one font.
    struct TextRun {
        Ref<String> text;
        SDMFont font;
    };
    // The characters to draw in their fonts; a run may share the part's own characters, so it is
    // read before the part changes.
    virtual std::vector<TextRun> textRuns() const;

private:
    bool handleControlStroke(SDMStroke& stroke);
    bool moveCaretLeft();
    bool moveCaretRight();
    void layOutAccentGlyphs();
    // A name's MathML text; a name with an index is written as a subscript.
    Ref<String> markupOfName(std::u16string characters) const;

    Ref<MutableString> contents_;
    Ref<MutableArray> vectorArguments_;
    int32_t currentIndex_ = 0;
    bool vector_ = false;
    bool calligraph_ = false;
    bool subMode_ = false;
    bool hasLeadingDInserted_ = false;
    std::vector<Ref<SDMGlyphObject>> glyphObjects_;
    Point drawOffset_;
    Ref<SDMFunction> function_;
    Ref<OVObject> operator_;
    int32_t accent_ = 0;
};
