/*
 * Drives the client side of map requests along its two routes: a map server controller inside the
 * process when there is local map data and the port is 0, or a server reached over a socket. For
 * the second route a recorder behind a loopback server notes each call by selector and arguments
 * and gives fixed answers. User defaults and the root prefix choose the route and between picture
 * and vector data, so each test sets them in scopes that undo themselves in reverse order. Other
 * tests need no server and check how hint paths and locations are kept and turned into
 * dictionaries.
 */
#include "Mapestra/tests/MapServerTestSupport.h"

#include "Baserik/Maps/SRHintPath.h"
#include "Baserik/Maps/SRMapLocation.h"
#include "Baserik/Maps/SRMapNode.h"
#include "Baserik/Maps/SRMapResponse.h"
#include "Baserik/tests/LogCapture.h"
#include "Baserik/tests/SocketTestSupport.h"
#include "Mapestra/MapClient/VIZMapRequest.h"
#include "Mapestra/MapServer/VIZMapServerController.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A user default set to the value (removed for nil) while the object lives, the old value put
// back afterwards.
class SettingScope {
public:
    // The old value is read in the initialiser list, before put overwrites it.
    SettingScope(const char* key, Ref<Object> value) : key_(String::withUTF8(key)), saved_(UserDefaults::standardUserDefaults().objectForKey(*key_))
    {
        put(value);
    }
    // A key that had no value before is removed again, as put treats nil as removal.
    ~SettingScope() { put(saved_); }
    SettingScope(const SettingScope&) = delete;
    SettingScope& operator=(const SettingScope&) = delete;

private:
    void put(const Ref<Object>& value)
    {
        if (value)
            UserDefaults::standardUserDefaults().setObjectForKey(value.get(), *key_);
        else
            UserDefaults::standardUserDefaults().removeObjectForKey(*key_);
    }

    // Must stay declared before saved_: members are initialised in this order, and reading the old
    // value needs the key.
    Ref<String> key_;
    Ref<Object> saved_;
};

// The root prefix with local map data, kept for the process: its controller is made once, from
// the configuration the first request finds.
const LocalMapDataRoot& localMapData()
{
    // A function-local static is built on the first call and stays until the process ends, so the
    // controller's files do not vanish between tests.
    static const LocalMapDataRoot data(17, 2, 12);
    return data;
}

// A request of the own engine (map server type 3) for a section of the towns with a marked place.
Ref<VIZMapRequest> townRequest()
{
    // The server type is class-wide. It is put back right after the request is made, before any
    // check can leave the function.
    const int32_t savedType = SRMapRequest::serverType();
    SRMapRequest::setServerType(3);
    auto request = as<VIZMapRequest>(SRMapRequest::createMapRequest());
    SRMapRequest::setServerType(savedType);
    // ASSERT_TRUE cannot be used in a function that returns a value, hence the check followed by
    // an early return; callers assert on the result.
    EXPECT_TRUE(request) << "map requests of server kind 2 are VIZMapRequest";
    if (!request)
        return nullptr;
    request->setImageSize(makeSize(400, 300));
    // The section runs from 8.5 to 8.54 and 50.1 to 50.13, and the marked place at 8.52, 50.11
    // lies inside it.
    request->setVisibleRect(makeRect(8.5, 50.1, 0.04, 0.03));
    request->addLocationAtLocation(makePoint(8.52, 50.11));
    return request;
}

} // namespace

