#include "Platform/Graphics/Text/ParagraphStyle.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/String.h"

#include <fmt/format.h>

DEFINE_CLASS(ParagraphStyle, Object, c.keyAccessor("alignment", &ParagraphStyle::alignment););

ParagraphStyle::ParagraphStyle(int alignment)
    : alignment_(alignment)
{
    if (alignment < 0 || alignment > 4)
        throw InvalidArgumentException(fmt::format("a paragraph alignment runs from 0 to 4, not {}", alignment));
}

Ref<ParagraphStyle> ParagraphStyle::defaultParagraphStyle()
{
    return make<ParagraphStyle>(4);
}

bool ParagraphStyle::isEqual(const Object* other) const
{
    const auto* style = dynamic_cast<const ParagraphStyle*>(other);
    return style && style->alignment_ == alignment_;
}

size_t ParagraphStyle::hash() const { return static_cast<size_t>(alignment_) + 0x5a17; }

Ref<String> ParagraphStyle::description() const
{
    return String::withUTF8(fmt::format("Alignment {}", alignment_));
}
