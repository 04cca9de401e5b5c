/*
 * Tests the archive writer and reader against each other and against stored bytes: objects and
 * scalars are encoded, the resulting bytes are compared with golden files or literal texts, and
 * the archive is decoded again. Most tests share a few helpers: one runs an encoding function on a
 * new archiver, one cuts an archive into its texts, one opens it for reading. Archives put
 * together by hand give the reader older forms, cycles and damage. Parts of an object carry no
 * names in the format, so decode calls must follow the order of the encode calls. Strong cycles
 * among decoded nodes must be cut by the test that made them.
 */
#include "Baserik/Archiving/ExceptionObject.h"
#include "Baserik/Archiving/SRArchiveClassNames.h"
#include "Baserik/Archiving/SRArchiveException.h"
#include "Baserik/Archiving/SRArchiveLayout.h"
#include "Baserik/Archiving/SRArchiveScalarTexts.h"
#include "Baserik/Archiving/SRArchiver.h"
#include "Baserik/Archiving/SRArchivingProtocol.h"
#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Archiving/SRUnarchiver.h"
#include "Baserik/tests/HandMadeArchives.h"
#include "Baserik/tests/LogCapture.h"
#include "Baserik/tests/ObjectAssertions.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Collections/DictionaryKeys.h"
#include "Platform/Core/Collections/Set.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/PropertyLists/OpenStepPropertyListReader.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/TimeZone.h"
#include "Platform/Core/Values/Value.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

// An archivable node: plain fields read in the first phase, the link to the next node in the
// second, so that a cycle of nodes reads back as the same cycle.
class ArchiveTestNode : public Object, public SRArchivingProtocol {
    OBJECT_CLASS(ArchiveTestNode)
public:
    Ref<String> name;
    int count = 0;
    double weight = 0;
    // Typed as a plain object and not as a node, so a test can hang any archivable value here;
    // richArchive links an array. The reference is strong, so a ring of nodes keeps itself alive
    // until some link in it is cleared.
    Ref<Object> next;

    // Nothing names the four parts in the archive; only their order tells them apart. The two
    // reading methods below together consume name, count, weight and next in this same order, and
    // a change here needs the same change there.
    void encodeWithArchiver(SRArchiver& archiver) const override
    {
        archiver.encodeString(name.get());
        archiver.encodeInt(count);
        archiver.encodeDouble(weight);
        archiver.encodeObject(next);
    }
    void initWithArchiver(SRUnarchiver& unarchiver) override
    {
        // Listed before the first read, so that a node whose reading raises an exception halfway
        // is still known to unlinkDecodedNodes. The entry is weak and does not prolong the node's
        // life.
        decoded().emplace_back(this);
        name = unarchiver.decodeString();
        count = unarchiver.decodeInt();
        weight = unarchiver.decodeDouble();
    }
    void initializeFromArchiver(SRUnarchiver& unarchiver) override { next = unarchiver.decodeObject(); }

    // A damaged archive may link a node into a cycle through its strong `next`; a test reading
    // such archives lets go of every node read so far, as the owner of a cyclic graph must.
    static void unlinkDecodedNodes()
    {
        // Clearing one link may free the following nodes of a chain at once, which empties their
        // weak entries; hence the check on each entry before it is used.
        for (const auto& node : decoded())
            if (node)
                node->next = nullptr;
        decoded().clear();
    }

private:
    static std::vector<WeakRef<ArchiveTestNode>>& decoded()
    {
        // One list for the whole process, filled by every test that decodes a node. Entries of
        // nodes that have died stay in it as empty references until unlinkDecodedNodes clears it.
        static std::vector<WeakRef<ArchiveTestNode>> nodes;
        return nodes;
    }
};

// A registered class that is not archivable.
class ArchiveTestPlain : public Object {
    OBJECT_CLASS(ArchiveTestPlain)
};

// Implements the protocol but is not registered as archivable.
class ArchiveTestUnregistered : public Object, public SRArchivingProtocol {
    OBJECT_CLASS(ArchiveTestUnregistered)
public:
    // Empty on purpose of the tests: they expect a missing entry in place of the object, so
    // content written from here would show up as a difference.
    void encodeWithArchiver(SRArchiver&) const override { }
    void initWithArchiver(SRUnarchiver&) override { }
};

// An archivable class under an old platform prefix: written as "NSArchiveTestProbe".
class GSArchiveTestProbe : public Object, public SRArchivingProtocol {
    OBJECT_CLASS(GSArchiveTestProbe)
public:
    void encodeWithArchiver(SRArchiver& archiver) const override { archiver.encodeInt(7); }
    // Reads the number away without keeping it. The test of normalised names never expects to get
    // this far, since the name the class is written under has no class to create.
    void initWithArchiver(SRUnarchiver& unarchiver) override { unarchiver.decodeInt(); }
};

// Writes its content as an archive of its own, inside the archive being written.
class ArchiveTestEnvelope : public Object, public SRArchivingProtocol {
    OBJECT_CLASS(ArchiveTestEnvelope)
public:
    // Compared separately by the test, because this class declares no equality of its own.
    Ref<Object> content;

    void encodeWithArchiver(SRArchiver& archiver) const override
    {
        // A second archiver starts and finishes while the outer one is still in the middle of its
        // work on the same thread. Whatever the two take over from earlier archivers must
        // therefore not be shared between them, or the outer archive would be spoilt.
        SRArchiver inner;
        inner.encodeObject(content);
        archiver.encodeData(inner.serializedRepresentation().get());
    }
    void initWithArchiver(SRUnarchiver& unarchiver) override
    {
        // A missing data object leaves content empty. Otherwise the bytes are opened by an
        // unarchiver of their own, so identifiers of the inner archive have nothing to do with
        // those of the outer one.
        if (Ref<Data> archive = unarchiver.decodeData())
            content = SRUnarchiver::unarchiverWithSerializedRepresentation(*archive)->decodeObject();
    }
};

} // namespace

// The archivable() call is what admits a class to archives. Of the five classes here the envelope,
// the node and the probe have it; the plain and the unregistered class go without, and the tests
// rely on both being turned away.
DEFINE_CLASS(ArchiveTestEnvelope, Object, c.archivable(););
DEFINE_CLASS(ArchiveTestNode, Object, c.archivable(););
DEFINE_CLASS(ArchiveTestPlain, Object);
DEFINE_CLASS(ArchiveTestUnregistered, Object);
DEFINE_CLASS(GSArchiveTestProbe, Object, c.archivable(););