// A stand-in of the map server that records what reaches it.
class MapServerRecorder : public Object {
    OBJECT_CLASS(MapServerRecorder)
public:
    // Answers nil, which the client must turn into an error message instead of a picture.
    Ref<Dictionary> PNGForMapRequestDic(Ref<Dictionary> request)
    {
        received.push_back({"PNGForMapRequestDic:", {request}});
        return nullptr;
    }
    Ref<Dictionary> serializedDataForMapRequestDic(Ref<Dictionary> request)
    {
        received.push_back({"serializedDataForMapRequestDic:", {request}});
        // Four different numbers, none of them near the requested section: a swapped or ignored
        // component shows in the response.
        return Dictionary::withEntries({{"shapeData"_s, Data::withString("stream")}, {"visibleMapSection.origin.x"_s, Number::numberWithFloat(1)},
            {"visibleMapSection.origin.y"_s, Number::numberWithFloat(2)}, {"visibleMapSection.size.width"_s, Number::numberWithFloat(3)},
            {"visibleMapSection.size.height"_s, Number::numberWithFloat(4)}});
    }
    Ref<Object> createNewWayWithStringRepresentation(Ref<String> text, Ref<Object> kind)
    {
        received.push_back({"createNewWayWithStringRepresentation:kind:", {text, kind}});
        // A negative public ID for the new way; the calls that follow in the editing test use it
        // to name this way.
        return Number::numberWithInt(-3);
    }
    Ref<Dictionary> infoDicForWayWithPublicID(Ref<Object> publicID)
    {
        received.push_back({"infoDicForWayWithPublicID:", {publicID}});
        return Dictionary::withEntries({{"name"_s, "Weg am See"_s}, {"maxSpeed"_s, Number::numberWithInt(30)}});
    }
    // Six arguments, one for each colon of the selector. They are recorded in the order of the
    // selector, with the public ID last.
    void setName(Ref<Object> name, Ref<Object> height, Ref<Object> speed, Ref<Object> weight, Ref<Object> category, Ref<Object> publicID)
    {
        received.push_back({"setName:maxHeight:maxSpeed:maxWeight:streetCategory:forWayWithPublicID:", {name, height, speed, weight, category, publicID}});
    }
    void updateDatabaseWithRectDic(Ref<Dictionary> rect) { received.push_back({"updateDatabaseWithRectDic:", {rect}}); }

    // Holds references, so the arguments can still be examined after the call has returned. A nil
    // argument stays in the list as an empty reference and keeps its position.
    struct Call {
        std::string selector;
        std::vector<Ref<Object>> arguments;
    };
    std::vector<Call> received;
};

// Makes the methods callable by selector. These texts have to match the ones the client sends,
// while the texts pushed into received are separate literals that the tests compare with.
DEFINE_CLASS(MapServerRecorder, Object,
    c.method("PNGForMapRequestDic:", &MapServerRecorder::PNGForMapRequestDic);
    c.method("serializedDataForMapRequestDic:", &MapServerRecorder::serializedDataForMapRequestDic);
    c.method("createNewWayWithStringRepresentation:kind:", &MapServerRecorder::createNewWayWithStringRepresentation);
    c.method("infoDicForWayWithPublicID:", &MapServerRecorder::infoDicForWayWithPublicID);
    c.method("setName:maxHeight:maxSpeed:maxWeight:streetCategory:forWayWithPublicID:", &MapServerRecorder::setName);
    c.method("updateDatabaseWithRectDic:", &MapServerRecorder::updateDatabaseWithRectDic););

