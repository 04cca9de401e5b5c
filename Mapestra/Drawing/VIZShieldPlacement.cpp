/*
 * Collects shields highway by highway, first come, first served: a highway handed in earlier takes
 * its places, and later ones have to keep clear of them.
 */
#include "Mapestra/Drawing/VIZShieldPlacement.h"

#include "Mapestra/Drawing/VIZMapShield.h"
#include "Mapestra/Styles/VIZMapStyle.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double shieldDistance = 60;
constexpr size_t firstShieldNode = 1;
constexpr size_t shieldNodeStep = 5;

} // namespace

VIZShieldPlacement::VIZShieldPlacement() = default;

VIZShieldPlacement::~VIZShieldPlacement() = default;

void VIZShieldPlacement::addShieldsForHighway(int32_t kind, const String* ref, std::span<const Point> nodePixels)
{
    Color* color = VIZMapStyle::shieldColorForKind(kind);
    if (!ref || !color)
        return;
    // The ref "A 7" reads "A7"; the one text is shared by all shields of this highway.
    Ref<String> text = ref->stringByReplacingOccurrencesOfString(*" "_s, *String::string());
    // A node that is too close is passed over without trying its neighbour; the next try is five
    // nodes on.
    for (size_t index = firstShieldNode; index < nodePixels.size(); index += shieldNodeStep) {
        if (isCloseToPlacedShield(nodePixels[index]))
            continue;
        shields_.push_back(make<VIZMapShield>(nodePixels[index], text, Ref<Color>(color)));
    }
}

bool VIZShieldPlacement::isCloseToPlacedShield(Point point) const
{
    return std::any_of(shields_.begin(), shields_.end(), [point](const Ref<VIZMapShield>& shield) {
        // Exactly 60 is far enough. Shields of the same highway count as well, since each is in
        // the list before the next node is tested.
        return std::hypot(shield->point().x - point.x, shield->point().y - point.y) < shieldDistance;
    });
}