namespace {

std::string archiveFixturePath(const char* name) { return std::string(TEST_FIXTURES_DIR) + "/archives/" + name; }

// A file that cannot be opened gives an empty string, so a missing fixture shows as a failed
// comparison and not as an exception.
std::string fixtureBytes(const char* name)
{
    std::ifstream file(archiveFixturePath(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

std::string bytesOfData(const Data& data) { return std::string(data.view()); }

// Builds the form without the magic header: three lengths of four bytes each, then the ident text,
// the content and the data stream directly behind one another. The class index that the versioned
// form carries has no place here.
Ref<Data> versionlessArchive(const std::string& ident, const std::string& content, const std::string& dataStream)
{
    return Data::withString(bigEndian(ident.size()) + bigEndian(content.size()) + bigEndian(dataStream.size()) + ident
        + content + dataStream);
}

// The four parts of a versioned archive. The ident text lists identifiers in reading order, the
// class index maps class names to indexes, the content describes each identifier by class and
// length, and the data stream holds the raw bytes without separators.
struct ArchiveTexts {
    std::string ident;
    std::string classIndex;
    std::string content;
    std::string dataStream;
};

// Reads four bytes, most significant first: 00 00 00 71 gives 113. Each byte passes through
// uint8_t because char may be signed, and a byte of 0x80 or more would otherwise extend its sign
// over the higher bits. The caller must make sure that four bytes follow the offset.
size_t lengthAt(const std::string& bytes, size_t offset)
{
    return size_t(uint8_t(bytes[offset])) << 24 | size_t(uint8_t(bytes[offset + 1])) << 16
        | size_t(uint8_t(bytes[offset + 2])) << 8 | size_t(uint8_t(bytes[offset + 3]));
}

// Works on the versioned form only. For the golden array the lengths are 9, 113 and 4, so the
// header block begins at byte 12 + 9 = 21. Inside it 14 bytes of magic precede two lengths, 34 for
// the class index and 57 for the content, and 22 + 34 + 57 is the 113 again.
ArchiveTexts textsOf(const Data& archive)
{
    const std::string bytes = bytesOfData(archive);
    const size_t identLength = lengthAt(bytes, 0), headerLength = lengthAt(bytes, 4), dataLength = lengthAt(bytes, 8);
    const std::string header = bytes.substr(12 + identLength, headerLength);
    const size_t classIndexLength = lengthAt(header, 14);
    return {bytes.substr(12, identLength), header.substr(22, classIndexLength),
        header.substr(22 + classIndexLength, lengthAt(header, 18)),
        bytes.substr(12 + identLength + headerLength, dataLength)};
}

// Collects several encode calls in one archive, which SRSerializer::serializedObject, taking a
// single object, cannot do.
Ref<Data> archiveOf(const std::function<void(SRArchiver&)>& encode)
{
    SRArchiver archiver;
    encode(archiver);
    return archiver.serializedRepresentation();
}

// Uses EXPECT because a function that returns a value cannot contain a fatal ASSERT. The result
// may still be null, which is why callers assert it again before they use it.
Ref<SRUnarchiver> unarchiverOf(const Data& archive)
{
    Ref<SRUnarchiver> unarchiver = SRUnarchiver::unarchiverWithSerializedRepresentation(archive);
    EXPECT_TRUE(unarchiver) << "no archive";
    return unarchiver;
}

// Answers null when the writer gives no archive, as it does for a null object, so that a caller
// sees one kind of failure for both directions.
Ref<Object> roundTrip(const Object* object)
{
    Ref<Data> archive = SRSerializer::serializedObject(object);
    return archive ? SRDeserializer::deserializedObjectFromData(*archive) : nullptr;
}

TEST(ArchiveFormat, WritesAnArrayOfAStringAndANumberByteForByte)
{
    Ref<Array> array = Array::withObjects({"ab"_s, Number::numberWithInt(5)});
    Ref<Data> archive = SRSerializer::serializedObject(array.get());

    // The golden file is built by hand from the format. To replace it with what the writer
    // produces: ARCHIVE_GOLDEN_REGENERATE=1 bin/BaserikTests --gtest_filter='ArchiveFormat.*'
    if (std::getenv("ARCHIVE_GOLDEN_REGENERATE"))
        std::ofstream(archiveFixturePath("array-ab-5.archive"), std::ios::binary) << bytesOfData(*archive);

    // The identifiers are given in the order of meeting: 0 the array, 1 its count, 2 the string, 3
    // the number. An entry is added to the content when its object is complete, so the array comes
    // last although it was met first. Classes are numbered in that order of completion too, which
    // gives NSString 0 and NSArray 2.
    const ArchiveTexts texts = textsOf(*archive);
    EXPECT_EQ(texts.ident, "(0,1,2,3)");
    EXPECT_EQ(texts.classIndex, "{NSArray=2;NSNumber=1;NSString=0;}");
    EXPECT_EQ(texts.content, "({c=0;i=1;l=1;},{c=0;i=2;l=2;},{c=1;i=3;l=1;},{c=2;i=0;})");
    // The count \"2\", the string \"ab\" and the number \"5\" stand side by side. Only the lengths
    // 1, 2 and 1 in the content tell the reader where one ends and the next begins.
    EXPECT_EQ(texts.dataStream, "2ab5");
    EXPECT_EQ(bytesOfData(*archive).substr(0, 12), bigEndian(9) + bigEndian(113) + bigEndian(4));
    // 12 bytes of lengths, 9 of ident text, 113 of header block and 4 of data stream.
    EXPECT_EQ(archive->length(), 138u);
    // During a regeneration the file was closed and holds these very bytes by now, so this
    // comparison cannot fail then. The literal texts above are what still checks the format in
    // such a run.
    EXPECT_EQ(bytesOfData(*archive), fixtureBytes("array-ab-5.archive"));
}

TEST(ArchiveFormat, ReadsTheGoldenArchive)
{
    Ref<SRUnarchiver> unarchiver = unarchiverOf(*Data::withString(fixtureBytes("array-ab-5.archive")));
    ASSERT_TRUE(unarchiver);
    EXPECT_EQ(unarchiver->version(), "01");
    // Reads as a mutable array although an immutable one was written; the class name NSArray
    // stands for both.
    Ref<MutableArray> array = as<MutableArray>(unarchiver->decodeObject());
    ASSERT_TRUE(array);
    EXPECT_TRUE(equalObjects(array, Array::withObjects({"ab"_s, Number::numberWithInt(5)})));
    // The archive keeps the digits of a number and not the type it was made with, so an int comes
    // back as a long long.
    EXPECT_EQ(as<Number>(Ref<Object>(array->objectAtIndex(1)))->objCType(), TypeCode::LongLong);
}

TEST(ArchiveFormat, ReadsTheVersionlessFormOfOlderWriters)
{
    Ref<SRUnarchiver> unarchiver = unarchiverOf(*Data::withString(fixtureBytes("versionless-array.archive")));
    ASSERT_TRUE(unarchiver);
    EXPECT_EQ(unarchiver->version(), "");
    Ref<Array> array = as<Array>(unarchiver->decodeObject());
    ASSERT_TRUE(array);
    EXPECT_TRUE(equalObjects(array, Array::withObjects({"ab"_s, Number::numberWithInt(5)})));
    // The call reads the identifier that follows the array in the ident text. It is one that was
    // already read, so no new bytes are taken from the data stream.
    EXPECT_EQ(unarchiver->decodeObject().get(), array->objectAtIndex(0)) << "a repeated identifier is the same object";
}

// Geometry as stored drawings hold it: points, a size, rectangles and ranges (one not found).
Ref<Array> geometryValues()
{
    // Put into the array twice, as first and as sixth element, so that the writer must refer back
    // to the first and the reader must return one object for both.
    Ref<Value> corner = Value::valueWithPoint(makePoint(1.5, -2));
    return Array::withObjects({corner, Value::valueWithRect(makeRect(0, 0, 210, 297)), Value::valueWithSize(makeSize(0.1, 3)),
        Value::valueWithRange(Range {3, 4}), Value::valueWithRange(notFoundRange()), corner, "after"_s});
}

TEST(ArchiveFormat, WritesPointsRectsAndRangesByteForByte)
{
    Ref<Data> archive = SRSerializer::serializedObject(geometryValues().get());

    // To replace the golden file with what the writer produces:
    // ARCHIVE_GOLDEN_REGENERATE=1 bin/BaserikTests --gtest_filter='ArchiveFormat.*'
    if (std::getenv("ARCHIVE_GOLDEN_REGENERATE"))
        std::ofstream(archiveFixturePath("geometry-values.archive"), std::ios::binary) << bytesOfData(*archive);

    // Each value is its type text and its raw bytes, little-endian.
    const ArchiveTexts texts = textsOf(*archive);
    // The count of the array is the first text written, so NSString gets 0. Each value then
    // completes its type text and its bytes before itself, which puts NSData at 1 and NSValue at
    // 2.
    EXPECT_EQ(texts.classIndex, "{NSArray=3;NSData=1;NSString=0;NSValue=2;}");
    // One byte for the count 7, twelve for the type text and sixteen for two doubles. 1.5 is
    // 3FF8000000000000 in hexadecimal and -2 is C000000000000000, stored here with the lowest byte
    // first.
    EXPECT_EQ(texts.dataStream.substr(0, 1 + 12 + 16),
        "7{CGPoint=dd}" + std::string("\0\0\0\0\0\0\xf8\x3f\0\0\0\0\0\0\0\xc0", 16));
    // A range that was not found has the largest signed 64-bit number as its location, seven bytes
    // FF and one 7F, and the length zero.
    EXPECT_NE(texts.dataStream.find("{_NSRange=QQ}" + std::string("\xff\xff\xff\xff\xff\xff\xff\x7f\0\0\0\0\0\0\0\0", 16)),
        std::string::npos);
    EXPECT_EQ(bytesOfData(*archive), fixtureBytes("geometry-values.archive"));
}

TEST(ArchiveFormat, ReadsGeometryValuesAndTheirOlderClassName)
{
    Ref<Array> read = as<Array>(SRDeserializer::deserializedObjectFromData(*Data::withString(fixtureBytes("geometry-values.archive"))));
    ASSERT_TRUE(read);
    EXPECT_TRUE(equalObjects(read, geometryValues()));
    EXPECT_EQ(read->objectAtIndex(0), read->objectAtIndex(5)) << "the same value written twice is shared";
    EXPECT_EQ(as<Value>(Ref<Object>(read->objectAtIndex(4)))->rangeValue(), notFoundRange());
    // Reading must lose nothing that the writer needs, sharing included; otherwise the second
    // writing would differ from the file.
    EXPECT_EQ(bytesOfData(*SRSerializer::serializedObject(read.get())), fixtureBytes("geometry-values.archive"))
        << "written again byte for byte";

    // The doubles 10 and 20, lowest byte first. Together with the type text of 12 bytes they fill
    // the data stream that the lengths 12 and 16 below describe.
    const std::string point = std::string("\0\0\0\0\0\0\x24\x40\0\0\0\0\0\0\x34\x40", 16);
    Ref<Value> older = as<Value>(SRDeserializer::deserializedObjectFromData(*versionedArchive("(0,1,2)",
        "{NSData=2;NSPointValue=0;NSString=1;}", "({c=1;i=1;l=12;},{c=2;i=2;l=16;},{c=0;i=0;})", "{CGPoint=dd}" + point)));
    ASSERT_TRUE(older);
    EXPECT_EQ(older->pointValue(), makePoint(10, 20));
}

// Every kind of object and scalar a message or stored file holds, in a graph large enough for the
// writer's identity table: a ring of nodes (each held by the ring and its predecessor), a chain
// whose nodes and names are each held by one reference only, texts shared between nodes and the
// values array, non-ASCII texts, numbers, dates, data, values, the null value and missing objects.
struct VariedGraph {
    static constexpr int RingLength = 40;
    static constexpr int ChainLength = 60;

    Ref<Array> shared = Array::withObjects({"geteilt"_s, "Straße №1"_s, ""_s});
    Ref<Array> ring;
    Ref<ArchiveTestNode> chain;
    Ref<Array> values;
    // Held here alone, and written twice.
    Ref<String> alone = "einzeln ö"_s;

    // Every fourth node takes its name from the shared texts, in turn: index 0 gets the first, 4
    // the second, 8 the empty third and 12 the first again. The other nodes get a new string of
    // their own, so both shared and single references occur. The test calls this again to know
    // what to expect.
    static Ref<String> nameOf(const Array& shared, int index)
    {
        if (index % 4 == 0)
            return as<String>(Ref<Object>(shared.objectAtIndex(static_cast<size_t>(index / 4 % 3))));
        return String::withUTF8(fmt::format("Knoten {} – ä東🚀", index));
    }
    static void fill(ArchiveTestNode& node, const Array& shared, int index)
    {
        node.name = nameOf(shared, index);
        // The formulas are repeated in the test's expectNode. A weight is a multiple of 0.25, so
        // the six decimals of the written text hold it exactly; index 3 gives -389 and -2.25.
        node.count = index * 37 - 500;
        node.weight = index * 0.25 - 3;
    }

    VariedGraph()
    {
        Array::Elements nodes;
        // All nodes must exist before the first link is set, because the last one, 39, points to
        // (39 + 1) % 40 = 0. Hence the second loop.
        for (int index = 0; index < RingLength; ++index) {
            auto node = make<ArchiveTestNode>();
            fill(*node, *shared, index);
            nodes.push_back(node);
        }
        for (int index = 0; index < RingLength; ++index)
            static_cast<ArchiveTestNode&>(*nodes[static_cast<size_t>(index)]).next = nodes[static_cast<size_t>((index + 1) % RingLength)];
        ring = Array::withElements(std::move(nodes));
        // Built from the tail, so that each new node takes the chain so far as its next and
        // becomes the head. The last pass has index 0, which leaves the node filled with 1000 in
        // front.
        for (int index = ChainLength - 1; index >= 0; --index) {
            auto node = make<ArchiveTestNode>();
            fill(*node, *shared, index + 1000);
            node->next = chain;
            chain = node;
        }
        // The text stored under -2 is the second of the shared texts itself, and the test later
        // checks that the reader returns it as one object with the one in the shared array.
        Ref<Dictionary> byNumber = Dictionary::withEntries({{Number::numberWithInt(1), "eins"_s},
            {Number::numberWithInt(-2), shared->objectAtIndex(1)}, {"text"_s, Array::array()}});
        // The test depends on positions in this list: 4 to 6 come back as other kinds than they
        // were written, the dictionary is last but one and the shared texts are last.
        // -9007199254740993 is one beyond what a double holds exactly, so a detour through a
        // double would show. The data literal is split after \\x7f because the d that follows
        // would count as a hexadecimal digit.
        values = Array::withObjects({Number::numberWithInt(0), Number::numberWithInt(-7),
            Number::numberWithInt(std::numeric_limits<int>::max()), Number::numberWithLongLong(-9007199254740993LL),
            Number::numberWithDouble(0.1), Number::numberWithDouble(-2.5), Number::numberWithBool(true),
            DecimalNumber::decimalNumberWithString(*"-12.345"_s), Null::null(),
            Date::dateWithYear(2024, 2, 29, 23, 59, 58, TimeZone::timeZoneForSecondsFromGMT(7200).get()),
            Date::dateWithYear(1970, 1, 1, 0, 0, 0, TimeZone::timeZoneForSecondsFromGMT(-(5 * 3600 + 1800)).get()),
            Data::withString(std::string("\0\xff\x7f" "daten", 8)), Data::data(),
            "quote \" ; { } ( ) , = \\ \n tab\t"_s, Value::valueWithPoint(makePoint(1.5, -2)),
            Value::valueWithRange(Range {3, 4}), byNumber, shared});
    }
    ~VariedGraph()
    {
        // The ring holds itself through its strong links and would outlive the graph. The chain
        // has an end and needs no such cut.
        for (const Ref<Object>& node : *ring)
            static_cast<ArchiveTestNode&>(*node).next = nullptr;
    }

    Ref<Data> archive() const
    {
        // Keeps the warning about the object that cannot be archived out of the test's output.
        LogCapture quiet;
        // The test decodes in exactly this order. The null and the plain object both become
        // missing entries, and the string and ring node at the end have been written before, so
        // they add references and no bytes.
        return archiveOf([this](SRArchiver& a) {
            a.encodeObject(Dictionary::withEntries({{"ring"_s, ring}, {"chain"_s, chain}, {"values"_s, values}}));
            a.encodeObject(alone);
            a.encodeObject(nullptr);
            a.encodeObject(make<ArchiveTestPlain>());
            a.encodeInt(-42);
            a.encodeDouble(1234.5625);
            a.encodeBOOL(true);
            a.encodeChar('\xe4');
            a.encodeRange(Range {7, 0});
            a.encodeObject(alone);
            a.encodeObject(ring->objectAtIndex(3));
        });
    }
};

TEST(ArchiveFormat, WritesAVariedGraphByteForByteAndReadsItBack)
{
    const VariedGraph graph;
    Ref<Data> archive = graph.archive();

    // The golden file is the writer's own output; it changes only with the format. To replace it:
    // ARCHIVE_GOLDEN_REGENERATE=1 bin/BaserikTests --gtest_filter='ArchiveFormat.*'
    if (std::getenv("ARCHIVE_GOLDEN_REGENERATE"))
        std::ofstream(archiveFixturePath("varied-graph.archive"), std::ios::binary) << bytesOfData(*archive);
    EXPECT_EQ(bytesOfData(*archive), fixtureBytes("varied-graph.archive"));
    // The same graph encoded by a second archiver must give the same bytes, so nothing of the
    // first run may leak into the second.
    EXPECT_EQ(bytesOfData(*graph.archive()), bytesOfData(*archive)) << "written again";

    Ref<SRUnarchiver> unarchiver = unarchiverOf(*archive);
    ASSERT_TRUE(unarchiver);
    Ref<Dictionary> root = as<Dictionary>(unarchiver->decodeObject());
    ASSERT_TRUE(root);
    // Set up as soon as a root exists, so that the decoded ring is also cut when one of the
    // assertions below leaves the test early. It is declared after root and therefore runs while
    // root still holds the nodes.
    ScopeGuard unlink([] { ArchiveTestNode::unlinkDecodedNodes(); });
    Ref<Array> values = as<Array>(Ref<Object>(root->objectForKey("values")));
    Ref<Array> ring = as<Array>(Ref<Object>(root->objectForKey("ring")));
    ASSERT_TRUE(values && ring);
    ASSERT_EQ(values->count(), graph.values->count());
    ASSERT_EQ(ring->count(), size_t(VariedGraph::RingLength));
    // Numbers come back by their texts: a double with a fraction as a decimal, YES as 1.
    const std::vector<Ref<Object>> readAs = {DecimalNumber::decimalNumberWithString(*"0.1"_s),
        DecimalNumber::decimalNumberWithString(*"-2.5"_s), Number::numberWithInt(1)};
    for (size_t index = 0; index < values->count(); ++index) {
        // Positions 4, 5 and 6 are 0.1, -2.5 and YES, for which readAs has the other forms;
        // everything else must equal what was written.
        const Object* expected = index >= 4 && index <= 6 ? readAs[index - 4].get() : graph.values->objectAtIndex(index);
        EXPECT_TRUE(equalObjects(values->objectAtIndex(index), expected)) << "value " << index;
    }
    Ref<Array> shared = as<Array>(Ref<Object>(values->objectAtIndex(values->count() - 1)));
    ASSERT_TRUE(shared);
    const Dictionary& byNumber = static_cast<const Dictionary&>(*values->objectAtIndex(values->count() - 2));
    EXPECT_EQ(byNumber.objectForKey(*Number::numberWithInt(-2)), shared->objectAtIndex(1)) << "a shared text is one object";

    // ASSERT works in this lambda because it returns nothing, but a failure leaves only the lambda
    // and not the test. The index is the one given to fill: 0 to 39 for the ring, 1000 to 1059 for
    // the chain.
    const auto expectNode = [&](const Object* read, int index) {
        const auto* node = as<const ArchiveTestNode>(read);
        ASSERT_TRUE(node) << "node " << index;
        EXPECT_TRUE(equalObjects(node->name, VariedGraph::nameOf(*graph.shared, index))) << "node " << index;
        // Equal text is not enough here: the name must be the very object in the decoded shared
        // array. Node 1000 shows it for the chain, with 1000 / 4 % 3 = 1.
        if (index % 4 == 0) {
            EXPECT_EQ(node->name.get(), shared->objectAtIndex(static_cast<size_t>(index / 4 % 3))) << "node " << index;
        }
        EXPECT_EQ(node->count, index * 37 - 500);
        EXPECT_EQ(node->weight, index * 0.25 - 3);
    };
    for (int index = 0; index < VariedGraph::RingLength; ++index) {
        expectNode(ring->objectAtIndex(static_cast<size_t>(index)), index);
        // Compares addresses and not content. For the last node the expected neighbour is element
        // (39 + 1) % 40 = 0.
        EXPECT_EQ(static_cast<const ArchiveTestNode&>(*ring->objectAtIndex(static_cast<size_t>(index))).next.get(),
            ring->objectAtIndex(static_cast<size_t>((index + 1) % VariedGraph::RingLength)))
            << "the ring closes on the same objects";
    }
    const Object* link = root->objectForKey("chain");
    for (int index = 0; index < VariedGraph::ChainLength; ++index) {
        expectNode(link, index + 1000);
        link = link ? static_cast<const ArchiveTestNode&>(*link).next.get() : nullptr;
    }
    // After sixty steps the chain must be at its end, so no link was added or bent back.
    EXPECT_FALSE(link);

    // A string that was encoded as an object can be read with decodeString; both calls consume one
    // identifier.
    Ref<String> alone = unarchiver->decodeString();
    EXPECT_TRUE(equalObjects(alone, graph.alone));
    // The encoded null and the plain object, in that order. Both read as null and do not disturb
    // the values after them.
    EXPECT_FALSE(unarchiver->decodeObject());
    EXPECT_FALSE(unarchiver->decodeObject());
    EXPECT_EQ(unarchiver->decodeInt(), -42);
    EXPECT_EQ(unarchiver->decodeDouble(), 1234.5625);
    EXPECT_TRUE(unarchiver->decodeBOOL());
    EXPECT_EQ(unarchiver->decodeChar(), '\xe4');
    EXPECT_EQ(unarchiver->decodeRange(), (Range {7, 0}));
    EXPECT_EQ(unarchiver->decodeString().get(), alone.get()) << "written twice, read as one";
    EXPECT_EQ(unarchiver->decodeObject().get(), ring->objectAtIndex(3));
}

TEST(ArchiveReader, ValuesOfTypesThisProcessCannotHoldReadAsNil)
{
    // A value of an unknown type, then a string: the value's content is read, so the string follows.
    for (const char* type : {"{CGVector=dd}", "@"}) {
        SCOPED_TRACE(type);
        // The length in the content is taken from the type text, 13 for the vector and 1 for
        // \"@\", so that the eight bytes after it and the final \"next\" begin at the right place
        // for both.
        const std::string typeText = type;
        LogCapture log;
        Ref<SRUnarchiver> unarchiver = unarchiverOf(*versionedArchive("(0,1,2,3)", "{NSData=2;NSString=1;NSValue=0;}",
            "({c=1;i=1;l=" + std::to_string(typeText.size()) + ";},{c=2;i=2;l=8;},{c=0;i=0;},{c=1;i=3;l=4;})",
            typeText + "12345678next"));
        ASSERT_TRUE(unarchiver);
        EXPECT_FALSE(unarchiver->decodeObject());
        // The log line is compared word for word, and it must be the only one.
        EXPECT_EQ(log.lines, std::vector<std::string> {"implement upport for " + typeText + " in NSValue"});
        EXPECT_TRUE(equalObjects(unarchiver->decodeObject(), "next"_s));
    }
}

// Rows that share their keys (a fetch's) are written as the plain dictionaries of their entries
// and read back equal, a value they share with each other still shared.
TEST(ArchiveRoundTrip, RowsOfSharedKeysAreWrittenAsPlainDictionaries)
{
    // The last five keys only make the row longer. Position 4, note, is the one whose value both
    // rows share.
    const std::vector<Ref<Object>> keys {"id"_s, "name"_s, "price"_s, "delivered"_s, "note"_s, "a"_s, "b"_s, "c"_s, "d"_s, "e"_s};
    DictionaryKeys shared(keys);
    Ref<Object> note = "shared"_s;
    Array::Elements rows;
    Array::Elements plainRows;
    // Builds each row twice from the same values, once through the shared keys and once from plain
    // entries, so that any difference in the bytes comes from the kind of dictionary alone.
    for (int row = 0; row < 2; ++row) {
        std::vector<Ref<Object>> values {Number::numberWithInt(row), String::withUTF8(fmt::format("Row {} \u00e9", row)),
            DecimalNumber::decimalNumberWithString(*"12.50"_s), Date::dateWithTimeIntervalSince1970(1700000000 + row), note,
            Null::null(), Number::numberWithDouble(0.5), "c"_s, Number::numberWithInt(-1), "e"_s};
        std::vector<Dictionary::Entry> entries;
        for (size_t index = 0; index < keys.size(); ++index)
            entries.emplace_back(keys[index], values[index]);
        plainRows.push_back(Dictionary::withEntries(entries));
        rows.push_back(shared.dictionaryWithValues(values));
    }
    // Takes a copy of the list, because the rows are needed again below as the expected values;
    // plainRows has served its purpose and is moved.
    Ref<Data> written = SRSerializer::serializedObject(Array::withElements(Array::Elements(rows)).get());
    ASSERT_TRUE(written);
    // Equal bytes mean that the shared keys leave no trace in the archive, so a reader need not
    // know of them.
    EXPECT_TRUE(written->isEqual(SRSerializer::serializedObject(Array::withElements(std::move(plainRows)).get()).get()));

    Ref<Array> read = as<Array>(SRDeserializer::deserializedObjectFromData(*written));
    ASSERT_TRUE(read && read->count() == 2);
    for (size_t row = 0; row < 2; ++row)
        EXPECT_TRUE(equalObjects(read->objectAtIndex(row), rows[row].get()));
    EXPECT_EQ(as<Dictionary>(read->objectAtIndex(0))->objectForKey("note"), as<Dictionary>(read->objectAtIndex(1))->objectForKey("note"));
}

TEST(ArchiveRoundTrip, SharedObjectsAndCyclesComeBackShared)
{
    auto shared = MutableArray::withArray(*Array::withObjects({"shared"_s}));
    auto first = make<ArchiveTestNode>();
    auto second = make<ArchiveTestNode>();
    first->name = "first"_s;
    first->count = -3;
    first->weight = 2.25;
    first->next = second;
    second->name = "second"_s;
    // Closes the cycle of two nodes. A writer without a record of the objects it has met would
    // never finish here.
    second->next = first;
    Ref<Dictionary> graph = Dictionary::withEntries({{"a"_s, shared}, {"b"_s, shared}, {"node"_s, first}});

    Ref<Dictionary> read = as<Dictionary>(roundTrip(graph.get()));
    // Cuts the written cycle before the first assertion, so it is released even when the test ends
    // early.
    second->next = nullptr;
    ASSERT_TRUE(read);
    EXPECT_EQ(read->objectForKey("a"), read->objectForKey("b"));
    EXPECT_TRUE(equalObjects(read->objectForKey("a"), shared.get()));
    Ref<ArchiveTestNode> node = as<ArchiveTestNode>(Ref<Object>(read->objectForKey("node")));
    ASSERT_TRUE(node);
    EXPECT_TRUE(equalObjects(node->name, "first"_s));
    EXPECT_EQ(node->count, -3);
    EXPECT_EQ(node->weight, 2.25);
    Ref<ArchiveTestNode> next = as<ArchiveTestNode>(node->next);
    ASSERT_TRUE(next);
    EXPECT_TRUE(equalObjects(next->name, "second"_s));
    EXPECT_EQ(next->next.get(), node.get()) << "the cycle closes on the same object";
    // The cycle that was read is a second one with its own strong links and needs its own cut.
    next->next = nullptr;
}

TEST(ArchiveCycles, ReaderRefusesCollectionsThatContainThemselves)
{
    // Identifier 0 is the collection; "1" its count.
    struct Case {
        const char* label;
        const char* ident;
        const char* classIndex;
        const char* content;
        const char* dataStream;
        const char* reason;
    };
    // In each ident text the 0 appears again while the collection is still being read. For the
    // dictionary inside the array, (0,1,2,3,4,0) runs as array 0, its count 1, dictionary 2, its
    // count 3, the key 4, and then array 0 as the value. A dictionary's key comes before its
    // value, which is all that separates the second case from the third.
    const Case cases[] = {
        {"array as its own element", "(0,1,0)", "{NSArray=1;NSString=0;}", "({c=0;i=1;l=1;},{c=1;i=0;})", "1",
            "NSArray of identifier 0 contain itself"},
        {"dictionary as its own value", "(0,1,2,0)", "{NSDictionary=1;NSString=0;}",
            "({c=0;i=1;l=1;},{c=0;i=2;l=1;},{c=1;i=0;})", "1k", "NSDictionary of identifier 0 contain itself"},
        {"dictionary as its own key", "(0,1,0,2)", "{NSMutableDictionary=1;NSString=0;}",
            "({c=0;i=1;l=1;},{c=0;i=2;l=1;},{c=1;i=0;})", "1v", "NSMutableDictionary of identifier 0 contain itself"},
        {"array through a dictionary", "(0,1,2,3,4,0)", "{NSArray=1;NSDictionary=2;NSString=0;}",
            "({c=0;i=1;l=1;},{c=0;i=3;l=1;},{c=0;i=4;l=1;},{c=2;i=2;},{c=1;i=0;})", "11k",
            "NSArray of identifier 0 contain itself"},
        {"array through a node read in its second phase", "(0,1,2,3,4,5,0)",
            "{ArchiveTestNode=2;NSArray=1;NSString=0;}",
            "({c=0;i=1;l=1;},{c=0;i=3;l=1;},{c=0;i=4;l=1;},{c=0;i=5;l=3;},{c=2;i=2;},{c=1;i=0;})", "1n10.5",
            "NSArray of identifier 0 contain itself"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.label);
        Ref<SRUnarchiver> unarchiver = unarchiverOf(*versionedArchive(each.ident, each.classIndex, each.content, each.dataStream));
        ASSERT_TRUE(unarchiver);
        try {
            // The only acceptable end is the named exception. Returning the unfinished collection
            // would hand out an object that owns itself.
            unarchiver->decodeObject();
            ADD_FAILURE() << "read";
        } catch (const SRArchiveException& error) {
            EXPECT_NE(error.reason().utf8().find(each.reason), std::string::npos) << error.reason().utf8();
        }
    }
}

TEST(ArchiveCycles, WriterRefusesCollectionsThatContainThemselves)
{
    auto array = MutableArray::array();
    auto dictionary = MutableDictionary::dictionary();
    // The dictionary goes into the array and the array into the dictionary, so the cycle is found
    // from either end, as the two checks below require.
    array->addObject(dictionary.get());
    dictionary->setObjectForKey(array.get(), "back");
    EXPECT_THROW(SRSerializer::serializedObject(array.get()), SRArchiveException);
    EXPECT_THROW(SRSerializer::serializedObject(dictionary.get()), SRArchiveException);
    // Ends the cycle, which also lets the two collections be freed later. The array still holds
    // the dictionary, now empty, and is given it a second time below.
    dictionary->removeAllObjects();

    // Shared without a cycle is fine.
    array->addObject(dictionary.get());
    Ref<Array> read = as<Array>(roundTrip(array.get()));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->objectAtIndex(0), read->objectAtIndex(1));
}

TEST(ArchiveRoundTrip, ValuesComeBackWithTheirKind)
{
    Ref<TimeZone> berlin = TimeZone::timeZoneWithName(*"Europe/Berlin"_s);
    ASSERT_TRUE(berlin);
    // In Berlin the clocks went from two to three o'clock that night, so 02:30:15 is a time that
    // the zone skips. Whichever instant the date settles on, it must survive the archive together
    // with its zone.
    Ref<Date> date = Date::dateWithYear(2021, 3, 28, 2, 30, 15, berlin.get());
    // The same instant with three quarters of a second added. The case below expects the plain
    // date back, because the fraction is not written.
    Ref<Date> dateWithFraction
        = Date::dateWithTimeIntervalSince1970(date->timeIntervalSince1970() + 0.75)->dateWithTimeZone(berlin.get());
    Ref<Dictionary> userInfo = Dictionary::withEntries({{Number::numberWithInt(1), "one"_s}});

    struct Case {
        const char* label;
        Ref<Object> written;
        Ref<Object> expected;
        // Tests the class of what was read, in addition to its equality with the expected object.
        std::function<bool(const Object&)> kind;
    };
    // A decimal is ruled out explicitly, so that a whole number which came back as a decimal fails
    // the case.
    auto isInteger = [](const Object& object) {
        auto* number = as<const Number>(&object);
        return number && !as<const DecimalNumber>(&object) && !number->isFloatingPoint();
    };
    auto isDecimal = [](const Object& object) { return as<const DecimalNumber>(&object) != nullptr; };
    // Numbers are restored from their text, which decides their kind: 0.1 has a fraction and
    // becomes a decimal, 2.0 becomes the integer 2 and YES the integer 1. Null must come back as
    // the one shared instance, not as an equal one.
    const std::vector<Case> cases {
        {"text with quotes, blanks and umlauts", "say \"grüß dich\"\n"_s, "say \"grüß dich\"\n"_s,
            [](const Object& o) { return as<const String>(&o) != nullptr; }},
        {"empty string", ""_s, ""_s, [](const Object& o) { return as<const String>(&o) != nullptr; }},
        {"data with zero bytes", Data::withString(std::string("a\0b", 3)), Data::withString(std::string("a\0b", 3)),
            [](const Object& o) { return as<const Data>(&o) != nullptr; }},
        {"integer", Number::numberWithInt(7), Number::numberWithInt(7), isInteger},
        {"YES as a number", Number::numberWithBool(true), Number::numberWithInt(1), isInteger},
        {"largest long long", Number::numberWithLongLong(std::numeric_limits<long long>::max()),
            Number::numberWithLongLong(std::numeric_limits<long long>::max()), isInteger},
        {"decimal", DecimalNumber::decimalNumberWithString(*"3.5"_s), DecimalNumber::decimalNumberWithString(*"3.5"_s),
            isDecimal},
        {"double with a fraction", Number::numberWithDouble(0.1), DecimalNumber::decimalNumberWithString(*"0.1"_s),
            isDecimal},
        {"whole double", Number::numberWithDouble(2.0), Number::numberWithInt(2), isInteger},
        {"null", Ref<Object>(Null::null()), Ref<Object>(Null::null()),
            [](const Object& o) { return &o == Null::null(); }},
        {"mutable dictionary keyed by numbers", userInfo, userInfo,
            [](const Object& o) { return as<const MutableDictionary>(&o) != nullptr; }},
        {"date keeps whole seconds and its zone", dateWithFraction, date,
            [&](const Object& o) {
                return as<const Date>(&o) && as<const Date>(&o)->timeZone()->isEqual(berlin.get());
            }},
        {"fixed-offset zone", TimeZone::timeZoneForSecondsFromGMT(3600), TimeZone::timeZoneForSecondsFromGMT(3600),
            [](const Object& o) { return as<const TimeZone>(&o) != nullptr; }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.label);
        Ref<Object> read = roundTrip(each.written.get());
        ASSERT_TRUE(read);
        EXPECT_TRUE(equalObjects(read, each.expected));
        EXPECT_TRUE(each.kind(*read)) << read->className();
    }
}

TEST(ArchiveRoundTrip, NotificationsAndExceptionsKeepTheirParts)
{
    Ref<Dictionary> userInfo = Dictionary::withEntries({{"propertyName"_s, "name"_s}});
    auto notification = make<Notification>("OVObjectDidChangeNotification"_s, "sender"_s, userInfo);
    Ref<Notification> readNotification = as<Notification>(roundTrip(notification.get()));
    ASSERT_TRUE(readNotification);
    EXPECT_TRUE(equalObjects(readNotification->name(), notification->name()));
    EXPECT_TRUE(equalObjects(readNotification->object(), notification->object()));
    EXPECT_TRUE(equalObjects(readNotification->userInfo(), userInfo));

    // An exception is no object of the graph itself, so it travels wrapped in an ExceptionObject.
    // Its name, reason and user info must all be found again after the round trip.
    Ref<ExceptionObject> exception = ExceptionObject::withException(SRArchiveException("broken", userInfo));
    Ref<ExceptionObject> readException = as<ExceptionObject>(roundTrip(exception.get()));
    ASSERT_TRUE(readException);
    EXPECT_EQ(readException->exception().name(), "SRArchiveException");
    EXPECT_EQ(readException->exception().reason().utf8(), "broken");
    EXPECT_TRUE(equalObjects(readException->userInfo(), userInfo));
}

TEST(ArchiveRoundTrip, ScalarsTravelAsTheirTexts)
{
    struct Case {
        const char* label;
        std::function<void(SRArchiver&)> encode;
        // The complete data stream that the single encode call must leave behind.
        std::string text;
        std::function<bool(SRUnarchiver&)> decodesBack;
    };
    constexpr long long largest = std::numeric_limits<long long>::max();
    // Some pairs are not symmetrical. An unsigned int or a long is written in full but held to the
    // int range when read, so 3000000000 gives 2147483647 and -5000000000 gives -2147483648.
    // Doubles are written with six decimals, so -3.14159265 comes back as -3.141593. The char 0xE9
    // is written as the two UTF-8 bytes C3 A9 and read back as one char.
    const std::vector<Case> cases {
        {"char", [](SRArchiver& a) { a.encodeChar('x'); }, "x", [](SRUnarchiver& u) { return u.decodeChar() == 'x'; }},
        {"char beyond ASCII", [](SRArchiver& a) { a.encodeChar(char(0xe9)); }, "\xc3\xa9",
            [](SRUnarchiver& u) { return u.decodeChar() == char(0xe9); }},
        {"unsigned char zero", [](SRArchiver& a) { a.encodeUnsignedChar(0); }, std::string(1, '\0'),
            [](SRUnarchiver& u) { return u.decodeUnsignedChar() == 0; }},
        {"YES", [](SRArchiver& a) { a.encodeBOOL(true); }, "YES", [](SRUnarchiver& u) { return u.decodeBOOL(); }},
        {"NO", [](SRArchiver& a) { a.encodeBOOL(false); }, "NO", [](SRUnarchiver& u) { return !u.decodeBOOL(); }},
        {"range",
            [](SRArchiver& a) {
                a.encodeRange(Range {3, 4});
            },
            "3#4",
            [](SRUnarchiver& u) {
                return u.decodeRange() == Range {3, 4};
            }},
        {"range not found", [](SRArchiver& a) { a.encodeRange(notFoundRange()); }, "9223372036854775807#0",
            [](SRUnarchiver& u) { return u.decodeRange() == notFoundRange(); }},
        {"short", [](SRArchiver& a) { a.encodeShort(-5); }, "-5",
            [](SRUnarchiver& u) { return u.decodeShort() == -5; }},
        {"unsigned short", [](SRArchiver& a) { a.encodeUnsignedShort(65535); }, "65535",
            [](SRUnarchiver& u) { return u.decodeUnsignedShort() == 65535; }},
        {"smallest int", [](SRArchiver& a) { a.encodeInt(std::numeric_limits<int>::min()); }, "-2147483648",
            [](SRUnarchiver& u) { return u.decodeInt() == std::numeric_limits<int>::min(); }},
        {"unsigned int above the int range is clamped", [](SRArchiver& a) { a.encodeUnsignedInt(3000000000u); },
            "3000000000", [](SRUnarchiver& u) { return u.decodeUnsignedInt() == 2147483647u; }},
        {"long beyond 32 bits is clamped", [](SRArchiver& a) { a.encodeLong(-5000000000L); }, "-5000000000",
            [](SRUnarchiver& u) { return u.decodeLong() == std::numeric_limits<int>::min(); }},
        {"long long", [](SRArchiver& a) { a.encodeLongLong(largest); }, "9223372036854775807",
            [](SRUnarchiver& u) { return u.decodeLongLong() == largest; }},
        {"unsigned long long", [](SRArchiver& a) { a.encodeUnsignedLongLong(18446744073709551615ull); },
            "18446744073709551615",
            [](SRUnarchiver& u) { return u.decodeUnsignedLongLong() == 18446744073709551615ull; }},
        {"float", [](SRArchiver& a) { a.encodeFloat(1.25f); }, "1.250000",
            [](SRUnarchiver& u) { return u.decodeFloat() == 1.25f; }},
        {"double keeps six decimals", [](SRArchiver& a) { a.encodeDouble(-3.14159265); }, "-3.141593",
            [](SRUnarchiver& u) { return u.decodeDouble() == -3.141593; }},
        {"large double", [](SRArchiver& a) { a.encodeDouble(1e20); }, "100000000000000000000.000000",
            [](SRUnarchiver& u) { return u.decodeDouble() == 1e20; }},
        {"negative zero keeps its sign", [](SRArchiver& a) { a.encodeDouble(-0.0); }, "-0.000000",
            [](SRUnarchiver& u) { return u.decodeDouble() == 0; }},
        {"rounded from the exact binary value", [](SRArchiver& a) { a.encodeDouble(0.1234565); }, "0.123456",
            [](SRUnarchiver& u) { return u.decodeDouble() == 0.123456; }},
        {"every digit of a double beyond 2^53", [](SRArchiver& a) { a.encodeDouble(123456789012345678901234567890.0); },
            "123456789012345677877719597056.000000",
            [](SRUnarchiver& u) { return u.decodeDouble() == 123456789012345678901234567890.0; }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.label);
        Ref<Data> archive = archiveOf(each.encode);
        // Checks the text on its own, since a mistake made alike in writing and reading would pass
        // the round trip.
        EXPECT_EQ(textsOf(*archive).dataStream, each.text);
        Ref<SRUnarchiver> unarchiver = unarchiverOf(*archive);
        ASSERT_TRUE(unarchiver);
        EXPECT_TRUE(each.decodesBack(*unarchiver));
    }
}

// Doubles are written without the general formatter; every finite value, from the smallest to
// the largest exponent, must keep the formatter's fixed text.
TEST(ArchiveRoundTrip, DoublesAreWrittenAsTheFormattersFixedText)
{
    // A fixed start makes every run try the same values, so a failing one can be found again.
    uint64_t bits = 38;
    archive_scalars::FixedTextBuffer buffer;
    for (int round = 0; round < 20000; ++round) {
        bits = bits * 6364136223846793005ull + 1442695040888963407ull;
        double value;
        // Takes the 64 bits as they are for a double, which reaches all exponents, both signs and
        // subnormal numbers. Infinities and NaN can come out as well; they are skipped here and
        // have their own check at the end.
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value))
            continue;
        ASSERT_EQ(archive_scalars::fixedText(value, buffer), fmt::format("{:f}", value)) << std::hexfloat << value;
    }
    // Most values of a message are small: mantissas of every length at exponents from far below a
    // millionth to a trillion, and the values exactly halfway between two texts (ties go to even).
    for (int round = 0; round < 20000; ++round) {
        bits = bits * 6364136223846793005ull + 1442695040888963407ull;
        // The shift leaves between 53 bits, in round 0, and a single bit, in round 52. An integer
        // of at most 53 bits converts to a double without rounding.
        const double mantissa = static_cast<double>(bits >> (11 + round % 53));
        // Odd rounds are negative. Adding round % 53 to the exponent gives back what the shift
        // took from the size: the exponent runs from -100 to 19 for 53 bits and from -48 to 71 for
        // one bit, so short mantissas reach as high as long ones, always below 2 to the power of
        // 72.
        const double value = std::ldexp(round % 2 ? -mantissa : mantissa, static_cast<int>(bits % 120) - 100 + (round % 53));
        ASSERT_EQ(archive_scalars::fixedText(value, buffer), fmt::format("{:f}", value)) << std::hexfloat << value;
    }
    // 0.0078125 lies exactly between 0.007812 and 0.007813 and must become 0.007812; 0.0234375
    // lies between 0.023437 and 0.023438 and must become 0.023438. In both the even last digit
    // wins, so rounding halves always up or always down would fail one of them.
    for (double tie : {0.0078125, 0.0234375, -0.0078125, 0.5, 2.5, 1e-7, 5e-7, 4.999999e-7, 999999999999.9999, 0.25, -0.0, 1e-30})
        EXPECT_EQ(archive_scalars::fixedText(tie, buffer), fmt::format("{:f}", tie)) << std::hexfloat << tie;
    // The values the first loop skips, together with the smallest and the largest magnitude of a
    // double, which give the shortest and the longest work for the buffer.
    for (double special : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
             std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max()})
        EXPECT_EQ(archive_scalars::fixedText(special, buffer), fmt::format("{:f}", special));
}

