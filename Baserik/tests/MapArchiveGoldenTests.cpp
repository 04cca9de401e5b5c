// The archives of map, route and locate objects are the wire format to the locate, route and map
// servers. Each golden text in fixtures/archives/maps was written by hand from the archive layout:
// its ident, class-index and content texts and its data stream, assembled into the archive's bytes
// here. An object is written to exactly those bytes, read back from them with its fields, and the
// object read is written to the same bytes again.

#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Locating/SRLocateRequest.h"
#include "Baserik/Locating/SRLocateResponse.h"
#include "Baserik/Locating/SRLocateResponseAddress.h"
#include "Baserik/Locating/SRLocateReverseRequest.h"
#include "Baserik/Maps/SRHintPath.h"
#include "Baserik/Maps/SRMapLocation.h"
#include "Baserik/Maps/SRMapNode.h"
#include "Baserik/Maps/SRMapPresentableObject.h"
#include "Baserik/Maps/SRMapRequest.h"
#include "Baserik/Routing/SRRouteRequest.h"
#include "Baserik/Routing/SRRouteResponse.h"
#include "FixtureFiles.h"
#include "HandMadeArchives.h"
#include "MapTestSupport.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace {

// The four texts of a golden file ("ident: ", "classes: ", "content: ", "data: " lines) as the
// bytes of the archive they make.
std::string goldenArchive(const char* name)
{
    // The case name is the only link to the golden text: "node" reads
    // archives/maps/node.archive.txt below the fixture directory, so a new case needs a file of
    // exactly that name.
    const std::string path = std::string(TEST_FIXTURES_DIR) + "/archives/maps/" + name + ".archive.txt";
    std::optional<std::string> contents = readFileContents(path);
    // A missing file is recorded as a failure but does not end the function. The texts then stay
    // empty, and the archive built from them is still returned for the caller to compare.
    EXPECT_TRUE(contents) << "no golden file " << path;
    std::istringstream lines(contents.value_or(""));
    std::string line, ident, classes, content, data;
    while (std::getline(lines, line)) {
        // Each pair holds a pointer, so the assignment below reaches the outer strings although
        // the pair itself is a copy. The search at position 0 is a starts-with test: the line
        // "data: abc" sets data to "abc". A line with no known prefix is skipped, and of two lines
        // with the same prefix the later one wins.
        for (auto [prefix, text] : {std::pair {"ident: ", &ident}, {"classes: ", &classes}, {"content: ", &content}, {"data: ", &data}})
            if (line.rfind(prefix, 0) == 0)
                *text = line.substr(std::string_view(prefix).size());
    }
    // The bytes are copied into a string of their own because the archive object is a temporary
    // that is released at the end of this statement.
    return std::string(versionedArchive(ident, classes, content, data)->view());
}

// Writes the object with the serializer. A null archive becomes an empty string, so a failed write
// shows up as a difference from the golden bytes instead of a null dereference.
std::string archiveBytes(const Object& object)
{
    Ref<Data> archive = SRSerializer::serializedObject(&object);
    return archive ? std::string(archive->view()) : std::string();
}

// A missing value reads as "nil", so a comparison with the expected text fails with a readable
// message instead of a crash. A field whose text really is "nil" would look the same, so no case
// should use that text.
std::string textOf(const Object* value) { return value ? descriptionOf(value)->utf8() : "nil"; }

// One row of the table: how to build an object, and how to judge the one read back. The two
// functions share no state, so the checker repeats the literal values the builder used.
struct GoldenCase {
    // Serves both as the name of the golden file and as the label of the case in failure messages.
    const char* name;
    std::function<Ref<Object>()> make;
    // Checks the fields of the object read from the golden bytes.
    std::function<void(Object&)> checkRead;
};

// Builds the address used twice, alone in "locateaddress" and nested in "locateresponse". Changing
// a value here means changing checkMainzAddress and both golden texts. The distance and the
// distance to the target are left unset on purpose.
Ref<SRLocateResponseAddress> mainzAddress()
{
    auto address = make<SRLocateResponseAddress>();
    address->setCountryCode("D"_s.get());
    address->setZip("55116"_s.get());
    address->setCity("Mainz"_s.get());
    address->setStreet("Markt"_s.get());
    address->setHouseNumber("1"_s.get());
    address->setDistanceToSource(Number::numberWithFloat(2.5f).get());
    address->setLocation(makePoint(8.25, 50));
    return address;
}

