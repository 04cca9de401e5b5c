#pragma once

#include "Docuvane/Formulas/Parts/SDMSchemePart.h"

class SDMFencer;
class SDMStroke;

// A small script beside a base: slot 0 is the base (at the part's level), slot 1 the script (one
// level smaller). The part aligns with its neighbours by its base: its lines are the base's, moved
// to where the base sits.
class SDMScriptPart : public SDMSchemePart {
    OBJECT_CLASS(SDMScriptPart)
public:
    int16_t numberOfChildren(bool) const override { return 2; }

    virtual SDMExpressionPart* basePart();
    void setLevel(int16_t level) override;

    float middleline() override;
    float ascender() override;
    // The base's: the part stands on the row's baseline unless its base is centred.
    bool hasAscender() override;

protected:
    // The base's placement rectangle after a layout.
    Rect baseRect();
};

// An index below the base that makes the pair one identifier: x₁ is the identifier x_1 with its
// own identifier class and its own entry among the coefficients. The index takes letters and
// digits only, or, when the user default AllowVersatileSubPartIndexes is "YES", anything but
// parentheses. The base can be entered neither by a click nor by the down arrow.
class SDMSubPart : public SDMScriptPart {
    OBJECT_CLASS(SDMSubPart)
public:
    std::string_view tag() const override { return "sub"; }
    Ref<SDMParentPart> createExpressionPartForIndex(unsigned index) override;
    bool isSubPart() const override { return true; }

    // Also keeps the cursor from entering the base.
    SDMExpressionPart* basePart() override;
    // The index row; each access makes it (and its children) kind 0.
    SDMExpressionPart* subPart();

    // "<msub>" of base and index; an identifier wrapped in "<ci>" with the base's class and accent.
    Ref<String> mathmlWithSuppressApplyForOperator(OVObject* suppressedOperator) override;
    // "base_index" from the first children of base and index; none while either is empty.
    Ref<String> identifierNameUnderscoreRepresentation() override;
    // The one underscore name when base and index begin with text parts.
    Ref<Array> identifiers() override;
    // The dictionary's class of the underscore name, else its vector or scalar class.
    void setIdentifierClassesWithIdentifierDic(Dictionary* identifierDic) override;
    Ref<String> identifierClassName() override;
    bool isGradientOperator() override;
    bool isVector();
    void setAccent(int32_t accent);
    void setVector(bool flag);
    // An active child answers alone: strokes it refuses are not navigated here.
    bool handleStroke(SDMStroke& stroke) override;

    Size size() override;
    Ref<String> latexRepresentation() override;
    // The coefficient of the underscore name.
    Ref<Number> scalarForCoefficientDic(const Dictionary* coefficients, const String* argumentKey) override;
};

// An exponent above the base; a compound base (several children, or a fraction) is put in round
// parentheses.
class SDMSuperPart : public SDMScriptPart {
    OBJECT_CLASS(SDMSuperPart)
public:
    SDMSuperPart();
    ~SDMSuperPart() override;

    std::string_view tag() const override { return "power"; }
    SDMExpressionPart* superPart() const;
    bool shouldHaveFencer();
    // The parentheses while the base needs them; none otherwise.
    SDMFencer* fencer();

    Size size() override;
    Ref<String> latexRepresentation() override;
    // The base raised to the exponent.
    Ref<Number> scalarForCoefficientDic(const Dictionary* coefficients, const String* argumentKey) override;
    Ref<String> identifierClassName() override;

private:
    Ref<SDMFencer> fencer_;
};