TEST(ArchiveRoundTrip, MissingAndUnreadableScalarsReadAsZero)
{
    LogCapture log;
    Ref<Data> archive = archiveOf([](SRArchiver& a) {
        a.encodeObject("many"_s);
        a.encodeObject("x1"_s);
        a.encodeObject(nullptr);
    });
    Ref<SRUnarchiver> unarchiver = unarchiverOf(*archive);
    ASSERT_TRUE(unarchiver);
    // Five reads meet three entries. Text that is no number reads as zero and is logged, the
    // encoded null reads as zero in silence, and the last two reads are past the end and log once
    // each. That makes the four lines expected below.
    EXPECT_EQ(unarchiver->decodeInt(), 0);
    EXPECT_EQ(unarchiver->decodeDouble(), 0);
    EXPECT_EQ(unarchiver->decodeLongLong(), 0);
    EXPECT_FALSE(unarchiver->decodeBOOL());
    // The one scalar here whose fallback is not zero: a range of location 0 would look like a real
    // place.
    EXPECT_EQ(unarchiver->decodeRange(), notFoundRange()) << "read past the end";
    EXPECT_EQ(log.lines,
        (std::vector<std::string> {"Cannot scan integer value 'many'", "Cannot scan double value 'x1'",
            "No more objects to decode", "No more objects to decode"}));
}

