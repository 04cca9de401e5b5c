#pragma once

#include "Platform/Core/Runtime/Class.h"

#include <string_view>

// The key of the paragraph style in text attribute dictionaries.
inline constexpr std::string_view ParagraphStyleAttributeName = "NSParagraphStyle";

// How the lines of a paragraph are set: their alignment (0 left, 1 right, 2 centred, 3 justified,
// 4 natural, as cells count them). Immutable.
class ParagraphStyle : public Object {
    OBJECT_CLASS(ParagraphStyle)
public:
    explicit ParagraphStyle(int alignment);
    static Ref<ParagraphStyle> defaultParagraphStyle();

    int alignment() const noexcept { return alignment_; }

    bool isEqual(const Object* other) const override;
    size_t hash() const override;
    Ref<String> description() const override;

private:
    int alignment_;
};
