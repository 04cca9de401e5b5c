/*
 * Spreads a text's attribute runs out to one dictionary pointer per character, lets them be
 * changed there, and joins them into runs again for the text. Characters of one run share a
 * dictionary, which a change replaces and never alters in place. That sharing is what both the
 * changing and the joining rely on, as they compare dictionaries by address.
 */
#include "Docuvane/Documents/SDMCharacterAttributes.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Docuvane/Documents/SDMRunText.h"
#include "Platform/Core/Values/MutableAttributedString.h"

#include <map>

SDMCharacterAttributes::SDMCharacterAttributes(const AttributedString& text)
    : characters_(text.string()->characters())
{
    attributes_.reserve(characters_.size());
    // Adds the run's dictionary once for each of its characters, so that one index serves both
    // vectors.
    for (const auto& run : SDMAttributedStringRuns::runsOf(text))
        attributes_.insert(attributes_.end(), run.length, run.attributes);
}

Object* SDMCharacterAttributes::attribute(const String& name, size_t index) const { return attributes_[index]->objectForKey(name); }

// The index has to lie inside `within`. For the values x x y y y x, index 3 and the whole text,
// the start moves back to 2 and the end on to 5, which gives location 2 and length 3.
Range SDMCharacterAttributes::runOfAttribute(const String& name, size_t index, Range within) const
{
    Object* value = attribute(name, index);
    size_t start = index;
    while (start > within.location && attribute(name, start - 1) == value)
        --start;
    size_t end = index + 1;
    while (end < within.end() && attribute(name, end) == value)
        ++end;
    return Range {start, end - start};
}

void SDMCharacterAttributes::change(Range range, FunctionRef<void(MutableDictionary&)> change)
{
    this->change(std::vector<Range> {range}, change);
}

void SDMCharacterAttributes::change(const std::vector<Range>& ranges, FunctionRef<void(MutableDictionary&)> change)
{
    // The old dictionaries are kept while they key the table: a replaced one could otherwise die
    // and its address be taken by a new one.
    std::map<Dictionary*, Ref<Dictionary>> changed;
    std::vector<Ref<Dictionary>> replaced;
    for (const Range& range : ranges) {
        for (size_t index = range.location; index < range.end() && index < attributes_.size(); ++index) {
            // Looks up what this dictionary has already become; an empty slot means it is met for
            // the first time. A position covered by two of the ranges holds the new dictionary the
            // second time and is changed again, so ranges should not overlap if the change must
            // happen once.
            Ref<Dictionary>& made = changed[attributes_[index].get()];
            if (!made) {
                replaced.push_back(attributes_[index]);
                auto attributes = MutableDictionary::withDictionary(*attributes_[index]);
                change(*attributes);
                made = attributes;
            }
            attributes_[index] = made;
        }
    }
}

void SDMCharacterAttributes::setAttribute(const String& name, Object* value, Range range)
{
    change(range, [&](MutableDictionary& attributes) { attributes.setObjectForKey(value, name); });
}

void SDMCharacterAttributes::removeAttribute(const String& name, Range range)
{
    change(range, [&](MutableDictionary& attributes) { attributes.removeObjectForKey(name); });
}

void SDMCharacterAttributes::removeAttribute(std::string_view name, Range range) { removeAttribute(*String::withUTF8(name), range); }

void SDMCharacterAttributes::applyTo(MutableAttributedString& text) const
{
    std::vector<SDMAttributedStringRuns::Run> runs;
    for (const auto& attributes : attributes_) {
        // Neighbours join only when they share the same dictionary object: A A B B A gives runs of
        // 2, 2 and 1. Equal contents in two objects stay separate runs at this step.
        if (!runs.empty() && runs.back().attributes == attributes)
            ++runs.back().length;
        else
            runs.push_back({1, attributes});
    }
    text.takeAttributesOfText(*SDMAttributedStringRuns::mutableWithRuns(text.string(), std::move(runs)));
}
