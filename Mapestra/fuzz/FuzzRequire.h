#pragma once

// Stops a fuzz target at a broken rule: the driver then prints the input that broke it.

#include <cstdio>
#include <cstdlib>

inline void fuzzRequire(bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}
