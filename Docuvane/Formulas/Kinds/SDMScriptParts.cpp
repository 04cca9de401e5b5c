#include "Docuvane/Formulas/Kinds/SDMScriptParts.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Formulas/Decorations/SDMRectObject.h"
#include "Docuvane/Formulas/Kinds/SDMBracketParts.h"
#include "Docuvane/Formulas/Kinds/SDMFactorialPart.h"
#include "Docuvane/Formulas/Kinds/SDMFractionPart.h"
#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"
#include "Docuvane/Formulas/Parts/SDMFencer.h"
#include "Docuvane/Formulas/Text/SDMTextPart.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Geometry/RectFunctions.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/CharacterSet.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>
#include <cmath>

DEFINE_CLASS(SDMScriptPart, SDMSchemePart);
DEFINE_CLASS(SDMSubPart, SDMScriptPart);
DEFINE_CLASS(SDMSuperPart, SDMScriptPart);

// The script parts in common.

SDMExpressionPart* SDMScriptPart::basePart() { return slotAtIndex(0); }

void SDMScriptPart::setLevel(int16_t level)
{
    SDMSchemePart::setLevel(level);
    slotAtIndex(0)->setLevel(level);
    slotAtIndex(1)->setLevel(static_cast<int16_t>(level + 1));
}

Rect SDMScriptPart::baseRect()
{
    size();
    return rects_.empty() ? Rect {} : rects_.front()->rect();
}

float SDMScriptPart::middleline()
{
    const Rect base = baseRect();
    return static_cast<float>(base.origin.y + base.size.height / 2);
}

float SDMScriptPart::ascender() { return static_cast<float>(baseRect().origin.y) + basePart()->ascender(); }

// A base that stands on a baseline (a letter, a sum of letters, a function of one) keeps the
// part on the row's baseline; only a base centred on its middle (a fraction) centres the part.
bool SDMScriptPart::hasAscender()
{
    size();
    return basePart()->hasAscender();
}

// Subscripts.

Ref<SDMParentPart> SDMSubPart::createExpressionPartForIndex(unsigned index)
{
    Ref<SDMExpressionPart> row = make<SDMExpressionPart>();
    if (index != 1)
        return row;
    auto versatile = UserDefaults::standardUserDefaults().stringForKey("AllowVersatileSubPartIndexes"_key);
    if (versatile && versatile->isEqualToASCII("YES"))
        row->setBlacklistCharacterSet(CharacterSet::characterSetWithCharactersInString(*"()"_s));
    else
        row->setAllowLettersAndDigitsOnly(true);
    return row;
}

SDMExpressionPart* SDMSubPart::basePart()
{
    SDMExpressionPart* base = SDMScriptPart::basePart();
    base->suppressCActivation(true);
    return base;
}

SDMExpressionPart* SDMSubPart::subPart()
{
    SDMExpressionPart* index = slotAtIndex(1);
    index->setKind(PlainKind);
    return index;
}

namespace {

// The row whose parts the base writes, as it reads back: parentheses around the base write
// nothing of their own, nor do parts that write nothing (an empty pair of parentheses).
SDMExpressionPart& shownBase(SDMExpressionPart& base)
{
    SDMExpressionPart* row = &base;
    for (;;) {
        const SDMPartList written = SDMExpressionPart::partsWritten(row->parts());
        auto* parentheses = written.size() == 1 ? as<SDMParenthesisPart>(written.front().get()) : nullptr;
        if (!parentheses)
            return *row;
        row = parentheses->argument();
    }
}

// The one text part of the parts, written as its text alone; a factorial writes its "!" only as
// an application of its own.
SDMTextPart* plainTextOf(const SDMPartList& parts)
{
    SDMPart* single = parts.size() == 1 ? parts.front().get() : nullptr;
    return as<SDMFactorialPart>(single) ? nullptr : as<SDMTextPart>(single);
}

// The text a part of an index writes there: a text's own (not a factorial's or an operator's), or
// what parentheses around plain text hold; none for anything else.
Ref<String> textInIndex(SDMPart& part)
{
    auto* text = as<SDMTextPart>(&part);
    if (!text)
        return part.plainTextWritten();
    return as<SDMFactorialPart>(text) || text->operatorRecord() ? nullptr : text->contents();
}

// An index of text parts alone is written as their text, as it reads back: letters typed into an
// index are parts of their own. Parts that write nothing (an empty pair of parentheses) are left
// out, and parentheses around text write that text: as an element of its own in the index, the
// text read back as the index's bare text. None when the index holds anything else.
Ref<String> textOfIndex(SDMExpressionPart& index)
{
    std::u16string text;
    for (const Ref<SDMPart>& part : SDMExpressionPart::partsWritten(index.parts())) {
        Ref<String> piece = textInIndex(*part);
        if (!piece)
            return nullptr;
        text += piece->characters();
    }
    return SDMTextPart::mathmlText(*String::withCharacters(std::move(text)));
}

// A base of one text, or of plain text alone (the texts of a mapping's name, a text and a number
// typed side by side, parentheses around them), is written as one text, as it reads back.
Ref<String> textOfBase(SDMExpressionPart& base, const SDMPartList& parts)
{
    SDMTextPart* text = plainTextOf(parts);
    Ref<String> plain = text ? text->contents() : base.plainTextWritten();
    return plain ? SDMTextPart::mathmlText(*plain) : nullptr;
}

} // namespace

