#pragma once

#include "Facetta/Layout/GSLayoutContent.h"

#include <optional>
#include <ostream>
#include <string>

// A leaf of fixed minimum size that counts how often it is measured and keeps the frame it gets.
class FixedLayoutLeaf : public GSLayoutContent {
public:
    explicit FixedLayoutLeaf(Size minimum, std::string name = "leaf")
        : minimum(minimum)
        , name(std::move(name))
    {
    }

    Size minimumSizeForContent() override
    {
        ++measurements;
        return minimum;
    }
    void setLayoutFrame(Rect frame) override { this->frame = frame; }
    std::string layoutDescription() const override { return name; }

    Size minimum;
    std::string name;
    int measurements = 0;
    Rect frame;
};

// Readable geometry in test failures.
inline void PrintTo(const Rect& rect, std::ostream* out)
{
    *out << "(" << rect.origin.x << ", " << rect.origin.y << ", " << rect.size.width << ", " << rect.size.height << ")";
}
inline void PrintTo(const Size& size, std::ostream* out)
{
    *out << size.width << " x " << size.height;
}
