// The formula carrier as the evaluator of formulas for function graphs and simulations, and its
// class operations.
#include "Docuvane/Documents/SDMFormulaCarrier.h"

#include "Docuvane/Formulas/Kinds/SDMFunctionParts.h"
#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"
#include "Docuvane/Formulas/Text/SDMWellKnownCoefficients.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <atomic>

namespace {

// One flag for the whole process, not one per carrier; being atomic, it can be set and read from
// different threads without a data race.
std::atomic<bool> formulaDissolveAll {false};

} // namespace

Ref<String> SDMFormulaCarrier::assignmentIdentifier() const { return part_->assignmentIdentifier(); }

// The cast gives nil when the formula starts with any other kind of part; hasMappingPart,
// functionArguments and assignmentOfMappingPart rely on that.
SDMMappingPart* SDMFormulaCarrier::mappingPart() const { return as<SDMMappingPart>(part_->firstPart()); }

Ref<Array> SDMFormulaCarrier::assignmentOfMappingPart() const
{
    if (!mappingPart())
        return nullptr;
    auto parts = MutableArray::array();
    // Part 0 is the mapping and part 1 the "=", so the right side starts at index 2. A formula
    // that ends before that gives an empty array, not nil.
    for (size_t index = 2; index < part_->parts().size(); ++index)
        parts->addObject(part_->parts()[index].get());
    return parts;
}

Ref<Array> SDMFormulaCarrier::functionArguments() const
{
    SDMMappingPart* mapping = mappingPart();
    return mapping ? mapping->arguments() : nullptr;
}

Ref<Array> SDMFormulaCarrier::functionCoefficients() const
{
    Ref<Array> arguments = functionArguments();
    auto coefficients = MutableArray::array();
    // The array is held: a loop over the elements of a temporary would read freed memory.
    Ref<Array> identifiers = part_->identifiers();
    for (const Ref<Object>& name : identifiers->elements()) {
        // Order of first appearance is kept: identifiers x, a, x, b, a with the argument x give a,
        // b. Without a mapping there are no arguments and every identifier counts as a
        // coefficient.
        if (!coefficients->containsObject(name.get()) && !(arguments && arguments->containsObject(name.get())))
            coefficients->addObject(name.get());
    }
    return coefficients;
}

Ref<Array> SDMFormulaCarrier::leftIdentifiers() const { return part_->leftIdentifiers(); }

Ref<Array> SDMFormulaCarrier::rightIdentifiers() const { return part_->rightIdentifiers(); }

Ref<Array> SDMFormulaCarrier::identifiers() const { return part_->identifiers(); }

void SDMFormulaCarrier::setIdentifierClassesWithIdentifierDic(Dictionary* identifierDic) { part_->setIdentifierClassesWithIdentifierDic(identifierDic); }

void SDMFormulaCarrier::determineArgumentKeyWithCoeefficientDic(const Dictionary* coefficients)
{
    // scalarForArgument depends on the key found here, so this has to run before it and again when
    // the set of known coefficients changes. For f(x, t) with a value for t the key is x.
    argumentKey_ = nullptr;
    Ref<Array> arguments = functionArguments();
    if (!arguments)
        return;
    for (const Ref<Object>& argument : arguments->elements()) {
        auto* name = as<String>(argument.get());
        if (!name || (coefficients && coefficients->objectForKey(*name)))
            continue;
        // A second argument without a value makes the choice ambiguous: the key is cleared again
        // and the search ends, so f(x, t) with neither known has no key.
        if (argumentKey_) {
            argumentKey_ = nullptr;
            return;
        }
        argumentKey_ = name;
    }
}

Ref<Number> SDMFormulaCarrier::scalarForArgument(Number* argument, const Dictionary* coefficients, SDMCurveDicGenerator* generator) const
{
    if (!argument || !argumentKey_)
        return part_->scalarForCoefficientDic(coefficients, argumentKey_.get());
    // The argument is the value of its variable: a value is the formula's at the argument.
    auto bound = coefficients ? MutableDictionary::withDictionary(*coefficients) : MutableDictionary::dictionary();
    // The argument is put into a dictionary made for this call, so the caller's coefficients stay
    // unchanged and a coefficient of the same name gives way to the argument.
    bound->setObjectForKey(argument, *argumentKey_);
    Ref<Number> value = part_->scalarForCoefficientDic(bound.get(), argumentKey_.get());
    // The other curves are asked for only when the formula has no value by itself; the second
    // evaluation below may still give nil.
    if (value || !generator)
        return value;
    if (Ref<Dictionary> curves = generator->valueDicForCurrentIndex())
        bound->addEntriesFromDictionary(*curves);
    return part_->scalarForCoefficientDic(bound.get(), argumentKey_.get());
}

// The key is the carrier's address, so it identifies the carrier only as long as that carrier
// lives.
Ref<Number> SDMFormulaCarrier::dicKey() const { return Number::numberWithUnsignedLongLong(reinterpret_cast<uintptr_t>(this)); }

void SDMFormulaCarrier::setDissolveAll(bool flag) { formulaDissolveAll = flag; }

bool SDMFormulaCarrier::dissolveAll() { return formulaDissolveAll; }

// The leading "::" picks the free function; without it the name would find this method and call
// itself without end.
Ref<Number> SDMFormulaCarrier::valueForWellKnownCoefficientWithName(const String& name) { return ::valueForWellKnownCoefficientWithName(name); }

Ref<String> SDMFormulaCarrier::functionNameForMathML(const String& mathml)
{
    static const Ref<String> start = "<apply><eq/><apply><ci>"_s;
    if (!mathml.hasPrefix(*start))
        return nullptr;
    // The search starts behind the 23 characters of the prefix. In "<apply><eq/><apply><ci>f</ci>"
    // the end tag is found at 24, which gives the range from 23 with length 1, "f".
    Range end = mathml.rangeOfString(*"</ci>"_s, 0, Range {start->length(), mathml.length() - start->length()});
    return end.found() ? mathml.substringWithRange(Range {start->length(), end.location - start->length()}) : nullptr;
}

Ref<Color> SDMFormulaCarrier::colorForFormulaIntermediate(OVObject& intermediate)
{
    auto* formula = as<OVObject>(nilForNull(intermediate.valueForKey(*"formula"_s)).get());
    if (!formula)
        return nullptr;
    // The colour is kept on the formula record, so colorString is read only while none is stored
    // there; an empty or missing string stores nil and is tried again next time.
    Ref<Color> color(as<Color>(formula->iVarObjectForKey(*"color"_s)));
    if (!color) {
        auto* text = as<String>(nilForNull(intermediate.valueForKey(*"colorString"_s)).get());
        color = text && text->length() > 0 ? Color::colorWithString(*text) : nullptr;
        formula->setIVarObject(color.get(), *"color"_s);
    }
    // Unlike the colour, the label is taken over on each call, so a changed label in the row
    // reaches the record.
    formula->setIVarObject(nilForNull(intermediate.valueForKey(*"label"_s)).get(), *"label"_s);
    return color;
}

void SDMFormulaCarrier::populatePropertiesFromFormula(OVObject& from, OVObject& to)
{
    to.takeValueForKey(nilForNull(from.valueForKey(*"mathxml"_s)).get(), "mathxml"_s.get());
}
