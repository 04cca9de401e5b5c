#include "TessarineBundle/Contacts/Logic/ContactsClock.h"

#include "Platform/Core/Values/Date.h"

namespace {

// The fixed moment; main thread only, like the rules that read it.
Ref<Date>& fixedMoment()
{
    static Ref<Date> moment;
    return moment;
}

} // namespace

Ref<Date> ContactsClock::now()
{
    return fixedMoment() ? fixedMoment() : Date::date();
}

ContactsClock::Fixed::Fixed(Date& date)
    : earlier_(fixedMoment())
{
    fixedMoment() = Ref<Date>(&date);
}

ContactsClock::Fixed::~Fixed() { fixedMoment() = earlier_; }
