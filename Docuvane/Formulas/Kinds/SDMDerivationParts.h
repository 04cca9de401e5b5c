#pragma once

#include "Docuvane/Formulas/Kinds/SDMFractionPart.h"
#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"

#include <optional>

class SDMFencer;
class SDMTextPart;

// The numerator of a derivative: the differential sign (d, or ∂ when partial) with the degree as
// a small number above it, then the differentiated expression (slot 0), fenced unless it is a
// single text part.
class SDMDerivationEnumerator : public SDMSchemePart {
    OBJECT_CLASS(SDMDerivationEnumerator)
public:
    SDMDerivationEnumerator();
    ~SDMDerivationEnumerator() override;

    int16_t numberOfChildren(bool) const override { return 1; }
    void init() override;

    SDMExpressionPart* argument() const;
    void setSubParts(const SDMPartList& parts);
    SDMTextPart* functionNamePart() const noexcept { return functionNamePart_.get(); }
    SDMTextPart* degreePart() const noexcept { return degreePart_.get(); }
    uint32_t degree() const noexcept { return degree_; }
    void setDegree(uint32_t degree);
    // "∂" or "d"; a change marks the part modified.
    void setDForPartial(bool partial);
    bool shouldHaveFencer();
    SDMFencer* fencer();

    void setLevel(int16_t level) override;
    // The cursor always goes into the expression.
    bool activateFromLeft(bool fromLeft, bool deep) override;
    Size size() override;
    void drawWithFrame(Rect frame, Object* view) override;
    Ref<String> latexRepresentation() override;

private:
    Ref<SDMTextPart> functionNamePart_;
    Ref<SDMTextPart> degreePart_;
    uint32_t degree_ = 1;
    Ref<SDMFencer> fencer_;
    Rect functionNameRect_;
    Rect degreeRect_;
};

// One variable of a derivative's denominator: its presentation name, and its degree when written
// as a power.
struct SDMBoundVariable {
    Ref<String> identifier;
    Ref<String> degree;
};

// The denominator of a derivative: a row of differentials, dx, or powers dx² whose exponent is a
// number.
class SDMDerivationDenominator : public SDMExpressionPart {
    OBJECT_CLASS(SDMDerivationDenominator)
public:
    // Every differential gets "d" or "∂" in front.
    void setDForPartial(bool partial);
    // The variables in row order; parts that are no differentials are skipped.
    std::vector<SDMBoundVariable> bvarDics();
    // The sum of the variables' degrees.
    uint32_t totalDegree();
    void numberOfPartsChanged() override;

private:
    std::optional<uint32_t> totalDegree_;
};

// d/dx f: a fraction of an SDMDerivationEnumerator over an SDMDerivationDenominator. It is
// partial when the expression is a mapping of several arguments. Derivatives have no numeric
// value: they are differentiated by the rewrite rules.
class SDMDerivationPart : public SDMFractionPart {
    OBJECT_CLASS(SDMDerivationPart)
public:
    std::string_view tag() const override { return "diff"; }
    std::vector<std::string_view> acceptedQualifiers() const override { return {"bvar"}; }
    bool qualifierArrayApproach() const override { return true; }
    Ref<SDMParentPart> createExpressionPartForIndex(unsigned index) override;
    // The slots, then from each element: a "bvar" becomes a differential of the denominator (a
    // power with its "degree"), any other element the differentiated expression.
    void initWithArrayQualifierArray(const std::vector<SDMPartList>* childLists, const Array* qualifierArray, Dictionary* identifierDic) override;

    SDMDerivationEnumerator* enumerator() const;
    SDMDerivationDenominator* denominator() const;
    virtual bool isPartial();
    // The numerator's degree follows the denominator, the signs follow the numerator.
    void handleNotification(Notification& notification) override;
    Ref<String> identifierClassName() override;
    Ref<String> mathmlWithSuppressApplyForOperator(OVObject* suppressedOperator) override;

private:
    void takeDegreeAndSigns();
};

class SDMPartialDerivationPart : public SDMDerivationPart {
    OBJECT_CLASS(SDMPartialDerivationPart)
public:
    std::string_view tag() const override { return "partialdiff"; }
    bool isPartial() override { return true; }
};
