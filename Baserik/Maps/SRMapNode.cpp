/*
 * Holds one point and serves it as numbers, as texts and through key lookups. Checked creation
 * runs through setCheckedPoint, which asks the virtual acceptsLocation, while setPoint and the
 * archive reader write the point directly. A key lookup first follows dots, then separates a
 * format suffix, finds the value and formats it last. The archive and the platform coder both
 * store the point as text, but only the coder's way back leads through checked creation.
 */
#include "Baserik/Maps/SRMapNode.h"

#include "Baserik/Archiving/SRArchiver.h"
#include "Baserik/Archiving/SRUnarchiver.h"
#include "Baserik/Formatters/FBFormatter.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Maps/MapAndGuideExtension.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Core/Values/Value.h"

#include <atomic>

DEFINE_CLASS(SRMapNode, Object,
    c.archivable();
    c.method("boolForKey:", &SRMapNode::boolForKey);
    c.keyAccessor("point", &SRMapNode::point);
    c.keyAccessor("geoDecimalX", &SRMapNode::geoDecimalX);
    c.keyAccessor("geoDecimalY", &SRMapNode::geoDecimalY);
    c.keyAccessor("nodeString", &SRMapNode::nodeString);
    c.keyAccessor("stringValue", &SRMapNode::stringValue);
    c.keyAccessor("xInMinutesString", &SRMapNode::xInMinutesString);
    c.keyAccessor("yInMinutesString", &SRMapNode::yInMinutesString);
    c.keyAccessor("isVehicleMarker", &SRMapNode::isVehicleMarker););

namespace {

// Atomic, so nodes made on different threads get different numbers; the first is 1, because the
// increment comes before the read.
uint32_t nextNodeIdentity()
{
    static std::atomic<uint32_t> counter {0};
    return ++counter;
}

// The type decides before the content: the number 0 is false, but the text "0" is true because it
// is not empty.
bool isTrueForNode(const Object* value)
{
    if (!value)
        return false;
    if (auto* array = as<const Array>(value))
        return array->count() > 0;
    if (auto* number = as<const Number>(value))
        return number->floatValue() != 0;
    if (auto* text = as<const String>(value))
        return text->length() > 0;
    return true;
}

// The comma expression is there to run the registration during static initialisation; the
// constant's own value carries no meaning.
const bool mapNodeCoding = (registerCodingClass("SRMapNode", [](Coder& coder) { return Ref<Object>(SRMapNode::initWithCoder(coder)); }),
    true);

} // namespace

SRMapNode::SRMapNode() : identity_(nextNodeIdentity()) { }

SRMapNode::~SRMapNode() = default;

// The bounds are exclusive, so x = 180 or y = 80 is refused. A NaN coordinate fails its
// comparisons and is refused too, while the zero point passes.
bool SRMapNode::isValidLocation(Point point) { return point.x > -180 && point.x < 180 && point.y > -80 && point.y < 80; }

// Unlike the world box this one excludes the zero point, since x must exceed 0.1 and y must exceed
// 5.
bool SRMapNode::isValidLocationInEurope(Point point) { return point.x > 0.1 && point.x < 20 && point.y > 5 && point.y < 70; }

bool SRMapNode::acceptsLocation(Point point) const { return isValidLocation(point); }

// A refused point leaves the stored one unchanged. The test is a virtual call, so a subclass that
// narrows acceptsLocation narrows this as well.
bool SRMapNode::setCheckedPoint(Point point)
{
    if (!acceptsLocation(point)) {
        SRLog("SRMapNode initWithPoint ...");
        SRLog("Invalid location %@", textFromPoint(point));
        return false;
    }
    point_ = point;
    return true;
}

Ref<SRMapNode> SRMapNode::nodeWithPoint(Point point) { return initWithPoint(point); }

Ref<SRMapNode> SRMapNode::initWithPoint(Point point) { return initWithPoint(point, true); }

Ref<SRMapNode> SRMapNode::initWithPoint(Point point, bool check)
{
    auto node = make<SRMapNode>();
    if (!check) {
        // Written to the field directly, so neither acceptsLocation nor the log is involved.
        node->point_ = point;
        return node;
    }
    return node->setCheckedPoint(point) ? node : nullptr;
}

Ref<Number> SRMapNode::x() const { return Number::numberWithDouble(point_.x); }

Ref<Number> SRMapNode::y() const { return Number::numberWithDouble(point_.y); }

Ref<String> SRMapNode::geoDecimalX() const { return geoDecimalStringFromGPS(*x()); }

