/*
 * Typesets a number and its unit side by side and writes the pair as LaTeX or markup. size()
 * aligns the two on a shared line and stores their rectangles, from which ascender() and
 * middleline() then derive the part's own lines, so a layout has to come before those two are
 * asked.
 */
#include "Docuvane/Formulas/Kinds/SDMPhysicalValuePart.h"

#include "Docuvane/Formulas/Decorations/SDMRectObject.h"
#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"
#include "Platform/Core/Geometry/RectFunctions.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(SDMPhysicalValuePart, SDMSchemePart);

SDMExpressionPart* SDMPhysicalValuePart::numberPart() const { return slotAtIndex(0); }

SDMExpressionPart* SDMPhysicalValuePart::unitPart() const
{
    SDMExpressionPart* unit = slotAtIndex(1);
    // The kind is set again on every access, so layout and both writers see the unit with it even
    // after the slot's content was replaced.
    unit->setKind(UnitKind);
    return unit;
}

Size SDMPhysicalValuePart::size()
{
    if (isSizeValid())
        return size_;
    clearLayout();
    SDMExpressionPart& number = *numberPart();
    SDMExpressionPart& unit = *unitPart();
    const Size numberSize = number.size();
    const Size unitSize = unit.size();
    const float gap = 0.1f * defaultFontSize();
    // A baseline is used only if both have one; mixing one's baseline with the other's middle line
    // would misalign them.
    const bool baselines = number.hasAscender() && unit.hasAscender();
    const float numberLine = baselines ? number.ascender() : number.middleline();
    const float unitLine = baselines ? unit.ascender() : unit.middleline();
    // The part with the higher line moves down by the difference: lines at 14 and 10 leave the
    // number at 0 and put the unit at 4. Equal lines leave both at 0.
    const float numberY = numberLine > unitLine ? 0 : unitLine - numberLine;
    const float unitY = numberLine > unitLine ? numberLine - unitLine : 0;
    const Rect numberRect {Point {0, numberY}, numberSize};
    const Rect unitRect {Point {numberSize.width + gap, unitY}, unitSize};
    setRects({numberRect, unitRect});
    setSize(unionRect(numberRect, unitRect).size);
    validateSize();
    return size_;
}

bool SDMPhysicalValuePart::hasAscender() { return numberPart()->hasAscender(); }

float SDMPhysicalValuePart::ascender()
{
    // Before a layout there is no rectangle, and the number's ascender is returned without an
    // offset.
    const float numberY = rects_.empty() ? 0 : static_cast<float>(rects_.front()->rect().origin.y);
    return numberPart()->ascender() + numberY;
}

float SDMPhysicalValuePart::middleline()
{
    if (rects_.empty())
        return 0;
    const Rect number = rects_.front()->rect();
    // This is half the height of the number's rectangle, not the number's own middleline().
    return static_cast<float>(number.origin.y + number.size.height / 2);
}

Ref<String> SDMPhysicalValuePart::latexRepresentation()
{
    return String::format("\\SI{%@}{%@}", numberPart()->latexRepresentationForSIValue(), unitPart()->latexRepresentationForSIUnit());
}

Ref<String> SDMPhysicalValuePart::identifierClassName() { return numberPart()->identifierClassName(); }

Ref<String> SDMPhysicalValuePart::mathmlWithSuppressApplyForOperator(OVObject*)
{
    return String::format("<pv><pv_value>%@</pv_value><pv_unit>%@</pv_unit></pv>", numberPart()->mathml(), unitPart()->mathml());
}