// Counterpart of mainzAddress. It takes a plain Object so that it can stand in the table as a
// checker and can also be called on the address inside a locate response.
void checkMainzAddress(Object& read)
{
    auto* address = as<SRLocateResponseAddress>(&read);
    // A failed ASSERT leaves only this function, which is enough to protect the dereferences
    // below; the caller carries on.
    ASSERT_TRUE(address);
    EXPECT_EQ(textOf(address->countryCode().get()), "D");
    EXPECT_EQ(textOf(address->zip().get()), "55116");
    EXPECT_EQ(textOf(address->city().get()), "Mainz");
    EXPECT_EQ(textOf(address->street().get()), "Markt");
    EXPECT_EQ(textOf(address->houseNumber().get()), "1");
    // This value and the distance to the target were not set by the builder. They have to come
    // back as null, not as a number 0.
    EXPECT_EQ(address->distance(), nullptr);
    EXPECT_FLOAT_EQ(address->distanceToSource()->floatValue(), 2.5f);
    EXPECT_EQ(address->distanceToTarget(), nullptr);
    EXPECT_EQ(address->location(), makePoint(8.25, 50));
}

// The builders and checkers are only stored here and run inside the test, so no map object is made
// during static initialisation. Each builder wraps its result in Ref<Object> because the table has
// one return type for all classes.
const GoldenCase goldenCases[] = {
    {"node", [] { return Ref<Object>(SRMapNode::nodeWithPoint(makePoint(8.5, 50.25))); },
        [](Object& read) {
            // The class is checked before the static_cast below, which does no check of its own.
            ASSERT_TRUE(as<SRMapNode>(&read));
            EXPECT_EQ(static_cast<SRMapNode&>(read).point(), makePoint(8.5, 50.25));
        }},
    {"location", [] {
         auto location = SRMapLocation::locationWithPoint(makePoint(8.25, 50), "Mainz"_s.get());
         location->setBitmap("truck"_s.get());
         return Ref<Object>(location);
     },
        [](Object& read) {
            auto* location = as<SRMapLocation>(&read);
            ASSERT_TRUE(location);
            EXPECT_EQ(location->point(), makePoint(8.25, 50));
            EXPECT_EQ(textOf(location->mark().get()), "Mainz");
            EXPECT_EQ(textOf(location->bitmap().get()), "truck");
        }},
    {"presentable", [] {
         auto presentable = presentableAt(8.5, 49.75, "Shop");
         presentable->setBitmap("dealer"_s.get());
         presentable->setObjectStringIdentifier("42"_s.get());
         // Set so that the checker can tell a field that is dropped on writing from one that had
         // no value to begin with.
         presentable->setInfoText("not archived"_s.get());
         return Ref<Object>(presentable);
     },
        [](Object& read) {
            auto* presentable = as<SRMapPresentableObject>(&read);
            ASSERT_TRUE(presentable);
            EXPECT_EQ(presentable->point(), makePoint(8.5, 49.75));
            EXPECT_EQ(textOf(presentable->bitmap().get()), "dealer");
            EXPECT_EQ(textOf(presentable->mark().get()), "Shop");
            EXPECT_EQ(textOf(presentable->objectStringIdentifier().get()), "42");
            EXPECT_EQ(presentable->infoText(), nullptr);
        }},
    {"hintpath", [] {
         return Ref<Object>(SRHintPath::pathWithArray(Array::withObjects({SRMapNode::nodeWithPoint(makePoint(8, 50))}),
             Color::colorWithDeviceRed(1.0, 0.2, 0.2, 1.0).get()));
     },
        [](Object& read) {
            auto* path = as<SRHintPath>(&read);
            ASSERT_TRUE(path);
            ASSERT_EQ(path->numberOfNodes(), 1u);
            EXPECT_EQ(path->nodeAtIndex(0)->point(), makePoint(8, 50));
            // Colour components cross as texts on a scale of 255: 1.0 gives "255", and 0.2 * 255
            // gives "51".
            EXPECT_EQ(textOf(path->redColor().get()), "255");
            EXPECT_EQ(textOf(path->greenColor().get()), "51");
            EXPECT_EQ(textOf(path->blueColor().get()), "51");
            EXPECT_EQ(path->colorString(), nullptr) << "no colour object crosses";
        }},
    {"routerequest", [] {
         auto request = make<SRRouteRequest>();
         request->addNodeForPoint(makePoint(8, 50));
         request->addNodeForPoint(makePoint(9, 51));
         request->setVehicleKind(3);
         request->setTimeOptimized(true);
         // Given a value other than the 0 expected after reading, so that the check shows the
         // detail level is really left out.
         request->setRouteDetail(2);
         return Ref<Object>(request);
     },
        [](Object& read) {
            auto* request = as<SRRouteRequest>(&read);
            ASSERT_TRUE(request);
            // The count is asserted first because the next line takes the node at index 1.
            ASSERT_EQ(request->nodes()->count(), 2u);
            EXPECT_EQ(as<SRMapNode>(request->nodes()->objectAtIndex(1))->point(), makePoint(9, 51));
            EXPECT_EQ(request->vehicleKind(), 3);
            // The builder only switched time optimisation on; the request expresses that as an
            // optimization value of 100.
            EXPECT_EQ(request->optimization(), 100u);
            EXPECT_EQ(request->routeDetail(), 0) << "the detail level does not cross";
        }},
    {"routeresponse", [] {
         auto response = make<SRRouteResponse>();
         response->setXMLString("<Response/>"_s.get());
         response->setDistanceToDrive(Number::numberWithDouble(12.5).get());
         response->setTimeToDrive(Number::numberWithDouble(1.5).get());
         response->addNode(SRMapNode::nodeWithPoint(makePoint(8, 50)).get());
         response->setTotalRect(makeRect(8, 50, 1, 0.5));
         // Added as 2500 but read below as a total of 2.5, so the total is the added distance
         // divided by 1000.
         response->addTollDist(Number::numberWithInt(2500).get());
         return Ref<Object>(response);
     },
        [](Object& read) {
            auto* response = as<SRRouteResponse>(&read);
            ASSERT_TRUE(response);
            EXPECT_EQ(response->errorMessage(), nullptr);
            EXPECT_DOUBLE_EQ(response->distanceToDrive()->doubleValue(), 12.5);
            EXPECT_DOUBLE_EQ(response->timeToDrive()->doubleValue(), 1.5);
            ASSERT_EQ(response->nodes()->count(), 1u);
            // Lists to which nothing was added come back as empty arrays, not as null, so callers
            // may ask for their count directly.
            EXPECT_EQ(response->routeItems()->count(), 0u);
            EXPECT_EQ(response->segments()->count(), 0u);
            EXPECT_EQ(response->totalRect(), makeRect(8, 50, 1, 0.5));
            EXPECT_DOUBLE_EQ(response->totalTollDistance()->doubleValue(), 2.5);
            // The text was set by the builder and is dropped here, whereas the locate response
            // further down keeps its own.
            EXPECT_EQ(response->xmlString(), nullptr);
        }},
    {"maprequest", [] {
         auto request = make<SRMapRequest>();
         request->setImageSize(makeSize(640, 480));
         request->addLocations(Array::withObjects({SRMapLocation::locationWithPoint(makePoint(8.5, 50), "Depot"_s.get())}).get());
         request->setLayerVisible(MapLayer::Street, false);
         // Differs from the section set next, so that the checker can see which of the two
         // rectangles survives.
         request->setVisibleRect(makeRect(7, 49, 3, 2));
         request->setVisibleMapSection(makeRect(8, 49.5, 1, 1));
         request->setMapName("Europe"_s.get());
         return Ref<Object>(request);
     },
        [](Object& read) {
            auto* request = as<SRMapRequest>(&read);
            ASSERT_TRUE(request);
            EXPECT_EQ(request->imageSize(), makeSize(640, 480));
            ASSERT_EQ(request->locations()->count(), 1u);
            EXPECT_EQ(textOf(as<SRMapLocation>(request->locations()->objectAtIndex(0))->mark().get()), "Depot");
            EXPECT_EQ(request->textMarks()->count(), 0u);
            EXPECT_EQ(request->hintPaths()->count(), 0u);
            EXPECT_FALSE(request->layerVisible(MapLayer::Street));
            // Only the street layer was switched off. A layer that was not touched has to stay
            // visible after reading.
            EXPECT_TRUE(request->layerVisible(MapLayer::Tunnel));
            // The mark that the rectangle was set by hand survives, although the rectangle itself
            // comes back with other values.
            EXPECT_TRUE(request->visibleRectManuallySet());
            EXPECT_EQ(request->visibleMapSection(), makeRect(8, 49.5, 1, 1));
            EXPECT_EQ(request->visibleRect(), makeRect(8, 49.5, 1, 1)) << "rebuilt from the section";
            EXPECT_EQ(request->mapName(), nullptr);
        }},
    {"locateaddress", [] { return Ref<Object>(mainzAddress()); }, checkMainzAddress},
    {"locaterequest", [] {
         auto request = make<SRLocateRequest>();
         request->setStreet("Markt 1"_s.get());
         request->setZip("55116"_s.get());
         request->setCity("Mainz"_s.get());
         request->setCountryCode("D"_s.get());
         return Ref<Object>(request);
     },
        [](Object& read) {
            auto* request = as<SRLocateRequest>(&read);
            ASSERT_TRUE(request);
            // The request is checked through its composed search text, which covers the four
            // fields and their order at once: country, zip and city, then a comma and the street.
            EXPECT_EQ(textOf(request->searchString().get()), "D 55116 Mainz, Markt 1");
        }},
    {"locateresponse", [] {
         auto response = make<SRLocateResponse>();
         response->setXMLString("<Response/>"_s.get());
         response->setLocation(makePoint(8.5, 50));
         response->addResultAddress(mainzAddress().get());
         return Ref<Object>(response);
     },
        [](Object& read) {
            auto* response = as<SRLocateResponse>(&read);
            ASSERT_TRUE(response);
            EXPECT_EQ(response->errorMessage(), nullptr);
            EXPECT_EQ(textOf(response->xmlString().get()), "<Response/>");
            EXPECT_EQ(response->location(), makePoint(8.5, 50));
            // Unlike the node lists of a route response, this list can be null, as the reverse
            // response below shows, so it is asserted before its count is taken.
            ASSERT_TRUE(response->resultAddresses());
            ASSERT_EQ(response->resultAddresses()->count(), 1u);
            checkMainzAddress(*response->resultAddresses()->objectAtIndex(0));
        }},
    {"reverserequest", [] {
         auto request = make<SRLocateReverseRequest>();
         request->setPoint(makePoint(8.5, 50.25));
         request->setRadius(Number::numberWithInt(250).get());
         return Ref<Object>(request);
     },
        [](Object& read) {
            auto* request = as<SRLocateReverseRequest>(&read);
            ASSERT_TRUE(request);
            EXPECT_EQ(request->point(), makePoint(8.5, 50.25));
            EXPECT_EQ(textOf(request->radius().get()), "250");
        }},
    {"reverseresponse", [] {
         auto response = make<SRLocateReverseResponse>();
         response->setXMLString("<Response/>"_s.get());
         // An answer with an error and no addresses: the message has to cross, and the address
         // list stays null instead of becoming an empty array.
         response->setErrorMessage("nothing near"_s.get());
         return Ref<Object>(response);
     },
        [](Object& read) {
            auto* response = as<SRLocateReverseResponse>(&read);
            ASSERT_TRUE(response);
            EXPECT_EQ(textOf(response->errorMessage().get()), "nothing near");
            EXPECT_EQ(response->resultAddresses(), nullptr);
            EXPECT_EQ(response->xmlString(), nullptr) << "the answer text does not cross";
        }},
};

