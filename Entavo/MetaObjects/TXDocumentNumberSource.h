#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <cstdint>

class Number;
class Object;
class String;

// The document-number counters that the blob service keeps for all clients of a database, one per
// class name and hint (nil: the plain series). The blob-service client implements it; the service
// serialises the increments of a counter, so no two callers get the same number.
class TXDocumentNumberSource {
public:
    virtual ~TXDocumentNumberSource() = default;
    // The counter's next number; nil when none could be drawn.
    virtual Ref<Number> nextIdentForTXClassNamed(const String& className, const Object* hint) = 0;
    // The same; a counter that does not exist yet starts at the start value.
    virtual Ref<Number> nextIdentForTXClassNamed(const String& className, const Object* hint, int32_t start) = 0;
    // Gives back a number drawn for a save that failed; the counter hands it out again before any
    // new one, so failed saves leave no gaps.
    virtual void returnIdentForTXClassNamed(const String& className, const Object* hint, const Number& ident) = 0;
};
