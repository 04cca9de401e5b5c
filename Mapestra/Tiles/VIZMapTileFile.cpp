// The map tile file: a plain sequence of records without header or padding, little-endian, each
// starting with a tag byte: 0 a named node, 1 a highway with node IDs, 2 a way, 3 a way with a
// name.

#include "Mapestra/Tiles/VIZMapTile.h"
#include "Mapestra/Tiles/VIZMapTileContent.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Strings/SRStringExtension.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Mapestra/Entities/Highway.h"
#include "Mapestra/Entities/KindNode.h"
#include "Mapestra/Entities/VIZNodeList.h"
#include "Mapestra/Entities/Way.h"
#include "Mapestra/Routing/VIZNode.h"
#include "Mapestra/Tiles/VIZRecordBytes.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Runtime/Key.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The largest count that fits the 16-bit entry count of a record.
constexpr size_t maxRecordEntries = 65535;
// The largest length that fits the single length byte in front of a text.
constexpr size_t maxTextBytes = 255;
// Counted in UTF-16 units, not bytes: 150 units can take up to 450 bytes in UTF-8, so the limit of
// 255 bytes still has to be applied afterwards.
constexpr size_t maxNodeNameCharacters = 150;

// A missing value, a Null and a value of another type all come back as null, so callers need one
// test.
Ref<String> stringValue(Object& object, const String& key) { return as<String>(nilForNull(object.valueForKey(key))); }

// A place name cut to 150 UTF-16 units, never inside a surrogate pair.
Ref<String> placeNameWithinLimit(const Ref<String>& name)
{
    if (name->length() <= maxNodeNameCharacters)
        return name;
    SRLog("ATTENTION: node name is very long %@", name);
    // If the unit at index 149 is the first half of a surrogate pair, the cut moves to 149 units
    // and the whole character is dropped; otherwise 150 units stay.
    size_t end = maxNodeNameCharacters;
    const char16_t last = name->characterAtIndex(end - 1);
    if (last >= 0xD800 && last <= 0xDBFF)
        --end;
    return name->substringToIndex(end);
}

// The complete entries (id, x and y) of a node list.
std::vector<VIZNodeList::Entry> completeEntries(const std::string& list)
{
    std::vector<VIZNodeList::Entry> entries;
    for (auto text : VIZNodeList::entries(list)) {
        if (auto entry = VIZNodeList::completeEntry(text))
            entries.push_back(*entry);
    }
    return entries;
}

// The node entries a way writes: those of its node list text, or, for a way read from a tile file
// (which keeps its nodes, not the text), those of its nodes.
std::vector<VIZNodeList::Entry> entriesOfWay(Waybase& way, const String& listKey)
{
    // The text wins when both sources exist. A list that is present but has no complete entry
    // gives an empty result and does not fall back to the nodes.
    auto list = stringValue(way, listKey);
    if (list && list->length() > 0)
        return completeEntries(list->utf8());
    std::vector<VIZNodeList::Entry> entries;
    for (const VIZNode* node : way.nodesArray())
        entries.push_back({node->publicID(), static_cast<float>(node->point().x), static_cast<float>(node->point().y)});
    return entries;
}

// The bounds a record of the way carries: those of the entries it writes (a way's nodes may be
// fewer: points of a text tile without a node id share one node), else those of its nodes.
VIZBounds boundsOfEntries(const Waybase& way, const std::vector<VIZNodeList::Entry>& entries)
{
    // The way's own rect must be current here, which is why the callers run
    // determineRectFromNodesArray first.
    if (entries.empty())
        return way.nodesRect();
    float left = entries.front().x, right = left, bottom = entries.front().y, top = bottom;
    for (const auto& entry : entries) {
        left = std::min(left, entry.x);
        right = std::max(right, entry.x);
        bottom = std::min(bottom, entry.y);
        top = std::max(top, entry.y);
    }
    return {left, bottom, right, top};
}

