// The objects of a map tile file's records, made when a caller first asks for them.

#include "Mapestra/Tiles/VIZMapTileContent.h"

#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Mapestra/Entities/Highway.h"
#include "Mapestra/Entities/KindNode.h"
#include "Mapestra/Entities/Way.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>

namespace {

Ref<OVEntity> recordEntityNamed(const char* name)
{
    OVModel* model = VIZMapTile::model();
    return model ? model->entityNamed(*String::withUTF8(name)) : nullptr;
}

template <class T>
Ref<T> newRecordObject(OVEntity* entity)
{
    auto object = make<T>();
    object->initWithEntity(entity);
    return object;
}

Ref<String> recordString(std::string_view bytes) { return String::withUTF8(bytes); }


} // namespace

// Asking for any one of the three lists makes the objects of all three, so the first call after a
// read carries the whole cost.
MutableArray& VIZMapTile::Content::namedNodes()
{
    listRecordObjects();
    return *namedNodeList;
}

MutableArray& VIZMapTile::Content::highways()
{
    listRecordObjects();
    return *highwayList;
}

MutableArray& VIZMapTile::Content::ways()
{
    listRecordObjects();
    return *wayList;
}

// Makes one highway ahead of the lists, under the lock listRecordObjects also takes, so a record
// never gets two objects. The highway is not yet in highwayList or known to its nodes;
// listRecordObjects does both later. The index is not checked and must be below the number of
// highway records.
Waybase& VIZMapTile::Content::highwayOfRecord(uint32_t record)
{
    std::lock_guard guard(recordObjectsLock);
    WayRecord& highway = highwayRecords[record];
    return highway.object ? *highway.object : objectOfHighwayRecord(highway, recordEntityNamed("Highway").get());
}

// Compares addresses, not positions: a node counts as owned only if it is itself held in madeNodes
// or ownedNodes. The second is searched linearly.
bool VIZMapTile::Content::ownsNode(const VIZNode* node) const
{
    return madeNodes.contains(node)
        || std::any_of(ownedNodes.begin(), ownedNodes.end(), [node](const std::unique_ptr<VIZNode>& owned) { return owned.get() == node; });
}

void VIZMapTile::Content::emptyNodeListsOfWays()
{
    auto empty = [this](Waybase& way) {
        // The first node stands for the whole array: if the tile owns it, all the pointers are
        // dropped, otherwise the array stays untouched. A way found both through its record and in
        // a list is already empty the second time and is skipped.
        if (!way.nodesArray().empty() && ownsNode(way.nodesArray().front()))
            way.mutableNodesArray().clear();
    };
    for (const auto* records : {&highwayRecords, &wayRecords}) {
        for (const WayRecord& record : *records) {
            if (record.object)
                empty(*record.object);
        }
    }
    for (const auto* list : {&highwayList, &wayList}) {
        for (const auto& element : (*list)->elements()) {
            if (auto* way = as<Waybase>(element.get()))
                empty(*way);
        }
    }
}

// Clears what was read but leaves objects already in the three lists.
void VIZMapTile::Content::forgetReadRecords()
{
    namedNodeRecords.clear();
    highwayRecords.clear();
    wayRecords.clear();
    recordNodes.clear();
    recordPoints.clear();
    recordTexts.clear();
    highwayLinks.clear();
    registeredNodes.clear();
    nodesByID.clear();
    // These counters are indexes into the record arrays, so they must go back to zero with them;
    // otherwise records read afterwards would be passed over.
    listedNamedNodes = listedHighways = listedWays = 0;
    hasUnlistedRecords.store(false, std::memory_order_release);
}