class MapArchiveGolden : public ::testing::Test {
protected:
    // Route requests read from an archive become the class of the server type: the base class here.
    void SetUp() override
    {
        // The server type is static state of SRRouteRequest, shared with other tests in the same
        // process, so the value found here is kept for TearDown.
        savedRouteServerType_ = SRRouteRequest::serverType();
        SRRouteRequest::setServerType(0);
    }
    // Runs even when an ASSERT ends the test body early, so the changed server type does not leak
    // into other tests.
    void TearDown() override { SRRouteRequest::setServerType(savedRouteServerType_); }

private:
    int32_t savedRouteServerType_ = 0;
};

// Takes each case through three steps: write the built object, read the golden bytes, write the
// object read. Differences in bytes are only recorded, so reading is still tried after a wrong
// write. A null object ends the whole test, and the cases after it do not run.
TEST_F(MapArchiveGolden, ObjectsAreWrittenAndReadByteForByte)
{
    for (const GoldenCase& golden : goldenCases) {
        // Adds the case name to failures reported further down in this pass, including those
        // raised inside the checkers.
        SCOPED_TRACE(golden.name);
        const std::string bytes = goldenArchive(golden.name);
        Ref<Object> made = golden.make();
        ASSERT_TRUE(made);
        EXPECT_EQ(archiveBytes(*made), bytes) << "written";

        // Reads the golden bytes, not the bytes just written, so an error made the same way in
        // writer and reader cannot cancel itself out.
        Ref<Object> read = SRDeserializer::deserializedObjectFromData(*Data::withString(bytes));
        ASSERT_TRUE(read) << "read";
        golden.checkRead(*read);
        // Also holds for objects whose fields changed on the way. The map request read back has
        // another visible rectangle than the one built, yet has to give the same bytes.
        EXPECT_EQ(archiveBytes(*read), bytes) << "written again after reading";
    }
}

} // namespace