// A scalar's text is a string like any other: another writer may refer to it again as an object,
// or read a string object again as a scalar, and both read the same text.
TEST(ArchiveReader, ScalarTextsAndStringObjectsShareTheirIdentifiers)
{
    LogCapture log;
    // Identifier 0 stands for \"42\" and 1 for \"ab\", each named twice. The second read of an
    // identifier must use the text found before and leave the data stream where it is, or \"ab\"
    // would be consumed too early.
    Ref<Data> archive = versionedArchive("(0,0,1,1)", "{NSString=0;}", "({c=0;i=0;l=2;},{c=0;i=1;l=2;})", "42ab");
    Ref<SRUnarchiver> unarchiver = unarchiverOf(*archive);
    ASSERT_TRUE(unarchiver);
    EXPECT_EQ(unarchiver->decodeInt(), 42);
    Ref<String> again = unarchiver->decodeString();
    EXPECT_EQ(again ? again->utf8() : "(nil)", "42");
    Ref<String> object = unarchiver->decodeString();
    EXPECT_EQ(object ? object->utf8() : "(nil)", "ab");
    // Takes the first character of the two-letter text that was just read as an object.
    EXPECT_EQ(unarchiver->decodeUnsignedChar(), 'a');
    EXPECT_EQ(unarchiver->decodeObject(), nullptr) << "read past the end";
}

