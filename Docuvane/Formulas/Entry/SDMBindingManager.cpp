/*
 * Maps between a part's class name, its MathML tag and its stroke code through one static table.
 * The three lookups differ only in the test they hand to lastBindingWhere, which walks the table
 * from its end and answers null when no row matches. The table is filled by the first lookup and
 * shared from then on, so callers get references to the same binding objects, not copies.
 */
#include "Docuvane/Formulas/Entry/SDMBindingManager.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"

#include <functional>
#include <vector>

DEFINE_CLASS(SDMBinding, Object, c.keyAccessor("strokeNumber", &SDMBinding::strokeNumber););

// Builds strings of its own from the characters, so a binding does not hold on to the caller's
// String objects.
SDMBinding::SDMBinding(const String& className, const String& mathml, char16_t strokecode)
    : className_(String::withCharacters(className.characters()))
    , mathml_(String::withCharacters(mathml.characters()))
    , strokecode_(strokecode)
{
}

Ref<Number> SDMBinding::strokeNumber() const { return Number::numberWithInt(strokecode_); }

namespace {

const std::vector<Ref<SDMBinding>>& bindingTable()
{
    // A function-local static is initialized once, on first use, so the table does not depend on
    // the order in which other static objects are set up.
    static const std::vector<Ref<SDMBinding>> table = [] {
        struct Row {
            const char* className;
            const char* mathml;
            char16_t strokecode;
        };
        // Row order matters where a value repeats: sub and power both carry 0xE001, and the later
        // row wins. Moving sub below power would make that stroke find the subscript.
        static constexpr Row rows[] = {
            {"SDMPhysicalValuePart", "pv", 0xE002},
            {"SDMSubPart", "sub", 0xE001},
            {"SDMSuperPart", "power", 0xE001},
            {"SDMFractionPart", "divide", 0xE003},
            {"SDMIntegralPart", "int", 0xE004},
            {"SDMDIntegralPart", "dint", 0xE007},
            {"SDMSIntegralPart", "sint", 0xE008},
            {"SDMLIntegralPart", "lint", 0xE009},
            {"SDMAbsolutePart", "abs", 0xE00D},
            {"SDMRightBarPart", "rightbar", 0xE050},
            {"SDMBracketPart", "bracket", 0xE04F},
            {"SDMCurlyBracketPart", "curly", 0xE029},
            {"SDMSpikyBracketPart", "spiky", 0xE051},
            {"SDMDeterminedPart", "determined", 0xE00B},
            {"SDMRootPart", "root", 0xE010},
            {"SDMPartialDerivationPart", "partialdiff", 0xE04B},
            {"SDMDerivationPart", "diff", 0xE04A},
            {"SDMSumPart", "sum", 0xE021},
            {"SDMProductPart", "prod", 0xE022},
            {"SDMNOverKPart", "binom", 0xE011},
        };
        std::vector<Ref<SDMBinding>> bindings;
        for (const Row& row : rows)
            bindings.push_back(make<SDMBinding>(*String::withUTF8(row.className), *String::withUTF8(row.mathml), row.strokecode));
        return bindings;
    }();
    return table;
}

Ref<SDMBinding> lastBindingWhere(const std::function<bool(const SDMBinding&)>& matches)
{
    const std::vector<Ref<SDMBinding>>& table = bindingTable();
    // Walking backwards meets the later of two equal rows first: 0xE001 reaches SDMSuperPart
    // before SDMSubPart.
    for (auto binding = table.rbegin(); binding != table.rend(); ++binding) {
        if (matches(**binding))
            return *binding;
    }
    return nullptr;
}

} // namespace

Ref<SDMBinding> SDMBindingManager::bindingForStroke(char16_t strokecode)
{
    return lastBindingWhere([strokecode](const SDMBinding& binding) { return binding.strokecode() == strokecode; });
}

Ref<SDMBinding> SDMBindingManager::bindingForMathML(const String& tag)
{
    return lastBindingWhere([&tag](const SDMBinding& binding) { return binding.mathml()->isEqualToString(&tag); });
}

Ref<SDMBinding> SDMBindingManager::bindingForClassName(const String& className)
{
    return lastBindingWhere([&className](const SDMBinding& binding) { return binding.className()->isEqualToString(&className); });
}
