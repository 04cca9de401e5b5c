/*
 * Sets a large operator sign before its argument, with a pair of limits that can be added and
 * removed, and writes the result as LaTeX or MathML. On construction a bound variable is merged
 * into the lower limit as ordinary parts, and the MathML output splits it off again by looking for
 * an equal sign in second place. Layout, levels and output reach the limits through lowlimit and
 * uplimit, which answer null while the slots are absent.
 */
#include "Docuvane/Formulas/Kinds/SDMSumParts.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Formulas/Decorations/SDMGlyphObject.h"
#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"
#include "Docuvane/Formulas/Text/SDMTextPart.h"
#include "Platform/Core/Geometry/RectFunctions.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <algorithm>

DEFINE_CLASS(SDMLargeOperatorPart, SDMSchemePart);
DEFINE_CLASS(SDMSumPart, SDMLargeOperatorPart);
DEFINE_CLASS(SDMProductPart, SDMLargeOperatorPart);

std::vector<std::string_view> SDMLargeOperatorPart::qualifiers() const
{
    if (parts_.size() == 1)
        return {};
    return {"bvar", "lowlimit", "uplimit"};
}

std::optional<int32_t> SDMLargeOperatorPart::indexForQualifier(std::string_view qualifier) const
{
    if (qualifier == "lowlimit")
        return 1;
    if (qualifier == "uplimit")
        return 2;
    // "bvar" ends up here: it has no slot of its own, as initWithArray merges it into the lower
    // limit.
    return std::nullopt;
}

void SDMLargeOperatorPart::initWithArray(const std::vector<SDMPartList>* childLists, const SDMQualifiedPartLists* qualified, Dictionary* identifierDic)
{
    SDMSchemePart::initWithArray(childLists, qualified, identifierDic);
    const SDMPartList* boundVariable = nullptr;
    if (qualified) {
        for (const auto& [name, list] : *qualified) {
            if (name && name->isEqualToASCII("bvar"))
                boundVariable = &list;
        }
    }
    SDMExpressionPart* lower = lowlimit();
    if (!boundVariable || boundVariable->empty() || !lower)
        return;
    // Both insertions go to index 0, so what must stand first is inserted last: the limit 1
    // becomes = 1, then i = 1 for the variable i. An empty limit receives the variable without an
    // equal sign.
    if (!lower->isEmpty()) {
        auto equalSign = make<SDMTextPart>();
        equalSign->setContents(*"="_s);
        equalSign->setKind(OperatorKind);
        lower->insertPart(equalSign, 0);
    }
    lower->insertParts(*boundVariable, 0);
    uplimit()->setTextFormula(true);
    lower->setTextFormula(true);
}

SDMExpressionPart* SDMLargeOperatorPart::argument() const { return slotAtIndex(0); }
SDMExpressionPart* SDMLargeOperatorPart::lowlimit() const { return parts_.size() >= 2 ? slotAtIndex(1) : nullptr; }
SDMExpressionPart* SDMLargeOperatorPart::uplimit() const { return parts_.size() >= 3 ? slotAtIndex(2) : nullptr; }

void SDMLargeOperatorPart::setLevel(int16_t level)
{
    SDMSchemePart::setLevel(level);
    // Follows the inherited call so that these levels are the ones that stay: at level 0 the
    // argument gets 0 and both limits get 1.
    argument()->setLevel(level);
    for (SDMExpressionPart* limit : {lowlimit(), uplimit()}) {
        if (limit)
            limit->setLevel(static_cast<int16_t>(level + 1));
    }
}

void SDMLargeOperatorPart::upgrade()
{
    SRLog("upgrade ...");
    if (hasLimits())
        return;
    // Slot 1 is made before slot 2 because each is appended at the end, and its position decides
    // which limit it is.
    for (unsigned slot : {1u, 2u}) {
        Ref<SDMParentPart> limit = createExpressionPartForIndex(slot);
        limit->setTextFormula(true);
        appendPart(limit);
    }
    setLevel(level_);
    partModified(true);
}

void SDMLargeOperatorPart::downgrade()
{
    if (!hasLimits())
        return;
    removeLastPart();
    removeLastPart();
    partModified(true);
}

bool SDMLargeOperatorPart::handleStroke(SDMStroke& stroke)
{
    // A stroke taken as an upgrade or downgrade does not reach the inherited handling.
    return handleUpgradeStroke(stroke) || SDMSchemePart::handleStroke(stroke);
}

