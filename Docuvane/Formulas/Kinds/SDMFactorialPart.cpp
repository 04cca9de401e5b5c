/*
 * Turns a text part into its own factorial: the contents stay the bare operand, and the
 * exclamation mark or factorial operator is added when the part is drawn or written. For a number
 * the value is computed from those same contents.
 */
#include "Docuvane/Formulas/Kinds/SDMFactorialPart.h"

#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"

DEFINE_CLASS(SDMFactorialPart, SDMTextPart);

// Copies what the text part shows and how it is classed, and only reads from the source.
void SDMFactorialPart::takeOverTextPart(SDMTextPart& part)
{
    setKind(part.kind());
    setIdentifierClass(part.identifierClass());
    setVector(part.isVector());
    setAccent(part.accent());
    setContents(*part.contents());
}

// The mark is added to the run alone. Were it stored in the contents, it would be written twice
// and end up inside the MathML operand.
std::vector<SDMTextPart::TextRun> SDMFactorialPart::textRuns() const
{
    return {TextRun {String::withCharacters(contents()->characters() + u"!"), font()}};
}

Ref<String> SDMFactorialPart::latexRepresentation() { return String::withCharacters(SDMTextPart::latexRepresentation()->characters() + u"!"); }

Ref<String> SDMFactorialPart::mathmlWithSuppressApplyForOperator(OVObject* suppressedOperator)
{
    Ref<String> operand = SDMTextPart::mathmlWithSuppressApplyForOperator(suppressedOperator);
    // A kind written as bare text would not be read as the operand: it is written as an
    // identifier.
    if (!operand->hasPrefix(*"<"_s))
        operand = identifierElement(*mathmlText(*contents()), identifierClass(), accent());
    return String::withCharacters(u"<apply><factorial/>" + operand->characters() + u"</apply>");
}

Ref<Number> SDMFactorialPart::scalarForCoefficientDic(const Dictionary*, const String*)
{
    if (kind_ != NumberKind)
        return nullptr;
    // The negated test also turns away NaN, for which every comparison is false.
    const double value = contents()->doubleValue();
    if (!(value >= 0) || value >= LargestArgument + 1)
        return nullptr;
    // The product is 32 bits wide and 12! = 479001600 is the last factorial that fits, so
    // LargestArgument must not go beyond 12. For 4 the loop gives 4 · 3 · 2 = 24; for 0 and 1 it
    // does not run and the result is 1.
    int32_t product = 1;
    for (int32_t factor = static_cast<int32_t>(value); factor >= 2; --factor)
        product *= factor;
    return Number::numberWithInt(product);
}
