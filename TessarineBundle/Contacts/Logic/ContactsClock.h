#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Date;

// The moment the module's rules compare dates with: now, unless a test fixed another.
struct ContactsClock {
    static Ref<Date> now();

    // While it lives, now() answers the date.
    class Fixed {
    public:
        explicit Fixed(Date& date);
        ~Fixed();
        Fixed(const Fixed&) = delete;
        Fixed& operator=(const Fixed&) = delete;

    private:
        Ref<Date> earlier_;
    };
};
