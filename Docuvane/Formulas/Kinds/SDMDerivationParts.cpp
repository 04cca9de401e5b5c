/*
 * Lays out, reads and writes derivatives as a fraction: sign, degree and differentiated expression
 * above, a row of differentials below. Two facts cross between the slots: the denominator's summed
 * exponents become the numerator's degree, and the numerator's expression decides between d and ∂
 * for both. SDMDerivationPart carries them over after reading the qualifiers and again when a slot
 * reports a modification, with comparisons that keep an unchanged value from being reported anew.
 * The numerator must be initialised before it is measured, and measured before it is drawn,
 * because drawing uses the rectangles that measuring stored.
 */
#include "Docuvane/Formulas/Kinds/SDMDerivationParts.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Formulas/Decorations/SDMRectObject.h"
#include "Docuvane/Formulas/Kinds/SDMFunctionParts.h"
#include "Docuvane/Formulas/Kinds/SDMScriptParts.h"
#include "Docuvane/Formulas/Kinds/SDMSideBySide.h"
#include "Docuvane/Formulas/MathML/SDMPartGeneration.h"
#include "Docuvane/Formulas/Parts/SDMFencer.h"
#include "Docuvane/Formulas/Text/SDMTextPart.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Geometry/RectFunctions.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"

#include <cmath>
#include <string>

DEFINE_CLASS(SDMDerivationEnumerator, SDMSchemePart);
DEFINE_CLASS(SDMDerivationDenominator, SDMExpressionPart);
DEFINE_CLASS(SDMDerivationPart, SDMFractionPart);
DEFINE_CLASS(SDMPartialDerivationPart, SDMDerivationPart);

namespace {

const std::u16string partialSignText = u"\u2202";

} // namespace

// Numerator.

SDMDerivationEnumerator::SDMDerivationEnumerator() = default;
SDMDerivationEnumerator::~SDMDerivationEnumerator() = default;

// The sign is a text part outside the slots, so it is made by hand here. setDForPartial, size and
// the drawing use it without a null check and therefore need init to have run.
void SDMDerivationEnumerator::init()
{
    functionNamePart_ = make<SDMTextPart>();
    functionNamePart_->setContents(*"d"_s);
    functionNamePart_->setKind(IdentifierKind);
    SDMSchemePart::init();
}

SDMExpressionPart* SDMDerivationEnumerator::argument() const
{
    if (parts_.empty()) {
        SRLog("%@ Ups, we should have parts by now! :-(", this);
        return nullptr;
    }
    return slotAtIndex(0);
}

// Fills slot 0 with the given parts; while there are no slots the call changes nothing.
void SDMDerivationEnumerator::setSubParts(const SDMPartList& parts)
{
    if (SDMExpressionPart* expression = argument())
        expression->setParts(parts);
}

// Marks the part modified even when the degree is the same, so the callers compare with degree()
// first.
void SDMDerivationEnumerator::setDegree(uint32_t degree)
{
    degree_ = degree;
    partModified(true);
}

void SDMDerivationEnumerator::setDForPartial(bool partial)
{
    const Ref<String> sign = partial ? String::withCharacters(partialSignText) : "d"_s;
    // SDMDerivationPart calls this again whenever the numerator reports a modification. Without
    // this return, an unchanged sign would be reported as a change and could set off the next
    // round.
    if (functionNamePart_->contents()->isEqualToString(sign.get()))
        return;
    functionNamePart_->setContents(*sign);
    partModified(true);
}

bool SDMDerivationEnumerator::shouldHaveFencer()
{
    SDMExpressionPart* expression = argument();
    if (!expression || expression->isEmpty())
        return false;
    // A lone x needs no parentheses; a sum, or a single part that is not text, such as a fraction,
    // does. With exactly one part, back() is that part.
    return expression->numberOfParts() > 1 || !as<SDMTextPart>(expression->parts().back().get());
}

// The fence is made on demand from the current answer of shouldHaveFencer. The 1 is the same style
// number that SDMParenthesisPart gives.
SDMFencer* SDMDerivationEnumerator::fencer() { return SDMFencer::onDemand(fencer_, shouldHaveFencer(), 1); }

void SDMDerivationEnumerator::setLevel(int16_t level)
{
    SDMSchemePart::setLevel(level);
    // The sign is not a slot, so it is given the level separately; it is still null before init.
    // The degree part needs nothing here, since size makes it anew one level further.
    if (functionNamePart_)
        functionNamePart_->setLevel(level);
}

bool SDMDerivationEnumerator::activateFromLeft(bool fromLeft, bool) { return SDMSchemePart::activateFromLeft(fromLeft, true); }

