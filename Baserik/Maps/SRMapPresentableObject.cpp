/*
 * Keeps the properties of one map object and fills them from a point, from another presentable
 * object, from an archive or from a coder. The represented object is merely held; position and
 * label are not drawn from it. Both storage forms carry the same five properties, namely the
 * coordinates, image, label and identifier, so info text, direction, colour and represented object
 * do not survive a round trip. The archive finds values by key, while the coder depends on writing
 * and reading in the same order.
 */
#include "Baserik/Maps/SRMapPresentableObject.h"

#include "Baserik/Archiving/SRArchiver.h"
#include "Baserik/Archiving/SRUnarchiver.h"
#include "Baserik/Collections/ScalarValues.h"
#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Core/Colors/Color.h"

// Direction, represented object and colour can be read by key but have no key setter registered
// here.
DEFINE_CLASS(SRMapPresentableObject, Object,
    c.archivable();
    c.keyAccessor("x", &SRMapPresentableObject::x);
    c.keyAccessor("y", &SRMapPresentableObject::y);
    c.keyAccessor("bitmap", &SRMapPresentableObject::bitmap);
    c.keyAccessor("mark", &SRMapPresentableObject::mark);
    c.keyAccessor("objectStringIdentifier", &SRMapPresentableObject::objectStringIdentifier);
    c.keyAccessor("infoText", &SRMapPresentableObject::infoText);
    c.keyAccessor("direction", &SRMapPresentableObject::direction);
    c.keyAccessor("representedObject", &SRMapPresentableObject::representedObject);
    c.keyAccessor("color", &SRMapPresentableObject::color);
    c.keyAccessor("drawMarkLow", &SRMapPresentableObject::drawMarkLow);
    c.keySetter("setX:", &SRMapPresentableObject::setX);
    c.keySetter("setY:", &SRMapPresentableObject::setY);
    c.keySetter("setBitmap:", &SRMapPresentableObject::setBitmap);
    c.keySetter("setMark:", &SRMapPresentableObject::setMark);
    c.keySetter("setObjectStringIdentifier:", &SRMapPresentableObject::setObjectStringIdentifier);
    c.keySetter("setInfoText:", &SRMapPresentableObject::setInfoText);
    c.keySetter("setDrawMarkLow:", &SRMapPresentableObject::setDrawMarkLow););

namespace {

// Nil stays nil, so the setters built on this also serve to clear a property. The cast brings the
// generic result of copy() back to the property's type.
template <class T>
Ref<T> copyOf(const T* value)
{
    return value ? as<T>(value->copy()) : nullptr;
}

} // namespace

SRMapPresentableObject::SRMapPresentableObject() = default;

SRMapPresentableObject::~SRMapPresentableObject() = default;

// Both coordinates or none: x 8.5 with a nil y gives the zero point, not (8.5, 0). A coordinate
// that is present but yields no number counts as 0 by itself, leaving the other intact.
Point SRMapPresentableObject::pointFromMapPresentableObject(SRMapPresentableObjectProtocol& object)
{
    Ref<Object> x = object.x();
    Ref<Object> y = object.y();
    if (!x || !y)
        return Point {};
    return Point {doubleValueOf(x.get()).value_or(0), doubleValueOf(y.get()).value_or(0)};
}

Ref<SRMapPresentableObject> SRMapPresentableObject::objectWithRepresentedObject(Object* object)
{
    return initWithRepresentedObject(object);
}

// Takes any point, without the range check that nodes apply. The coordinates are narrowed to
// single precision, so 8.1 is kept as about 8.1000004.
Ref<SRMapPresentableObject> SRMapPresentableObject::initWithPoint(Point point)
{
    auto presentable = make<SRMapPresentableObject>();
    presentable->x_ = Number::numberWithFloat(static_cast<float>(point.x));
    presentable->y_ = Number::numberWithFloat(static_cast<float>(point.y));
    return presentable;
}

// The coordinates stay nil, so point() gives the zero point until both setX and setY have been
// called.
Ref<SRMapPresentableObject> SRMapPresentableObject::initWithRepresentedObject(Object* object)
{
    auto presentable = make<SRMapPresentableObject>();
    presentable->representedObject_ = object;
    return presentable;
}

Ref<SRMapPresentableObject> SRMapPresentableObject::initWithPresentableObject(Object* object)
{
    SRLog("initWithPresentableObject %@", object);
    auto presentable = make<SRMapPresentableObject>();
    auto* source = asPresentableObject(object);
    // A source that is not presentable gives an empty object instead of nil, so a non-nil result
    // does not prove that anything was taken over.
    if (!source)
        return presentable;
    // A coordinate that is not a Number is dropped and stays nil. The temporary reference lives to
    // the end of the statement, so the copy is made while the source value is still held.
    presentable->x_ = copyOf(as<Number>(source->x().get()));
    presentable->y_ = copyOf(as<Number>(source->y().get()));
    presentable->bitmap_ = copyOf(source->bitmap().get());
    presentable->mark_ = copyOf(source->mark().get());
    // Copied here, whereas setObjectStringIdentifier keeps the string it is given.
    presentable->objectStringIdentifier_ = copyOf(source->objectStringIdentifier().get());
    static const Selector directionSelector("direction");
    // Direction is not read through the presentable interface like the values above but asked of
    // the object itself: by its method if it has one, otherwise by key. An answer that is not a
    // number leaves it nil.
    Ref<Object> direction = object->respondsToSelector(directionSelector) ? object->perform(directionSelector)
                                                                          : object->valueForKey(*"direction"_s);
    presentable->direction_ = as<Number>(direction);
    return presentable;
}