TEST(MapRequestClient, WithLocalMapDataEveryRequestUsesTheControllerOfTheProcess)
{
    RootPrefixScope root(*localMapData().root());
    // Together with local map data, port 0 leads to the controller in the process instead of a
    // socket.
    SettingScope port("OSM_PORT", Number::numberWithInt(0));
    struct Case {
        Ref<Object> useVector;
        bool forceImage;
        bool picture;
    };
    // No value and "NO" give a picture, "YES" and a true number give vector data. The last case
    // shows that forceImage wins over "YES".
    const Case cases[] = {{nullptr, false, true}, {"NO"_s, false, true}, {"YES"_s, false, false}, {Number::numberWithBool(true), false, false},
        {"YES"_s, true, true}};
    LogCapture log;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.useVector ? each.useVector->description()->utf8() : "none");
        // Made anew for each case, so the value is put back before the next case sets its own.
        SettingScope vector("OSM_USEVECTOR", each.useVector);
        auto request = townRequest();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->port(), 0);
        if (each.forceImage)
            request->forceImage();
        Ref<SRMapResponse> response = request->executeRequest();
        ASSERT_TRUE(response);
        EXPECT_FALSE(response->errorMessage());
        // This line and the next demand exactly one of the two: a response with both kinds of
        // data, or with neither, fails.
        EXPECT_EQ(response->imageData() != nullptr, each.picture);
        EXPECT_EQ(response->shapeData() != nullptr, !each.picture);
        // The height asked for by townRequest comes back with the response, and the request takes
        // over the section of the response.
        EXPECT_NEAR(response->visibleMapSection().size.height, 0.03, 1e-6);
        EXPECT_EQ(request->visibleMapSection(), response->visibleMapSection());
    }
    size_t made = 0;
    size_t local = 0;
    for (const std::string& line : log.lines) {
        // Making the controller and using it write different lines: the first may come once for
        // the process, the second comes with each request.
        made += line.starts_with("initWithOption serve configPath") ? 1 : 0;
        local += line == "Creating VIZMapServerController in local mode ..." ? 1 : 0;
    }
    // At most one, not exactly one: another test in the same process may have made the controller
    // already, and then this count is 0.
    EXPECT_LE(made, 1U) << "one controller for the process, made by the first request that needed it";
    // One line for each of the five cases, so no request found another way to its map.
    EXPECT_EQ(local, std::size(cases));
}

TEST(MapRequestClient, WithoutLocalMapDataTheInstallationsMapServerIsAskedForVectorMaps)
{
    ScratchFolder empty;
    // An empty root prefix has no map data, so port 0 cannot mean the controller in the process
    // here.
    RootPrefixScope root(*empty.path);
    SettingScope port("OSM_PORT", Number::numberWithInt(0));
    // Removes the setting for the test. The request itself writes "YES" into it, and this scope
    // takes that away again at the end.
    SettingScope vector("OSM_USEVECTOR", nullptr);
    SettingScope host("VIZRemoteMapServerHost", "127.0.0.1"_s);
    {
        // Without a configured port the request falls back to 47004.
        SettingScope remotePort("VIZRemoteMapServerPort", nullptr);
        auto request = townRequest();
        ASSERT_TRUE(request);
        // The response is not looked at; what counts is the port and address that the request has
        // taken on by then, and the default it leaves behind.
        request->executeRequest();
        EXPECT_EQ(request->port(), 47004);
        EXPECT_EQ(request->ipaddress()->utf8(), "127.0.0.1");
        auto* useVector = as<String>(UserDefaults::standardUserDefaults().objectForKey(*"OSM_USEVECTOR"_s).get());
        ASSERT_TRUE(useVector);
        // The setting is stored as text and lasts beyond this request: the next one below starts
        // with it and asks for vector data without being told to.
        EXPECT_EQ(useVector->utf8(), "YES");
    }
    // The installation's server as configured: here a recorder on a free port.
    auto recorder = make<MapServerRecorder>();
    LoopbackRootServer server(recorder, vizMapServerProtocol());
    SettingScope remotePort("VIZRemoteMapServerPort", Number::numberWithInt(server.port()));
    auto request = townRequest();
    ASSERT_TRUE(request);
    request->setDrawLegend(true);
    Ref<SRMapResponse> response;
    runClient([&] { response = request->executeRequest(); });
    ASSERT_EQ(recorder->received.size(), 1U);
    // The other selector, PNGForMapRequestDic:, would mean that the "YES" left by the first
    // request was not used.
    EXPECT_EQ(recorder->received[0].selector, "serializedDataForMapRequestDic:") << "vector maps from now on";
    auto* sent = as<Dictionary>(recorder->received[0].arguments[0].get());
    ASSERT_TRUE(sent);
    std::vector<std::string> keys;
    const Ref<Array> sentKeys = sent->allKeys();
    for (const auto& key : sentKeys->elements())
        keys.push_back(static_cast<String*>(key.get())->utf8());
    // Compared as a list, so the order of the keys counts as well as their names. A new key in the
    // request dictionary has to be added here at its place.
    EXPECT_EQ(keys, (std::vector<std::string> {"x", "y", "width", "height", "pixelWidth", "pixelHeight", "locations", "hintPaths", "drawTextMarks",
                        "drawLegend"}));
    EXPECT_FLOAT_EQ(as<Number>(sent->objectForKey("pixelWidth"))->floatValue(), 400);
    EXPECT_EQ(as<Number>(sent->objectForKey("drawLegend"))->intValue(), 1);
    auto* location = as<Dictionary>(as<Array>(sent->objectForKey("locations"))->objectAtIndex(0));
    ASSERT_TRUE(location);
    // Compared as float: 8.52 has no exact binary form, and its float and double values differ
    // slightly.
    EXPECT_FLOAT_EQ(as<Number>(location->objectForKey("x"))->floatValue(), 8.52f);
    ASSERT_TRUE(response);
    EXPECT_EQ(std::string(response->shapeData()->view()), "stream");
    EXPECT_TRUE(response->drawLegend()) << "the request's switches go with vector data";
    // The section is the server's, built from its four numbers, not the one the request asked for.
    EXPECT_EQ(response->visibleMapSection(), makeRect(1, 2, 3, 4));
}

