#include "Platform/Core/Values/AttributedString.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/MutableAttributedString.h"
#include "Platform/Core/Values/String.h"

#include <fmt/format.h>

#include <algorithm>

DEFINE_CLASS(AttributedString, Object,
    c.keyAccessor("string", &AttributedString::string);
    c.keyAccessor("length", &AttributedString::length);
    c.keyAccessor("description", &AttributedString::description););

AttributedString::AttributedString(Ref<String> string, const Dictionary* attributes)
    : string_(std::move(string))
{
    if (!string_)
        throw InvalidArgumentException("an attributed string needs a text, not nil");
    // A mutable dictionary given here may change later; the runs keep what it holds now.
    Ref<Dictionary> runAttributes = attributes ? as<Dictionary>(attributes->copy()) : Dictionary::dictionary();
    if (string_->length() > 0)
        runs_.push_back({string_->length(), std::move(runAttributes)});
}

AttributedString::AttributedString(Ref<String> string, std::vector<Run> runs)
    : string_(std::move(string))
    , runs_(std::move(runs))
{
}

Ref<AttributedString> AttributedString::withRuns(Ref<String> string, std::vector<Run> runs)
{
    return adopt(new AttributedString(std::move(string), std::move(runs)));
}

size_t AttributedString::length() const { return string_->length(); }

void AttributedString::checkRange(Range range, const char* operation) const
{
    if (range.location > length() || range.length > length() - range.location)
        throw RangeException(fmt::format("{}: range ({}, {}) beyond the text of length {}", operation, signedLocation(range.location),
            range.length, length()));
}

Dictionary* AttributedString::attributesAtIndex(size_t index, Range* effectiveRange) const
{
    size_t start = 0;
    for (const Run& run : runs_) {
        if (index < start + run.length) {
            if (effectiveRange)
                *effectiveRange = Range {start, run.length};
            return run.attributes.get();
        }
        start += run.length;
    }
    throw RangeException(fmt::format("attributesAtIndex: index {} beyond the text of length {}", index, length()));
}

Object* AttributedString::attributeAtIndex(const String& name, size_t index, Range* effectiveRange) const
{
    return attributesAtIndex(index, effectiveRange)->objectForKey(name);
}

Ref<AttributedString> AttributedString::attributedSubstringFromRange(Range range) const
{
    checkRange(range, "attributedSubstringFromRange");
    std::vector<Run> runs;
    size_t start = 0;
    for (const Run& run : runs_) {
        size_t from = std::max(start, range.location);
        size_t to = std::min(start + run.length, range.end());
        if (from < to)
            runs.push_back({to - from, run.attributes});
        start += run.length;
    }
    return withRuns(string_->substringWithRange(range), std::move(runs));
}

bool AttributedString::isEqualToAttributedString(const AttributedString& other) const
{
    return string_->isEqualToString(other.string_.get())
        && std::equal(runs_.begin(), runs_.end(), other.runs_.begin(), other.runs_.end(), [](const Run& left, const Run& right) {
               return left.length == right.length && left.attributes->isEqual(right.attributes.get());
           });
}

bool AttributedString::isEqual(const Object* other) const
{
    const auto* attributed = as<const AttributedString>(other);
    return attributed && isEqualToAttributedString(*attributed);
}

size_t AttributedString::hash() const { return string_->hash(); }

Ref<String> AttributedString::description() const
{
    std::u16string text;
    size_t start = 0;
    for (const Run& run : runs_) {
        text += std::u16string_view(string_->characters()).substr(start, run.length);
        text += descriptionOf(run.attributes.get())->characters();
        start += run.length;
    }
    return String::withCharacters(std::move(text));
}

Ref<Object> AttributedString::copy() const
{
    return Ref<Object>(const_cast<AttributedString*>(this));
}

Ref<Object> AttributedString::mutableCopy() const
{
    return make<MutableAttributedString>(*this);
}
