#include "Platform/Core/Values/AttributedString.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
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

size_t AttributedString::length() const { return string_->length(); }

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
