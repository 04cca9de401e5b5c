// Formulas the document text view derives from a formula and places after it: a copy, the
// simplified copy, the derivative by a variable, and the graph of a mapping formula. The symbolic
// work is the formula engine's rewriting; this file builds its input and places the results.
#include "Docuvane/Desktop/SDMDocumentTextView.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Docuvane/Documents/SDMDocumentQueries.h"
#include "Docuvane/Documents/SDMElementParser.h"
#include "Docuvane/Documents/SDMTextStorage.h"
#include "Docuvane/Formulas/Kinds/SDMFunctionParts.h"
#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"
#include "Docuvane/Formulas/Text/SDMTextPart.h"
#include "Docuvane/Formulas/Rewriting/SDMExpressionPartSimplification.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Graphics/Text/TextAttachment.h"
#include "Platform/Gui/Application/Application.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Reads the two sides of an equation from its MathML, forms new MathML from them or from the whole
// formula, and sets the result as a new formula on its own line. The derivative goes below the
// source's whole line, a copy directly behind the source formula; both end in placeNewFormula. The
// placing helpers edit the storage without asking the change check, so the public methods ask it
// before calling them. Positions are character indexes in which an attachment counts as one, so
// each inserted line feed or formula moves what follows by one.
struct Equation {
    std::u16string leftName;
    std::u16string right;
};

// "<apply><eq/>left ... right</apply>": the contents of the first operand after "eq" (its name)
// and the raw text of the last; nothing for MathML of another form.
std::optional<Equation> equationOf(const String& mathml)
{
    std::u16string_view text = mathml.characters();
    SDMParsedElement outer;
    SDMElementScan scan;
    const size_t start = text.find(u'<');
    if (start == std::u16string_view::npos || !SDMParseElement(text, start, outer, scan) || outer.name != u"apply")
        return std::nullopt;
    // Each child is kept with the position of its opening bracket, because the right side is later
    // cut out with its own tags.
    std::vector<std::pair<size_t, SDMParsedElement>> children;
    for (size_t at = outer.contentsStart; at < outer.contentsEnd;) {
        // The view is cut at the end of the outer contents but still begins at 0, so positions
        // found in it are valid in the whole text and the closing tag of the outer element is not
        // taken for a child.
        const size_t open = text.substr(0, outer.contentsEnd).find(u'<', at);
        SDMParsedElement child;
        if (open == std::u16string_view::npos || !SDMParseElement(text.substr(0, outer.contentsEnd), open, child, scan))
            break;
        at = child.stop;
        children.emplace_back(open, child);
    }
    // Needs the eq element and at least two operands. In a chain such as a = b = c the left side
    // is a and the right side is c.
    if (children.size() < 3 || children.front().second.name != u"eq")
        return std::nullopt;
    const SDMParsedElement& left = children[1].second;
    const auto& [rightStart, right] = children.back();
    return Equation {std::u16string(text.substr(left.contentsStart, left.contentsEnd - left.contentsStart)),
        std::u16string(text.substr(rightStart, right.stop - rightStart))};
}

} // namespace