// The sign, the degree a gap g after it, the expression a gap after that, aligned as in a row;
// the degree stands 0.2 font sizes above the sign.
Size SDMDerivationEnumerator::size()
{
    if (isSizeValid())
        return size_;
    clearLayout();
    SDMExpressionPart* expression = argument();
    if (!expression)
        return size_;
    const float f = defaultFontSize();
    const float gap = 0.1f * f;
    const Size nameSize = functionNamePart_->size();
    const Size argumentSize = expression->size();
    // The degree part is rebuilt with each new layout, so a degree that fell back to 1 leaves no
    // old number behind to be drawn.
    degreePart_ = nullptr;
    Size degreeSize {};
    if (degree_ >= 2) {
        degreePart_ = make<SDMTextPart>();
        degreePart_->setContents(*String::format("%d", static_cast<int>(degree_)));
        degreePart_->setKind(NumberKind);
        degreePart_->setLevel(static_cast<int16_t>(level_ + 1));
        degreeSize = degreePart_->size();
    }
    // With a font size of 10 the gap is 1. A sign 5 wide and a degree 3 wide put the expression at
    // 5 + 1 + 3 + 1 = 10; without a degree it starts at 5 + 1 = 6.
    const double argumentX = nameSize.width + gap + (degreePart_ ? degreeSize.width + gap : 0);
    const SDMSideBySide aligned = alignSideBySide(*functionNamePart_, *expression);
    hasAscender_ = aligned.hasAscender;
    ascender_ = aligned.line;
    middleline_ = aligned.line;
    functionNameRect_ = Rect {Point {0, aligned.firstY}, nameSize};
    degreeRect_ = Rect {Point {nameSize.width + gap, aligned.firstY - 0.2 * f}, degreeSize};
    const Rect argumentRect {Point {argumentX, aligned.secondY}, argumentSize};
    // Only the expression is a slot, so it alone goes into the slot rectangles. The sign and the
    // degree keep theirs in members for drawWithFrame.
    setRects({argumentRect});
    const Rect united = unionRect(functionNameRect_, argumentRect);
    const Size partSize {united.size.width, std::ceil(united.size.height)};
    setSize(partSize);
    validateSize();
    // The fence comes last because it is fitted to the finished part size. It starts at the
    // expression's left edge, so the sign and the degree stay outside the parentheses.
    if (SDMFencer* parentheses = fencer())
        parentheses->correctSizeForPart(*this, partSize, static_cast<float>(argumentX), 0, static_cast<float>(partSize.height));
    return size_;
}

void SDMDerivationEnumerator::drawWithFrame(Rect frame, Object* view)
{
    SDMSchemePart::drawWithFrame(frame, view);
    // The stored rectangles are relative to this part's origin and are moved by the frame's origin
    // before drawing. The lambda takes the rectangle by value, so the stored one stays as it was.
    auto drawAt = [&](SDMPart& part, Rect rect) {
        rect.origin.x += frame.origin.x;
        rect.origin.y += frame.origin.y;
        part.drawWithFrame(rect, view);
    };
    drawAt(*functionNamePart_, functionNameRect_);
    if (degreePart_)
        drawAt(*degreePart_, degreeRect_);
}

Ref<String> SDMDerivationEnumerator::latexRepresentation()
{
    Ref<String> sign = functionNamePart_->latexRepresentation();
    // A second derivative turns the sign d into {d}^{2}; degree 1 is left unwritten. The
    // parentheses follow shouldHaveFencer, so the text agrees with the drawn fence.
    if (degree_ > 1)
        sign = String::format("{%@}^{%d}", sign, static_cast<int>(degree_));
    const bool fenced = shouldHaveFencer();
    return String::format("%@%@ {%@} %@", sign, fenced ? "\\left("_s : ""_s, SDMSchemePart::latexRepresentation(), fenced ? "\\right)"_s : ""_s);
}

// Denominator.

void SDMDerivationDenominator::setDForPartial(bool partial)
{
    bool changed = false;
    for (const Ref<SDMPart>& part : parts_) {
        SDMTextPart* differential = as<SDMTextPart>(part.get());
        if (auto* power = as<SDMSuperPart>(part.get()); power && power->basePart()->numberOfParts() == 1)
            differential = as<SDMTextPart>(power->basePart()->firstPart());
        if (differential && differential->insertLeadingD(partial))
            changed = true;
    }
    if (changed)
        partModified(true);
}