// Entries beyond one record's 65535 go to further records, each beginning with the last entry
// of the one before, so the way stays connected.
template <class Write>
void forEachRecordSlice(size_t count, const Waybase& way, Write write)
{
    if (count > maxRecordEntries)
        SRLog("way %@ has %lu node entries: written as consecutive records that share their joints", &way, static_cast<unsigned long>(count));
    // The loop writes before it tests, so a way without entries still gets one record, with count
    // 0. For 70000 entries the slices are 0 to 65535 and 65534 to 70000 (end excluded), the second
    // with 4466 entries; entry 65534 is in both.
    size_t begin = 0;
    do {
        const size_t end = std::min(count, begin + maxRecordEntries);
        write(begin, end);
        if (end >= count)
            break;
        begin = end - 1;
    } while (true);
}

// The file order is left, right, bottom, top, whereas VIZBounds is built as left, bottom, right,
// top. readBounds relies on this order.
void writeBounds(VIZRecordWriter& writer, const VIZBounds& rect)
{
    writer.f32(static_cast<float>(rect.left));
    writer.f32(static_cast<float>(rect.right));
    writer.f32(static_cast<float>(rect.bottom));
    writer.f32(static_cast<float>(rect.top));
}

// A node lacking its name or a coordinate is left out before the tag is written, so no partial
// record gets into the bytes. The fields must keep the order in which readNamedNode and
// countMapTileRecords take them.
void writeNamedNode(VIZRecordWriter& writer, KindNode& node)
{
    auto name = stringValue(node, "name"_key);
    auto x = as<Number>(nilForNull(node.valueForKey("x"_key)));
    auto y = as<Number>(nilForNull(node.valueForKey("y"_key)));
    if (!name || !x || !y)
        return;
    std::string text = utf8WithinBytes(placeNameWithinLimit(name).get(), maxTextBytes, "place name");
    writer.u8(0);
    writer.u8(node.kindCode());
    writer.f32(x->floatValue());
    writer.f32(y->floatValue());
    writer.u8(static_cast<uint8_t>(text.size()));
    writer.text(text);
}

// Both texts are stored after the entries, while their lengths stand before them, so a reader
// knows the size of the whole record from its header. A highway split into slices repeats its
// kind, bounds, name and ref in each record, and each record is read back as a highway of its own.
void writeHighway(VIZRecordWriter& writer, Highway& highway, const String& listKey)
{
    highway.determineRectFromNodesArray();
    auto entries = entriesOfWay(highway, listKey);
    const VIZBounds bounds = boundsOfEntries(highway, entries);
    std::string name = utf8WithinBytes(stringValue(highway, "name"_key).get(), maxTextBytes, "highway name");
    std::string ref = utf8WithinBytes(stringValue(highway, "ref"_key).get(), maxTextBytes, "highway ref");
    forEachRecordSlice(entries.size(), highway, [&](size_t begin, size_t end) {
        writer.u8(1);
        writer.u8(highway.kindCode());
        writeBounds(writer, bounds);
        writer.u16(static_cast<uint16_t>(end - begin));
        writer.u8(static_cast<uint8_t>(name.size()));
        writer.u8(static_cast<uint8_t>(ref.size()));
        for (size_t index = begin; index < end; ++index) {
            writer.i64(entries[index].publicID);
            writer.f32(entries[index].x);
            writer.f32(entries[index].y);
        }
        writer.text(name);
        writer.text(ref);
    });
}

// The "name" of a way's info text (pairs key=value joined by "!#!"); a way read from a tile file
// has its name without an info text.
Ref<String> nameInInfo(Way& way)
{
    auto info = stringValue(way, "info"_key);
    // With an info text present, its name alone counts: if it has none, the result is null even
    // when the way has a "name" value.
    if (!info || info->length() == 0)
        return stringValue(way, "name"_key);
    auto values = dictionaryFromConcatenatedStringWithSeparator(*info, *"!#!"_s);
    return values ? as<String>(values->objectForKey("name")) : nullptr;
}

// Unlike a highway's entries, the points are written without their node IDs, so these are not
// there to be read back.
void writeWay(VIZRecordWriter& writer, Way& way, const String& listKey)
{
    way.determineRectFromNodesArray();
    auto entries = entriesOfWay(way, listKey);
    const VIZBounds bounds = boundsOfEntries(way, entries);
    auto name = nameInInfo(way);
    std::string text = utf8WithinBytes(name.get(), maxTextBytes, "way name");
    forEachRecordSlice(entries.size(), way, [&](size_t begin, size_t end) {
        // The tag depends on whether a name exists, not on its length: an empty name gives tag 3
        // with length 0, a null one gives tag 2 and no length byte.
        writer.u8(name ? 3 : 2);
        writer.u8(way.kindCode());
        writeBounds(writer, bounds);
        writer.u16(static_cast<uint16_t>(end - begin));
        if (name)
            writer.u8(static_cast<uint8_t>(text.size()));
        for (size_t index = begin; index < end; ++index) {
            writer.f32(entries[index].x);
            writer.f32(entries[index].y);
        }
        if (name)
            writer.text(text);
    });
}

} // namespace