// Settles the function's name and arguments, builds the left side as primed name and the right
// side as an unevaluated derivative, and lets the simplifier work out the whole equation. For f(x)
// = x² it submits f'(x) = d/dx x².
void SDMDocumentTextView::derivateFormulaCarrier(SDMFormulaCarrier& carrier, const String& variable, Dictionary*)
{
    Ref<SDMFormulaCarrier> keep(&carrier);
    SDMTextStorage* document = documentStorage();
    Dictionary* identifierDic = document ? document->identifierDic() : nullptr;
    SDMMappingPart* mapping = carrier.mappingPart();
    Ref<String> mathml = carrier.mathml();
    std::optional<Equation> equation = mathml ? equationOf(*mathml) : std::nullopt;
    std::u16string functionName;
    std::vector<Ref<String>> arguments;
    // A named variable is the sole argument and works for a plain equation too, whose left side
    // then gives the name. Without a variable just a mapping will do, since its own arguments are
    // needed.
    if (variable.length() > 0 && equation) {
        functionName = mapping && mapping->functionNamePart() ? mapping->functionNamePart()->contents()->characters() : equation->leftName;
        arguments.push_back(String::withCharacters(variable.characters()));
    } else if (variable.length() == 0 && mapping && equation) {
        functionName = mapping->functionNamePart() ? mapping->functionNamePart()->contents()->characters() : u"";
        if (Ref<Array> mappingArguments = mapping->arguments())
            for (const Ref<Object>& argument : *mappingArguments)
                if (auto* name = as<String>(argument.get()))
                    arguments.push_back(name);
    }
    // Cuts a name such as f(x) down to f. Without a parenthesis find returns npos and the name
    // stays whole.
    functionName = functionName.substr(0, functionName.find(u'('));
    SRLog("functionName %@ arguments %d expression %@", String::withCharacters(functionName).get(), static_cast<int>(arguments.size()),
        equation ? String::withCharacters(equation->right).get() : nullptr);
    if (functionName.empty() || arguments.empty() || !equation || equation->right.empty()) {
        Application::beep();
        return;
    }
    const Ref<String> derivedName = String::withCharacters(functionName + u"'");
    Ref<String> left;
    // A mapping keeps its form, giving f'(x); a plain equation such as y = ... gets the single
    // identifier y'.
    if (mapping) {
        auto derived = make<SDMMappingPart>();
        derived->initWithName(*derivedName, arguments, {});
        left = SDMExpressionPart::mathmlForParts({derived});
    } else {
        auto name = make<SDMTextPart>();
        name->setContents(*derivedName);
        name->setKind(SDMPart::IdentifierKind);
        left = SDMExpressionPart::mathmlForParts({name});
    }
    // Differentiates by the last argument: for a mapping of x and t that is t, while the left side
    // still lists both.
    const std::string derivative = "<apply><eq/>" + (left ? left->utf8() : std::string()) + "<apply><diff/><bvar><ci>" + arguments.back()->utf8()
        + "</ci></bvar>" + String::withCharacters(equation->right)->utf8() + "</apply></apply>";
    Ref<String> simplified = SDMExpressionPartSimplification::completelySimplifiedMathML(*String::withUTF8(derivative));
    // The place of the new line is not worked out yet, so the check is asked without a location; a
    // view that is not editable refuses here, before any text changes.
    if (!simplified || !changeAllowed(Range {SDMNotFound, 0}))
        return;
    placeNewFormulaAfterLineOf(carrier, *simplified);
}

Ref<SDMFormulaCarrier> SDMDocumentTextView::placeNewFormulaAfterLineOf(SDMFormulaCarrier& carrier, const String& mathml)
{
    TextStorage& storage = textStorage();
    const Range formulaRange = rangeOfTextAttachment(storage, carrier);
    if (formulaRange.location == SDMNotFound)
        return nullptr;
    // After the formula's whole line, ending that line first when the text ends without a line feed.
    const Range line = lineRangeAtIndex(storage.string()->characters(), formulaRange.end());
    size_t at = line.end();
    if (line.length > 0 && storage.string()->characters()[at - 1] != u'\n') {
        insertLineFeed(at);
        ++at;
    }
    return placeNewFormula(at, mathml, carrier);
}

// The copy goes right behind the formula, so text that followed it on the line moves below the
// copy. dissolveAll has an effect just when simplified is set.
void SDMDocumentTextView::insertCopyBelowFormula(SDMFormulaCarrier& carrier, bool simplified, bool dissolveAll)
{
    Ref<SDMFormulaCarrier> keep(&carrier);
    Ref<String> mathml;
    if (simplified) {
        // The switch belongs to the carrier class, not to this formula, so it is turned off again
        // as soon as the result is read; otherwise later simplifications would compute values too.
        SDMFormulaCarrier::setDissolveAll(dissolveAll);
        mathml = carrier.simplifiedMathML();
        SDMFormulaCarrier::setDissolveAll(false);
    } else {
        mathml = carrier.mathml();
    }
    SRLog("simplifiedMathML %@", mathml.get());
    const Range formulaRange = rangeOfTextAttachment(textStorage(), carrier);
    if (!mathml || formulaRange.location == SDMNotFound || !changeAllowed(Range {formulaRange.end(), 0}))
        return;
    // The formula being edited is left before the text changes and the caret moves to the copy.
    leaveAttachment();
    insertLineFeed(formulaRange.end());
    // With the formula at 4 the line feed goes to 5 and the copy to 6; placeNewFormula then adds a
    // line feed at 7 and leaves the caret at 8.
    placeNewFormula(formulaRange.end() + 1, *mathml, carrier);
}