TEST(MapRequestClient, SentRequestsAreAnsweredByNotificationOnTheNextPass)
{
    auto recorder = make<MapServerRecorder>();
    LoopbackRootServer server(recorder, vizMapServerProtocol());
    SettingScope port("OSM_PORT", Number::numberWithInt(server.port()));
    SettingScope host("OSM_SERVER", "127.0.0.1"_s);
    // Set to "NO" so that the request asks for a picture, which is the call the recorder answers
    // with nil.
    SettingScope vector("OSM_USEVECTOR", "NO"_s);
    auto request = townRequest();
    ASSERT_TRUE(request);
    // Declared before the observer tokens, so it is destroyed after them; the callbacks write to
    // it by reference.
    std::vector<std::string> posted;
    auto observe = [&](const Key& name) {
        // Bound to this request as the sender, so notifications of other requests do not count.
        return NotificationCenter::defaultCenter().observe(&name, request.get(), [&posted](Notification& notification) {
            posted.push_back(notification.name()->utf8());
        });
    };
    ObserverToken available = observe(SRMapRequestResponseAvailableNotificationName);
    // Observed although it must not come: an answer of nil from a server that was reached is a
    // response with an error, not a lost connection.
    ObserverToken disconnected = observe(SRMapRequestServerDidDisconnectNotificationName);
    bool sent = false;
    runClient([&] { sent = request->sendRequest(); });
    EXPECT_TRUE(sent);
    // sendRequest returning true does not mean that the notification has arrived; the main loop
    // has to run for it.
    runMainLoopUntil([&] { return !posted.empty(); });
    EXPECT_EQ(posted, std::vector<std::string> {"SRMapRequestResponseAvailableNotificationName"});
    ASSERT_TRUE(request->mapResponse());
    EXPECT_EQ(request->mapResponse()->errorMessage()->utf8(), "OSM Server returned nil!");
    ASSERT_EQ(recorder->received.size(), 1U);
    EXPECT_EQ(recorder->received[0].selector, "PNGForMapRequestDic:");

    // The controller of the process answers at once; the notification still waits for the next
    // pass of the run loop.
    RootPrefixScope root(*localMapData().root());
    // An inner scope on the same key as port. It ends first and puts back the server's port, after
    // which the outer one puts back the value from before the test.
    SettingScope local("OSM_PORT", Number::numberWithInt(0));
    auto inProcess = townRequest();
    ASSERT_TRUE(inProcess);
    std::vector<std::string> postedHere;
    ObserverToken answered = NotificationCenter::defaultCenter().observe(&SRMapRequestResponseAvailableNotificationName, inProcess.get(),
        [&postedHere](Notification& notification) { postedHere.push_back(notification.name()->utf8()); });
    EXPECT_TRUE(inProcess->sendRequest());
    // Must be checked before the run loop turns. A caller can thus finish its own work after
    // sendRequest before its observer is called.
    EXPECT_TRUE(postedHere.empty());
    // A single pass is enough, as the answer is already there and only the notification is
    // waiting.
    RunLoop::main().runOnce(1);
    EXPECT_EQ(postedHere.size(), 1U);
    ASSERT_TRUE(inProcess->mapResponse());
    EXPECT_TRUE(inProcess->mapResponse()->imageData());
}