// Hands over to writeNewTileToDirectory, so an existing tile and a new one are written the same
// way.
bool VIZMapTile::writeToDirectory(const String& folder)
{
    SRLog("writeToDirectory %@", &folder);
    return writeNewTileToDirectory(folder);
}

bool VIZMapTile::writeNewTileToDirectory(const String& folder)
{
    auto path = folder.stringByAppendingPathComponent(*String::format("%@.ntf", content_->mapTileKey));
    SRLog("writeNewTileToDirectory %@ mapTileKey %@", &folder, content_->mapTileKey);
    // Level 0 writes the thinned node list, other levels the full one. Ways without that text fall
    // back to their nodes in entriesOfWay.
    const String& listKey = content_->detailLevel == 0 ? Waybase::thinnedNodesKey() : Waybase::commaSeparatedNodesKey();
    std::vector<uint8_t> bytes;
    VIZRecordWriter writer(bytes);
    // Going through the list accessors turns records read from a file into objects first, so they
    // are written too. Elements of another class are passed over.
    for (const auto& element : content_->namedNodes().elements()) {
        if (auto* node = as<KindNode>(element.get()))
            writeNamedNode(writer, *node);
    }
    for (const auto& element : content_->highways().elements()) {
        if (auto* highway = as<Highway>(element.get()))
            writeHighway(writer, *highway, listKey);
    }
    for (const auto& element : content_->ways().elements()) {
        if (auto* way = as<Way>(element.get()))
            writeWay(writer, *way, listKey);
    }
    return writeTileFile(std::move(bytes), *path, "map tile %@ could not be written");
}

namespace {

// What the records of map tile data hold, counted over their headers only (up to the first
// record that is unknown or does not fit), so that the stores are reserved once.
struct MapTileRecordCounts {
    size_t namedNodes = 0;
    size_t highways = 0;
    // Counts a node again for each highway that uses it, so this is an upper bound for the nodes
    // to be made.
    size_t highwayEntries = 0;
    size_t ways = 0;
    size_t wayPoints = 0;
    size_t textBytes = 0;
};

// Steps over the records with the same field sizes as MapTileFileReader, so a change of the format
// has to be made in both. The counts serve for reserving alone; a record that does not fit ends
// the count quietly, and read() reports it.
MapTileRecordCounts countMapTileRecords(const Data& data, bool ignoreWays)
{
    MapTileRecordCounts counts;
    VIZRecordReader reader(data.bytes(), data.length());
    uint8_t tag = 0, kind = 0, nameLength = 0, refLength = 0;
    uint16_t count = 0;
    while (reader.u8(tag)) {
        if (tag == 0) {
            // The 9 bytes are the kind and two floats. Counting comes after the last skip, so a
            // record that is cut off adds nothing.
            if (!reader.skip(9) || !reader.u8(nameLength) || !reader.skip(nameLength))
                break;
            ++counts.namedNodes;
            counts.textBytes += nameLength;
        } else if (tag == 1) {
            // The 16 bytes skipped first are the four bounds; each entry then takes 16 more, an
            // 8-byte ID and two floats. With 3 entries, a name of 5 bytes and a ref of 2, the last
            // skip is 48 + 7 = 55.
            if (!reader.u8(kind) || !reader.skip(16) || !reader.u16(count) || !reader.u8(nameLength) || !reader.u8(refLength)
                || !reader.skip(16 * size_t {count} + nameLength + refLength))
                break;
            ++counts.highways;
            counts.highwayEntries += count;
            counts.textBytes += size_t {nameLength} + refLength;
        } else if (tag == 2 || tag == 3) {
            // A record with tag 2 has no length byte, so the length left over from the record
            // before must not count.
            nameLength = 0;
            if (!reader.u8(kind) || !reader.skip(16) || !reader.u16(count) || (tag == 3 && !reader.u8(nameLength))
                || !reader.skip(8 * size_t {count} + nameLength))
                break;
            // Ignored ways have been skipped above all the same, since the next record begins
            // behind them.
            if (!ignoreWays) {
                ++counts.ways;
                counts.wayPoints += count;
                counts.textBytes += nameLength;
            }
        } else {
            break;
        }
    }
    return counts;
}

// Reads the records of a map tile file into the tile's flat stores; their objects are made when a
// caller asks for them. A record is read whole or not at all: its counts and lengths are checked
// against the bytes left before anything is kept of it.
class MapTileFileReader {
public:
    // Looks up once per reader what registerNode tests for a single way: whether the entity's name
    // starts with "Highway". Without a model or entity the flag stays false.
    MapTileFileReader(VIZMapTile::Content& content, const Data& data, bool ignoreWays)
        : content_(content), reader_(data.bytes(), data.length()), ignoreWays_(ignoreWays)
    {
        OVModel* model = VIZMapTile::model();
        Ref<OVEntity> highwayEntity = model ? model->entityNamed(*"Highway"_s) : nullptr;
        highwaysAreListedAtNodes_ = highwayEntity && highwayEntity->name() && highwayEntity->name()->hasPrefix(*"Highway"_s);
    }