void VIZMapTile::Content::listRecordObjects()
{
    // Once everything is listed, callers get by without the lock. The acquire pairs with the
    // release store at the end, so a thread that sees false also sees the finished lists.
    if (!hasUnlistedRecords.load(std::memory_order_acquire))
        return;
    std::lock_guard guard(recordObjectsLock);
    // Another thread may have listed everything while this one waited for the lock. A relaxed load
    // is enough here because the mutex already orders the two.
    if (!hasUnlistedRecords.load(std::memory_order_relaxed))
        return;

    const Ref<OVEntity> kindNodeEntity = recordEntityNamed("KindNode");
    // The counters outlive the call, so with 3 of 5 records listed before, only records 3 and 4
    // are added now. The highway and way loops go on in the same manner.
    for (; listedNamedNodes < namedNodeRecords.size(); ++listedNamedNodes) {
        const NamedNodeRecord& record = namedNodeRecords[listedNamedNodes];
        auto node = newRecordObject<KindNode>(kindNodeEntity.get());
        node->setKindCode(record.kindCode);
        node->takeValue(recordString(recordText(record.textOffset, record.nameLength)).get(), "name"_key, nullptr);
        node->takeValue(Number::numberWithFloat(record.x).get(), "x"_key, nullptr);
        node->takeValue(Number::numberWithFloat(record.y).get(), "y"_key, nullptr);
        namedNodeList->addObject(node.get());
    }

    // The nodes list their highways in the order the highways were read, as a reader that made
    // each highway at once would have left them.
    const Ref<OVEntity> highwayEntity = recordEntityNamed("Highway");
    for (; listedHighways < highwayRecords.size(); ++listedHighways) {
        WayRecord& record = highwayRecords[listedHighways];
        // highwayOfRecord may have made this object already, and callers may hold it, so it is
        // reused. Nodes learn of their highways here and not in objectOfHighwayRecord; otherwise a
        // highway asked for early would come ahead of earlier records in their lists.
        Waybase& highway = record.object ? *record.object : objectOfHighwayRecord(record, highwayEntity.get());
        for (VIZNode* node : highway.nodesArray())
            node->addWay(&highway);
        highwayList->addObject(&highway);
    }

    const Ref<OVEntity> wayEntity = recordEntityNamed("Way");
    for (; listedWays < wayRecords.size(); ++listedWays) {
        WayRecord& record = wayRecords[listedWays];
        wayList->addObject(&objectOfWayRecord(record, wayEntity.get()));
    }
    // Must stay the last step: a thread that reads false uses the lists without locking.
    hasUnlistedRecords.store(false, std::memory_order_release);
}

// The caller must hold recordObjectsLock. The highway points at nodes shared through recordNodes
// and makes none: firstEntry 10 with count 3 takes entries 10, 11 and 12. The record keeps a Ref
// to the object, which keeps the returned reference valid.
Waybase& VIZMapTile::Content::objectOfHighwayRecord(WayRecord& record, OVEntity* entity)
{
    auto highway = newRecordObject<Highway>(entity);
    highway->setKindCode(record.kindCode);
    highway->setNodesRect(record.bounds);
    const auto first = recordNodes.begin() + record.firstEntry;
    highway->mutableNodesArray().assign(first, first + record.count);
    if (record.nameLength)
        highway->takeValue(recordString(recordText(record.textOffset, record.nameLength)).get(), "name"_key, nullptr);
    // The ref follows the name without a gap: offset 40 and a name of 6 bytes put it at 46. A
    // length of zero leaves the attribute unset.
    if (record.refLength)
        highway->takeValue(recordString(recordText(record.textOffset + record.nameLength, record.refLength)).get(), "ref"_key, nullptr);
    record.object = highway;
    return *highway;
}

// Unlike a highway, a way gets nodes of its own, made from recordPoints. Its array holds their
// addresses, so madeNodes must keep elements in place as it grows. The caller must hold
// recordObjectsLock here too.
Waybase& VIZMapTile::Content::objectOfWayRecord(WayRecord& record, OVEntity* entity)
{
    auto way = newRecordObject<Way>(entity);
    way->setKindCode(record.kindCode);
    way->setNodesRect(record.bounds);
    auto& nodes = way->mutableNodesArray();
    nodes.reserve(record.count);
    for (size_t index = record.firstEntry; index < record.firstEntry + size_t {record.count}; ++index)
        nodes.push_back(&madeNodes.emplace_back(recordPoints[index]));
    // The test is the flag and not the length, so a way marked as named gets its name set even
    // when that text is empty.
    if (record.isNamed)
        way->takeValue(recordString(recordText(record.textOffset, record.nameLength)).get(), "name"_key, nullptr);
    record.object = way;
    return *way;
}