Ref<String> SRMapNode::geoDecimalY() const { return geoDecimalStringFromGPS(*y()); }

Ref<String> SRMapNode::nodeString() const { return String::format("%@ %@", geoDecimalX(), geoDecimalY()); }

Ref<String> SRMapNode::stringValue() const { return String::format("%f %f", point_.x, point_.y); }

// One degree is 60 minutes: 8.5 gives "510.000000", always with six decimals.
Ref<String> SRMapNode::xInMinutesString() const { return String::format("%f", point_.x * 60); }

Ref<String> SRMapNode::yInMinutesString() const { return String::format("%f", point_.y * 60); }

// Differs from the key "uniqueIdent", which ownValueForKey answers with the bare number or
// "Vehicle": node 7 gives "Node_7" here and "7" there.
Ref<String> SRMapNode::uniqueIdent() const { return String::format("Node_%u", identity_); }

// Uses the full key lookup, so dotted keys and format suffixes work here too; with a suffix it is
// the formatted text that is judged.
bool SRMapNode::boolForKey(const String& key) { return isTrueForNode(ownValueForKey(key).get()); }

Ref<Object> SRMapNode::ownValueForKey(const String& key)
{
    // Only the first dot splits: "a.b.c" looks up "a" here and hands "b.c" to the value found.
    // This precedes the suffix handling, so a suffix after the dot is left to that value; a nil
    // first part ends the walk with nil.
    size_t dot = key.characters().find(u'.');
    if (dot != std::u16string::npos) {
        Ref<Object> first = ownValueForKey(*key.substringToIndex(dot));
        return first ? first->valueForKey(*key.substringFromIndex(dot + 1)) : nullptr;
    }
    Ref<String> plainKey(const_cast<String*>(&key));
    // Receives plainKey by address to take the suffix off: "x@gpsString" leaves "x". The
    // comparisons below must therefore use plainKey, not key.
    FBFormatter* formatter = FBFormatter::formatterForKey(key, &plainKey);
    Ref<Object> value;
    if (plainKey->isEqualToASCII("x"))
        value = x();
    else if (plainKey->isEqualToASCII("y"))
        value = y();
    else if (plainKey->isEqualToASCII("isVehicleMarkerAsNumber"))
        value = vehicleMarker_ ? Number::numberWithInt(1) : nullptr;
    else if (plainKey->isEqualToASCII("uniqueIdent"))
        value = vehicleMarker_ ? "Vehicle"_s : String::format("%u", identity_);
    else
        value = defaultValueForKey(*plainKey);
    // The formatter is called even when the value is nil, so it has to cope with null.
    return formatter ? Ref<Object>(formatter->stringForObjectValue(value.get())) : value;
}

Ref<Object> SRMapNode::valueForUndefinedKey(const String&) { return nullptr; }

Ref<MutableDictionary> SRMapNode::encodingDictionary() const
{
    auto dictionary = MutableDictionary::dictionary();
    dictionary->setObjectForKey(textFromPoint(point_).get(), "point");
    return dictionary;
}

void SRMapNode::setPropertiesFromEncodingDictionary(const Dictionary& dictionary)
{
    // A missing or non-text entry keeps the current point.
    if (auto* text = as<String>(dictionary.objectForKey("point")))
        point_ = pointFromText(*text);
}

// encodingDictionary is virtual, so a subclass gets its extra entries archived by overriding that
// alone.
void SRMapNode::encodeWithArchiver(SRArchiver& archiver) const { archiver.encodeObject(encodingDictionary()); }

void SRMapNode::initWithArchiver(SRUnarchiver& unarchiver)
{
    // Anything but a dictionary leaves the node as it was constructed.
    if (auto dictionary = as<Dictionary>(unarchiver.decodeObject()))
        setPropertiesFromEncodingDictionary(*dictionary);
}

void SRMapNode::encodeWithCoder(Coder& coder) const { coder.encodeObjectForKey(textFromPoint(point_).get(), *"point"_s); }

// With no text under "point" the result is the zero point, which lies inside the world box;
// initWithCoder then yields a node at zero, not nil.
Point SRMapNode::pointFromCoder(Coder& coder)
{
    Ref<Object> text = coder.decodeObjectForKey(*"point"_s);
    auto* pointText = as<String>(text.get());
    return pointText ? pointFromText(*pointText) : Point {};
}

Ref<SRMapNode> SRMapNode::initWithCoder(Coder& coder) { return initWithPoint(pointFromCoder(coder)); }