// The sign box and the argument share a middle line; limits sit centred on a third of the sign
// box, the upper one above it, the lower one right below it. A limit wider than that leaves room
// moves everything right, so that nothing lies left of the part.
Size SDMLargeOperatorPart::size()
{
    if (isSizeValid())
        return size_;
    clearLayout();
    const SDMFont signFont {"Symbol"_s, 1.5 * defaultFontSize()};
    const SDMFontMetrics& metrics = SDMFontMetrics::current();
    const Size signBox = metrics.boundingRectForFont(signFont).size;
    SDMExpressionPart& summand = *argument();
    const Size summandSize = summand.size();
    const float middle = summand.middleline();
    const float half = static_cast<float>(signBox.height) / 2;

    Rect sign {Point {0, 0}, signBox};
    Rect summandRect {Point {signBox.width, 0}, summandSize};
    // Whichever has the higher middle line moves down to meet the other. A sign box 30 high has
    // half = 15; a summand with its middle line at 10 then starts at y = 5.
    if (half > middle)
        summandRect.origin.y += half - middle;
    else
        sign.origin.y += middle - half;
    middleline_ = std::max(middle, half);
    hasAscender_ = false;

    SDMExpressionPart* lower = lowlimit();
    SDMExpressionPart* upper = uplimit();
    if (!lower || !upper) {
        setRects({summandRect});
        setSize(unionRect(summandRect, sign).size);
    } else {
        const Size lowerSize = lower->size();
        const Size upperSize = upper->size();
        sign.origin.y += upperSize.height;
        summandRect.origin.y += upperSize.height;
        middleline_ += static_cast<float>(upperSize.height) + 5;
        Rect upperRect {Point {signBox.width / 3 - upperSize.width / 2, 0}, upperSize};
        Rect lowerRect {Point {signBox.width / 3 - lowerSize.width / 2, sign.origin.y + signBox.height}, lowerSize};
        // With a sign box 12 wide and a limit 20 wide, the limit starts at 4 − 10 = −6, so all
        // four rectangles move right by 6. When neither limit starts left of 0, nothing moves.
        const double overhang = -std::min({upperRect.origin.x, lowerRect.origin.x, 0.0});
        for (Rect* rect : {&sign, &summandRect, &upperRect, &lowerRect})
            rect->origin.x += overhang;
        // The order is that of the slots (argument, lower, upper), not the order down the page.
        setRects({summandRect, lowerRect, upperRect});
        setSize(unionRect(unionRect(summandRect, sign), unionRect(upperRect, lowerRect)).size);
    }
    ascender_ = middleline_;
    validateSize();

    // The bottom of the font's box on the bottom of the sign box (glyph y counts up from the bottom).
    auto glyph = SDMGlyphObject::initWithFont(signFont, signGlyph());
    // Needs the final height in size_. With a height of 40 and a sign box 30 high at y = 8, the
    // box ends 40 − 8 − 30 = 2 above the bottom, and the descender is then subtracted.
    glyph->setLocation(Point {sign.origin.x, size_.height - sign.origin.y - signBox.height - metrics.descender(signFont)});
    addGlyphObject(glyph);
    return size_;
}

Ref<String> SDMLargeOperatorPart::latexRepresentation()
{
    const Ref<String> command = String::withUTF8(latexCommand());
    if (SDMExpressionPart* lower = lowlimit(); lower && uplimit())
        return String::format("%@_{%@}^{%@} %@", command, lower->latexRepresentation(), uplimit()->latexRepresentation(), argument()->latexRepresentation());
    return String::format("%@ %@", command, argument()->latexRepresentation());
}

// The part takes the class of its argument, so a sum over vectors counts as a vector.
Ref<String> SDMLargeOperatorPart::identifierClassName() { return argument()->identifierClassName(); }

Ref<String> SDMLargeOperatorPart::mathmlWithSuppressApplyForOperator(OVObject*)
{
    const std::u16string name = String::withUTF8(tag())->characters();
    SDMExpressionPart* lower = lowlimit();
    SDMExpressionPart* upper = uplimit();
    if (!lower || !upper)
        return String::withCharacters(u"<apply><" + name + u"/>" + argument()->mathml()->characters() + u"</apply>");
    std::u16string boundVariable;
    std::u16string lowerLimit;
    const SDMPartList& limitParts = lower->parts();
    // Only an equal sign as the second part marks an assignment: i = 1 gives i as the bound
    // variable and 1 as the lower limit. The size test also keeps begin() + 2 within the list.
    auto* equalSign = limitParts.size() >= 2 ? as<SDMTextPart>(limitParts[1].get()) : nullptr;
    if (equalSign && equalSign->isEqualOperator()) {
        boundVariable = limitParts[0]->mathml()->characters();
        lowerLimit = u"<lowlimit>" + SDMExpressionPart::mathmlForParts(SDMPartList(limitParts.begin() + 2, limitParts.end()))->characters() + u"</lowlimit>";
    } else {
        // Without an assignment the whole limit goes into the bound variable and lowerLimit stays
        // empty, so no lowlimit element is written.
        boundVariable = u"<apply><times/>";
        for (const Ref<SDMPart>& part : limitParts)
            boundVariable += part->mathml()->characters();
        boundVariable += u"</apply>";
    }
    return String::withCharacters(u"<apply><" + name + u"/><bvar>" + boundVariable + u"</bvar>" + lowerLimit + u"<uplimit>" + upper->mathml()->characters()
        + u"</uplimit>" + argument()->mathml()->characters() + u"</apply>");
}