TEST(MapRequestClient, KeepsTheHintPathsOfWaysByTheirPublicIDs)
{
    auto request = make<VIZMapRequest>();
    auto nodes = Array::withObjects({SRMapNode::nodeWithPoint(makePoint(8.51, 50.11)), SRMapNode::nodeWithPoint(makePoint(8.52, 50.12))});
    // An ordinary path without public ID. It takes index 0 and shows below which of the removing
    // calls leave it alone.
    auto plain = request->addHintPathForNodeArray(nodes.get());
    Ref<SRHintPath> way = request->addOSMHintPathForNodeArray(nodes.get(), Number::numberWithLongLong(42).get());
    ASSERT_TRUE(way);
    EXPECT_EQ(way->name()->utf8(), "Weg 42");
    EXPECT_FALSE(way->drawArrows());
    // Compared with the text of a path made in purple, so the test does not depend on how a colour
    // is written out.
    EXPECT_EQ(way->colorString()->utf8(), SRHintPath::pathWithArray(nodes, Color::purpleColor().get())->colorString()->utf8());
    // The first call passed a long long, this one an int: the paths are found by the number's
    // value, not by its type or object.
    EXPECT_EQ(request->addOSMHintPathForNodeArray(nodes.get(), Number::numberWithInt(42).get()), way) << "one path per way";
    EXPECT_EQ(request->hintPaths()->count(), 2U);
    EXPECT_EQ(request->indexOfHintPathWithPublicID(Number::numberWithInt(42).get()), 1);
    // -1 stands for not found, as 0 is the index of the plain path.
    EXPECT_EQ(request->indexOfHintPathWithPublicID(Number::numberWithInt(7).get()), -1);
    EXPECT_EQ(request->hintPathWithPublicID(Number::numberWithInt(42).get()), way.get());

    struct Case {
        const char* name;
        const char* publicID;
    };
    // The public ID is read back from the name: "Weg", a blank and a whole number, which may be
    // negative. 4294968296 is 2^32 + 1000 and would shrink to 1000 if it went through 32 bits.
    // Another word, a missing blank or no name gives nil.
    for (const Case& each : {Case {"Weg 42", "42"}, Case {"Weg -5", "-5"}, Case {"Weg 4294968296", "4294968296"}, Case {"Route 42", nullptr},
             Case {"Weg42", nullptr}, Case {nullptr, nullptr}}) {
        auto path = SRHintPath::pathWithArray(nodes, nullptr);
        path->setName(each.name ? String::withUTF8(each.name).get() : nullptr);
        Ref<Number> publicID = VIZMapRequest::publicIDForHintPath(path.get());
        EXPECT_EQ(publicID ? publicID->description()->utf8() : "nil", each.publicID ? each.publicID : "nil") << (each.name ? each.name : "no name");
    }

    // Deleting a way takes its path away (and it can be shown again); the plain path stays.
    request->deleteWayWithPublicID(Number::numberWithInt(42).get());
    EXPECT_EQ(request->hintPaths()->count(), 1U);
    EXPECT_EQ(request->indexOfHintPathWithPublicID(Number::numberWithInt(42).get()), -1);
    // Adding 42 after its deletion makes a new path. If the request still remembered the old one,
    // the count below would be 2 instead of 3.
    request->addOSMHintPathForNodeArray(nodes.get(), Number::numberWithInt(42).get());
    request->addOSMHintPathForNodeArray(nodes.get(), Number::numberWithInt(43).get());
    EXPECT_EQ(request->hintPaths()->count(), 3U);
    request->removeOSMHintPaths();
    ASSERT_EQ(request->hintPaths()->count(), 1U);
    // The same object as at the start: the ordinary path was kept, not built anew.
    EXPECT_EQ(request->hintPaths()->objectAtIndex(0), plain.get());
    request->addOSMHintPathForNodeArray(nodes.get(), Number::numberWithInt(42).get());
    request->removeAllHintPaths();
    EXPECT_EQ(request->hintPaths()->count(), 0U);
    // The lookup by public ID has to be emptied together with the list, or 42 would still have an
    // index into an empty array.
    EXPECT_EQ(request->indexOfHintPathWithPublicID(Number::numberWithInt(42).get()), -1);
}

