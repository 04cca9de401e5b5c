#pragma once

#include "Baserik/Maps/SRMapNode.h"

// A node with a label, an image name and the object it stands for (any object that tells its
// position by "x" and "y", usually one adopting SRMapPresentableObjectProtocol). A location made
// from an object keeps that object alive while it lives.
//
// Archived as the node's dictionary plus "mark" and "bitmap" when set; the object stays behind.
class SRMapLocation : public SRMapNode {
    OBJECT_CLASS(SRMapLocation)
public:
    SRMapLocation();
    ~SRMapLocation() override;

    // Each nil for a point outside the world box or an object without a valid position.
    static Ref<SRMapLocation> locationWithPoint(Point point);
    static Ref<SRMapLocation> locationWithPoint(Point point, const String* mark);
    static Ref<SRMapLocation> locationWithPresentableObject(Object* object);
    static Ref<SRMapLocation> initWithPoint(Point point, const String* mark);
    static Ref<SRMapLocation> initWithPresentableObject(Object* object);

    // Takes position, and for a presentable object also mark and bitmap, from the object; NO when
    // it has no position or one outside the world box (the point is set all the same then).
    bool populatePropertiesFromObject(Object* object);

    Object* presentableObject() const noexcept { return presentableObject_.get(); }
    Ref<Object> presentableObjectValue() const { return presentableObject_; }
    // The object's "mark" when it has one, else the location's own.
    Ref<String> mark() const;
    void setMark(const String* mark);
    Ref<String> quotedMark() const;
    // The location's own image name, else the object's "bitmap", else "dealer".
    Ref<String> bitmap() const;
    void setBitmap(const String* bitmap);
    Ref<String> ptvbitmap() const;
    const Ref<String>& storedMark() const noexcept { return mark_; }
    const Ref<String>& storedBitmap() const noexcept { return bitmap_; }

    // The object's description, the point's text form and the stored mark.
    Ref<String> description() const override;
    // "presentableObject" answers the object; every other key is the node's.
    Ref<Object> ownValueForKey(const String& key) override;

    Ref<MutableDictionary> encodingDictionary() const override;
    void setPropertiesFromEncodingDictionary(const Dictionary& dictionary) override;

private:
    Ref<String> mark_;
    Ref<String> bitmap_;
    Ref<Object> presentableObject_;
};
