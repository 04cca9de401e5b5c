/*
 * Supplies the defaults that part kinds build on: a cached size with its alignment lines, a font
 * size derived from the nesting level, empty representations and the edit status. Changes are
 * announced through partModified, where a new level invalidates the size and posts a modification
 * before the redraw, while a new status posts the redraw alone. Activation and deactivation both
 * go through the virtual setStatus, so a kind that overrides it can react to either. Font metrics
 * are requested at the default font size, so the math axis follows the level.
 */
#include "Docuvane/Formulas/Parts/SDMPart.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <algorithm>
#include <cmath>

DEFINE_NOTIFICATION_NAME(SDMPartModifiedNotification);
DEFINE_NOTIFICATION_NAME(SDMPartRedrawNotification);

DEFINE_CLASS(SDMPart, Object);

namespace {

// One plain flag without a nesting count: clearing it ends the suppression for whoever else had
// set it.
bool suppressSimplificationFlag = false;

} // namespace

SDMPart::SDMPart() = default;
SDMPart::~SDMPart() = default;

void SDMPart::setSuppressSimplification(bool flag) { suppressSimplificationFlag = flag; }
bool SDMPart::suppressSimplification() { return suppressSimplificationFlag; }

Size SDMPart::size() { return size_; }
float SDMPart::middleline() { return middleline_; }
float SDMPart::ascender() { return ascender_; }
bool SDMPart::hasAscender() { return hasAscender_; }

float SDMPart::baselineOffset()
{
    // size() runs first, so a kind that recomputes an invalid layout there has done so before its
    // lines are read. A height of 20 with an ascender of 14 gives 6.
    const float height = static_cast<float>(size().height);
    return height - (hasAscender() ? ascender() : middleline());
}

// At font size 12, level 5 would give 2 points and is raised to 4.
float SDMPart::defaultFontSize() const noexcept { return std::max(fontSize_ - 2.0f * static_cast<float>(level_), MinimumFontSize); }

SDMFont SDMPart::symbolFont() const
{
    static const Ref<String> symbolName = "Symbol"_s;
    // The initializer of a static local runs once, so the message is logged on the first call and
    // not on each layout.
    static const bool logged = [] {
        SRLog("Symbol font found: %@", symbolName);
        return true;
    }();
    (void)logged;
    return SDMFont {symbolName, defaultFontSize()};
}

namespace {

SDMFont operatorFont(float size)
{
    static const Ref<String> name = "Helvetica"_s;
    return SDMFont {name, size};
}

} // namespace

float SDMPart::axisHeight() const { return static_cast<float>(SDMFontMetrics::current().axisHeight(operatorFont(defaultFontSize()))); }

float SDMPart::mathAxis(float ascender) const
{
    const float operatorAscender = static_cast<float>(SDMFontMetrics::current().ascender(operatorFont(defaultFontSize())));
    // The floor puts the operator's top on a whole unit, adding its ascender gives its baseline,
    // and subtracting the axis height moves up to the axis. For an ascender of 15.5, an operator
    // ascender of 9.25 and an axis height of 3: floor(6.25) + 9.25 - 3 = 12.25.
    return std::floor(ascender - operatorAscender) + operatorAscender - axisHeight();
}

void SDMPart::setLevel(int16_t level)
{
    // A part already waiting to be laid out at this level has nothing new to tell: trees being
    // built pass their level down many times.
    if (level == level_ && !sizeValid_) {
        // The flag is already false here; the call is kept for kinds that override invalidateSize.
        invalidateSize();
        return;
    }
    level_ = level;
    partModified(true);
}

void SDMPart::drawWithFrame(Rect, Object*) {}

void SDMPart::drawBackground(Rect frame, Object*)
{
    Color::lightGrayColor()->set();
    BezierPath::fillRect(frame);
}

void SDMPart::drawDashedFrame(Rect frame, Object*)
{
    static constexpr double dashes[] = {4, 2};
    auto outline = BezierPath::bezierPathWithRect(frame);
    outline->setLineWidth(1);
    outline->setLineDash(dashes, 0);
    Color::blackColor()->set();
    outline->stroke();
}

Ref<String> SDMPart::latexRepresentation() { return String::string(); }

Ref<String> SDMPart::mathmlWithSuppressApplyForOperator(OVObject*) { return String::string(); }

Ref<String> SDMPart::mathmlOfCell()
{
    Ref<String> text = mathml();
    return text->length() > 0 ? text : "<mrow/>"_s;
}

Ref<Number> SDMPart::scalarForCoefficientDic(const Dictionary*, const String*)
{
    logNotImplemented("scalarForCoefficientDic:argumentKey:");
    return nullptr;
}

// Infinity and NaN become nothing, so callers have one case to test for a missing value.
Ref<Number> SDMPart::finiteNumber(double value) { return std::isfinite(value) ? Number::numberWithDouble(value) : nullptr; }

// The null test comes first, so nothing passes through as nothing without being dereferenced.
Ref<Number> SDMPart::finiteNumber(Ref<Number> value) { return value && std::isfinite(value->doubleValue()) ? value : nullptr; }

SDMPart* SDMPart::singlePart()
{
    SRLog("%@ singlePart called. This is strange", this);
    return this;
}

Ref<Array> SDMPart::identifiers() { return Array::array(); }

void SDMPart::setIdentifierClass(Object* identifierClass)
{
    if (!identifierClass) {
        identifierClass_ = nullptr;
        return;
    }
    // An object of another class leaves the earlier record in place; only null clears it.
    if (auto* record = as<OVObject>(identifierClass))
        identifierClass_ = record;
}

const Ref<String>& SDMPart::standardScalarName()
{
    static const Ref<String> name = "StandardScalar"_s;
    return name;
}

const Ref<String>& SDMPart::standardVectorName()
{
    static const Ref<String> name = "StandardVector"_s;
    return name;
}

Ref<String> SDMPart::identifierClassName()
{
    static const Key& name = "name"_key;
    // Nothing is returned without a record, and also when the record's name is not a string.
    return identifierClass_ ? as<String>(identifierClass_->valueForKey(name)) : nullptr;
}

void SDMPart::setStatus(int32_t status)
{
    status_ = status;
    // A status affects how the part is drawn, not its size, so the cached layout stays valid and
    // only a redraw is posted.
    partModified(false);
}

bool SDMPart::activateFromLeft(bool fromLeft, bool)
{
    // The deep flag is ignored, since a plain part has no children to descend into, and the cursor
    // is always taken.
    setStatus(fromLeft ? FocusedFromLeft : FocusedFromRight);
    return true;
}

void SDMPart::clickedOnPoint(Point point)
{
    SRLog("%@ overwrite clickedOnPoint %@", this, String::format("{%g, %g}", point.x, point.y));
}

void SDMPart::partModified(bool modified)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    if (modified) {
        // The size is invalidated before posting, so an observer that asks for it during the
        // notification does not find the old one marked valid. The redraw follows the
        // modification, so layout can be renewed before drawing is requested.
        invalidateSize();
        center.postNotificationName(SDMPartModifiedNotification, this);
    }
    center.postNotificationName(SDMPartRedrawNotification, this);
}

Ref<String> SDMPart::description() const { return String::format("<%s>", objectClass().name()); }

void SDMPart::logNotImplemented(const char* selector) const
{
    SRLog("Warning: %@ does not implement %@", this, String::withUTF8(selector));
}
