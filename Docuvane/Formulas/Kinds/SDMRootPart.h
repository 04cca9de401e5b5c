#pragma once

#include "Docuvane/Formulas/Parts/SDMSchemePart.h"

// A square root, or an n-th root with its degree written small above the left end of the radical
// sign. Slot 0 is the radicand; the optional slot 1, the degree, exists only when given or added
// (upgrade) and is one level smaller. The sign is one stroked path of four segments.
class SDMRootPart : public SDMSchemePart {
    OBJECT_CLASS(SDMRootPart)
public:
    int16_t numberOfChildren(bool) const override { return 1; }
    std::string_view tag() const override { return "root"; }
    std::vector<std::string_view> acceptedQualifiers() const override { return {"degree"}; }
    // "degree" while the degree exists.
    std::vector<std::string_view> qualifiers() const override;
    std::optional<int32_t> indexForQualifier(std::string_view qualifier) const override;

    SDMExpressionPart* argument() const;
    // None for a square root.
    SDMExpressionPart* degree() const;
    bool hasDegree() const { return parts_.size() > 1; }

    void setLevel(int16_t level) override;
    // Adds an empty degree to a square root.
    void upgrade() override;
    // Removes the degree.
    void downgrade() override;

    Size size() override;

    Ref<String> latexRepresentation() override;
    // The radicand raised to 1 / degree; a degree without a value makes it a square root, a degree
    // of 0 leaves no value.
    Ref<Number> scalarForCoefficientDic(const Dictionary* coefficients, const String* argumentKey) override;
    Ref<String> identifierClassName() override;

private:
    void layOutSquareRoot(SDMExpressionPart& radicand, Size radicandSize);
    void layOutWithDegree(SDMExpressionPart& radicand, Size radicandSize, Size degreeSize);
};
