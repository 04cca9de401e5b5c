#pragma once

#include <locale.h>

// The "C" locale, for number texts that must read and print the same whatever locale the
// process has set (a decimal point, never a comma).
inline locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}