Ref<String> SDMSubPart::mathmlWithSuppressApplyForOperator(OVObject*)
{
    SDMExpressionPart& base = shownBase(*basePart());
    const SDMPartList baseParts = SDMExpressionPart::partsWritten(base.parts());
    SDMExpressionPart* index = subPart();
    auto* baseText = plainTextOf(baseParts);
    Ref<String> baseMarkup = textOfBase(base, baseParts);
    if (!baseMarkup)
        baseMarkup = base.mathml();
    Ref<String> indexMarkup = textOfIndex(*index);
    if (!indexMarkup) {
        if (auto* nested = as<SDMSubPart>(index->singlePart()))
            nested->setKind(PlainKind);
        indexMarkup = index->mathml();
    }
    Ref<String> markup = String::format("<msub><mi>%@</mi><mi>%@</mi></msub>", baseMarkup, indexMarkup);
    if (kind_ != IdentifierKind && kind_ != MappingIdentifierKind)
        return markup;
    OVObject* identifierClass = identifierClass_ ? identifierClass_.get() : (baseText ? baseText->identifierClass() : nullptr);
    return SDMTextPart::identifierElement(*markup, identifierClass, baseText ? baseText->accent() : 0);
}

Ref<String> SDMSubPart::identifierNameUnderscoreRepresentation()
{
    SDMExpressionPart* base = basePart();
    SDMExpressionPart* index = subPart();
    if (base->isEmpty() || index->isEmpty())
        return nullptr;
    Ref<String> baseName = base->firstPart()->identifierNameUnderscoreRepresentation();
    Ref<String> indexName = index->firstPart()->identifierNameUnderscoreRepresentation();
    if (!baseName || !indexName)
        return nullptr;
    return String::format("%@_%@", baseName, indexName);
}

Ref<Array> SDMSubPart::identifiers()
{
    SDMExpressionPart* base = basePart();
    SDMExpressionPart* index = subPart();
    if (base->isEmpty() || index->isEmpty())
        return SDMScriptPart::identifiers();
    if (as<SDMTextPart>(base->firstPart()) && as<SDMTextPart>(index->firstPart())) {
        Ref<String> name = identifierNameUnderscoreRepresentation();
        return name ? Array::withObjects({name}) : Array::array();
    }
    SRLog("Attention: This might not be complete!?");
    return SDMScriptPart::identifiers();
}

void SDMSubPart::setIdentifierClassesWithIdentifierDic(Dictionary* identifierDic)
{
    if (identifierDic == identifierDic_.get())
        return;
    SDMScriptPart::setIdentifierClassesWithIdentifierDic(identifierDic);
    if (!identifierDic)
        return;
    Ref<String> name = identifierNameUnderscoreRepresentation();
    Object* identifierClass = name ? nilForNull(identifierDic->objectForKey(*name)) : nullptr;
    if (!identifierClass)
        identifierClass = identifierDic->objectForKey(isVector() ? "StandardVector" : "StandardScalar");
    setIdentifierClass(identifierClass);
}

Ref<String> SDMSubPart::identifierClassName()
{
    if (isGradientOperator())
        return standardVectorName();
    return SDMPart::identifierClassName();
}

bool SDMSubPart::isGradientOperator() { return basePart()->isGradientOperator(); }

bool SDMSubPart::isVector()
{
    SDMExpressionPart* base = basePart();
    auto* text = base->numberOfParts() == 1 ? as<SDMTextPart>(base->firstPart()) : nullptr;
    return text && text->isVector();
}

void SDMSubPart::setAccent(int32_t accent)
{
    if (auto* text = as<SDMTextPart>(basePart()->singlePart()))
        text->setAccent(accent);
}