    // Runs when setFileData returns, after the last record has been stored. The release order
    // makes those stores visible to a thread that sees the flag through an acquire load.
    ~MapTileFileReader() { content_.hasUnlistedRecords.store(true, std::memory_order_release); }

    // The vectors are sized for what they hold plus what was counted, so they need not grow and
    // copy while records are read.
    void reserve(const MapTileRecordCounts& counts)
    {
        // Highways share nodes, so their entries are more than the nodes they register.
        content_.nodesByID.reserve(content_.nodesByID.size() + counts.highwayEntries);
        content_.registeredNodes.reserve(content_.registeredNodes.size() + counts.highwayEntries);
        content_.highwayLinks.reserve(content_.highwayLinks.size() + counts.highwayEntries);
        content_.madeNodes.reserve(counts.highwayEntries);
        content_.recordNodes.reserve(content_.recordNodes.size() + counts.highwayEntries);
        content_.recordPoints.reserve(content_.recordPoints.size() + counts.wayPoints);
        content_.namedNodeRecords.reserve(content_.namedNodeRecords.size() + counts.namedNodes);
        content_.highwayRecords.reserve(content_.highwayRecords.size() + counts.highways);
        content_.wayRecords.reserve(content_.wayRecords.size() + counts.ways);
        content_.recordTexts.reserve(content_.recordTexts.size() + counts.textBytes);
    }

    // Data may end between two records, so empty data is a success. An unknown tag stops the
    // reading, because nothing tells how long its record is and where the next one begins.
    bool read()
    {
        while (!reader_.atEnd()) {
            // Taken before the tag is read, so that the message gives the byte where the record
            // starts.
            const size_t recordOffset = reader_.offset();
            uint8_t tag = 0;
            // The result needs no test, as the loop condition has just found a byte left.
            reader_.u8(tag);
            bool complete = false;
            switch (tag) {
            case 0:
                complete = readNamedNode();
                break;
            case 1:
                complete = readHighway();
                break;
            case 2:
            case 3:
                complete = readWay(tag == 3);
                break;
            default:
                SRLog("invalid object type %d in map tile!", static_cast<int>(tag));
                return false;
            }
            if (!complete) {
                SRLog("map tile data ends inside the record of tag %d at byte %lu (%lu bytes left)", static_cast<int>(tag),
                    static_cast<unsigned long>(recordOffset), static_cast<unsigned long>(reader_.left()));
                return false;
            }
        }
        return true;
    }

private:
    bool readBounds(VIZBounds& bounds)
    {
        float left = 0, right = 0, bottom = 0, top = 0;
        if (!reader_.f32(left) || !reader_.f32(right) || !reader_.f32(bottom) || !reader_.f32(top))
            return false;
        bounds = {left, bottom, right, top};
        return true;
    }

