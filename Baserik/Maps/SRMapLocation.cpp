/*
 * Builds nodes that carry a label and an image name, from a bare point or from an object that
 * tells its position. The point route checks the range before it stores the point; the object
 * route keeps the object first and then fills the location from it. Later reads of label and image
 * weigh the kept object's current answer against the stored texts, each in its own order.
 * Archiving adds just the stored texts to the node's dictionary, so a label known only to the
 * object is not written.
 */
#include "Baserik/Maps/SRMapLocation.h"

#include "Baserik/Collections/ScalarValues.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Maps/SRMapPresentableObjectProtocol.h"
#include "Baserik/Markup/XMLExtension.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"

DEFINE_CLASS(SRMapLocation, SRMapNode,
    c.archivable();
    c.keyAccessor("presentableObject", &SRMapLocation::presentableObjectValue);
    c.keyAccessor("mark", &SRMapLocation::mark);
    c.keyAccessor("quotedMark", &SRMapLocation::quotedMark);
    c.keyAccessor("bitmap", &SRMapLocation::bitmap);
    c.keyAccessor("ptvbitmap", &SRMapLocation::ptvbitmap););

namespace {

// Nil passes through, so a setter given nil clears its field.
Ref<String> copiedText(const String* text) { return text ? as<String>(text->copy()) : nullptr; }

// A location coded by the platform coder carries its point only, as its node does.
const bool mapLocationCoding = (registerCodingClass("SRMapLocation",
                                    [](Coder& coder) { return Ref<Object>(SRMapLocation::initWithPoint(SRMapNode::pointFromCoder(coder), nullptr)); }),
    true);

} // namespace

SRMapLocation::SRMapLocation() = default;

SRMapLocation::~SRMapLocation() = default;

Ref<SRMapLocation> SRMapLocation::locationWithPoint(Point point) { return initWithPoint(point, nullptr); }

Ref<SRMapLocation> SRMapLocation::locationWithPoint(Point point, const String* mark) { return initWithPoint(point, mark); }

Ref<SRMapLocation> SRMapLocation::locationWithPresentableObject(Object* object) { return initWithPresentableObject(object); }

Ref<SRMapLocation> SRMapLocation::initWithPoint(Point point, const String* mark)
{
    auto location = make<SRMapLocation>();
    // On refusal the new location is dropped, so callers must test the result for nil.
    if (!location->setCheckedPoint(point))
        return nullptr;
    location->setMark(mark);
    return location;
}

Ref<SRMapLocation> SRMapLocation::initWithPresentableObject(Object* object)
{
    SRLog("initWithPresentableObject %@", object);
    if (!object)
        return nullptr;
    auto location = make<SRMapLocation>();
    // Has to come before populatePropertiesFromObject, which reads the position from the kept
    // object and, for an object that is not presentable, returns false when none is kept.
    location->presentableObject_ = object;
    return location->populatePropertiesFromObject(object) ? location : nullptr;
}

bool SRMapLocation::populatePropertiesFromObject(Object* object)
{
    Ref<Object> x;
    Ref<Object> y;
    if (auto* presentable = asPresentableObject(object)) {
        // The position is the kept object's, the label and image those of the object given.
        auto* kept = asPresentableObject(presentableObject_.get());
        x = kept ? kept->x() : presentable->x();
        y = kept ? kept->y() : presentable->y();
        mark_ = copiedText(presentable->mark().get());
        bitmap_ = copiedText(presentable->bitmap().get());
        SRLog("Got _mark %@ x %@ y %@", mark_, x, y);
    } else if (presentableObject_) {
        // In this branch the object passed in only decided the route: the values come from the
        // kept object, and the stored label and image stay as they were.
        x = presentableObject_->valueForKey(*"x"_s);
        y = presentableObject_->valueForKey(*"y"_s);
        SRLog("Got via valueForKey %@ x %@ y %@", presentableObject_, x, y);
    } else {
        return false;
    }
    // Without both coordinates the old point stays, though the label and image may already have
    // been replaced above.
    if (!x || !y)
        return false;
    Point point {floatValueOf(x.get()).value_or(0), floatValueOf(y.get()).value_or(0)};
    // Stored before the check: x 200 and y 10 leave the point at (200, 10) and return false, upon
    // which initWithPresentableObject answers nil.
    setPoint(point);
    if (isValidLocation(point))
        return true;
    SRLog("populatePropertiesFromObject %@", this);
    SRLog("Invalid location %@", textFromPoint(point));
    return false;
}

// The object is asked on each call, so a label that changes there shows at once. While it answers
// a text, a label given to setMark stays hidden; an answer that is not a text falls back to the
// stored one.
Ref<String> SRMapLocation::mark() const
{
    if (presentableObject_) {
        if (auto mark = as<String>(presentableObject_->valueForKey(*"mark"_s)))
            return mark;
    }
    return mark_;
}

void SRMapLocation::setMark(const String* mark) { mark_ = copiedText(mark); }

Ref<String> SRMapLocation::quotedMark() const
{
    Ref<String> text = mark();
    return text ? quotedXMLString(*text) : nullptr;
}

// The reverse order of mark(): a name given to setBitmap overrides the object's, and setting nil
// lets the object's answer through again.
Ref<String> SRMapLocation::bitmap() const
{
    if (bitmap_)
        return bitmap_;
    if (presentableObject_) {
        if (auto bitmap = as<String>(presentableObject_->valueForKey(*"bitmap"_s)))
            return bitmap;
    }
    return "dealer"_s;
}

void SRMapLocation::setBitmap(const String* bitmap) { bitmap_ = copiedText(bitmap); }

Ref<String> SRMapLocation::ptvbitmap() const { return "dealer"_s; }

Ref<String> SRMapLocation::description() const
{
    return String::format("%@ %@ %@", Object::description(), textFromPoint(point()), mark_);
}

Ref<Object> SRMapLocation::ownValueForKey(const String& key)
{
    // Compares the whole key, so "presentableObject.mark" goes to the node, which splits it at the
    // dot and comes back here with "presentableObject" before asking the object for "mark".
    if (key.isEqualToASCII("presentableObject"))
        return presentableObject_;
    return SRMapNode::ownValueForKey(key);
}

// Unset texts get no entry, so a location without its own image name still falls back to the
// default after reading.
Ref<MutableDictionary> SRMapLocation::encodingDictionary() const
{
    Ref<MutableDictionary> dictionary = SRMapNode::encodingDictionary();
    if (mark_)
        dictionary->setObjectForKey(mark_.get(), "mark");
    if (bitmap_)
        dictionary->setObjectForKey(bitmap_.get(), "bitmap");
    return dictionary;
}

void SRMapLocation::setPropertiesFromEncodingDictionary(const Dictionary& dictionary)
{
    SRMapNode::setPropertiesFromEncodingDictionary(dictionary);
    // Unlike the point, which survives a missing entry, label and image are overwritten in any
    // case: a missing entry leaves them nil.
    mark_ = as<String>(dictionary.objectForKey("mark"));
    bitmap_ = as<String>(dictionary.objectForKey("bitmap"));
}
