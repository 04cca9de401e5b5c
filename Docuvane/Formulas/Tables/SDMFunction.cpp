/*
 * Holds the functions a formula can apply and finds them by what the user types or by their MathML
 * name. The table is built on the first call of functions(), and the searches go through it from
 * start to end. The entries have no setters, so the objects handed out are the table's own, shared
 * ones. Where a single function is searched, a later entry wins over an earlier one of the same
 * name, since the loop does not stop at a match.
 */
#include "Docuvane/Formulas/Tables/SDMFunction.h"

#include "Entavo/Qualifiers/OVComparisonMethods.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(SDMFunction, Object);

SDMFunction::SDMFunction(Ref<String> screenRep, Ref<String> mathml, Ref<String> latex, int32_t arity, Ref<String> resultingClassName)
    : screenRep_(std::move(screenRep))
    , mathml_(std::move(mathml))
    , latex_(std::move(latex))
    , arity_(arity)
    , resultingClassName_(std::move(resultingClassName))
{
}

Ref<SDMFunction> SDMFunction::functionWithScreen(const String& screenRep, const String& mathml, const String* latex, int32_t arity,
    Ref<String> resultingClassName)
{
    return make<SDMFunction>(String::withCharacters(screenRep.characters()), String::withCharacters(mathml.characters()),
        latex ? String::withCharacters(latex->characters()) : nullptr, arity, std::move(resultingClassName));
}

Ref<String> SDMFunction::latex() const
{
    if (latex_)
        return latex_;
    return String::withCharacters(u"\\" + mathml_->characters());
}

namespace {

// Fills the table in the order that functionsForString() reports. Each entry gets arity 0, and a
// null LaTeX text leaves latex() to derive one from the MathML name, not the screen text: lap
// gives \laplacian.
Ref<Array> buildFunctionTable()
{
    const Ref<String> scalar = "StandardScalar"_s;
    auto table = MutableArray::array();
    auto add = [&](const char* screen, const char* mathml, const char* latex, const Ref<String>& resultClass) {
        Ref<String> latexText = latex ? String::withUTF8(latex) : nullptr;
        table->addObject(SDMFunction::functionWithScreen(*String::withUTF8(screen), *String::withUTF8(mathml), latexText.get(), 0, resultClass).get());
    };
    add("Span", "span", nullptr, scalar);
    for (const char* trigonometric : {"sin", "sinh", "arcsin", "arcsinh", "cos", "cosh", "arccos", "arccosh", "tan", "tanh", "arctan", "arctanh",
             "cot", "coth", "arccot", "arccoth", "sec", "sech", "arcsec", "arcsech", "csc", "csch", "arccsc", "arccsch"})
        add(trigonometric, trigonometric, nullptr, scalar);
    add("lim", "lim", nullptr, scalar);
    add("ln", "ln", nullptr, scalar);
    add("log", "log", nullptr, scalar);
    add("trans", "transpose", nullptr, scalar);
    add("div", "divergence", "\\mbox{div}\\,", scalar);
    add("grad", "grad", "\\mbox{grad}\\,", "StandardVector"_s);
    add("rot", "curl", "\\mbox{rot}\\,", "Standard3Vector"_s);
    add("lap", "laplacian", nullptr, scalar);
    add("det", "determinant", "\\det", scalar);
    return table;
}

} // namespace

const Array& SDMFunctionManager::functions()
{
    static const Ref<Array> table = buildFunctionTable();
    return *table;
}

Ref<SDMFunction> SDMFunctionManager::functionForScreen(const String& text) { return functionForScreen(text, nullptr); }

Ref<SDMFunction> SDMFunctionManager::functionForScreen(const String& text, bool* couldBecomeOne)
{
    Ref<SDMFunction> found;
    // Typing si gives the pattern si*, which sin and sinh match. A complete name matches its own
    // pattern too, so sin sets the flag besides being found.
    auto pattern = String::withCharacters(text.characters() + u"*");
    bool prefix = false;
    for (const Ref<Object>& element : functions().elements()) {
        // The unchecked cast relies on buildFunctionTable() adding nothing but SDMFunction
        // objects.
        auto* function = static_cast<SDMFunction*>(element.get());
        if (function->screenRep()->isEqualToString(&text))
            found = function;
        // The pattern test runs only if the caller asked for the flag, and no more once a match is
        // known.
        if (couldBecomeOne && !prefix)
            prefix = isLikeString(*function->screenRep(), pattern.get());
    }
    if (couldBecomeOne)
        *couldBecomeOne = prefix;
    return found;
}

// More than one name can fit: arcsin ends with both sin and arcsin and gives them in that order,
// so a caller that wants the longest name has to pick it.
Ref<Array> SDMFunctionManager::functionsForString(const String& text)
{
    auto names = MutableArray::array();
    for (const Ref<Object>& element : functions().elements()) {
        auto* function = static_cast<SDMFunction*>(element.get());
        if (text.hasSuffix(*function->screenRep()))
            names->addObject(function->screenRep().get());
    }
    return names;
}

Ref<SDMFunction> SDMFunctionManager::functionForMathML(const String& name)
{
    Ref<SDMFunction> found;
    for (const Ref<Object>& element : functions().elements()) {
        auto* function = static_cast<SDMFunction*>(element.get());
        if (function->mathml()->isEqualToString(&name))
            found = function;
    }
    return found;
}

// Negative zero is not below zero and comes back with its sign; NaN fails the comparison too and
// is returned as it is.
double dabs(double value) { return value < 0 ? -value : value; }
