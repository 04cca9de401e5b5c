#pragma once

#include "Docuvane/Formulas/Metrics/SDMFontMetrics.h"
#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Core/Runtime/Class.h"

#include <cstdint>

class Array;
class Dictionary;
class Number;
class OVObject;
class SDMStroke;

// Posted by a part whose size became invalid (object: the part); an observing parent passes it
// upwards, so the formula carrier lays the text out again.
DECLARE_NOTIFICATION_NAME(SDMPartModifiedNotification);
// Posted by a part that must be drawn again (object: the part); passed upwards like the above.
DECLARE_NOTIFICATION_NAME(SDMPartRedrawNotification);

// A node of a formula's part tree. It carries what every node has: the edit status (the cursor
// model), the cached size, the nesting level (which sets the font size), the kind, the
// identifier-class record, the text-formula flag and the lines used for vertical alignment. Each
// part kind computes its own layout, drawing, LaTeX, MathML and value; the answers here are the
// defaults every kind starts from.
//
// Coordinates are the part's own: origin at its top-left corner, y downwards. A part is drawn
// into a frame whose origin is its top-left corner in the view and whose size is its size, in a
// graphics context whose user space has y downwards.
//
// Parts are made with make<T>() and live on the main thread; a parent owns its children.
class SDMPart : public Object {
    OBJECT_CLASS(SDMPart)
public:
    // Edit status.
    static constexpr int32_t Inactive = 0;
    static constexpr int32_t CaretInside = 1;
    static constexpr int32_t CursorInChild = 2;
    static constexpr int32_t ChildrenSelected = 3;
    static constexpr int32_t FocusedFromLeft = 4;
    static constexpr int32_t FocusedFromRight = 5;
    // Kinds.
    static constexpr int32_t PlainKind = 0;
    static constexpr int32_t IdentifierKind = 1;
    static constexpr int32_t NumberKind = 2;
    static constexpr int32_t FunctionNameKind = 3;
    static constexpr int32_t OperatorKind = 4;
    static constexpr int32_t PiecewiseSegmentKind = 5;
    static constexpr int32_t MappingIdentifierKind = 6;
    static constexpr int32_t UnitKind = 7;
    static constexpr int32_t ArgumentSeparatorKind = 8;
    // The smallest font size: deep levels would otherwise reach 0 points.
    static constexpr float MinimumFontSize = 4;

    SDMPart();
    ~SDMPart() override;

    // Process-wide: the MathML writer writes nested applications in full while it is set.
    static void setSuppressSimplification(bool flag);
    static bool suppressSimplification();

    // Layout and lines ---------------------------------------------------------------------------
    // The cached size; kinds recompute it while it is invalid.
    virtual Size size();
    void setSize(Size size) noexcept { size_ = size; }
    bool isSizeValid() const noexcept { return sizeValid_; }
    void validateSize() noexcept { sizeValid_ = true; }
    virtual void invalidateSize() { sizeValid_ = false; }
    // Measured downwards from the top edge.
    virtual float middleline();
    virtual float ascender();
    virtual bool hasAscender();
    // Height minus the ascender (or the middle line without one): the baseline offset that the
    // formula carrier gives the text layout.
    float baselineOffset();
    float fontSize() const noexcept { return fontSize_; }
    void setFontSize(float size) noexcept { fontSize_ = size; }
    // fontSize − 2 × level (12, 10, 8, 6 ... for levels 0, 1, 2, 3 ...), never below 4 points.
    float defaultFontSize() const noexcept;
    // "Symbol" at the default font size.
    SDMFont symbolFont() const;
    // The math axis, on which fraction bars and other centred parts sit: the middle of a minus
    // sign ("Helvetica" at the default font size), this far above the sign's baseline.
    float axisHeight() const;
    // How far below the top of a line of parts, whose tallest baseline lies `ascender` below its
    // top, the math axis lies where the line sets its operators on whole units, as a row whose
    // baseline dominates does.
    float mathAxis(float ascender) const;
    int16_t level() const noexcept { return level_; }
    // Posts like partModified(YES), except for a part at that level already waiting for its layout.
    virtual void setLevel(int16_t level);
    bool isTextFormula() const noexcept { return isTextFormula_; }
    virtual void setTextFormula(bool flag) { isTextFormula_ = flag; }

    // Drawing ------------------------------------------------------------------------------------
    virtual void drawWithFrame(Rect frame, Object* view);
    // Fills the frame light gray: the background of a focused part.
    void drawBackground(Rect frame, Object* view);
    // A black dashed outline (dashes of 4, gaps of 2, width 1): an empty text part.
    void drawDashedFrame(Rect frame, Object* view);

