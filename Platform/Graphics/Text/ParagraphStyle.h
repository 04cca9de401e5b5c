#pragma once

#include "Platform/Core/Runtime/Class.h"

#include <string_view>

// The key of the paragraph style in text attribute dictionaries.
inline constexpr std::string_view ParagraphStyleAttributeName = "NSParagraphStyle";

// How the lines of a paragraph are set: their alignment (0 left, 1 right, 2 centred, 3 justified,
// 4 natural, as cells count them) and the head indent of its wrapped lines (points from the left;
// the first line starts at the edge). Immutable.
class ParagraphStyle : public Object {
    OBJECT_CLASS(ParagraphStyle)
public:
    explicit ParagraphStyle(int alignment, double headIndent = 0);
    static Ref<ParagraphStyle> defaultParagraphStyle();

    int alignment() const noexcept { return alignment_; }
    double headIndent() const noexcept { return headIndent_; }
    // This style with another head indent.
    Ref<ParagraphStyle> withHeadIndent(double headIndent) const { return make<ParagraphStyle>(alignment_, headIndent); }

    bool isEqual(const Object* other) const override;
    size_t hash() const override;
    Ref<String> description() const override;

private:
    int alignment_;
    double headIndent_;
};