// Besides building the list, this stores the sum of the degrees, which totalDegree relies on. The
// row dx² dy gives x with degree 2 and y with a null degree, and a total of 2 + 1 = 3.
std::vector<SDMBoundVariable> SDMDerivationDenominator::bvarDics()
{
    std::vector<SDMBoundVariable> variables;
    uint32_t total = 0;
    for (const Ref<SDMPart>& part : parts_) {
        if (auto* power = as<SDMSuperPart>(part.get())) {
            auto* base = as<SDMTextPart>(power->basePart()->singlePart());
            auto* exponent = as<SDMTextPart>(power->superPart()->singlePart());
            // A power whose base or exponent is not a single text part is left out of both the
            // list and the total.
            if (!base || !exponent)
                continue;
            variables.push_back(SDMBoundVariable {base->differentialVariableMarkup(), exponent->contents()});
            // A negative exponent counts as 0, which keeps the unsigned sum from wrapping around.
            total += static_cast<uint32_t>(std::max(0, exponent->contents()->intValue()));
        } else if (auto* text = as<SDMTextPart>(part.get())) {
            variables.push_back(SDMBoundVariable {text->differentialVariableMarkup(), nullptr});
            total += 1;
        }
    }
    totalDegree_ = total;
    return variables;
}

uint32_t SDMDerivationDenominator::totalDegree()
{
    // The count is made on first use and kept. bvarDics sets the total on every path, 0 for an
    // empty row, so the dereference below has a value.
    if (!totalDegree_)
        bvarDics();
    return *totalDegree_;
}

// Drops the total when parts come or go. Editing an exponent leaves the number of parts alone, so
// handleNotification counts again itself.
void SDMDerivationDenominator::numberOfPartsChanged() { totalDegree_.reset(); }

// The derivative.

Ref<SDMParentPart> SDMDerivationPart::createExpressionPartForIndex(unsigned index)
{
    // The base initialisation fills the slots through these types, and enumerator() and
    // denominator() depend on them. The numerator needs its init call for the sign.
    if (index == 0) {
        auto numerator = make<SDMDerivationEnumerator>();
        numerator->init();
        return numerator;
    }
    if (index == 1)
        return make<SDMDerivationDenominator>();
    return SDMFractionPart::createExpressionPartForIndex(index);
}

// Both accessors give null when the slot holds another class, so callers test the result before
// using it.
SDMDerivationEnumerator* SDMDerivationPart::enumerator() const { return as<SDMDerivationEnumerator>(numeratorSlot()); }
SDMDerivationDenominator* SDMDerivationPart::denominator() const { return as<SDMDerivationDenominator>(denominatorSlot()); }

namespace {

// A Null placeholder or a value that is not a string comes back as null, which the caller treats
// as a missing entry.
Ref<String> textEntry(const Dictionary& dictionary, const char* key) { return as<String>(nilForNull(dictionary.objectForKey(key))); }

// A differential: the variable's text part gets its "d".
Ref<SDMPart> differentialOf(Ref<SDMPart> variable)
{
    if (auto* text = as<SDMTextPart>(variable.get()))
        text->insertLeadingD();
    return variable;
}

} // namespace

void SDMDerivationPart::initWithArrayQualifierArray(const std::vector<SDMPartList>* childLists, const Array* qualifierArray, Dictionary* identifierDic)
{
    // The base call comes first because the loop below fills slots that must already exist.
    SDMFractionPart::initWithArrayQualifierArray(childLists, qualifierArray, identifierDic);
    SDMDerivationEnumerator* numerator = enumerator();
    SDMDerivationDenominator* variables = denominator();
    if (qualifierArray && numerator && variables) {
        for (const Ref<Object>& entry : qualifierArray->elements()) {
            auto* element = as<Dictionary>(entry.get());
            Ref<String> tag = element ? textEntry(*element, "tag") : nullptr;
            Ref<String> sequence = element ? textEntry(*element, "sequence") : nullptr;
            // An entry needs both a tag and a sequence, even if it also brings parts that were
            // read beforehand.
            if (!tag || !sequence)
                continue;
            if (tag->isEqualToASCII("bvar")) {
                const std::u16string& text = sequence->characters();
                // The variable is taken from the text before the degree element, so it has to
                // stand first in the sequence.
                const size_t degreeAt = text.find(u"<degree>");
                if (degreeAt == std::u16string::npos) {
                    if (Ref<SDMPart> variable = SDMPartGeneration::partForSequence(*sequence, identifierDic))
                        variables->appendPart(differentialOf(variable));
                    continue;
                }
                Ref<SDMPart> variable = SDMPartGeneration::partForSequence(*String::withCharacters(text.substr(0, degreeAt)), identifierDic);
                const size_t degreeEnd = text.find(u"</degree>", degreeAt);
                // 8 is the length of the opening degree tag. If the variable takes 10 characters,
                // degreeAt is 10 and the degree's content starts at 18; a closing tag found at 28
                // leaves 10 characters to read. Without a closing tag the rest of the text is
                // taken.
                const size_t degreeStart = degreeAt + 8;
                Ref<SDMPart> degree = SDMPartGeneration::partForSequence(
                    *String::withCharacters(text.substr(degreeStart, degreeEnd == std::u16string::npos ? std::u16string::npos : degreeEnd - degreeStart)), identifierDic);
                if (!variable || !degree)
                    continue;
                // The order is that of SDMSuperPart's slots, base then exponent. The d goes on the
                // base, where setDForPartial and bvarDics look for it.
                const std::vector<SDMPartList> slots {{differentialOf(variable)}, {degree}};
                variables->appendPart(SDMSchemePart::createPart<SDMSuperPart>(&slots));
                continue;
            }
            auto* attributes = as<Dictionary>(nilForNull(element->objectForKey("attributes")));
            std::optional<SDMPartList> expression;
            // Parts that were already read are used as they are; otherwise the sequence is parsed
            // by its tag. If parsing yields nothing, the numerator keeps its present expression.
            if (auto* preRead = as<Array>(nilForNull(element->objectForKey("parts")))) {
                expression.emplace();
                for (const Ref<Object>& part : preRead->elements())
                    expression->push_back(Ref<SDMPart>(as<SDMPart>(part.get())));
            } else {
                expression = SDMPartGeneration::partsForTag(*tag, *sequence, attributes, false, identifierDic);
            }
            if (expression)
                numerator->setSubParts(*expression);
        }
    }
    // This has to follow the loop: the sign depends on the finished expression and the degree on
    // the finished row of variables. It runs without qualifiers too.
    takeDegreeAndSigns();
}