// Expects the index to be at the start of a line, which its callers arrange with a line feed
// before it. Adds the formula and the line feed ending its line, two characters in all.
Ref<SDMFormulaCarrier> SDMDocumentTextView::placeNewFormula(size_t at, const String& mathml, SDMFormulaCarrier& source)
{
    TextStorage& storage = textStorage();
    SDMTextStorage* document = documentStorage();
    Dictionary* identifierDic = document ? document->identifierDic() : nullptr;
    Range run;
    OVObject* section = sectionAtIndexLongestEffectiveRange(storage, at, run, true);
    auto carrier = SDMFormulaCarrier::carrierWithSection(section, nullptr, false, nullptr, nullptr, identifierDic);
    // MathML the carrier refuses is replaced by the source's own, so the new line shows the
    // unchanged formula instead of an empty one.
    if (!carrier->setMathml(mathml, identifierDic)) {
        SRLog("bad simplifiedMathML");
        if (Ref<String> original = source.mathml())
            carrier->setMathml(*original, identifierDic);
    }
    SRLog("after setting simplifiedMathML %@", carrier->mathml().get());
    setSelectedRange(Range {at, 0});
    placeAttachment(*carrier, Range {at, 0});
    insertLineFeed(at + 1);
    setSelectedRange(Range {at + 2, 0});
    return carrier;
}

void SDMDocumentTextView::insertLineFeed(size_t at)
{
    TextStorage& storage = textStorage();
    // Takes the attributes of the character before the index, or of the first one at index 0; an
    // empty text gives none. At 5 in a text of 5 characters, index 4 is read.
    Dictionary* neighbour = storage.length() > 0 ? storage.attributesAtIndex(std::min(at, storage.length()) - (at > 0 ? 1 : 0), nullptr) : nullptr;
    auto attributes = neighbour ? as<MutableDictionary>(neighbour->mutableCopy()) : MutableDictionary::dictionary();
    // That neighbour is often a formula. Without these removals the line feed would carry its
    // attachment and formula attributes, or prolong a link, and be taken for part of it.
    attributes->removeObjectForKey(*String::withUTF8(AttachmentAttributeName));
    attributes->removeObjectForKey(SDMFormulaAttributeName());
    attributes->removeObjectForKey(SDMLinkAttributeName());
    storage.beginEditing();
    storage.replaceCharactersInRange(Range {at, 0}, *make<AttributedString>("\n"_s, attributes.get()));
    storage.endEditing();
    didChangeText();
}

void SDMDocumentTextView::graphOfMappingFormula(SDMFormulaCarrier& carrier, size_t index)
{
    if (!isDocumentEditable())
        return;
    SRLog("attachment %@", &carrier);
    if (!carrier.hasMappingPart()) {
        Application::beep();
        SRErrorManager::errorCode(2, *"Docuvane"_s);
        return;
    }
    // Nothing is made, not even the formula's record, while graphs are not part of the program.
    OVEditingContext* context = editingContext();
    // Gathers the conditions that createFunctionGraphForFormula and placeFigure test later,
    // because the former may already have made the formula's record when it reaches its own test.
    const bool graphsPresent = Class::named("SDMFunctionGraph2DCarrier") && SDMCarrierRegistry::hasCarrier("functionGraph2D") && context
        && context->entityNamed(*"SDM_FunctionGraph2D"_s, false) && context->entityNamed(*"SDM_FunctionGraph2DFormula"_s, false);
    if (!graphsPresent) {
        SRLog("The graph of %@ is not available: graphs are not part of this program", &carrier);
        Application::beep();
        return;
    }
    createFunctionGraphForFormula(carrier, index);
}