TEST(ArchiveRoundTrip, ScalarsByTypeCode)
{
    int integer = -42;
    Ref<Data> archive = SRSerializer::serializedValueOfObjCType(TypeCode::Int, &integer);
    int readInteger = 0;
    SRDeserializer::deserializedValueOfObjCType(TypeCode::Int, &readInteger, *archive);
    EXPECT_EQ(readInteger, -42);

    bool truth = true;
    bool readTruth = false;
    SRDeserializer::deserializedValueOfObjCType(
        TypeCode::Bool, &readTruth, *SRSerializer::serializedValueOfObjCType(TypeCode::Bool, &truth));
    EXPECT_TRUE(readTruth);

    // Two-byte scalars touch only their own two bytes.
    struct {
        short value;
        // Stands directly behind the value. On the reading side it must keep 0x1234, which proves
        // that no more than two bytes were stored; on the writing side 0x5555 would change the
        // number if more than two bytes were taken.
        short guard;
    } shorts {-7, 0x5555}, readShorts {0, 0x1234};
    SRDeserializer::deserializedValueOfObjCType(
        TypeCode::Short, &readShorts.value, *SRSerializer::serializedValueOfObjCType(TypeCode::Short, &shorts.value));
    EXPECT_EQ(readShorts.value, -7);
    EXPECT_EQ(readShorts.guard, 0x1234);

    int untouched = 99;
    // Input that is no archive raises nothing and leaves the caller's variable as it was, so the
    // caller must give it a sensible value beforehand.
    SRDeserializer::deserializedValueOfObjCType(TypeCode::Int, &untouched, *Data::withString("not an archive"));
    EXPECT_EQ(untouched, 99);

    Ref<Object> object;
    // Objects cannot go through the calls for typed scalars in either direction; the reading call
    // refuses the type although the archive it is given is valid.
    EXPECT_THROW(SRSerializer::serializedValueOfObjCType(TypeCode::Object, &object), InvalidArgumentException);
    EXPECT_THROW(
        SRDeserializer::deserializedValueOfObjCType(TypeCode::Object, &object, *archive), InvalidArgumentException);
}

