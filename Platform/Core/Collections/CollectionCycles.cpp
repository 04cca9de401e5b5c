#include "Platform/Core/Collections/CollectionCycles.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Collections/Set.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using ComparedPair = std::pair<const Object*, const Object*>;

// The pairs being compared on this thread, innermost last. Nesting is as deep as the collections,
// so a linear search is cheap.
thread_local std::vector<ComparedPair> pairsBeingCompared;

} // namespace

size_t elementHash(const Object& element)
{
    if (as<const Array>(&element) || as<const Dictionary>(&element) || as<const Set>(&element))
        return 0;
    return element.hash();
}

CollectionComparison::CollectionComparison(const Object& left, const Object& right)
{
    repeated_ = std::any_of(pairsBeingCompared.begin(), pairsBeingCompared.end(), [&](const ComparedPair& pair) {
        return (pair.first == &left && pair.second == &right) || (pair.first == &right && pair.second == &left);
    });
    pairsBeingCompared.emplace_back(&left, &right);
}

CollectionComparison::~CollectionComparison() { pairsBeingCompared.pop_back(); }
