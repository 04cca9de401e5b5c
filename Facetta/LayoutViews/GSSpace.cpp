/*
 * Scales the numbers given to a space into its stored minimum size, so 4 becomes 10.
 */
#include "Facetta/LayoutViews/GSSpace.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(GSSpace, View, );

namespace {

constexpr double SpaceUnit = 2.5;

} // namespace

GSSpace::GSSpace() = default;

void GSSpace::setWidth(float width)
{
    size_.width = width * SpaceUnit;
}

void GSSpace::setHeight(float height)
{
    size_.height = height * SpaceUnit;
}