Ref<Object> SRMapPresentableObject::x() { return x_; }

Ref<Object> SRMapPresentableObject::y() { return y_; }

// Follows the same both-or-none rule as pointFromMapPresentableObject but reads single-precision
// values. A zero point can thus mean unset coordinates as well as a real position at zero; x() and
// y() tell the two apart.
Point SRMapPresentableObject::point() const
{
    if (!x_ || !y_)
        return Point {};
    return Point {x_->floatValue(), y_->floatValue()};
}

void SRMapPresentableObject::setX(const Number* x) { x_ = copyOf(x); }

void SRMapPresentableObject::setY(const Number* y) { y_ = copyOf(y); }

void SRMapPresentableObject::setBitmap(const String* bitmap) { bitmap_ = copyOf(bitmap); }

void SRMapPresentableObject::setMark(const String* mark) { mark_ = copyOf(mark); }

// Keeps the given string itself, unlike the copying setters above, so a later change to a mutable
// string would show here. The cast is needed because the field holds a non-const reference.
void SRMapPresentableObject::setObjectStringIdentifier(const String* identifier)
{
    objectStringIdentifier_ = const_cast<String*>(identifier);
}

// Kept without a copy, as the identifier is.
void SRMapPresentableObject::setInfoText(const String* infoText) { infoText_ = const_cast<String*>(infoText); }

void SRMapPresentableObject::setColor(Color* color) { color_ = color; }

// The key texts must match those in initWithArchiver, since an entry under another name would be
// passed over there without notice.
void SRMapPresentableObject::encodeWithArchiver(SRArchiver& archiver) const
{
    auto dictionary = MutableDictionary::dictionary();
    archiver.encodeObject(x_.get(), "x"_s.get(), dictionary.get());
    archiver.encodeObject(y_.get(), "y"_s.get(), dictionary.get());
    archiver.encodeObject(bitmap_.get(), "bitmap"_s.get(), dictionary.get());
    archiver.encodeObject(mark_.get(), "mark"_s.get(), dictionary.get());
    archiver.encodeObject(objectStringIdentifier_.get(), "objectStringIdentifier"_s.get(), dictionary.get());
    // Goes last, once the calls above have had the dictionary to put their entries in.
    archiver.encodeObject(dictionary);
}

void SRMapPresentableObject::initWithArchiver(SRUnarchiver& unarchiver)
{
    auto dictionary = as<Dictionary>(unarchiver.decodeObject());
    // The object keeps its current properties when the archive holds no dictionary.
    if (!dictionary)
        return;
    // The test guards more than the type: setX with nil would clear the value, so a missing or
    // mistyped entry skips the setter and leaves the property alone. The same holds for the
    // entries below.
    if (auto* x = as<Number>(dictionary->objectForKey("x")))
        setX(x);
    if (auto* y = as<Number>(dictionary->objectForKey("y")))
        setY(y);
    if (auto* bitmap = as<String>(dictionary->objectForKey("bitmap")))
        setBitmap(bitmap);
    if (auto* mark = as<String>(dictionary->objectForKey("mark")))
        setMark(mark);
    if (auto* identifier = as<String>(dictionary->objectForKey("objectStringIdentifier")))
        setObjectStringIdentifier(identifier);
}

namespace {
// Runs during static initialisation, so the decoding function is registered without an explicit
// call.
const bool presentableObjectCoding = (registerCodingClass("SRMapPresentableObject",
                                          [](Coder& coder) { return Ref<Object>(SRMapPresentableObject::initWithCoder(coder)); }),
    true);
} // namespace

// Values go out without keys, so their position is their only identity. Each is encoded even when
// nil, which keeps the later ones in their places; a change of order here needs the same change in
// initWithCoder.
void SRMapPresentableObject::encodeWithCoder(Coder& coder) const
{
    coder.encodeObject(x_.get());
    coder.encodeObject(y_.get());
    coder.encodeObject(bitmap_.get());
    coder.encodeObject(mark_.get());
    coder.encodeObject(objectStringIdentifier_.get());
}

Ref<SRMapPresentableObject> SRMapPresentableObject::initWithCoder(Coder& coder)
{
    auto presentable = make<SRMapPresentableObject>();
    // All five are decoded in separate statements, in the order of encodeWithCoder, before a type
    // is looked at. A value of the wrong type therefore cannot shift the ones after it, and the
    // order does not hang on how function arguments are evaluated.
    Ref<Object> x = coder.decodeObject();
    Ref<Object> y = coder.decodeObject();
    Ref<Object> bitmap = coder.decodeObject();
    Ref<Object> mark = coder.decodeObject();
    Ref<Object> identifier = coder.decodeObject();
    // Without the guards of initWithArchiver, a nil or mistyped value reaches the setter as nil
    // and the property is simply unset.
    presentable->setX(as<Number>(x.get()));
    presentable->setY(as<Number>(y.get()));
    presentable->setBitmap(as<String>(bitmap.get()));
    presentable->setMark(as<String>(mark.get()));
    presentable->setObjectStringIdentifier(as<String>(identifier.get()));
    return presentable;
}