TEST(ArchiveWriter, ObjectsThatCannotBeArchivedAreWrittenAsMissing)
{
    LogCapture log;
    // Three objects the writer cannot take, for different reasons, then a null and finally a
    // string that must still be written normally.
    Ref<Data> archive = archiveOf([](SRArchiver& a) {
        a.encodeObject(make<ArchiveTestPlain>());
        a.encodeObject(make<ArchiveTestUnregistered>());
        a.encodeObject(Set::withObjects({"s"_s}));
        a.encodeObject(nullptr);
        a.encodeObject("after"_s);
    });
    // One line for each of the three refused objects. The null is an ordinary missing object and
    // is not logged.
    EXPECT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(log.lines.at(0).rfind("Warning: ArchiveTestPlain (", 0), 0u) << log.lines.at(0);
    const ArchiveTexts texts = textsOf(*archive);
    // Missing objects use the marker in place of an identifier and do not use up a number, so the
    // string after them is still 0. The marker is quoted because of its angle brackets.
    EXPECT_EQ(texts.ident, R"(("<nil>","<nil>","<nil>","<nil>",0))");
    EXPECT_EQ(texts.content,
        R"(({className="<nil>";},{className="<nil>";},{className="<nil>";},{className="<nil>";},{c=0;i=0;l=5;}))");

    Ref<SRUnarchiver> unarchiver = unarchiverOf(*archive);
    ASSERT_TRUE(unarchiver);
    for (int missing = 0; missing < 4; ++missing)
        EXPECT_FALSE(unarchiver->decodeObject());
    EXPECT_TRUE(equalObjects(unarchiver->decodeObject(), "after"_s));
    // A null as the whole content gives no archive at all, unlike a null inside one.
    EXPECT_FALSE(SRSerializer::serializedObject(nullptr));
}

TEST(ArchiveWriter, WritesItsTextsAsThePropertyListWriterWouldAndLargeDataAsEncoded)
{
    // The bytes repeat only after 256, since 7 and 256 have no common factor, so a shifted or cut
    // piece of the large data would not match.
    std::vector<uint8_t> pattern(100 * 1024);
    for (size_t index = 0; index < pattern.size(); ++index)
        pattern[index] = static_cast<uint8_t>(index * 7);
    Ref<Data> large = Data::withBytes(pattern);
    // A separate object with the same bytes. The writer must store it on its own and not as a
    // reference to the first one.
    Ref<MutableData> changing = MutableData::withData(*large);
    LogCapture quiet;
    Ref<Data> archive = archiveOf([&](SRArchiver& a) {
        auto node = make<ArchiveTestNode>();
        node->name = "node"_s;
        node->count = 12;
        a.encodeObject(Dictionary::withEntries({{"node"_s, node}, {"again"_s, node},
            {"values"_s, Array::withObjects({DecimalNumber::decimalNumberWithString(*"9.75"_s), Null::null(),
                             Date::dateWithYear(2020, 2, 29, 12, 0, 0, TimeZone::timeZoneForSecondsFromGMT(7200).get())})}}));
        a.encodeRange(Range {1, 2});
        a.encodeChar('\xe4');
        a.encodeObject("a"_s);
        a.encodeObject(large);
        a.encodeObject(make<ArchiveTestPlain>());
        a.encodeObject(changing);
        // The archive holds the bytes of the data as it was encoded.
        changing->appendBytes("z", 1);
        // Changes the bytes in two ways after encoding, by growing and by overwriting: the first
        // byte goes from 0 to 255. If the archiver kept only a reference to the data, one of the
        // two would appear in the archive.
        changing->mutableBytes()[0] ^= 0xff;
        // The same object as before, so it adds an identifier to the ident text and no bytes to
        // the data stream.
        a.encodeObject(large);
        a.encodeObject("b"_s);
    });
    const ArchiveTexts texts = textsOf(*archive);
    for (const std::string* text : {&texts.ident, &texts.classIndex, &texts.content}) {
        // The writer's text is parsed and written out in compact form again. Equality shows that
        // it follows the rules of the property list format for quoting, order and separators.
        const Ref<Object> parsed = OpenStepPropertyListReader::read(String::withUTF8(*text)->characters());
        EXPECT_EQ(archive_layout::compactText(*parsed), *text);
    }
    const std::string largeBytes(large->view());
    const std::string dataStream = texts.dataStream;
    // Guards the subtraction in the next line, which would wrap around for a shorter stream.
    ASSERT_GT(dataStream.size(), 2 * largeBytes.size() + 2);
    // The large bytes appear twice, once for each of the two data objects, although three were
    // encoded. Nothing stands in for the plain object between them, as a missing object has no
    // bytes.
    EXPECT_EQ(dataStream.substr(dataStream.size() - 2 * largeBytes.size() - 2), "a" + largeBytes + largeBytes + "b");

    Ref<SRUnarchiver> unarchiver = unarchiverOf(*archive);
    ASSERT_TRUE(unarchiver);
    Ref<Dictionary> graph = as<Dictionary>(unarchiver->decodeObject());
    ASSERT_TRUE(graph);
    EXPECT_EQ(graph->objectForKey("node"), graph->objectForKey("again"));
    EXPECT_EQ(unarchiver->decodeRange(), (Range {1, 2}));
    EXPECT_EQ(unarchiver->decodeChar(), '\xe4');
    EXPECT_TRUE(equalObjects(unarchiver->decodeObject(), "a"_s));
    const Ref<Object> readLarge = unarchiver->decodeObject();
    EXPECT_TRUE(equalObjects(readLarge, large));
    EXPECT_FALSE(unarchiver->decodeObject());
    EXPECT_TRUE(equalObjects(unarchiver->decodeObject(), large)) << "the mutable data as it was encoded";
    // Third of the large data and the same object as the first, because it was encoded from the
    // same one.
    EXPECT_EQ(unarchiver->decodeObject(), readLarge);
    EXPECT_TRUE(equalObjects(unarchiver->decodeObject(), "b"_s));
}

TEST(ArchiveWriter, ClassNamesAreNormalised)
{
    // Covers the three things that happen to a name: an old prefix is replaced, a concrete class
    // is reduced to its public one, and a name that only begins like such a class, SRMapLocation,
    // stays as it is.
    const std::vector<std::pair<const char*, const char*>> cases {
        {"FBHintPath", "SRHintPath"},
        {"SRMapTimeZone", "NSTimeZone"},
        {"NSGDate", "NSCalendarDate"},
        {"NSCFString", "NSString"},
        {"NSConcreteMutableData", "NSMutableData"},
        {"NSConstantString", "NSString"},
        {"GSInlineString", "NSString"},
        {"GSMutableArray", "NSMutableArray"},
        {"__NSArrayM", "NSArray"},
        {"__NSArrayI0", "NSArray"},
        {"__NSDictionaryM", "NSDictionary"},
        {"SRMapLocation", "SRMapLocation"},
    };
    for (const auto& [name, normalized] : cases)
        EXPECT_EQ(normalizedArchiveClassName(name), normalized) << name;

    LogCapture log;
    Ref<Data> archive = SRSerializer::serializedObject(make<GSArchiveTestProbe>().get());
    EXPECT_EQ(textsOf(*archive).classIndex, "{NSArchiveTestProbe=1;NSString=0;}");
    // The name in the archive has no class behind it, because only the one with the old prefix
    // exists. The reader logs it and answers null instead of raising an exception.
    EXPECT_FALSE(SRDeserializer::deserializedObjectFromData(*archive))
        << "written under another name, it cannot come back";
    EXPECT_TRUE(log.contains("Class NSArchiveTestProbe not available!"));
}

TEST(ArchiveWriter, RefusesObjectsNestedBeyondTheReadersLimit)
{
    // Counts the arrays and not the steps between them: a depth of 1 is one empty array, 3 is an
    // empty array inside two others. The loop starts at 1 for that reason.
    auto nest = [](size_t depth) {
        Ref<Array> array = Array::array();
        for (size_t level = 1; level < depth; ++level)
            array = Array::withObjects({array});
        return array;
    };
    // Exactly the limit must pass both ways and one more must fail already on writing, so that the
    // writer produces no archive its own reader would refuse.
    Ref<Object> deepest = roundTrip(nest(SRUnarchiver::MaximumNestingDepth).get());
    EXPECT_TRUE(equalObjects(deepest, nest(SRUnarchiver::MaximumNestingDepth)));
    EXPECT_THROW(SRSerializer::serializedObject(nest(SRUnarchiver::MaximumNestingDepth + 1).get()), SRArchiveException);
}

