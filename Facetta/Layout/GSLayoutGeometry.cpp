#include "Facetta/Layout/GSLayoutGeometry.h"

#include <cmath>

Size buckledSize(Size size)
{
    return makeSize(std::ceil(size.width), std::ceil(size.height));
}

Rect buckledRect(Rect rect)
{
    return makeRect(std::ceil(rect.origin.x), std::ceil(rect.origin.y), std::ceil(rect.size.width), std::ceil(rect.size.height));
}