    // Representations and value ------------------------------------------------------------------
    virtual Ref<String> latexRepresentation();
    virtual Ref<String> latexRepresentationForSIValue() { return latexRepresentation(); }
    virtual Ref<String> latexRepresentationForSIUnit() { return latexRepresentation(); }
    Ref<String> mathml() { return mathmlWithSuppressApplyForOperator(nullptr); }
    // The part as one cell of a structure (a matrix cell, a vector's row): an empty row element
    // where it writes nothing, so that the structure keeps its number of cells.
    Ref<String> mathmlOfCell();
    virtual Ref<String> mathmlWithSuppressApplyForOperator(OVObject* suppressedOperator);
    // Coefficients: identifier name → number. Nothing whenever a needed value is missing.
    virtual Ref<Number> scalarForCoefficientDic(const Dictionary* coefficients, const String* argumentKey);
    // Whether the part counts as a factor of a row of juxtaposed parts.
    virtual bool timeable() { return true; }
    // Whether the part's MathML is empty (an empty pair of parentheses): a row is written, and its
    // class found, as if the part were not there.
    virtual bool writesNothing() { return false; }
    // The text the part writes where plain text stands (an index, a mapping's name), all of it
    // bare: plain text, and parentheses around such text, which write nothing of their own. None
    // for any other part.
    virtual Ref<String> plainTextWritten() { return nullptr; }
    virtual bool isGradientOperator() { return false; }
    virtual SDMPart* singlePart();
    // A subscripted identifier (x₁): a row neither enters it by a click nor reads it as a plain part.
    virtual bool isSubPart() const { return false; }
    // A user-defined mapping applied to arguments (f(x, y)): a row reads it by its underscore name.
    virtual bool isMappingPart() const { return false; }
    // The value when it is finite, else none: no infinity or NaN reaches a formula's value.
    static Ref<Number> finiteNumber(double value);
    static Ref<Number> finiteNumber(Ref<Number> value);

    // Identifiers --------------------------------------------------------------------------------
    virtual Ref<Array> identifiers();
    OVObject* identifierClass() const noexcept { return identifierClass_.get(); }
    // Takes nothing or an identifier-class record; any other object is ignored.
    void setIdentifierClass(Object* identifierClass);
    // The class record's "name".
    virtual Ref<String> identifierClassName();
    // The names of the standard classes of scalars and vectors.
    static const Ref<String>& standardScalarName();
    static const Ref<String>& standardVectorName();
    virtual Dictionary* identifierDic() const { return nullptr; }
    virtual void setIdentifierClassesWithIdentifierDic(Dictionary* identifierDic) {}
    virtual Ref<String> identifierNameUnderscoreRepresentation() { return nullptr; }

    // Edit status and keyboard -------------------------------------------------------------------
    int32_t status() const noexcept { return status_; }
    virtual void setStatus(int32_t status);
    bool isFocused() const noexcept { return status_ == FocusedFromLeft || status_ == FocusedFromRight; }
    void activate() { setStatus(FocusedFromLeft); }
    void deactivate() { setStatus(Inactive); }
    // Takes the cursor entering from the left (YES) or the right; YES when taken.
    virtual bool activateFromLeft(bool fromLeft, bool deep);
    virtual bool handleStroke(SDMStroke& stroke) { return false; }
    // A command key ("c", "v", "x").
    virtual bool handleCommand(const String& command) { return false; }
    virtual void clickedOnPoint(Point point);
    bool mappingMode() const noexcept { return mappingMode_; }
    virtual void setMappingMode(bool flag) { mappingMode_ = flag; }
    void leaveMappingMode() noexcept { mappingMode_ = false; }
    int32_t kind() const noexcept { return kind_; }
    virtual void setKind(int32_t kind) { kind_ = kind; }
    virtual void upgrade() {}
    virtual void downgrade() {}

    // Notifications ------------------------------------------------------------------------------
    // YES invalidates the size and posts SDMPartModifiedNotification; always afterwards posts
    // SDMPartRedrawNotification.
    void partModified(bool modified);
    virtual void addObserversInParts() {}
    virtual void removeObserversInParts() {}

    Ref<String> description() const override;

protected:
    // Logs that the kind leaves the operation to the base and answers nothing.
    void logNotImplemented(const char* selector) const;

    int32_t status_ = Inactive;
    Size size_;
    bool sizeValid_ = false;
    int16_t level_ = 0;
    int32_t kind_ = PlainKind;
    Ref<OVObject> identifierClass_;
    bool isTextFormula_ = false;
    bool mappingMode_ = false;
    float fontSize_ = 12;
    float middleline_ = 0;
    float ascender_ = 0;
    bool hasAscender_ = false;
};