// An archiver hands its emptied buffers and identity table to the next one on its thread. Whatever
// came before, an archive is the one a thread that never archived writes: large archives (whose
// identity table is kept), a small one after them (which lets the table go), objects at the
// addresses of the last archive's freed ones, and an archive written inside another.
TEST(ArchiveWriter, ArchivesWrittenOneAfterAnotherAreThoseOfAFreshThread)
{
    // Each string twice, so that the second meeting must find the first in the identity table.
    const auto stringsTwice = [](int count, const char* prefix) {
        Array::Elements strings;
        for (int index = 0; index < count; ++index)
            strings.push_back(String::withUTF8(fmt::format("{}{}", prefix, index)));
        // The second half holds the same string objects, not equal copies, so element 5000 of the
        // first graph is element 0 again.
        Array::Elements twice = strings;
        twice.insert(twice.end(), strings.begin(), strings.end());
        return Array::withElements(std::move(twice));
    };
    const auto envelope = [&stringsTwice] {
        auto outer = make<ArchiveTestEnvelope>();
        outer->content = stringsTwice(3000, "inner ");
        return Array::withObjects({"before"_s, outer, "after"_s});
    };
    // The order matters. The small graph comes after two large ones, the envelope after the small
    // one, and the last large graph after the envelope. Each graph is built only at its step, when
    // the previous one has been freed, so new objects can lie at old addresses.
    const std::vector<std::function<Ref<Object>()>> graphs = {
        [&] { return stringsTwice(5000, "large "); },
        [&] { return stringsTwice(5000, "again "); },
        [&] { return stringsTwice(3, "small "); },
        envelope,
        [&] { return stringsTwice(6000, "last "); },
    };
    for (size_t step = 0; step < graphs.size(); ++step) {
        Ref<Object> graph = graphs[step]();
        const std::string written = bytesOfData(*archiveOf([&graph](SRArchiver& a) { a.encodeObject(graph); }));
        std::string fresh;
        // A new thread has no leftovers of an earlier archiver. It encodes the same graph and is
        // joined before the comparison, so the two encodings do not overlap.
        std::thread([&] { fresh = bytesOfData(*archiveOf([&graph](SRArchiver& a) { a.encodeObject(graph); })); }).join();
        EXPECT_EQ(written, fresh) << "step " << step;

        Ref<Array> read = as<Array>(unarchiverOf(*Data::withString(written))->decodeObject());
        ASSERT_TRUE(read) << "step " << step;
        // Picks out the one graph with an envelope; in the others the second element is a string
        // and the cast gives null. Each graph has at least two elements, the smallest has six.
        if (auto* sent = as<ArchiveTestEnvelope>(static_cast<Array&>(*graph).objectAtIndex(1))) {
            auto* received = as<ArchiveTestEnvelope>(read->objectAtIndex(1));
            ASSERT_TRUE(received);
            EXPECT_TRUE(equalObjects(received->content.get(), sent->content.get()));
        } else {
            EXPECT_TRUE(equalObjects(read.get(), graph.get())) << "step " << step;
        }
        if (step == 0) {
            EXPECT_EQ(read->objectAtIndex(0), read->objectAtIndex(5000)) << "a string written twice is read as one";
        }
    }
}

TEST(ArchiveReader, ReadsTheClassNamesOfOlderWriters)
{
    struct Case {
        // The name as it stands in the class index of the archive.
        const char* className;
        const char* content;
        std::function<bool(const Object&)> expected;
    };
    auto isEmptyDictionary
        = [](const Object& o) { return as<const MutableDictionary>(&o) && as<const Dictionary>(&o)->isEmpty(); };
    auto isEmptyArray = [](const Object& o) { return as<const MutableArray>(&o) && as<const Array>(&o)->isEmpty(); };
    const std::vector<Case> cases {
        {"NSDictionary", "0", isEmptyDictionary},
        {"NSMutableDictionary", "0", isEmptyDictionary},
        {"__NSCFDictionary", "0", isEmptyDictionary},
        {"__NSSingleEntryDictionaryI", "0", isEmptyDictionary},
        {"NSArray", "0", isEmptyArray},
        {"__NSSingleObjectArrayI", "0", isEmptyArray},
        {"SRPhoneNumber", "42", [](const Object& o) { return equalObjects(&o, Number::numberWithInt(42).get()); }},
        {"NSDecimalNumber", "1.50",
            [](const Object& o) { return as<const DecimalNumber>(&o) && o.description()->utf8() == "1.50"; }},
        {"NSNull", "", [](const Object& o) { return &o == Null::null(); }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.className);
        const std::string content = std::string(each.content);
        // Containers read a count scalar; the other classes take their bytes from the data stream.
        const bool container = std::string_view(each.className).find("Dictionary") != std::string_view::npos
            || std::string_view(each.className).find("Array") != std::string_view::npos;
        // A container needs two identifiers, itself and the text \"0\" of its count, and two
        // classes. The other kinds are a single entry whose length is the size of the given
        // content, which is zero for null.
        Ref<Data> archive = container ? versionedArchive("(0,1)", std::string("{NSString=0;") + each.className + "=1;}",
                                "({c=0;i=1;l=1;},{c=1;i=0;})", content)
                                      : versionedArchive("(0)", std::string("{") + each.className + "=0;}",
                                          "({c=0;i=0;l=" + std::to_string(content.size()) + ";})", content);
        Ref<Object> read = SRDeserializer::deserializedObjectFromData(*archive);
        ASSERT_TRUE(read);
        EXPECT_TRUE(each.expected(*read)) << read->className() << " " << read->description()->utf8();
    }
}

TEST(ArchiveReader, ReadsEveryTextualFormOfTheSameArchive)
{
    // An array (identifier 0) of a string, the same string again and a number; its count is "3".
    struct Case {
        const char* label;
        const char* ident;
        const char* classIndex;
        const char* content;
    };
    // The plain form that the variants start from. The stream \"3ab5\" is the count, the shared
    // string and the number.
    const char* classIndex = "{NSArray=0;NSString=1;NSNumber=2;}";
    const char* content = "({c=1;i=1;l=1;},{c=1;i=2;l=2;},{c=2;i=3;l=1;},{c=0;i=0;})";
    // Identifiers and class indexes are compared as texts: 01 and 1 are different, and the entry
    // for 1 with the length 9, longer than the whole stream, must stay unread. Lengths are
    // numbers, so 001 is 1. The identifier 999999999 must not be taken as a position in a table of
    // that size.
    const std::vector<Case> cases {
        {"as written", "(0,1,2,2,3)", classIndex, content},
        {"blanks and comments", "( 0, 1,\n 2, 2, 3 ) // identifiers", "{ NSArray = 0; NSString = 1; NSNumber = 2; }",
            "( { c = 1; i = 1; l = 1; }, /* the string */ {c=1;i=2;l=2;},\n{c=2;i=3;l=1;},{c=0;i=0;} )"},
        {"leading zeros name other identifiers", "(00,01,2,2,3)", classIndex,
            "({c=1;i=01;l=1;},{c=1;i=1;l=9;},{c=1;i=2;l=2;},{c=2;i=3;l=1;},{c=0;i=00;})"},
        {"sparse identifiers", "(999999999,1,2,2,3)", classIndex,
            "({c=1;i=1;l=1;},{c=1;i=2;l=2;},{c=2;i=3;l=1;},{c=0;i=999999999;})"},
        {"other key order and quotes", "(\"0\",1,'2',2,3)", classIndex,
            "({l=1;i=\"1\";c=1;},{i=2;c=1;l=2;},{c=\"2\";i=3;l=1;},{i=0;c=0;})"},
        {"trailing comma", "(0,1,2,2,3,)", classIndex, "({c=1;i=1;l=1;},{c=1;i=2;l=2;},{c=2;i=3;l=1;},{c=0;i=0;},)"},
        {"class index with leading zero", "(0,1,2,2,3)", "{NSArray=00;NSString=1;NSNumber=2;}",
            "({c=1;i=1;l=1;},{c=1;i=2;l=2;},{c=2;i=3;l=1;},{c=00;i=0;})"},
        {"lengths with leading zeros", "(0,1,2,2,3)", classIndex,
            "({c=1;i=1;l=001;},{c=1;i=2;l=02;},{c=2;i=3;l=1;},{c=0;i=0;})"},
        {"entry of the missing object and an unused entry", "(0,1,2,2,3)", classIndex,
            "({className=\"<nil>\";},{c=1;i=1;l=1;},{c=1;i=2;l=2;},{c=2;i=3;l=1;},{c=0;i=0;},{c=1;i=7;l=0;})"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.label);
        Ref<SRUnarchiver> unarchiver = unarchiverOf(*versionedArchive(each.ident, each.classIndex, each.content, "3ab5"));
        ASSERT_TRUE(unarchiver);
        Ref<Array> array = as<Array>(unarchiver->decodeObject());
        ASSERT_TRUE(array);
        EXPECT_TRUE(equalObjects(array, Array::withObjects({"ab"_s, "ab"_s, Number::numberWithInt(5)})));
        // The ident text names 2 twice, so the two elements must be one object and the bytes
        // \"ab\" are consumed once.
        EXPECT_EQ(array->objectAtIndex(0), array->objectAtIndex(1)) << "a repeated identifier is the same object";
    }
}

// A valid archive of a graph that uses every kind, for the damage tests.
Ref<Data> richArchive()
{
    auto node = make<ArchiveTestNode>();
    node->name = "node"_s;
    node->count = 12;
    node->weight = 0.5;
    // Here the link holds an array and not a node. That brings text, data, a decimal, a date and
    // null into the second reading phase of the node.
    node->next = Array::withObjects({"x"_s, Data::withString("raw"), DecimalNumber::decimalNumberWithString(*"9.75"_s),
        Date::dateWithYear(2020, 2, 29, 12, 0, 0, TimeZone::timeZoneForSecondsFromGMT(7200).get()), Null::null()});
    return archiveOf([&](SRArchiver& a) {
        a.encodeObject(Dictionary::withEntries({{"node"_s, node}, {"again"_s, node}}));
        a.encodeInt(5);
        a.encodeRange(Range {1, 2});
        a.encodeDouble(2.5);
    });
}

// Decodes what richArchive wrote; answers whether the top object came back.
bool decodeRichArchive(SRUnarchiver& unarchiver)
{
    Ref<Object> top = unarchiver.decodeObject();
    unarchiver.decodeInt();
    unarchiver.decodeRange();
    unarchiver.decodeDouble();
    return top != nullptr;
}

