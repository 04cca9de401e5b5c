#pragma once

#include "Baserik/Archiving/SRArchivingProtocol.h"
#include "Baserik/Maps/SRMapPresentableObjectProtocol.h"
#include "Platform/Core/Coding/Coder.h"
#include "Platform/Core/Runtime/Class.h"

class Color;
class Number;

// A plain presentable object: a position with its image, label and texts, optionally standing for
// another object (its represented object).
//
// Archived as one dictionary of x, y, bitmap, mark and objectStringIdentifier (each when set);
// direction, info text, colour, represented object and the low-mark switch stay behind. A platform
// coder carries x, y, bitmap, mark and objectStringIdentifier in this order, without keys.
class SRMapPresentableObject : public Object, public SRArchivingProtocol, public SRMapPresentableObjectProtocol, public Coding {
    OBJECT_CLASS(SRMapPresentableObject)
public:
    SRMapPresentableObject();
    ~SRMapPresentableObject() override;

    // The doubleValue of the object's x and y; the zero point when either is nil.
    static Point pointFromMapPresentableObject(SRMapPresentableObjectProtocol& object);
    static Ref<SRMapPresentableObject> objectWithRepresentedObject(Object* object);
    // x and y as single-precision numbers.
    static Ref<SRMapPresentableObject> initWithPoint(Point point);
    static Ref<SRMapPresentableObject> initWithRepresentedObject(Object* object);
    // Copies the object's position, image, label and identifier; the direction is its "direction".
    static Ref<SRMapPresentableObject> initWithPresentableObject(Object* object);

    // Reads what encodeWithCoder wrote, in the same order.
    static Ref<SRMapPresentableObject> initWithCoder(Coder& coder);
    void encodeWithCoder(Coder& coder) const override;

    // The floatValue of x and y widened; the zero point when either is nil.
    Point point() const;

    Ref<Object> x() override;
    Ref<Object> y() override;
    Ref<String> bitmap() override { return bitmap_; }
    Ref<String> mark() override { return mark_; }
    Ref<String> objectStringIdentifier() override { return objectStringIdentifier_; }
    Ref<String> infoText() override { return infoText_; }
    // The setters of x, y, bitmap and mark keep copies.
    void setX(const Number* x);
    void setY(const Number* y);
    void setBitmap(const String* bitmap);
    void setMark(const String* mark);
    void setObjectStringIdentifier(const String* identifier);
    void setInfoText(const String* infoText);
    const Ref<Number>& direction() const noexcept { return direction_; }
    const Ref<Object>& representedObject() const noexcept { return representedObject_; }
    const Ref<Color>& color() const noexcept { return color_; }
    void setColor(Color* color);
    bool drawMarkLow() const { return drawMarkLow_; }
    void setDrawMarkLow(bool drawMarkLow) { drawMarkLow_ = drawMarkLow; }

    void encodeWithArchiver(SRArchiver& archiver) const override;
    void initWithArchiver(SRUnarchiver& unarchiver) override;

private:
    Ref<Number> x_;
    Ref<Number> y_;
    Ref<Number> direction_;
    Ref<String> bitmap_;
    Ref<String> mark_;
    Ref<String> infoText_;
    Ref<String> objectStringIdentifier_;
    Ref<Object> representedObject_;
    bool drawMarkLow_ = false;
    Ref<Color> color_;
};
