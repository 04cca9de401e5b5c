/*
 * Builds a relation's outline by fetching its outer ways and chaining them end to start by node
 * id. The ids come from the text in "outerWayIds", and the points from each way's stored node
 * list, read with the VIZNodeList helpers. Separately, the kind code is worked out when the object
 * is fetched and kept in a byte.
 */
#include "Mapestra/Entities/Relation.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Mapestra/Entities/VIZNodeList.h"
#include "Mapestra/Entities/Way.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Runtime/Key.h"

#include <string>

DEFINE_CLASS(Relation, VIZEntityObject);

// Null means the id list could not be read, while an empty vector means there is no context or no
// points were found. A missing "outerWayIds" counts as unreadable, because splitting an empty text
// still gives one empty part; so does "12,,34".
std::optional<std::vector<Point>> Relation::nodeValues()
{
    auto outer = as<String>(nilForNull(valueForKey("outerWayIds"_key)));
    std::string outerText = outer ? outer->utf8() : std::string();
    auto ids = MutableArray::array();
    for (auto part : VIZNodeList::split(outerText, ',')) {
        auto id = VIZNodeList::leadingInteger(part);
        if (part.empty() || !id) {
            SRLog("We have a problem with relation %@ and outerWayIds %@", valueForKey("publicID"_key), outer);
            return std::nullopt;
        }
        ids->addObject(Number::numberWithLongLong(*id).get());
    }
    std::vector<Point> points;
    OVEditingContext* context = editingContext();
    if (!context)
        return points;
    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(&*"Way"_s, OVInQualifier::qualifierWithKey("publicID"_key, ids), nullptr);
    auto fetched = context->objectsWithFetchSpecification(*specification);
    std::vector<Ref<Way>> remaining;
    for (const auto& element : fetched ? fetched->elements() : Array::Elements {}) {
        if (auto way = as<Way>(element.get()))
            remaining.emplace_back(way);
    }
    // The chain starts with the first way fetched, not with the first id in the list.
    Ref<Way> current = remaining.empty() ? nullptr : remaining.front();
    while (current) {
        // Taking the way out of the list before looking for the next uses each way at most once,
        // so the loop ends even when the outline closes.
        std::erase_if(remaining, [&](const Ref<Way>& way) { return way.get() == current.get(); });
        // The entries are views into this string, so it must live as long as they do.
        std::string list = current->nodeListText();
        auto entries = VIZNodeList::entries(list);
        // Ways with nodes 1, 2, 3 and 3, 4 give 1, 2, 3, 4: from the second way on, the shared
        // first entry is skipped.
        const bool skipJoint = !points.empty();
        for (size_t index = skipJoint ? 1 : 0; index < entries.size(); ++index) {
            auto parts = VIZNodeList::split(entries[index], ';');
            auto x = parts.size() == 3 ? VIZNodeList::leadingNumber(parts[1]) : std::nullopt;
            auto y = parts.size() == 3 ? VIZNodeList::leadingNumber(parts[2]) : std::nullopt;
            if (!x || !y) {
                SRLog("Ups, bad component %@", String::withUTF8(entries[index]));
                continue;
            }
            points.push_back({*x, *y});
        }
        if (entries.empty())
            break;
        // The ";" makes the whole id match; without it an end at node 12 would also accept a way
        // starting at 123. The chain stops when no remaining way starts with this id.
        std::string prefix = std::string(VIZNodeList::idText(entries.back())) + ";";
        current = nullptr;
        for (const auto& way : remaining) {
            if (way->nodeListText().starts_with(prefix)) {
                current = way;
                break;
            }
        }
    }
    return points;
}

// A kind that is missing or unknown gives Waybase::noKindCode. Later changes of "kind" do not
// refresh the byte.
void Relation::awakeFromFetchInEditingContext(OVEditingContext& context)
{
    VIZEntityObject::awakeFromFetchInEditingContext(context);
    kindCode_ = Waybase::kindCodeForWayKindName(as<String>(nilForNull(valueForKey("kind"_key))).get());
}
