#pragma once

#include "Docuvane/Formulas/Parts/SDMSchemePart.h"

class SDMFencer;
class SDMFunction;
class SDMSubPart;
class SDMTextPart;

// A function of the function table applied to its argument (slot 0): sin x, ln(a + b). With a
// limit row (slot 1, one level smaller, set under the name) it is a limit-like operator and is
// never fenced. The name is a text part of the function-name kind, owned by the part but no child.
class SDMFunctionPart : public SDMSchemePart {
    OBJECT_CLASS(SDMFunctionPart)
public:
    SDMFunctionPart();
    ~SDMFunctionPart() override;

    int16_t numberOfChildren(bool optionalSlotsPresent) const override { return optionalSlotsPresent ? 2 : 1; }
    std::vector<std::string_view> acceptedQualifiers() const override { return {"limit"}; }
    std::vector<std::string_view> qualifiers() const override { return {"limit"}; }
    std::optional<int32_t> indexForQualifier(std::string_view) const override { return 1; }

    // One empty argument row; with limit parts also a limit row holding them.
    void initWithFunction(SDMFunction* function, const SDMPartList* limitParts = nullptr);

    SDMFunction* function() const noexcept { return function_.get(); }
    SDMExpressionPart* argument() const { return slotAtIndex(0); }
    bool hasLimit() const { return parts_.size() > 1; }
    SDMExpressionPart* limit() const { return hasLimit() ? slotAtIndex(1) : nullptr; }
    void setSubParts(const SDMPartList& parts);
    // The name: the name text part, else the subscripted name of a mapping.
    SDMPart* namePart() const;

    void setLevel(int16_t level) override;
    virtual float distanceBetweenNameAndArgument() const { return 0.3f * defaultFontSize(); }
    virtual bool shouldHaveFencer();
    SDMFencer* fencer();
    // Adds an empty limit row and puts the caret into it.
    void upgrade() override;
    // Removes the limit row.
    void downgrade() override;

    // "name(argument)" in underscore forms.
    virtual Ref<String> functionName();
    Ref<String> identifierNameUnderscoreRepresentation() override { return functionName(); }
    Ref<String> identifierClassName() override;

    Size size() override;
    Rect functionNameRect() const noexcept { return functionNameRect_; }
    Rect argumentRect() const;
    Rect limitRect() const;
    void drawWithFrame(Rect frame, Object* view) override;
    Ref<String> latexRepresentation() override;
    Ref<String> mathmlWithSuppressApplyForOperator(OVObject* suppressedOperator) override;
    Ref<Number> scalarForCoefficientDic(const Dictionary* coefficients, const String* argumentKey) override;

protected:
    Ref<SDMFunction> function_;
    Ref<SDMTextPart> functionNamePart_;
    Ref<SDMSubPart> subPart_;

private:
    Ref<SDMFencer> fencer_;
    Rect functionNameRect_;
};

// A user-defined mapping applied to its arguments, f(x, y) or xᵢ(t): the argument row holds the
// argument parts with "," separators between them, and is always fenced. The name is a text part
// of the mapping-identifier kind or a subscript part.
class SDMMappingPart : public SDMFunctionPart {
    OBJECT_CLASS(SDMMappingPart)
public:
    void initWithName(const String& name, const SDMPartList& argumentParts);
    void initWithSubPart(Ref<SDMSubPart> subPart, const SDMPartList& argumentParts);
    // Each argument name becomes an identifier, a vector when it is among the vector names.
    void initWithName(const String& name, const std::vector<Ref<String>>& arguments, const std::vector<Ref<String>>& vectorArguments);
    void initWithSubPart(Ref<SDMSubPart> subPart, const std::vector<Ref<String>>& arguments, const std::vector<Ref<String>>& vectorArguments);

    const SDMPartList& argumentParts() const noexcept { return argumentParts_; }
    Ref<Array> arguments();
    SDMTextPart* functionNamePart() const noexcept { return functionNamePart_.get(); }
    SDMSubPart* subPart() const noexcept { return subPart_.get(); }
    bool isVector() const noexcept { return vector_; }
    void setVector(bool flag);
    void setAccent(int32_t accent);

    bool isMappingPart() const override { return true; }
    float distanceBetweenNameAndArgument() const override { return 0.1f * defaultFontSize(); }
    bool shouldHaveFencer() override { return true; }
    // "name(a,b)" with the arguments' underscore forms.
    Ref<String> functionName() override;
    // The part's identifier class, else a scalar.
    Ref<String> identifierClassName() override;
    Ref<String> latexRepresentation() override;
    Ref<String> mathmlWithSuppressApplyForOperator(OVObject* suppressedOperator) override;

private:
    void initializeWithArgumentParts(const SDMPartList& argumentParts);
    // The name's text part, or the base of the subscripted name.
    SDMTextPart* nameText() const;

    SDMPartList argumentParts_;
    bool vector_ = false;
};

// The underscore form of parts: identifiers as x_1, other leaves as they stand, joined without
// blanks.
Ref<String> underscoreFormOfParts(const SDMPartList& parts);