TEST(MapRequestClient, SendsLocationsAndHintPathsAsDictionaries)
{
    auto request = make<VIZMapRequest>();
    auto shown = Dictionary::withEntries({{"x"_s, Number::numberWithDouble(8.51)}, {"y"_s, Number::numberWithDouble(50.11)}});
    auto hidden = Dictionary::withEntries({{"x"_s, Number::numberWithDouble(8.53)}, {"y"_s, Number::numberWithDouble(50.13)}});
    // The last argument is a text for the marker's bitmap, which goes into the location's
    // dictionary under "bitmap"; the second object has none.
    request->addPresentableObject(shown.get(), true, "1#0#0#1"_s.get());
    request->addPresentableObject(hidden.get(), true, nullptr);
    EXPECT_EQ(request->locationDics()->count(), 2U);
    // Narrows what is sent without removing anything: of the two objects added, only those in this
    // array appear in locationDics.
    request->setDisplayedPresentableObjects(Array::withObjects({shown}).get());
    Ref<Array> locations = request->locationDics();
    ASSERT_EQ(locations->count(), 1U);
    auto* location = static_cast<Dictionary*>(locations->objectAtIndex(0));
    EXPECT_EQ(as<String>(location->objectForKey("bitmap"))->utf8(), "1#0#0#1");
    EXPECT_FLOAT_EQ(as<Number>(location->objectForKey("y"))->floatValue(), 50.11f);

    auto nodes = Array::withObjects({SRMapNode::nodeWithPoint(makePoint(8.51, 50.11)), SRMapNode::nodeWithPoint(makePoint(8.52, 50.12))});
    // Colour components from 0 to 1 are sent as 0 to 255 joined by underscores, so 1, 0, 0, 1
    // becomes "255_0_0_255".
    Ref<SRHintPath> coloured = request->addHintPathForNodeArray(nodes.get(), Color::colorWithDeviceRed(1, 0, 0, 1).get());
    coloured->setName("Route"_s.get());
    coloured->setDrawArrows(true);
    // This path gets neither colour nor name, unlike the one before it.
    request->addHintPaths(Array::withObjects({SRHintPath::pathWithArray(nodes, nullptr)}).get());
    Ref<Array> paths = request->hintPathDics();
    ASSERT_EQ(paths->count(), 2U);
    auto* first = static_cast<Dictionary*>(paths->objectAtIndex(0));
    // A flag travels as the text "YES" or "NO", not as a number; the server side has to read it
    // that way.
    EXPECT_EQ(as<String>(first->objectForKey("drawArrows"))->utf8(), "YES");
    EXPECT_EQ(as<String>(first->objectForKey("colorString"))->utf8(), "255_0_0_255");
    EXPECT_EQ(as<String>(first->objectForKey("dominantColorName"))->utf8(), "red");
    EXPECT_EQ(as<String>(first->objectForKey("name"))->utf8(), "Route");
    // Index 1 is the second node of the first path, hence 8.52 and not 8.51.
    auto* firstNode = as<Dictionary>(as<Array>(first->objectForKey("nodes"))->objectAtIndex(1));
    EXPECT_FLOAT_EQ(as<Number>(firstNode->objectForKey("x"))->floatValue(), 8.52f);
    auto* second = static_cast<Dictionary*>(paths->objectAtIndex(1));
    // The two entries are "nodes" and "drawArrows"; colour, dominant colour and name are absent
    // rather than empty.
    EXPECT_EQ(second->count(), 2U) << "without colour text the dictionary ends after the nodes";
    EXPECT_EQ(as<String>(second->objectForKey("drawArrows"))->utf8(), "NO");
}

