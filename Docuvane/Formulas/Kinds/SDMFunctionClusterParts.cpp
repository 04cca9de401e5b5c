/*
 * Evaluates and writes a piecewise function whose pieces carry their formulas as MathML. The
 * cluster looks up the variable's value, asks its segments in row order and lets the first one
 * that claims the value compute the result. A segment turns its MathML into an expression at its
 * first evaluation and reuses that expression afterwards, so the MathML and the identifier
 * dictionary have to be set before then.
 */
#include "Docuvane/Formulas/Kinds/SDMFunctionClusterParts.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Formulas/MathML/SDMPartGeneration.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

DEFINE_CLASS(SDMFunctionClusterSegmentPart, SDMTextPart);
DEFINE_CLASS(SDMFunctionClusterPart, SDMExpressionPart);

// The formula starts as an empty string rather than null because evaluation dereferences it.
SDMFunctionClusterSegmentPart::SDMFunctionClusterSegmentPart() : functionMathML_(String::string()) {}
SDMFunctionClusterSegmentPart::~SDMFunctionClusterSegmentPart() = default;

void SDMFunctionClusterSegmentPart::setStart(double start, double stop)
{
    start_ = start;
    stop_ = stop;
    // The label is rewritten in full, which also removes a stop added by markAsLastPart(). %G
    // shows six significant digits; the stored bounds keep full precision.
    setContents(*String::format("[%G]", start));
    setKind(PiecewiseSegmentKind);
}

void SDMFunctionClusterSegmentPart::markAsLastPart() { setContents(*String::format("[%G] [%G]", start_, stop_)); }

void SDMFunctionClusterSegmentPart::setFunctionMathML(const String& mathml) { functionMathML_ = String::withCharacters(mathml.characters()); }

void SDMFunctionClusterSegmentPart::setIdentifierClassesWithIdentifierDic(Dictionary* identifierDic)
{
    SDMTextPart::setIdentifierClassesWithIdentifierDic(identifierDic);
    identifierDic_ = identifierDic;
}

bool SDMFunctionClusterSegmentPart::responsibleForValue(const Number* value) const
{
    if (!value)
        return false;
    const double x = value->doubleValue();
    // Both ends belong to the interval, so with [0, 2] and [2, 5] the value 2 suits both segments
    // and the cluster takes the earlier one.
    return start_ <= x && x <= stop_;
}

Ref<Number> SDMFunctionClusterSegmentPart::scalarForCoefficientDic(const Dictionary* coefficients, const String* argumentKey)
{
    if (!calcPart_) {
        calcPart_ = make<SDMExpressionPart>();
        SDMPartGeneration::setMathml(*calcPart_, *functionMathML_, identifierDic_.get());
    }
    Ref<Number> value = calcPart_->scalarForCoefficientDic(coefficients, argumentKey);
    if (!value) {
        SRLog("%@ scalarForCoefficientDic argumentKey %@ failed! :-( _calcPart %@", this, argumentKey, calcPart_);
        SRLog("_functionMathML %@", functionMathML_);
    }
    return value;
}

Ref<String> SDMFunctionClusterSegmentPart::mathmlWithSuppressApplyForOperator(OVObject*)
{
    return String::format("<fclusterseg start=\"%G\" stop=\"%G\">%@</fclusterseg>", start_, stop_, functionMathML_);
}

Ref<String> SDMFunctionClusterPart::argument() const { return argument_ ? argument_ : "x"_s; }

void SDMFunctionClusterPart::numberOfPartsChanged()
{
    SDMExpressionPart::numberOfPartsChanged();
    // Segments are relabelled from scratch since the former last one may have moved inward:
    // appending [2, 5] after [0, 2] turns "[0] [2]" into "[0]" and gives the new one "[2] [5]".
    for (const Ref<SDMPart>& part : parts_) {
        if (auto* segment = as<SDMFunctionClusterSegmentPart>(part.get())) {
            if (part == parts_.back())
                segment->markAsLastPart();
            else
                segment->setStart(segment->start(), segment->stop());
        }
    }
}

Ref<Number> SDMFunctionClusterPart::scalarForCoefficientDic(const Dictionary* coefficients, const String* argumentKey)
{
    // The caller's key takes precedence over the stored name. The field is read directly, so the
    // "x" that argument() falls back to does not count as a key here.
    const String* key = argumentKey ? argumentKey : argument_.get();
    Ref<Number> value = key && coefficients ? Ref<Number>(as<Number>(nilForNull(coefficients->objectForKey(*key)))) : nullptr;
    SDMFunctionClusterSegmentPart* last = nullptr;
    for (const Ref<SDMPart>& part : parts_) {
        auto* segment = as<SDMFunctionClusterSegmentPart>(part.get());
        if (!segment)
            continue;
        if (segment->responsibleForValue(value.get()))
            return segment->scalarForCoefficientDic(coefficients, argumentKey);
        last = segment;
    }
    if (!key) {
        SRLog("Warning: No key! Cannot determine last measure");
        return nullptr;
    }
    if (!last)
        return nullptr;
    // The stop is entered in a copy, leaving the caller's coefficients unchanged. With [0, 2] and
    // [2, 5], x = 7 is computed at 5, and so is a missing value or one below 0.
    auto atStop = coefficients ? MutableDictionary::withDictionary(*coefficients) : MutableDictionary::dictionary();
    atStop->setObjectForKey(Number::numberWithDouble(last->stop()).get(), *key);
    return last->scalarForCoefficientDic(atStop.get(), argumentKey);
}

Ref<String> SDMFunctionClusterPart::mathmlWithSuppressApplyForOperator(OVObject*)
{
    std::u16string text = u"<fcluster argument=\"" + argument()->characters() + u"\">";
    for (const Ref<SDMPart>& part : parts_)
        text += part->mathml()->characters();
    return String::withCharacters(text + u"</fcluster>");
}
