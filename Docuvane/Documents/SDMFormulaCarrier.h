#pragma once

#include "Docuvane/Documents/SDMFormulaAttachment.h"
#include "Docuvane/Documents/SDMFormulaCell.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Notifications/NotificationName.h"

#include <vector>

class Array;
class Color;
class Number;
class SDMExpressionPart;
class SDMFormulaCarrier;
class SDMMappingPart;
class SDMStroke;

// What a formula carrier asks of the text view showing it.
class SDMFormulaRelayoutProtocol {
public:
    virtual ~SDMFormulaRelayoutProtocol() = default;
    // The document text the formula stands in.
    virtual MutableAttributedString* formulaText() = 0;
    // Lays the range out again; edited: the sections of the range changed.
    virtual void relayoutRange(Range range, bool edited) = 0;
    virtual void relayoutFormula(SDMFormulaCarrier& carrier, bool edited) = 0;
    // Moves the cursor out of the attachment being edited.
    virtual void leaveAttachment(SDMTextAttachment& attachment, bool toLeft) = 0;
    // Inserts the derivative of the formula by the variable after it.
    virtual void derivateFormulaCarrier(SDMFormulaCarrier& carrier, const String& variable, Dictionary* identifierDic) = 0;
    virtual void addAffectedSections(const std::vector<OVObject*>& sections) = 0;
};

// What a function graph gives the evaluation of a curve: the values of its other curves at the
// current point.
class SDMCurveDicGenerator {
public:
    virtual ~SDMCurveDicGenerator() = default;
    virtual Ref<Dictionary> valueDicForCurrentIndex() = 0;
};

// A formula standing in document text, written "<formula ...>MathML</formula>": it owns the
// formula's part tree, keeps how it is shown (numbered, boxed, captioned, broken into lines,
// simplified), sizes and draws it through its cell, passes strokes and clicks to the part tree
// while it is edited, and evaluates it for function graphs and simulations. Numbered formulas have
// an `SDM_Formula` record; others normally live in the section's stored body text only.
//
// MathML with an empty attribute value ("") is refused before a record is made or written: the
// record keeps what it had and a line is logged.
//
// Ownership: the carrier owns its cell and part tree and keeps its record; the observer (the text
// view) is not retained. Pending redraws end with the carrier.
class SDMFormulaCarrier : public SDMFormulaAttachment {
    OBJECT_CLASS(SDMFormulaCarrier)
public:
    SDMFormulaCarrier();
    ~SDMFormulaCarrier() override;

    // Creation (SDMFormulaCarrier.cpp) ----------------------------------------------------------------
    // Flags from the stored element's attributes, the part tree from the MathML when given; the
    // record when one is given and no copy is wanted, else a new one for a numbered formula of a
    // section, else none (a copy is unnumbered). A record without MathML takes the carrier's.
    static Ref<SDMFormulaCarrier> carrierWithSection(OVObject* section, OVObject* formula, bool createCopy, const Dictionary* attributes,
        const String* mathml = nullptr, Dictionary* identifierDic = nullptr);
    // The maker of "formula" elements for the stored body text reader.
    static Ref<SDMTextAttachment> carrierForElement(const SDMCarrierRequest& request);
    // A free-standing carrier of the MathML (wrapped in "<formula>" when it is not), or nil.
    static Ref<SDMFormulaCarrier> formulaCarrierForMathML(const String& mathml, Dictionary* identifierDic);
    // Takes the MathML of the formula element in the range and replaces the range by its
    // character; the text fixes the formula attributes of it.
    bool awakeInRange(Range range, MutableAttributedString& text, size_t& length, Dictionary* identifierDic);
    bool awakeInRange(Range range, MutableAttributedString& text, size_t& length) override;
    // Makes the record in the section's context, with the MathML, among its text objects.
    bool createFormulaInSection(OVObject* section, SDMFormulaRelayoutProtocol* textView);
    bool createFormulaInSection(OVObject& section) override;

    OVObject* formula() const { return formula_.get(); }
    // The carrier follows its record: MathML stored there from elsewhere (another carrier of the
    // same record, in another document or window) becomes its formula unless it is being edited,
    // announced with SDMFormulaChangedInRecordNotification.
    void setFormula(Ref<OVObject> formula);
    OVObject* object() const { return formula_.get(); }
    OVObject* textObject() const override { return formula_.get(); }
    SDMExpressionPart& part() const { return *part_; }
    SDMFormulaCell& cell() const { return *cell_; }

    // Flags and texts ----------------------------------------------------------------------------------
    bool isNumbered() const override { return numbered_; }
    // Off deletes the record.
    void setNumbered(bool flag);
    bool isBoxed() const { return boxed_; }
    void setBoxed(bool flag);
    int multilineSeparation() const override { return multilineSeparation_; }
    void setMultilineSeparation(int separation);
    String* caption() const { return caption_.get(); }
    void setCaption(const String* caption);
    bool suppressSimplification() const { return suppressSimplification_; }
    void setSuppressSimplification(bool flag);
    String* label() const { return label_.get(); }
    void setLabel(String* label) override { label_ = label; }
    void setTextFormula(bool flag) override;
    bool isTextPart() const;
    bool startValueFormula() const { return startValueFormula_; }
    void setStartValueFormula(bool flag) { startValueFormula_ = flag; }
    bool drawEnabled() const { return drawEnabled_; }
    void setDrawEnabled(bool flag) { drawEnabled_ = flag; }
    // The record's `txobjectId`.
    Ref<Object> sourceKey() const;
    bool hasMultipleEqualSigns() const;

