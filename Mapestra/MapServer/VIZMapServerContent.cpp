/*
 * Picks out what a map request shows and frames its answer, with free functions that keep no state
 * between calls. vizSectionContent lets a presentation fill three new arrays with roads, ways and
 * named places for a section; vizSectionTakesHighway then measures a single road and leaves the
 * decision about it to VIZMapStyle. The request's own lists are read by vizRequestDictionaries,
 * and vizSectionAnswer starts the dictionary that is sent back.
 */
#include "Mapestra/MapServer/VIZMapServerContent.h"

#include "Baserik/Logging/SRLog.h"
#include "Mapestra/Entities/Highway.h"
#include "Mapestra/Presentation/VIZMapPresentation.h"
#include "Mapestra/Routing/VIZNode.h"
#include "Mapestra/Styles/VIZMapStyle.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>

VIZSectionContent vizSectionContent(VIZMapPresentation& presentation, Rect section)
{
    VIZSectionContent content {MutableArray::array(), MutableArray::array(), MutableArray::array()};
    Ref<Array> tiles = presentation.mapTilesForVisibleMapSection(section, content.highways.get(), content.ways.get(), content.namedNodes.get());
    SRLog("We are utilizing %d mapTiles ...", static_cast<int>(tiles ? tiles->count() : 0));
    return content;
}

bool vizSectionTakesHighway(Highway& highway, Size visibleSize, bool forPicture)
{
    const std::vector<VIZNode*>& nodes = highway.nodesArray();
    double left = 0, right = 0, bottom = 0, top = 0;
    // The first node sets all four bounds. If they started from 0, nodes at x 7 and 9 would
    // measure 9 wide instead of 2. A road without nodes keeps a size of 0 by 0.
    for (size_t index = 0; index < nodes.size(); ++index) {
        const Point point = nodes[index]->point();
        left = index == 0 ? point.x : std::min(left, point.x);
        right = index == 0 ? point.x : std::max(right, point.x);
        bottom = index == 0 ? point.y : std::min(bottom, point.y);
        top = index == 0 ? point.y : std::max(top, point.y);
    }
    auto ref = as<String>(nilForNull(highway.valueForKey("ref"_key)));
    const VIZMapStyle::Highway facts {highway.kindCode(), ref.get(), makeSize(right - left, top - bottom), nodes.size()};
    return VIZMapStyle::takesHighway(facts, visibleSize, forPicture);
}

// The pointers are not retained, so the request must outlive the use of the vector. A missing list
// gives an empty vector.
std::vector<Dictionary*> vizRequestDictionaries(const Dictionary& request, const char* key)
{
    std::vector<Dictionary*> dictionaries;
    if (auto* list = as<Array>(request.objectForKey(key))) {
        for (const auto& element : list->elements()) {
            if (auto* dictionary = as<Dictionary>(element.get()))
                dictionaries.push_back(dictionary);
        }
    }
    return dictionaries;
}

Ref<MutableDictionary> vizSectionAnswer(Rect section)
{
    auto answer = MutableDictionary::dictionary();
    // Narrowed to float, the precision in which correctedSection computes the section.
    auto single = [](double value) { return Number::numberWithFloat(static_cast<float>(value)); };
    answer->setObjectForKey(single(section.origin.x).get(), "visibleMapSection.origin.x");
    answer->setObjectForKey(single(section.origin.y).get(), "visibleMapSection.origin.y");
    answer->setObjectForKey(single(section.size.width).get(), "visibleMapSection.size.width");
    answer->setObjectForKey(single(section.size.height).get(), "visibleMapSection.size.height");
    return answer;
}
