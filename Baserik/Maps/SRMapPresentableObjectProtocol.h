#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Object.h"

class String;

// What every object drawn on a map answers: its position (x the longitude, y the latitude, in
// degrees, east and north positive; numbers or any object with a floatValue and doubleValue),
// the name of the image drawn at it, the label drawn beside it, a text identifying the presented
// object and a longer descriptive text. Each answers nil when the object has none.
//
// A class adopts the protocol by deriving from it next to Object. Templates and key lookups reach
// the operations only through what the class answers by key.
class SRMapPresentableObjectProtocol {
public:
    virtual ~SRMapPresentableObjectProtocol() = default;

    virtual Ref<Object> x() = 0;
    virtual Ref<Object> y() = 0;
    virtual Ref<String> bitmap() = 0;
    virtual Ref<String> mark() = 0;
    virtual Ref<String> objectStringIdentifier() = 0;
    virtual Ref<String> infoText() = 0;
};

// The object as a presentable object when its class adopts the protocol, else nullptr.
inline SRMapPresentableObjectProtocol* asPresentableObject(Object* object)
{
    return dynamic_cast<SRMapPresentableObjectProtocol*>(object);
}
