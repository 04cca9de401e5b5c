#pragma once

#include "Platform/Core/Runtime/Object.h"

#include <cstdint>

class Number;
class OVDatabaseChannel;
class OVEntity;
class String;

// Document-number counters kept in the database itself: one row of "TXObjectCounting" (classname,
// hint, counter) per class name and hint. Each draw is one writing transaction on the channel,
// committed before it answers, so two clients never get the same number and every number drawn is
// one more than the one before. The channel serves these draws alone (no other work may be
// committed with them). One thread per channel.
namespace OVDatabaseCounters {

// The counter's next number; a counter that does not exist yet starts at `start`. nil (logged) when
// the database could not be read or written.
Ref<Number> nextValue(OVDatabaseChannel& channel, OVEntity& countingEntity, const String& className, const Object* hint, int64_t start);

// Takes the number back when it is still the counter's last one, so the next draw answers it again;
// otherwise it stays a gap (a later number was drawn already). NO when the database refused.
bool returnValue(OVDatabaseChannel& channel, OVEntity& countingEntity, const String& className, const Object* hint, const Number& value);

} // namespace OVDatabaseCounters