TEST(MapRequestClient, PassesTheWayEditingCallsThroughToTheMapServer)
{
    auto recorder = make<MapServerRecorder>();
    LoopbackRootServer server(recorder, vizMapServerProtocol());
    SettingScope port("OSM_PORT", Number::numberWithInt(server.port()));
    SettingScope host("OSM_SERVER", "127.0.0.1"_s);
    auto request = make<VIZMapRequest>();
    // The section matters for updateDatabaseData alone, which takes no argument and sends this
    // rectangle.
    request->setVisibleRect(makeRect(8.5, 50.1, 0.04, 0.03));
    Ref<Object> created;
    Ref<Dictionary> info;
    runClient([&] {
        // Points are x,y pairs separated by "#"; the text has to reach the server unchanged, with
        // the kind as a number beside it.
        created = request->createNewWayWithStringRepresentation(&*"8.5312,50.1021#8.5330,50.1025"_s, Number::numberWithInt(11).get());
        info = request->infoDicForWayWithPublicID(Number::numberWithInt(-3).get());
        // Values of different types in one call, so that an argument lost or moved on the way
        // shows in the recorded texts.
        request->setName("Weg am See"_s.get(), Number::numberWithFloat(3.5f).get(), Number::numberWithInt(30).get(),
            Number::numberWithFloat(7.5f).get(), Number::numberWithInt(2).get(), Number::numberWithInt(-3).get());
        request->updateDatabaseData();
    });
    // The number has crossed the connection twice over: out of the recorder as the answer here,
    // and back in as the public ID of the calls after it.
    EXPECT_EQ(as<Number>(created)->intValue(), -3);
    ASSERT_TRUE(info);
    EXPECT_EQ(as<String>(info->objectForKey("name"))->utf8(), "Weg am See");
    // Four calls in the order they were made; the checks below go by that position.
    ASSERT_EQ(recorder->received.size(), 4U);
    auto texts = [](const MapServerRecorder::Call& call) {
        std::vector<std::string> arguments;
        // Descriptions make numbers and strings comparable as text: 3.5f is read as "3.5", and a
        // nil argument as "nil".
        for (const Ref<Object>& argument : call.arguments)
            arguments.push_back(argument ? argument->description()->utf8() : "nil");
        return arguments;
    };
    EXPECT_EQ(recorder->received[0].selector, "createNewWayWithStringRepresentation:kind:");
    EXPECT_EQ(texts(recorder->received[0]), (std::vector<std::string> {"8.5312,50.1021#8.5330,50.1025", "11"}));
    EXPECT_EQ(texts(recorder->received[1]), std::vector<std::string> {"-3"});
    EXPECT_EQ(recorder->received[2].selector, "setName:maxHeight:maxSpeed:maxWeight:streetCategory:forWayWithPublicID:");
    EXPECT_EQ(texts(recorder->received[2]), (std::vector<std::string> {"Weg am See", "3.5", "30", "7.5", "2", "-3"}));
    EXPECT_EQ(recorder->received[3].selector, "updateDatabaseWithRectDic:");
    // The rectangle arrives as a dictionary with the width under its own key, 0.04 as set above.
    auto* rect = as<Dictionary>(recorder->received[3].arguments[0].get());
    ASSERT_TRUE(rect);
    EXPECT_FLOAT_EQ(as<Number>(rect->objectForKey("width"))->floatValue(), 0.04f);

    LogCapture log;
    // Answers nil even for a valid rectangle and leaves a line in the log that sends callers
    // elsewhere.
    EXPECT_FALSE(request->referencedWaysForGPSRect(makeRect(8.5, 50.1, 0.1, 0.1)));
    EXPECT_TRUE(log.contains("referencedWaysForGPSRect: should no longer be used. Access Spurvano database instead!"));
}