// The expression must be one mapping and nothing else: f(x, y) has two arguments and makes the
// derivative partial, while f(x) or f(x, y) + 1 does not.
bool SDMDerivationPart::isPartial()
{
    SDMDerivationEnumerator* numerator = enumerator();
    SDMExpressionPart* expression = numerator ? numerator->argument() : nullptr;
    auto* mapping = expression ? as<SDMMappingPart>(expression->singlePart()) : nullptr;
    return mapping && mapping->argumentParts().size() > 1;
}

void SDMDerivationPart::takeDegreeAndSigns()
{
    SDMDerivationEnumerator* numerator = enumerator();
    SDMDerivationDenominator* variables = denominator();
    if (!numerator || !variables)
        return;
    const bool partial = isPartial();
    numerator->setDForPartial(partial);
    variables->setDForPartial(partial);
    // setDegree reports a modification unconditionally, so it is called only for a different
    // degree.
    if (numerator->degree() != variables->totalDegree())
        numerator->setDegree(variables->totalDegree());
}

// A changed denominator can alter the degree, a changed numerator the signs. Both are brought up
// to date before the base class handles the notification, so it works with matching slots.
void SDMDerivationPart::handleNotification(Notification& notification)
{
    const Object* poster = notification.object().get();
    if (notification.name() && notification.name()->isEqualToString(&SDMPartModifiedNotification)) {
        if (poster == denominator()) {
            // The children changed before the stored total was dropped: count them anew.
            denominator()->bvarDics();
            if (SDMDerivationEnumerator* numerator = enumerator(); numerator && numerator->degree() != denominator()->totalDegree())
                numerator->setDegree(denominator()->totalDegree());
        } else if (poster == enumerator()) {
            const bool partial = isPartial();
            enumerator()->setDForPartial(partial);
            denominator()->setDForPartial(partial);
        }
    }
    SDMFractionPart::handleNotification(notification);
}

// A derivative is classed as the expression it differentiates; without a numerator or its slot the
// answer is null.
Ref<String> SDMDerivationPart::identifierClassName()
{
    SDMDerivationEnumerator* numerator = enumerator();
    SDMExpressionPart* expression = numerator ? numerator->argument() : nullptr;
    return expression ? expression->identifierClassName() : nullptr;
}

// Writes the operator, then the bound variables, then the expression, and takes no account of the
// suppressed operator. For dx² dy, x gets a degree element with 2 and y gets none, since a missing
// degree and a degree of 1 are both left out.
Ref<String> SDMDerivationPart::mathmlWithSuppressApplyForOperator(OVObject*)
{
    std::u16string text = isPartial() ? u"<apply><partialdiff/>" : u"<apply><diff/>";
    if (SDMDerivationDenominator* variables = denominator()) {
        for (const SDMBoundVariable& variable : variables->bvarDics()) {
            text += u"<bvar><ci>" + variable.identifier->characters() + u"</ci>";
            if (variable.degree && variable.degree->intValue() > 1)
                text += u"<degree><cn>" + SDMTextPart::mathmlText(*variable.degree)->characters() + u"</cn></degree>";
            text += u"</bvar>";
        }
    }
    if (SDMDerivationEnumerator* numerator = enumerator(); numerator && numerator->argument())
        text += numerator->argument()->mathml()->characters();
    return String::withCharacters(text + u"</apply>");
}
