/*
 * Turns the stored or tile values of a road into what drawing and routing ask of it. Values come
 * in through takeValue from a tile or through a fetch into an editing context, and both ways renew
 * the sort name held in memory. The kind code is derived from the "highway" text as ownValueForKey
 * corrects it, and then decides drawing order and routability. Later changes pass through
 * didChangeMapProperty, which renews the kind code or has the end nodes count their highway
 * positions again.
 */
#include "Mapestra/Entities/Highway.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Routing/SRVehicleProfile.h"
#include "Mapestra/Entities/Node.h"
#include "Mapestra/Routing/SRVehicleProfileWayKindExtension.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Runtime/Key.h"

DEFINE_CLASS(Highway, Waybase);

namespace {

bool isGoodTrackCategory(Object* category)
{
    auto* number = as<Number>(nilForNull(category));
    return number && number->intValue() >= 1 && number->intValue() <= 3;
}

} // namespace

const String& Highway::kindKey() const
{
    return "highway"_key;
}

void Highway::updateSortName()
{
    auto ref = as<String>(nilForNull(valueForKey("ref"_key)));
    sortName_ = ref ? ref : as<String>(nilForNull(valueForKey("name"_key)));
}

ComparisonResult Highway::compareForDrawing(Waybase& other)
{
    // The higher code comes first: kind 7 against kind 3 gives Ascending. Names are compared only
    // within one kind.
    if (kindCode() != other.kindCode())
        return kindCode() > other.kindCode() ? ComparisonResult::Ascending : ComparisonResult::Descending;
    auto* otherHighway = dynamic_cast<Highway*>(&other);
    if (sortName_ && otherHighway && otherHighway->sortName_)
        return sortName_->compare(*otherHighway->sortName_);
    return ComparisonResult::Same;
}

// The answer holds for the profile current at the call, so it must not be kept across a change of
// profile.
bool Highway::isRoutable() { return velocityForWayKind(SRVehicleProfile::currentProfile(), kindCode(), 50, 4.0F, 50.0F) > 0; }

bool Highway::isRoutableUnderCircumstances()
{
    auto category = as<Number>(nilForNull(valueForKey("streetCategory"_key)));
    return !category || category->intValue() != -1;
}

Ref<Array> Highway::sortedIntermediates()
{
    return sortedBySortIndex(as<Array>(nilForNull(valueForKey("intermediates"_key))).get());
}

void Highway::fixNumberOfHighwayNodes()
{
    auto intermediates = sortedIntermediates();
    if (intermediates->count() == 0)
        return;
    // Being first or last is what lifts a node on a single highway from 1 to 99, so a changed node
    // list can alter the count of its end nodes. With a single row both ends are the same node,
    // which is merely counted twice.
    for (Object* end : {intermediates->firstObject(), intermediates->lastObject()}) {
        if (auto node = as<Node>(nilForNull(end->valueForKey("backTo_Node_intermediates"_key))))
            node->calculateNumberOfHighwayNodes();
    }
}

Ref<String> Highway::description() const
{
    auto* self = const_cast<Highway*>(this);
    return String::format("<Highway %@ %@ kind %d name %@ ref %@>", self->valueForKey("publicID"_key), self->valueForKey("highway"_key),
        static_cast<int>(kindCode()), self->valueForKey("name"_key), self->valueForKey("ref"_key));
}

void Highway::logHighwayWithLabel(const String& label)
{
    SRLog("%@ %@ nodes %@", &label, this, valueForKey("commaSeparatedNodes"_key));
}

void Highway::takeValue(Object* value, const String& key, VIZTile* tile)
{
    Waybase::takeValue(value, key, tile);
    // Looked up again after the base class has taken the value, so the order of arrival does not
    // matter: name "Main" and ref "B1" give "B1" either way.
    if (key.isEqualToASCII("name") || key.isEqualToASCII("ref")) {
        auto* ref = as<String>(tileValueForKey("ref"_key));
        sortName_ = ref ? Ref<String>(ref) : Ref<String>(as<String>(tileValueForKey("name"_key)));
    }
}

Ref<Object> Highway::ownValueForKey(const String& key)
{
    if (key.isEqualToASCII("highway")) {
        // Asks the base class for the stored text, since valueForKey with the same key would lead
        // back here. Category 2 turns "track" into "goodtrack"; category 4 or none turns
        // "goodtrack" into "track".
        auto stored = as<String>(Waybase::ownValueForKey(key));
        if (stored && stored->isEqualToASCII("track") && isGoodTrackCategory(valueForKey("streetCategory"_key).get()))
            return "goodtrack"_s;
        if (stored && stored->isEqualToASCII("goodtrack") && !isGoodTrackCategory(valueForKey("streetCategory"_key).get()))
            return "track"_s;
        return stored;
    }
    if (key.isEqualToASCII("name")) {
        if (auto category = nilForNull(valueForKey("streetCategory"_key)))
            return String::format("%@", category.get());
    }
    return Waybase::ownValueForKey(key);
}

void Highway::awakeFromFetchInEditingContext(OVEditingContext& context)
{
    Waybase::awakeFromFetchInEditingContext(context);
    // The kind code lives only in memory, so each fetch has to derive it anew.
    setKindCode(kindCodeForWayKindName(as<String>(nilForNull(valueForKey("highway"_key))).get()));
    updateSortName();
}

void Highway::didChangeMapProperty(const String& key)
{
    Waybase::didChangeMapProperty(key);
    if (key.isEqualToString(&commaSeparatedNodesKey()))
        fixNumberOfHighwayNodes();
    // A road made or changed in the context is drawn and routed by its kind as a fetched one is.
    if (key.isEqualToString(&kindKey()))
        setKindCode(kindCodeForWayKindName(as<String>(nilForNull(valueForKey(kindKey()))).get()));
}