TEST(ArchiveReader, DamagedArchivesRaiseNamedErrors)
{
    // The four ways to fail, by place: opening answers null, opening raises an archive exception,
    // decoding raises one, or a collection refuses an element with an invalid argument exception.
    enum class Outcome { NoArchive, OpenFails, DecodeFails, InvalidElement };
    struct Case {
        const char* label;
        Ref<Data> archive;
        Outcome outcome;
        // Part of the error's reason.
        const char* reason = "";
    };
    const std::string golden = fixtureBytes("array-ab-5.archive");
    // Arrays of one array each, 5000 deep: identifier 2n is an array, 2n + 1 its count "1".
    std::string deepIdents = "(", deepContent = "(";
    for (int level = 0; level < 5000; ++level) {
        // Level 0 adds the identifiers 0 and 1, level 1 adds 2 and 3, up to 9998 and 9999. Each
        // array has the count 1, and its only element is the array of the next level; the data
        // stream is a \"1\" for each level.
        deepIdents += std::to_string(2 * level) + "," + std::to_string(2 * level + 1) + ",";
        deepContent += "{c=1;i=" + std::to_string(2 * level + 1) + ";l=1;},{c=0;i=" + std::to_string(2 * level) + ";},";
    }
    deepIdents += "\"<nil>\")";
    deepContent += ")";
    // A notification whose object is the notification itself, before it could be registered.
    std::string selfIdents = "(";
    // Each pair is the notification and its name. The object that follows the name is 0 once more,
    // which starts the same notification again, so 3000 pairs lead far beyond the depth at which
    // the reader stops.
    for (int level = 0; level < 3000; ++level)
        selfIdents += "0,1,";
    selfIdents += ")";
    // The golden archive has its lengths in bytes 0 to 11, the ident text up to 20 and the header
    // block up to 133, so cuts at 11, 16, 80 and 137 each hit another part, the last being one
    // byte short. Byte 35 is 21 + 14, the class index length. A length of twenty nines exceeds 64
    // bits. The count of 2000000000 must fail at the first key that is not there.
    const std::vector<Case> cases {
        {"eleven bytes", Data::withString(golden.substr(0, 11)), Outcome::NoArchive},
        {"cut inside the ident text", Data::withString(golden.substr(0, 16)), Outcome::NoArchive},
        {"cut inside the header", Data::withString(golden.substr(0, 80)), Outcome::NoArchive},
        {"cut inside the data stream", Data::withString(golden.substr(0, 137)), Outcome::NoArchive},
        {"lengths beyond the data",
            Data::withString(bigEndian(0x7fffffff) + bigEndian(0x7fffffff) + bigEndian(0x7fffffff) + "(0)"),
            Outcome::NoArchive},
        {"header lengths beyond the block",
            Data::withString(golden.substr(0, 35) + bigEndian(0x7fffffff) + golden.substr(39)), Outcome::OpenFails,
            "header block"},
        {"magic header of 22 bytes is content text",
            versionlessArchive("()", "SRArchive_v01:" + bigEndian(0) + bigEndian(0), ""), Outcome::OpenFails,
            "content text"},
        {"unterminated ident text", versionedArchive("(0,1", "{NSString=0;}", "({c=0;i=0;l=0;})", ""),
            Outcome::OpenFails, "ident text"},
        {"ident text no array", versionedArchive("{a=b;}", "{NSString=0;}", "({c=0;i=0;l=0;})", ""), Outcome::OpenFails,
            "ident text"},
        {"ident text not UTF-8", versionedArchive("(\xff)", "{NSString=0;}", "({c=0;i=0;l=0;})", ""),
            Outcome::OpenFails, "ident text of the archive is not UTF-8"},
        {"identifier no string", versionedArchive("((0))", "{NSString=0;}", "({c=0;i=0;l=0;})", ""), Outcome::OpenFails,
            "identifier"},
        {"class index no dictionary", versionedArchive("(0)", "(NSString)", "({c=0;i=0;l=0;})", ""), Outcome::OpenFails,
            "class index"},
        {"content entry no dictionary", versionedArchive("(0)", "{NSString=0;}", "(x)", ""), Outcome::OpenFails,
            "content entry"},
        {"unknown class index", versionedArchive("(0)", "{NSString=0;}", "({c=9;i=0;l=0;})", ""), Outcome::OpenFails,
            "class index 9"},
        {"class named twice keeps its last index", versionedArchive("(0)", "{NSString=0;NSString=1;}", "({c=0;i=0;l=0;})", ""),
            Outcome::OpenFails, "class index 0"},
        {"entry without class", versionedArchive("(0)", "{NSString=0;}", "({i=0;l=0;})", ""), Outcome::OpenFails,
            "names no class"},
        {"length no number", versionedArchive("(0)", "{NSString=0;}", "({c=0;i=0;l=x;})", ""), Outcome::OpenFails,
            "length \"x\""},
        {"negative length", versionedArchive("(0)", "{NSString=0;}", "({c=0;i=0;l=\"-1\";})", ""), Outcome::OpenFails,
            "length \"-1\""},
        {"huge length", versionedArchive("(0)", "{NSString=0;}", "({c=0;i=0;l=99999999999999999999;})", ""),
            Outcome::OpenFails, "no byte count"},
        {"length past the data stream", versionedArchive("(0)", "{NSString=0;}", "({c=0;i=0;l=5;})", "abc"),
            Outcome::DecodeFails, "data stream ends at byte 3"},
        {"identifier without entry", versionedArchive("(7)", "{NSString=0;}", "({c=0;i=0;l=0;})", ""),
            Outcome::DecodeFails, "identifier 7"},
        {"string not UTF-8", versionedArchive("(0)", "{NSString=0;}", "({c=0;i=0;l=1;})", "\xff"), Outcome::DecodeFails,
            "string of identifier 0"},
        {"nested too deep",
            versionedArchive(deepIdents, "{NSArray=0;NSString=1;}", deepContent, std::string(5000, '1')),
            Outcome::DecodeFails, "deeper than 1000"},
        {"notification that contains itself",
            versionedArchive(selfIdents, "{NSNotification=0;NSString=1;}", "({c=1;i=1;l=1;},{c=0;i=0;})", "n"),
            Outcome::DecodeFails, "deeper than 1000"},
        {"value with fewer bytes than its type",
            versionedArchive("(0,1,2)", "{NSData=2;NSString=1;NSValue=0;}",
                "({c=1;i=1;l=12;},{c=2;i=2;l=8;},{c=0;i=0;})", "{CGPoint=dd}12345678"),
            Outcome::DecodeFails, "needs 16 bytes, the archive holds 8"},
        {"missing array element",
            versionedArchive("(0,1,\"<nil>\")", "{NSArray=0;NSString=1;}", "({c=1;i=1;l=1;},{c=0;i=0;})", "1"),
            Outcome::InvalidElement, ""},
        {"count beyond the elements",
            versionedArchive("(0,1)", "{NSDictionary=0;NSString=1;}", "({c=1;i=1;l=10;},{c=0;i=0;})", "2000000000"),
            Outcome::InvalidElement, "key 0"},
    };
    LogCapture log;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.label);
        Ref<SRUnarchiver> unarchiver;
        try {
            unarchiver = SRUnarchiver::unarchiverWithSerializedRepresentation(*each.archive);
        } catch (const SRArchiveException& error) {
            // An exception on opening is right only for the cases that name it. The reason is
            // checked for a part of its text, which keeps the cases apart.
            EXPECT_EQ(each.outcome, Outcome::OpenFails) << error.reason().utf8();
            EXPECT_NE(error.reason().utf8().find(each.reason), std::string::npos) << error.reason().utf8();
            continue;
        }
        if (!unarchiver) {
            EXPECT_EQ(each.outcome, Outcome::NoArchive);
            // The shorter way of reading must give null for the same bytes as well, without an
            // exception.
            EXPECT_FALSE(SRDeserializer::deserializedObjectFromData(*each.archive));
            continue;
        }
        try {
            unarchiver->decodeObject();
            ADD_FAILURE() << "decoded";
        } catch (const SRArchiveException& error) {
            EXPECT_EQ(each.outcome, Outcome::DecodeFails) << error.reason().utf8();
            EXPECT_NE(error.reason().utf8().find(each.reason), std::string::npos) << error.reason().utf8();
        } catch (const InvalidArgumentException& error) {
            EXPECT_EQ(each.outcome, Outcome::InvalidElement) << error.reason().utf8();
            EXPECT_NE(error.reason().utf8().find(each.reason), std::string::npos) << error.reason().utf8();
        }
    }
}

TEST(ArchiveReader, ClassesItMayNotCreateReadAsNilAndStopTheDecoding)
{
    // An unknown name, two test classes without registration, and two names of the program's own
    // classes that an archive must not be able to create.
    for (const char* className :
        {"NoSuchArchiveClass", "ArchiveTestPlain", "ArchiveTestUnregistered", "MutableArray", "SRArchiver"}) {
        SCOPED_TRACE(className);
        LogCapture log;
        Ref<SRUnarchiver> unarchiver = unarchiverOf(*versionedArchive("(0,1,2)",
            std::string("{NSString=0;") + className + "=1;}", "({c=0;i=1;l=1;},{c=1;i=0;},{c=0;i=2;l=1;})", "ab"));
        ASSERT_TRUE(unarchiver);
        EXPECT_FALSE(unarchiver->decodeObject());
        EXPECT_EQ(log.lines, std::vector<std::string> {std::string("Class ") + className + " not available!"});
        // Without the class the reader cannot tell how many of the following identifiers belonged
        // to the object. Here 1 was its content, and a further read would take it for the next
        // value, so the unarchiver refuses to go on.
        EXPECT_THROW(unarchiver->decodeString(), SRArchiveException) << "its content was not read";
    }
}

TEST(ArchiveReader, SurvivesEveryTruncationAndByteFlip)
{
    // The valid archive is first decoded whole. Without that check the expected failures below
    // would also pass if the archive could never be read.
    const std::string valid = bytesOfData(*richArchive());
    {
        Ref<SRUnarchiver> unarchiver = unarchiverOf(*Data::withString(valid));
        ASSERT_TRUE(unarchiver);
        ASSERT_TRUE(decodeRichArchive(*unarchiver));
    }
    LogCapture quiet;
    // Anything but a named exception (or a crash) fails the test.
    auto opensAndDecodes = [](const std::string& bytes) {
        // Catches only the library's own exceptions. An exception of another type escapes and
        // fails the test, and so do errors such as a failed allocation for an absurd length.
        try {
            Ref<SRUnarchiver> unarchiver
                = SRUnarchiver::unarchiverWithSerializedRepresentation(*Data::withString(bytes));
            return unarchiver && decodeRichArchive(*unarchiver);
        } catch (const Exception&) {
            return false;
        }
    };
    // Every shorter piece must be refused, down to the empty one, because the lengths at the start
    // announce more bytes than are there.
    for (size_t length = 0; length < valid.size(); ++length)
        EXPECT_FALSE(opensAndDecodes(valid.substr(0, length))) << "cut to " << length << " bytes";
    for (size_t index = 0; index < valid.size(); ++index) {
        // Three kinds of damage: 0x01 turns a digit into its neighbour, \"0\" into \"1\", 0x20
        // changes the case of a letter, and 0xff inverts the byte, which takes ASCII out of its
        // range.
        for (uint8_t flip : {0x01, 0x20, 0xff}) {
            std::string damaged = valid;
            damaged[index] = char(damaged[index] ^ flip);
            // The answer is ignored, since a flipped byte inside a text may leave a readable
            // archive with other content.
            opensAndDecodes(damaged);
            // A changed identifier can make a node its own successor. Unlinking after each round
            // frees such nodes and empties the list before the next one fills it.
            ArchiveTestNode::unlinkDecodedNodes();
        }
    }
}

} // namespace