void SDMSubPart::setVector(bool flag)
{
    if (auto* text = as<SDMTextPart>(basePart()->singlePart()))
        text->setVector(flag);
}

bool SDMSubPart::handleStroke(SDMStroke& stroke)
{
    if (status_ == CursorInChild) {
        if (SDMPart* active = activePart())
            return active->handleStroke(stroke);
    }
    return SDMScriptPart::handleStroke(stroke);
}

// The index hangs a fifth of its height below the base.
Size SDMSubPart::size()
{
    if (isSizeValid())
        return size_;
    clearLayout();
    const Size base = basePart()->size();
    const Size index = subPart()->size();
    setRects({Rect {Point {0, 0}, base}, Rect {Point {base.width, base.height - 0.8 * index.height}, index}});
    setSize(Size {base.width + index.width, std::max(base.height, base.height + 0.2 * index.height)});
    validateSize();
    return size_;
}

Ref<String> SDMSubPart::latexRepresentation() { return String::format("{ %@ }_{%@}", basePart()->latexRepresentation(), subPart()->latexRepresentation()); }

Ref<Number> SDMSubPart::scalarForCoefficientDic(const Dictionary* coefficients, const String*)
{
    Ref<String> name = identifierNameUnderscoreRepresentation();
    if (!name || !coefficients)
        return nullptr;
    return finiteNumber(Ref<Number>(as<Number>(nilForNull(coefficients->objectForKey(*name)))));
}

// Powers.

SDMSuperPart::SDMSuperPart() = default;
SDMSuperPart::~SDMSuperPart() = default;

SDMExpressionPart* SDMSuperPart::superPart() const { return slotAtIndex(1); }

bool SDMSuperPart::shouldHaveFencer()
{
    SDMExpressionPart* base = basePart();
    return base->numberOfParts() > 1 || (!base->isEmpty() && as<SDMFractionPart>(base->parts().back().get()));
}

SDMFencer* SDMSuperPart::fencer() { return SDMFencer::onDemand(fencer_, shouldHaveFencer(), 1); }

namespace {

// The line a part aligns by: its baseline, else its middle line.
float alignmentLineOf(SDMPart& part) { return part.hasAscender() ? part.ascender() : part.middleline(); }

} // namespace

// The exponent's line ends 0.7 of the base's line above it, and the exponent ends at least 5
// units above the base's bottom. A fenced base gets parentheses of its own height, closing just
// after the base, with the exponent behind them.
Size SDMSuperPart::size()
{
    if (isSizeValid())
        return size_;
    clearLayout();
    SDMExpressionPart& base = *basePart();
    SDMExpressionPart& exponent = *superPart();
    const Size baseSize = base.size();
    const Size exponentSize = exponent.size();
    float gap = alignmentLineOf(exponent) - 0.3f * alignmentLineOf(base);
    const float clearance = (gap + static_cast<float>(baseSize.height)) - static_cast<float>(exponentSize.height);
    if (clearance < 5)
        gap += 5 - clearance;
    const Rect baseRect {Point {0, gap}, baseSize};
    const Rect exponentRect {Point {baseSize.width, 0}, exponentSize};
    setRects({baseRect, exponentRect});
    const Size united = unionRect(baseRect, exponentRect).size;
    setSize(united);
    if (SDMFencer* parentheses = fencer()) {
        const float margin = parentheses->marginForPart(base);
        parentheses->correctSizeForPart(*this, united, 0, -(0.2f * margin + static_cast<float>(exponentSize.width)), static_cast<float>(baseSize.height));
        rects_[1]->setXOrigin(static_cast<float>(rects_[1]->rect().origin.x) + margin);
    }
    validateSize();
    return size_;
}

Ref<String> SDMSuperPart::latexRepresentation()
{
    const bool fenced = shouldHaveFencer();
    return String::format("{%@ %@ %@}^{%@}", fenced ? "\\left("_s : ""_s, basePart()->latexRepresentation(), fenced ? "\\right)"_s : ""_s,
        superPart()->latexRepresentation());
}

Ref<Number> SDMSuperPart::scalarForCoefficientDic(const Dictionary* coefficients, const String* argumentKey)
{
    Ref<Number> base = basePart()->scalarForCoefficientDic(coefficients, argumentKey);
    Ref<Number> exponent = superPart()->scalarForCoefficientDic(coefficients, argumentKey);
    if (!base || !exponent)
        return nullptr;
    return finiteNumber(std::pow(base->doubleValue(), exponent->doubleValue()));
}

Ref<String> SDMSuperPart::identifierClassName() { return basePart()->identifierClassName(); }
