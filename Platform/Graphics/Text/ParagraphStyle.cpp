/*
 * Holds a paragraph's alignment and head indent, checks both on construction and compares styles
 * by value. Equality and hash use the same two fields, so they have to change together.
 */
#include "Platform/Graphics/Text/ParagraphStyle.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/String.h"

#include <fmt/format.h>

DEFINE_CLASS(ParagraphStyle, Object, c.keyAccessor("alignment", &ParagraphStyle::alignment););

ParagraphStyle::ParagraphStyle(int alignment, double headIndent)
    : alignment_(alignment)
    , headIndent_(headIndent)
{
    if (alignment < 0 || alignment > 4)
        throw InvalidArgumentException(fmt::format("a paragraph alignment runs from 0 to 4, not {}", alignment));
    // Written as a negation so that NaN is refused too, since each comparison with it is false.
    if (!(headIndent >= 0))
        throw InvalidArgumentException(fmt::format("a head indent is not negative, not {}", headIndent));
}

Ref<ParagraphStyle> ParagraphStyle::defaultParagraphStyle()
{
    return make<ParagraphStyle>(4);
}

bool ParagraphStyle::isEqual(const Object* other) const
{
    // The cast gives null for a null pointer or an object of another class, and both compare
    // unequal.
    const auto* style = dynamic_cast<const ParagraphStyle*>(other);
    return style && style->alignment_ == alignment_ && style->headIndent_ == headIndent_;
}

// The cast drops the fraction, so indents of 10.2 and 10.7 both add 310. Unequal styles may share
// a hash.
size_t ParagraphStyle::hash() const { return static_cast<size_t>(alignment_) + 0x5a17 + static_cast<size_t>(headIndent_) * 31; }

Ref<String> ParagraphStyle::description() const
{
    if (headIndent_ == 0)
        return String::withUTF8(fmt::format("Alignment {}", alignment_));
    return String::withUTF8(fmt::format("Alignment {}, HeadIndent {}", alignment_, headIndent_));
}