    // Geometry and drawing -----------------------------------------------------------------------------
    // The part tree's size, 10 larger each way when boxed, the caption's width (Courier 12) and 25
    // wider with a caption; the border width's when one is set.
    Size size() const;
    double minWidth() const override;
    // 0 or less clears it.
    void setBorderWidth(double width) override;
    void setLeftMarginToCompareSymbol(double margin) override;
    std::optional<double> minLeftMarginToCompareSymbol() const override;
    void drawWithFrame(Rect frame, Object* view);
    // The part tree alone, drawn into a picture of the carrier's size.
    Ref<Image> image() const override;
    static int numberOfSpacesToLabel() { return 2; }

    // Outputs ---------------------------------------------------------------------------------------------
    Ref<String> mathml() const;
    // Answers whether the part tree took the MathML.
    bool setMathml(const String& mathml, Dictionary* identifierDic);
    Ref<String> simplifiedMathML() const;
    Ref<String> latexRepresentation() const;
    Ref<String> latexRepresentationWithSuppressedBoxAndCaption() const;
    Ref<Array> latexMultilineRepresentationEvery(int count) const;

    std::string elementName() const override { return "formula"; }
    const String* kindAttributeName() const override;
    std::vector<ElementAttribute> elementAttributes() const override;
    Ref<String> elementContents() const override { return mathml(); }

    // Editing (SDMFormulaCarrierEditing.cpp) ---------------------------------------------------------------
    Object* observer() const { return observer_.get(); }
    void setObserver(Object* observer) { observer_ = observer; }
    int32_t status() const;
    void setStatus(int32_t status);
    // YES for a pre-stroke or none; otherwise the part tree's answer, and an untaken Return or
    // Escape leaves the formula to the right.
    bool handleStroke(SDMStroke* stroke);
    bool handleCommand(const String& command);
    void clickedOnPoint(Point point);
    void addObserversInParts();
    void removeObserversInParts();
    void handleNotification(Notification* notification);
    // The formula's surroundings styled and laid out again.
    void redraw();
    // After a change of the part tree: the cell takes its size, the record its MathML.
    void redrawFormula();
    void postponedRedraw();
    void setImmedieateUpdateMode(bool flag) { immediateUpdate_ = flag; }
    // An equation "a = b" replaces a by b in the formula, or else b by a.
    void dropMathML(const String& mathml);
    void derivateWithIVar(const String& variable);

    // Evaluation (SDMFormulaCarrierEvaluation.cpp) ----------------------------------------------------------
    Ref<String> assignmentIdentifier() const;
    // The mapping f(x, y) at the formula's start, or nil.
    SDMMappingPart* mappingPart() const;
    bool hasMappingPart() const { return mappingPart() != nullptr; }
    // The parts right of the mapping's "=", or nil.
    Ref<Array> assignmentOfMappingPart() const;
    Ref<Array> functionArguments() const;
    // The identifiers, once each, without the mapping's arguments.
    Ref<Array> functionCoefficients() const;
    Ref<Array> leftIdentifiers() const;
    Ref<Array> rightIdentifiers() const;
    Ref<Array> identifiers() const;
    void setIdentifierClassesWithIdentifierDic(Dictionary* identifierDic);
    // The one mapping argument without a value in the dictionary; none when several lack one.
    void determineArgumentKeyWithCoeefficientDic(const Dictionary* coefficients);
    String* argumentKey() const { return argumentKey_.get(); }
    Ref<Number> scalarForArgument(Number* argument, const Dictionary* coefficients, SDMCurveDicGenerator* generator) const;
    Ref<Number> dicKey() const;

    static void setDissolveAll(bool flag);
    static bool dissolveAll();
    static Ref<Number> valueForWellKnownCoefficientWithName(const String& name);
    // The function's name of MathML "<apply><eq/><apply><ci>name</ci>...", else nil.
    static Ref<String> functionNameForMathML(const String& mathml);
    // The formula record's colour (made once from the row's `colorString`) and the row's label
    // on the record.
    static Ref<Color> colorForFormulaIntermediate(OVObject& intermediate);
    static void populatePropertiesFromFormula(OVObject& from, OVObject& to);

private:
    SDMFormulaRelayoutProtocol* relayoutObserver() const;
    // The range of the carrier's character in the observer's text, widened to its lines.
    std::optional<Range> extendedRange() const;
    void fixStylesAround(bool alignments);
    void takePartSizeIntoCell();
    double captionWidth() const;
    void recordChanged(const Notification& notification);

    Ref<OVObject> formula_;
    mutable Ref<String> mathml_;
    Ref<SDMExpressionPart> part_;
    Ref<SDMFormulaCell> cell_;
    bool suppressSimplification_ = false;
    bool numbered_ = false;
    bool boxed_ = false;
    int multilineSeparation_ = 0;
    WeakRef<Object> observer_;
    std::optional<double> leftMargin_;
    std::optional<double> borderWidth_;
    Ref<String> label_;
    Ref<String> caption_;
    Ref<String> argumentKey_;
    bool needsRelayout_ = false;
    bool immediateUpdate_ = false;
    bool redrawPending_ = false;
    bool drawEnabled_ = false;
    bool startValueFormula_ = false;
    ObserverToken modifiedObservation_;
    ObserverToken redrawObservation_;
    ObserverToken recordObservation_;
};

// Posted by a formula carrier that took new MathML from its record (object: the carrier): the
// text showing it lays it out again.
DECLARE_NOTIFICATION_NAME(SDMFormulaChangedInRecordNotification);
