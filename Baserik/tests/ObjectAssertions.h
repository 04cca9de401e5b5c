/*
 * Lets a test compare two objects by isEqual and see what was found and expected when they differ;
 * either side may be nil.
 */
#pragma once

#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

#include <string>

inline std::string describe(const Object* object) { return object ? object->description()->utf8() : "nil"; }

// Equality by isEqual (nil equals only nil), reporting both descriptions on failure.
inline ::testing::AssertionResult equalObjects(const Object* actual, const Object* expected)
{
    if (isEqual(actual, expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "found " << describe(actual) << ", expected " << describe(expected);
}

// Accepts references to different classes, so a result can be compared without a cast.
template <class T, class U>
::testing::AssertionResult equalObjects(const Ref<T>& actual, const Ref<U>& expected)
{
    return equalObjects(actual.get(), expected.get());
}
