/*
 * Gives objects the comparison operators that qualifiers call by selector. The ordering operators
 * all rest on compareValues, which returns no value when two objects cannot be ordered, and each
 * operator decides what that means for it. The containment operators ask arrays, and the like
 * operators match strings against a pattern with stars. The category at the end ties the functions
 * to their selectors.
 */
#include "Entavo/Qualifiers/OVComparisonMethods.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"

// Numbers, strings and dates compare only with their own kind: a number against a string has no
// order and does not go on to the compare: method. Objects of other kinds are asked through that
// selector, and an answer that is no Number also counts as no order.
std::optional<ComparisonResult> compareValues(Object& left, Object* right)
{
    if (!right)
        return std::nullopt;
    if (auto* number = dynamic_cast<Number*>(&left)) {
        auto* other = dynamic_cast<Number*>(right);
        if (!other)
            return std::nullopt;
        return number->compare(*other);
    }
    if (auto* text = dynamic_cast<String*>(&left)) {
        auto* other = dynamic_cast<String*>(right);
        if (!other)
            return std::nullopt;
        return text->compare(*other);
    }
    if (auto* date = dynamic_cast<Date*>(&left)) {
        auto* other = dynamic_cast<Date*>(right);
        if (!other)
            return std::nullopt;
        return date->compare(*other);
    }
    static const Selector compareSelector("compare:");
    if (!left.respondsToSelector(compareSelector))
        return std::nullopt;
    Ref<Object> answer = left.perform(compareSelector, {Ref<Object>(right)});
    auto* result = dynamic_cast<Number*>(answer.get());
    if (!result)
        return std::nullopt;
    int order = result->intValue();
    // Only the sign counts, so an answer of -3 is Ascending just as -1 is.
    return order < 0 ? ComparisonResult::Ascending : order > 0 ? ComparisonResult::Descending : ComparisonResult::Same;
}

bool isEqualTo(Object& self, Object* other)
{
    return self.isEqual(other);
}

bool isNotEqualTo(Object& self, Object* other)
{
    std::optional<ComparisonResult> order = compareValues(self, other);
    // Without an order, as for a number against a string or anything against nil, equality
    // decides.
    if (!order)
        return !self.isEqual(other);
    return *order != ComparisonResult::Same;
}

bool isLessThan(Object& self, Object* other)
{
    // An empty optional never equals a value, so objects without an order give false here and in
    // isGreaterThan.
    return compareValues(self, other) == ComparisonResult::Ascending;
}

bool isGreaterThan(Object& self, Object* other)
{
    return compareValues(self, other) == ComparisonResult::Descending;
}

bool isLessThanOrEqualTo(Object& self, Object* other)
{
    std::optional<ComparisonResult> order = compareValues(self, other);
    // Not the negation of isGreaterThan: without an order both are false.
    return order && *order != ComparisonResult::Descending;
}

bool isGreaterThanOrEqualTo(Object& self, Object* other)
{
    std::optional<ComparisonResult> order = compareValues(self, other);
    return order && *order != ComparisonResult::Ascending;
}

bool doesContain(Object& self, Object* other)
{
    auto* array = dynamic_cast<Array*>(&self);
    return array && array->containsObject(other);
}

bool containedIn(Object& self, Object* other)
{
    // The cast of nil yields nil, so a missing right side gives false.
    auto* array = dynamic_cast<Array*>(other);
    return array && array->containsObject(&self);
}

namespace {

bool matchesLikePattern(const std::u16string& text, const std::u16string& pattern)
{
    std::u16string core;
    for (char16_t character : pattern)
        if (character != u'*')
            core.push_back(character);
    // An empty pattern also ends here, which front and back below rely on: they need at least one
    // character.
    if (core.empty())
        return false;
    bool leadingStar = pattern.front() == u'*';
    bool trailingStar = pattern.back() == u'*';
    // The length is tested first because the unsigned subtraction would wrap for a shorter text.
    // For *son and Jackson, 7 - 3 = 4 and the comparison starts at the final son.
    if (leadingStar && !trailingStar)
        return text.size() >= core.size() && text.compare(text.size() - core.size(), core.size(), core) == 0;
    // Needs no length test: compare stops at the end of a shorter text, so ab does not match abc*.
    if (trailingStar && !leadingStar)
        return text.compare(0, core.size(), core) == 0;
    return text.find(core) != std::u16string::npos;
}

} // namespace

bool isLikeString(Object& self, Object* pattern)
{
    auto* text = dynamic_cast<String*>(&self);
    auto* patternText = dynamic_cast<String*>(pattern);
    if (!text || !patternText)
        return false;
    return matchesLikePattern(text->characters(), patternText->characters());
}

bool isCaseInsensitiveLikeString(Object& self, Object* pattern)
{
    auto* text = dynamic_cast<String*>(&self);
    auto* patternText = dynamic_cast<String*>(pattern);
    if (!text || !patternText)
        return false;
    // Both sides are uppercased, so case drops out while the stars of the pattern remain.
    return matchesLikePattern(text->uppercaseString()->characters(), patternText->uppercaseString()->characters());
}

// Callers find the functions by these selector strings, so renaming a C++ function is harmless but
// changing a string is not. Two selectors, isLike: and isLikeString:, lead to the same function.
DEFINE_CATEGORY(Object, OVComparisonMethods,
    c.method("isEqualTo:", &isEqualTo);
    c.method("isNotEqualTo:", &isNotEqualTo);
    c.method("isLessThan:", &isLessThan);
    c.method("isGreaterThan:", &isGreaterThan);
    c.method("isLessThanOrEqualTo:", &isLessThanOrEqualTo);
    c.method("isGreaterThanOrEqualTo:", &isGreaterThanOrEqualTo);
    c.method("doesContain:", &doesContain);
    c.method("containedIn:", &containedIn);
    c.method("isLike:", &isLikeString);
    c.method("isLikeString:", &isLikeString);
    c.method("isCaseInsensitiveLikeString:", &isCaseInsensitiveLikeString););
