#pragma once

#include "Platform/Core/Runtime/Object.h"

#include <string_view>

class String;

// The platform's coder: what a class that adopts Coding writes itself to and reads itself from.
// Objects are coded in sequence (decoded in the order they were encoded) or under keys.
class Coder {
public:
    virtual ~Coder();

    virtual void encodeObject(const Object* object) = 0;
    virtual Ref<Object> decodeObject() = 0;
    virtual void encodeObjectForKey(const Object* object, const String& key) = 0;
    virtual Ref<Object> decodeObjectForKey(const String& key) = 0;
};

// A class whose objects a coder carries. It writes itself with encodeWithCoder and is read by the
// decoder registered under its class name (registerCodingClass), which answers nil for content it
// refuses.
class Coding {
public:
    virtual ~Coding();
    virtual void encodeWithCoder(Coder& coder) const = 0;
};

using CodingDecoder = Ref<Object> (*)(Coder& coder);

// Only registered classes are made by a decoder: coded content never names any other class.
void registerCodingClass(std::string_view className, CodingDecoder decoder);
// nullptr for a class that is not registered.
CodingDecoder codingDecoderForClassName(std::string_view className);