    bool readNamedNode()
    {
        uint8_t kind = 0, nameLength = 0;
        float x = 0, y = 0;
        std::string_view name;
        // The 10 bytes are the kind, two floats and the name length; text() then checks the name
        // itself. Nothing is stored until both have succeeded.
        if (!reader_.fits(10) || !reader_.u8(kind) || !reader_.f32(x) || !reader_.f32(y) || !reader_.u8(nameLength) || !reader_.text(nameLength, name))
            return false;
        content_.namedNodeRecords.push_back({x, y, content_.addRecordText(name), kind, nameLength});
        return true;
    }

    bool readHighway()
    {
        uint8_t kind = 0, nameLength = 0, refLength = 0;
        uint16_t count = 0;
        VIZBounds bounds;
        if (!reader_.fits(21) || !reader_.u8(kind) || !readBounds(bounds) || !reader_.u16(count) || !reader_.u8(nameLength) || !reader_.u8(refLength))
            return false;
        // Checked for entries and texts together before the first node is made. The reads below
        // therefore need no tests, and a record that is cut off leaves no nodes or links behind.
        if (!reader_.fits(16 * size_t {count} + nameLength + refLength))
            return false;
        // This is the index the record gets from the push_back at the end. The nodes are linked to
        // it before it exists, so nothing may return or add another highway record in between.
        const auto record = static_cast<uint32_t>(content_.highwayRecords.size());
        const auto firstEntry = static_cast<uint32_t>(content_.recordNodes.size());
        for (uint16_t index = 0; index < count; ++index) {
            int64_t publicID = 0;
            float x = 0, y = 0;
            reader_.i64(publicID);
            reader_.f32(x);
            reader_.f32(y);
            // An ID that already has a node yields that node, and the x and y read here are then
            // not used. This is how highways come to share their junctions.
            content_.recordNodes.push_back(content_.nodeOfHighwayEntry(publicID, Point {x, y}, record, highwaysAreListedAtNodes_));
        }
        std::string_view name, ref;
        reader_.text(nameLength, name);
        reader_.text(refLength, ref);
        const uint32_t textOffset = content_.addRecordText(name);
        // The ref has no offset of its own: it starts at textOffset + nameLength, so no other text
        // may be added between the two.
        content_.addRecordText(ref);
        content_.highwayRecords.push_back({bounds, nullptr, firstEntry, textOffset, count, kind, nameLength, refLength, false});
        return true;
    }

    bool readWay(bool named)
    {
        uint8_t kind = 0, nameLength = 0;
        uint16_t count = 0;
        VIZBounds bounds;
        // The header is the kind, 16 bytes of bounds and the 2-byte count, 19 in all; a named way
        // has the name length as its twentieth byte.
        if (!reader_.fits(named ? 20 : 19) || !reader_.u8(kind) || !readBounds(bounds) || !reader_.u16(count) || (named && !reader_.u8(nameLength)))
            return false;
        if (!reader_.fits(8 * size_t {count} + nameLength))
            return false;
        // The body still has to be stepped over, or the next tag would be taken from the middle of
        // this way. The way counts as read although nothing is stored.
        if (ignoreWays_)
            return reader_.skip(8 * size_t {count} + nameLength);
        const auto firstEntry = static_cast<uint32_t>(content_.recordPoints.size());
        for (uint16_t index = 0; index < count; ++index) {
            float x = 0, y = 0;
            reader_.f32(x);
            reader_.f32(y);
            content_.recordPoints.push_back(Point {x, y});
        }
        std::string_view name;
        reader_.text(nameLength, name);
        // The flag keeps a way with an empty name apart from one without a name, which the length
        // 0 alone could not do.
        content_.wayRecords.push_back({bounds, nullptr, firstEntry, content_.addRecordText(name), count, kind, nameLength, 0, named});
        return true;
    }

    VIZMapTile::Content& content_;
    VIZRecordReader reader_;
    bool ignoreWays_;
    bool highwaysAreListedAtNodes_ = false;
};

} // namespace

bool VIZMapTile::setFileData(const Data& data, bool ignoreWays)
{
    SRLog("setFileData %d", static_cast<int>(data.length()));
    SRLog("setFileData scanData length %ld", static_cast<long>(data.length()));
    // Goes through the data twice, first to count and then to read, each time with a cursor of its
    // own. Records are added behind those the tile already holds. The result is false for an
    // unknown tag or data that ends inside a record.
    MapTileFileReader reader(*content_, data, ignoreWays);
    reader.reserve(countMapTileRecords(data, ignoreWays));
    return reader.read();
}
