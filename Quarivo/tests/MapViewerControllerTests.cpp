// The map viewer's controller on its form, with the own engine's map requests answered by the map
// server inside the process over a data folder of the generator's towns: runs shown, navigation,
// selections, output files, aborted runs and the window's size limits.

#include "Quarivo/tests/MapViewerTestSupport.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Quarivo/tests/FormViewsTestSupport.h"

#include "Appterra/Desktop/Panels/ProgressIndicatorController.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Maps/SRHintPath.h"
#include "Baserik/Maps/SRMapPresentableObject.h"
#include "Baserik/Maps/SRMapNode.h"
#include "Baserik/Maps/SRMapRequest.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Baserik/Maps/SRMapResponse.h"
#include "Baserik/Locating/SRLocateRequest.h"
#include "Baserik/Routing/SRRouteRequest.h"
#include "Baserik/Routing/SRRouteResponse.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Baserik/tests/ServiceProcess.h"
#include "Baserik/tests/SocketTestSupport.h"
#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Quarivo/MapViewer/SRMapServiceRescue.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Mapestra/Drawing/VIZVectorMapDrawing.h"
#include "Mapestra/MapClient/VIZMapRequest.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Core/Values/Value.h"
#include "Platform/Gui/Pasteboard/Dragging.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/MapViewer/SRMapViewController.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

// A business controller's stand-in that records the identities the viewer selects.
class RecordingMapClient : public Object, public SRMapViewGenericClientProtocol {
    OBJECT_CLASS(RecordingMapClient)
public:
    // Each call adds one text, so a test can check both how often the viewer selected and what it
    // selected. The identities are joined by single blanks in the order of the array, and an empty
    // array still adds an empty text. The elements must be OVObjectID objects, since the result of
    // the cast is used at once.
    void selectObjectsWithObjectIDs(Array* objectIDs) override
    {
        std::string joined;
        for (const Ref<Object>& each : *objectIDs)
            joined += (joined.empty() ? "" : " ") + as<OVObjectID>(each.get())->stringRepresentation()->utf8();
        selections.push_back(joined);
    }
    std::vector<std::string> selections;
};

DEFINE_CLASS(RecordingMapClient, Object, c.adopts<SRMapViewGenericClientProtocol>(););

// The rescue service's stand-in: records the operations it is sent.
class RecordingMapServiceRescue : public Object {
    OBJECT_CLASS(RecordingMapServiceRescue)
public:
    void killUMNService() { calls.push_back("killUMNService"); }
    void killOSMService() { calls.push_back("killOSMService"); }
    std::vector<std::string> calls;
};

// The operations are registered under their names because a caller names them as text, as
// askMapServiceRescue is given "killOSMService".
DEFINE_CLASS(RecordingMapServiceRescue, Object,
    c.method("killUMNService", &RecordingMapServiceRescue::killUMNService);
    c.method("killOSMService", &RecordingMapServiceRescue::killOSMService););

namespace {

// The views of that class in the window, depth first.
template <class ViewClass>
std::vector<ViewClass*> mapViewerViews(Window& window)
{
    std::vector<ViewClass*> found;
    // A stack of views still to visit replaces recursion. A view is tested when it is taken off,
    // so a parent comes before its subviews in the result.
    std::vector<View*> pending {window.contentView()};
    while (!pending.empty()) {
        View* view = pending.back();
        pending.pop_back();
        if (auto* match = as<ViewClass>(view))
            found.push_back(match);
        // The subviews are pushed last to first, so the first one is taken off next. With subviews
        // A and B the stack gets B, then A, and A's whole subtree is visited before B. The tests
        // that index the result depend on this order.
        for (auto it = view->subviews().rbegin(); it != view->subviews().rend(); ++it)
            pending.push_back(it->get());
    }
    return found;
}

// Each test gets a controller of its own. The settings are declared before the controller, so they
// are set up before it is made and outlast its reference.
class MapViewerController : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureQuarivo();
        controller = make<SRMapViewController>();
        // A failed assertion here keeps the test body from running, but TearDown still runs. That
        // works because the controller already exists by then.
        ASSERT_TRUE(controller->mainWin());
        ASSERT_TRUE(controller->mapView());
        // Output files are noted here instead of being opened on the screen. The function holds
        // this fixture, so it must not be called after the fixture is gone.
        controller->core().setFileOpener([this](const String& path) { opened.push_back(path.utf8()); });
    }
    void TearDown() override { controller->shutdown(); }

    // Runs the request on a section of the towns and waits until its answer is shown.
    void showTowns(const Rect& section = makeRect(8.5, 50.1, 0.04, 0.03))
    {
        // The default section covers longitudes 8.5 to 8.54 and latitudes 50.1 to 50.13. The
        // places and paths of the tests below lie in it. The assertion after the wait leaves just
        // this helper: its failure is recorded, but the calling test goes on.
        controller->displayMapWithVisibleRect(section);
        ASSERT_TRUE(waitForMap());
    }
    // An answer arrives either as a picture or as vector data, so either one ends the wait. Both
    // are then cleared, so the next call waits for a new answer and does not take the old one for
    // it. A test that wants to look at the picture itself must do so before calling this.
    bool waitForMap()
    {
        FBMapView* view = controller->mapView();
        const bool shown = runUntil([view] { return view->image() != nullptr || view->shapeData() != nullptr; });
        view->setImage(nullptr);
        view->setShapeData(nullptr);
        return shown;
    }
    // This is the section the request shows after the server has fitted it, while visibleRect() is
    // the one asked for. Read it after waitForMap(), or it may still belong to the run before.
    Rect section() const { return controller->mapRequest()->visibleMapSection(); }

    MapViewerSettings settings;
    Ref<SRMapViewController> controller;
    std::vector<std::string> opened;
};

TEST_F(MapViewerController, ShowsARunOfTheOwnEngineInTheMapViewerWindow)
{
    showTowns();
    EXPECT_TRUE(as<VIZMapRequest>(controller->mapRequest()));
    EXPECT_TRUE(controller->mainWin()->isVisible());
    // The drawing and the request must name exactly the same section, because places are converted
    // between pixels and degrees with it.
    EXPECT_EQ(controller->mapView()->vectorDrawing().visibleMapSection(), section());
}

TEST_F(MapViewerController, ZoomingInThenOutGivesOnePointThreeFiveTimesAndMovesAnEighth)
{
    showTowns();
    // Each step sets the rectangle from the section shown, which the server then fits to the
    // picture's proportions.
    const Rect start = section();
    // The rectangle is read straight after the step, before the answer comes, so the exact factor
    // can be checked without the server's fitting. Keeping the centre and 0.75 of the width means
    // that an eighth goes at each side: 1 - 2 * 0.125.
    controller->zoomIn(nullptr);
    const Rect zoomedIn = controller->mapRequest()->visibleRect();
    ASSERT_TRUE(waitForMap());
    EXPECT_NEAR(zoomedIn.size.width / start.size.width, 0.75, 1e-6);
    EXPECT_NEAR(zoomedIn.midX(), start.midX(), 1e-6);
    // Zooming out starts from the section now shown, not from the rectangle that zooming in asked
    // for, so its factor is measured against this one.
    const Rect middle = section();
    controller->zoomOut(nullptr);
    const Rect zoomedOut = controller->mapRequest()->visibleRect();
    ASSERT_TRUE(waitForMap());
    EXPECT_NEAR(zoomedOut.size.width / middle.size.width, 1.8, 1e-6);
    EXPECT_NEAR(zoomedOut.size.height / middle.size.height, 1.8, 1e-6);
    // Each factor is taken against its own starting section, so the fitting between the two steps
    // drops out: 0.75 * 1.8 = 1.35.
    EXPECT_NEAR(zoomedIn.size.width / start.size.width * zoomedOut.size.width / middle.size.width, 1.35, 1e-6);

    // One starting section serves both moves, since moving right leaves the latitude alone. A
    // section 0.04 wide moves by 0.005. Moving down lowers the latitude, hence the minus sign.
    // Fitted sections are compared here, so the tolerance is wider than for the zoom factors.
    const Rect before = section();
    controller->moveRight(nullptr);
    ASSERT_TRUE(waitForMap());
    EXPECT_NEAR((section().origin.x - before.origin.x) / before.size.width, 0.125, 1e-4);
    controller->moveDown(nullptr);
    ASSERT_TRUE(waitForMap());
    EXPECT_NEAR((section().origin.y - before.origin.y) / before.size.height, -0.125, 1e-4);
}

TEST_F(MapViewerController, ALargeSelectionZoomsASmallOnePostsItsRectangleOnEarth)
{
    showTowns();
    const Rect start = section();
    std::vector<Rect> posted;
    ObserverToken token = NotificationCenter::defaultCenter().observe(&SRMapViewSelectedGPSRectNotificationName, controller.get(),
        [&posted](Notification& note) { posted.push_back(as<Value>(note.userInfo()->objectForKey("selectedGPSRect"))->rectValue()); });
    FBMapView& view = *controller->mapView();
    const Size size = view.bounds().size;
    // This posts what the view itself would post after a drag. The pixel rectangle travels as text
    // under "rect", while the rectangle on earth that comes back is a Value.
    auto select = [&view](const Rect& pixels) {
        NotificationCenter::defaultCenter().postNotificationName(MapViewSelectedRectNotificationName, &view,
            Dictionary::withEntries({{"rect"_s, textFromRect(pixels)}}).get());
    };

    // This selection is 100 high and larger in area than the 30 by 30 one below, yet it counts as
    // small. Neither the height nor the area alone makes a selection zoom.
    select(makeRect(10, 20, 25, 100));
    ASSERT_EQ(posted.size(), 1u);
    // The centre of the selection, the view's proportions.
    const double width = 25 / size.width * start.size.width;
    // The posted width is the selection's share of the view's width applied to the section. The
    // height does not come from the 100 pixels dragged but from that width and the view's
    // proportions.
    EXPECT_NEAR(posted[0].size.width, width, 1e-9);
    EXPECT_NEAR(posted[0].size.height, size.height * width / size.width, 1e-9);
    // The centre of the pixels is 10 + 25 / 2 = 22.5 across and 20 + 100 / 2 = 70 up. Both are
    // counted from the section's origin, so the vertical direction needs no turning round.
    EXPECT_NEAR(posted[0].midX(), start.origin.x + 22.5 / size.width * start.size.width, 1e-9);
    EXPECT_NEAR(posted[0].midY(), start.origin.y + 70 / size.height * start.size.height, 1e-9);

    select(makeRect(10, 20, 30, 30));
    ASSERT_TRUE(waitForMap());
    // The count is still that of the first selection: one that zooms posts no rectangle.
    EXPECT_EQ(posted.size(), 1u);
    // Only an upper bound is checked, since the server fits the new section to the picture's
    // proportions.
    EXPECT_LT(section().size.width, start.size.width / 2);
}

TEST_F(MapViewerController, PicturesAndPDFPagesAreWrittenPrivatelyAndOpened)
{
    showTowns();
    controller->generatePNG();
    ASSERT_TRUE(runUntil([this] { return opened.size() == 1; }));
    // The output sets its own picture size, whatever the size of the view.
    EXPECT_EQ(controller->mapRequest()->imageSize(), makeSize(1024, 768));
    EXPECT_TRUE(opened[0].ends_with(".png"));
    const auto folder = std::filesystem::path(opened[0]).parent_path();
    // The mask leaves just the permission bits. They must be exactly read, write and search for
    // the owner, with nothing for the group or others.
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);

    controller->generatePDF();
    ASSERT_TRUE(runUntil([this] { return opened.size() == 2; }));
    // The picture has nearly the proportions of an A4 page on its side: 1024 / 723 is about 1.416,
    // and 297 / 210 about 1.414.
    EXPECT_EQ(controller->mapRequest()->imageSize(), makeSize(1024, 723));
    ASSERT_TRUE(opened[1].ends_with(".pdf"));
    // The stream belongs to a shell, so a stream that opens does not yet show that pdfinfo ran;
    // the text read from it does. The quotes keep a path with blanks in one piece.
    FILE* info = popen(("pdfinfo '" + opened[1] + "'").c_str(), "r");
    ASSERT_TRUE(info);
    std::string text;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, info))
        text += buffer;
    pclose(info);
    EXPECT_NE(text.find("\nPages: "), std::string::npos) << text;
    // The searched text is 8 characters long with its line break, so the number is read from just
    // behind it, and stoi skips the blanks that line it up. The leading line break ties the match
    // to the start of a line.
    EXPECT_EQ(std::stoi(text.substr(text.find("\nPages: ") + 8)), 1) << text;
    EXPECT_NE(text.find(" pts (A4)"), std::string::npos) << text;

    // The output run showed nothing in the window: the next run shows again.
    controller->refresh(nullptr);
    ASSERT_TRUE(waitForMap());
}

TEST_F(MapViewerController, TheAnswerOfAnAbortedRunIsNotShownALaterRunsIs)
{
    showTowns();
    FBMapView* view = controller->mapView();
    // The run that the window's first layout schedules (0.5 s after its last resize) goes by.
    runUntil([] { return false; }, 0.7);
    // The scheduled run may have left its map in the view. Without clearing it, the check below
    // would take that map for the answer of the aborted run.
    view->setImage(nullptr);
    view->setShapeData(nullptr);
    // Cancel is pressed while the map is made: the progress panel shows before the answer comes.
    RunLoop::performOnMainThread([] { ProgressIndicatorController::sharedController().cancelPressed(nullptr); }, false);
    // Cancel is already queued when the run starts. Queued after this call, it could come too late
    // to meet the run.
    controller->run();
    EXPECT_FALSE(runUntil([view] { return view->image() != nullptr || view->shapeData() != nullptr; }, 0.5));
    // Nothing is queued this time. The map must appear, which shows that an abort ends with its
    // own run and does not block later ones.
    controller->run();
    ASSERT_TRUE(waitForMap());
}

TEST_F(MapViewerController, TheProgressPanelOfARunSaysItMakesTheMapUnderTheProgramsName)
{
    showTowns();
    ProgressIndicatorController& progress = ProgressIndicatorController::sharedController();
    // Another user's title is left on the shared panel on purpose, so the check fails if the run
    // does not set its own.
    progress.setTitle(&*"Login"_s);
    controller->run();
    // There is no wait before these checks: title and message must be in place when run() returns.
    EXPECT_EQ(progress.panel().title()->utf8(), ProcessInfo::processInfo().processName()->utf8()) << "not the last user's title";
    EXPECT_EQ(progress.messageField().stringValue()->utf8(), SRErrorManager::messageForErrorCode(18, *"Quarivo"_s)->utf8());
    ASSERT_TRUE(waitForMap());
}

TEST_F(MapViewerController, TheWindowKeepsTheMapAtMostTheLargestSide)
{
    Window& window = *controller->mainWin();
    // The difference between the window's frame and the map view is what surrounds the map. The
    // limit holds for the map, so this difference is added to it: a window 40 wider than its map
    // may become 1064 wide when the largest side is 1024.
    const Size frame = window.frame().size;
    const Size view = controller->mapView()->frame().size;
    const Size huge = makeSize(200000, 200000);
    SRMapRequest::setServerType(2);
    EXPECT_EQ(controller->windowWillResizeToSize(&window, huge), makeSize(1024 + frame.width - view.width, 1024 + frame.height - view.height));
    // A size below the limit comes back unchanged; the limit does not round or fit it.
    EXPECT_EQ(controller->windowWillResizeToSize(&window, makeSize(500, 400)), makeSize(500, 400));
    // The largest side depends on the server type in force when the window is resized: 1024 for
    // type 2, 99000 for type 3.
    SRMapRequest::setServerType(3);
    EXPECT_EQ(controller->windowWillResizeToSize(&window, huge), makeSize(99000 + frame.width - view.width, 99000 + frame.height - view.height));
}

TEST_F(MapViewerController, DropsOfMapPresentableObjectsAddThemAndOthersAddNothing)
{
    showTowns();
    const size_t before = controller->mapRequest()->presentableObjects()->count();
    auto place = SRMapPresentableObject::initWithPoint(makePoint(8.52, 50.11));
    auto foreign = make<SRHintPath>();
    // A drop takes two steps, as when a person lets go: the view says whether it accepts the
    // pasteboard, then the controller takes the objects. No array from the second step counts as 0
    // objects taken.
    const auto drop = [this](const char* type, Object* contents) {
        Ref<Pasteboard> pasteboard = Pasteboard::pasteboardWithName(*"MapViewerDropTest"_s);
        // The type is declared before its data is set, as a pasteboard expects.
        pasteboard->declareTypes(*Array::withObjects({String::withUTF8(type)}), nullptr);
        pasteboard->setData(SRSerializer::serializedObject(contents).get(), *String::withUTF8(type));
        auto info = make<DraggingInfo>(*pasteboard, nullptr, DragOperationCopy, controller->mainWin());
        FBMapView& view = *controller->mapView();
        const bool performed = view.performDragOperation(info.get());
        Ref<Array> taken = controller->concludeDragOperation(info.get(), &view);
        return std::make_pair(performed, taken ? taken->count() : 0);
    };
    struct Case {
        const char* what;
        const char* type;
        Ref<Object> contents;
        bool performed;
        size_t taken;
    };
    // The pasteboard type decides whether the drop is performed, and the class of each object
    // decides whether it is added. The second case shows the difference: it is performed, yet adds
    // nothing.
    const Case cases[] = {
        {"another type", "NSStringPboardType", Array::withObjects({place}), false, 0},
        {"another class", "SRMapPresentableObjectPboardType", Array::withObjects({foreign}), true, 0},
        {"a map-presentable object", "SRMapPresentableObjectPboardType", Array::withObjects({place}), true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [performed, taken] = drop(c.type, c.contents.get());
        EXPECT_EQ(performed, c.performed);
        EXPECT_EQ(taken, c.taken);
        // The count from before the loop stays valid because just the last case adds an object. A
        // new case behind it would have to allow for that one.
        EXPECT_EQ(controller->mapRequest()->presentableObjects()->count(), before + c.taken);
    }
    ASSERT_TRUE(waitForMap());
}

TEST_F(MapViewerController, ResizeStepsRunOnceHalfASecondLaterOrRedrawVectorDataWithoutARequest)
{
    showTowns();
    // The run scheduled by the window's first layout must be over before answers are counted, or
    // it would be counted too.
    runUntil([] { return false; }, 0.7);
    size_t answers = 0;
    ObserverToken token = NotificationCenter::defaultCenter().observe(&SRMapRequestResponseAvailableNotificationName, controller->mapRequest(),
        [&answers](Notification&) { ++answers; });
    // Each step puts the run off again, so the five leave one run, due half a second after the
    // last step.
    for (int step = 0; step < 5; ++step)
        controller->windowDidResize(nullptr);
    // No answer may come within 0.3 s, and one must come within 2 s. The further 0.7 s is longer
    // than the delay, so a second run left waiting would show up in the count.
    EXPECT_FALSE(runUntil([&answers] { return answers > 0; }, 0.3));
    EXPECT_TRUE(runUntil([&answers] { return answers > 0; }, 2));
    runUntil([] { return false; }, 0.7);
    EXPECT_EQ(answers, 1u);

    UserDefaults::standardUserDefaults().setObjectForKey("YES"_s.get(), *"OSM_USEVECTOR"_s);
    answers = 0;
    controller->windowDidResize(nullptr);
    EXPECT_TRUE(controller->mapView()->isOSMDrawing());
    // The wait is longer than the half-second delay, so a run that was merely put off would be
    // noticed.
    EXPECT_FALSE(runUntil([&answers] { return answers > 0; }, 0.8));
}

TEST_F(MapViewerController, AShiftDragOverTwoPlacesSendsTheirIdentitiesToTheClient)
{
    auto client = make<RecordingMapClient>();
    controller->setGenericMapViewClient(client.get());
    Array::Elements places;
    // Two places inside the dragged rectangle, one outside.
    const std::pair<uint32_t, double> keysAndLongitudes[] = {{7, 8.51}, {8, 8.52}, {9, 8.535}};
    for (const auto& [key, x] : keysAndLongitudes) {
        auto place = SRMapPresentableObject::initWithPoint(makePoint(x, 50.115));
        // The identity goes into the place as text, and the recording client turns what it
        // receives into text again, so the two can be compared directly.
        place->setObjectStringIdentifier(OVObjectID::objectIDWithIdentifier(1, key)->stringRepresentation().get());
        places.push_back(place);
    }
    controller->displayMapForPresentableObjects(Array::withElements(std::move(places)).get());
    // The section is set by hand after the places are given, so the drag below does not depend on
    // what the controller would choose to fit them.
    controller->mapRequest()->setVisibleRect(makeRect(8.5, 50.1, 0.04, 0.03));
    controller->run();
    ASSERT_TRUE(waitForMap());
    SRMapRequest& request = *controller->mapRequest();
    const Size size = controller->mapView()->bounds().size;
    // The corners are given in degrees and turned into pixels, so the test holds for any view
    // size. The rectangle covers 8.505 to 8.525 by 50.105 to 50.125: the places at 8.51 and 8.52
    // lie in it, the one at 8.535 does not.
    const Point first = request.pixelFromGPS(makePoint(8.505, 50.105), size);
    const Point last = request.pixelFromGPS(makePoint(8.525, 50.125), size);
    // The view fills the window's left side below its top: a person's pixels from the window's top left.
    Window& window = *controller->mainWin();
    const Point from = controller->mapView()->convertPointToView(first, nullptr);
    const Point to = controller->mapView()->convertPointToView(last, nullptr);
    const double high = window.contentView()->bounds().size.height;
    // Window points count upwards from the bottom, posted ones downwards from the top. In a
    // content view 600 high, a point at 100 is posted at 500.
    postMousePress(window, from.x, high - from.y, Qt::LeftButton, Qt::ShiftModifier);
    postMouseMove(window, from.x, high - from.y, Qt::LeftButton);
    postMouseMove(window, to.x, high - to.y, Qt::LeftButton);
    postMouseRelease(window, to.x, high - to.y, Qt::LeftButton, Qt::ShiftModifier);
    // The input has just been queued so far; the client hears of the selection when it is
    // delivered.
    deliverPostedInput();
    // The whole drag must give one selection with both identities, not one for each place or each
    // move.
    ASSERT_EQ(client->selections.size(), 1u);
    EXPECT_EQ(client->selections[0], OVObjectID::objectIDWithIdentifier(1, 7)->stringRepresentation()->utf8() + " "
        + OVObjectID::objectIDWithIdentifier(1, 8)->stringRepresentation()->utf8());
}

TEST_F(MapViewerController, ASmallSelectionSelectsTheHintPathsWithANodeInside)
{
    showTowns();
    SRMapRequest& request = *controller->mapRequest();
    const auto path = [&request](std::initializer_list<Point> points) {
        Array::Elements nodes;
        for (Point point : points)
            nodes.push_back(SRMapNode::nodeWithPoint(point));
        request.addHintPathForNodeArray(Array::withElements(std::move(nodes)).get());
    };
    // The rectangle selected below covers 8.512 to 8.517 by 50.112 to 50.117. The first path has
    // its second node in it, the third its first node, and the second path none. One node inside
    // is therefore enough, and rows 0 and 2 are selected.
    path({{8.505, 50.105}, {8.515, 50.115}});
    path({{8.535, 50.125}, {8.538, 50.128}});
    path({{8.514, 50.114}, {8.530, 50.105}});
    // The rectangle on earth is posted directly in the controller's name, so neither pixels nor
    // the view take part in this test.
    NotificationCenter::defaultCenter().postNotificationName(SRMapViewSelectedGPSRectNotificationName, controller.get(),
        Dictionary::withEntries({{"selectedGPSRect"_s, Value::valueWithRect(makeRect(8.512, 50.112, 0.005, 0.005))}}).get());
    TableView* table = controller->presentableObjectsTableView();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->selectedRowIndexes(), (std::set<long> {0, 2}));
}

TEST_F(MapViewerController, RunTurnsTheRequestIntoTheKindTheSettingsAndItsWidthChoose)
{
    // A map&guide server that refuses: its requests fail at once, with a beep and message 17.
    const std::string refusing = std::to_string(unusedTCPPort());
    struct Case {
        const char* what;
        const char* port;
        const char* address;
        int32_t serverType;
        bool ownEngineBefore;
        double width;
        bool ownEngineAfter;
    };
    // Port and address are not treated alike: a port without an address gives the own engine,
    // while an address without a port leaves a map&guide request as it is. The cases point into
    // the text of the refusing port, which must outlive them.
    const Case cases[] = {
        {"a map&guide server, wider than its frontier", refusing.c_str(), "127.0.0.1", 3, true, 2000, false},
        {"a map&guide server, a map&guide request wider than the frontier", refusing.c_str(), "127.0.0.1", 3, false, 2000, false},
        {"a map&guide server, narrower than the frontier: the current kind", refusing.c_str(), "127.0.0.1", 3, false, 0.04, true},
        {"a map&guide port without address", refusing.c_str(), "", 3, false, 2000, true},
        {"no map&guide server, server type 0", "", "", 0, false, 0.04, true},
        {"no map&guide server, an address kept for a map&guide request", "", "127.0.0.1", 3, false, 0.04, false},
        {"no map&guide server at all", "", "", 3, false, 0.04, true},
    };
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        defaults.setObjectForKey(String::withUTF8(c.port).get(), *"SRMapRequest_PORT"_s);
        defaults.setObjectForKey(String::withUTF8(c.address).get(), *"SRMapRequest_IPADDRESS"_s);
        SRMapRequest::setServerType(c.serverType);
        Ref<SRMapRequest> request = c.ownEngineBefore ? Ref<SRMapRequest>(make<VIZMapRequest>()) : make<SRMapRequest>();
        request->setVisibleRect(makeRect(8.5, 50.1, c.width, 0.03));
        // The controller may put a request of another kind in place of the one given, so the
        // checks ask the controller for its request and use the old one just for comparison.
        controller->displayMapForMapRequest(request.get());
        EXPECT_EQ(as<VIZMapRequest>(controller->mapRequest()) != nullptr, c.ownEngineAfter);
        // The own engine's request is also an SRMapRequest, so a cast could not tell the two kinds
        // apart. The exact class is compared instead.
        EXPECT_EQ(&controller->mapRequest()->objectClass() == &SRMapRequest::staticClass(), !c.ownEngineAfter);
        EXPECT_EQ(controller->mapRequest()->visibleRect().size.width, request->visibleRect().size.width) << "the section goes along";
        // The run gets a moment to start and is then aborted, so it does not reach into the next
        // case.
        runUntil([] { return false; }, 0.1);
        controller->abortMapCreation();
    }
    // These two keys are set without a scope that restores them, so they are removed by hand. The
    // loop has no check that leaves the test early, which would skip this.
    defaults.removeObjectForKey(*"SRMapRequest_PORT"_s);
    defaults.removeObjectForKey(*"SRMapRequest_IPADDRESS"_s);
}

TEST_F(MapViewerController, TheServerPopUpChoosesTheKindAndRunsTheRequestOfIt)
{
    showTowns();
    auto popUps = mapViewerViews<PopUpButton>(*controller->mainWin());
    ASSERT_EQ(popUps.size(), 1u);
    PopUpButton& servers = *popUps[0];
    // Selecting an item in code does not send the action by itself, so it is sent here as a
    // person's choice would send it.
    const auto choose = [&servers](size_t item) {
        servers.selectItemAtIndex(item);
        servers.sendAction(servers.action(), servers.target());
    };
    // The map&guide kind with a map&guide server configured (one that refuses).
    ScopedUserDefault port("SRMapRequest_PORT", String::withUTF8(std::to_string(unusedTCPPort())));
    ScopedUserDefault address("SRMapRequest_IPADDRESS", "127.0.0.1"_s);
    choose(0);
    EXPECT_EQ(SRMapRequest::mapserver(), 0);
    EXPECT_FALSE(controller->mapView()->drawInDrawRect());
    EXPECT_EQ(&controller->mapRequest()->objectClass(), &SRMapRequest::staticClass()) << "the request of map&guide";
    // The server type for addresses is set to another value first, so the 3 found below must come
    // from the pop-up.
    SRLocateRequest::setServerType(0);
    // The item's position is not the server type: the item at index 2 chooses type 3.
    choose(2);
    EXPECT_EQ(SRMapRequest::serverType(), 3);
    EXPECT_TRUE(controller->mapView()->drawInDrawRect()) << "vector data are drawn by the view";
    EXPECT_EQ(SRLocateRequest::serverType(), 3) << "addresses and routes from the own engine too";
    EXPECT_EQ(SRRouteRequest::serverType(), 3);
    ASSERT_TRUE(as<VIZMapRequest>(controller->mapRequest()));
    EXPECT_TRUE(waitForMap()) << "and it runs";
}

TEST_F(MapViewerController, AClickShowsItsLongitudeAndLatitude)
{
    showTowns();
    const Rect shown = section();
    FBMapView& view = *controller->mapView();
    Window& window = *controller->mainWin();
    // Press and release fall on the same point, so this is a click and not a selection.
    const Point middle = view.convertPointToView(makePoint(view.bounds().size.width / 2, view.bounds().size.height / 2), nullptr);
    const double high = window.contentView()->bounds().size.height;
    postMousePress(window, middle.x, high - middle.y);
    postMouseRelease(window, middle.x, high - middle.y);
    deliverPostedInput();
    auto fields = mapViewerViews<TextField>(window);
    // The fields that show a number (the others are labels).
    std::vector<double> values;
    for (TextField* field : fields) {
        const std::string text = field->stringValue()->utf8();
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        // A text counts as a number when strtod has read all of it: "8.52" counts, "8.52 km" does
        // not. The test for an empty text is needed because strtod reads nothing there and stops
        // at its end as well.
        if (!text.empty() && end == text.c_str() + text.size())
            values.push_back(value);
    }
    // The fields come in the order of the views, longitude first. The tolerance is the width of
    // one pixel plus a little for rounding: a section 0.04 wide in a view of 800 pixels gives
    // 0.00005 + 0.00001.
    ASSERT_EQ(values.size(), 2u) << "longitude and latitude";
    // The middle of the view is the middle of the section, within a pixel.
    EXPECT_NEAR(values[0], shown.midX(), shown.size.width / view.bounds().size.width + 1e-5);
    EXPECT_NEAR(values[1], shown.midY(), shown.size.height / view.bounds().size.height + 1e-5);
}

TEST_F(MapViewerController, ARouteResponseIsShownWithItsObjectsInTheSectionSetBefore)
{
    controller->mapRequestForRect(makeRect(8.5, 50.1, 0.04, 0.03));
    auto response = make<SRRouteResponse>();
    for (Point point : {makePoint(8.505, 50.105), makePoint(8.515, 50.11), makePoint(8.53, 50.12)})
        response->nodes()->addObject(SRMapNode::nodeWithPoint(point).get());
    auto places = Array::withObjects({SRMapPresentableObject::initWithPoint(makePoint(8.505, 50.105)),
        SRMapPresentableObject::initWithPoint(makePoint(8.53, 50.12))});
    controller->displayMapForRouteResponse(response.get(), places.get());
    // The reference is used again after the next call, which must therefore go on with this same
    // request and not replace it.
    SRMapRequest& request = *controller->mapRequest();
    ASSERT_EQ(request.hintPaths()->count(), 1u);
    EXPECT_EQ(as<SRHintPath>(request.hintPaths()->objectAtIndex(0))->nodes()->count(), 3u);
    EXPECT_EQ(request.presentableObjects()->count(), 2u);
    EXPECT_EQ(request.visibleRect(), makeRect(8.5, 50.1, 0.04, 0.03)) << "the section is kept";
    EXPECT_EQ(controller->presentableObjectsTableView()->numberOfRows(), 1) << "the table lists the route";
    ASSERT_TRUE(waitForMap());

    // Without a response only the objects come.
    controller->displayMapForRouteResponse(nullptr, Array::withObjects({SRMapPresentableObject::initWithPoint(makePoint(8.52, 50.11))}).get());
    // The call without a response adds to what is there: the route stays, and the new place joins
    // the two before it.
    EXPECT_EQ(request.hintPaths()->count(), 1u);
    EXPECT_EQ(request.presentableObjects()->count(), 3u);
    ASSERT_TRUE(waitForMap());
}

TEST_F(MapViewerController, AnOutputFolderThatCannotBeWrittenOpensNothingAndEndsTheOutput)
{
    showTowns();
    const std::filesystem::path folder = SRMapViewRequestCore::outputFolder()->utf8();
    // A file where the folder was: nothing can be written there, not even by the super user.
    std::filesystem::remove_all(folder);
    std::FILE* blocker = std::fopen(folder.c_str(), "w");
    ASSERT_TRUE(blocker);
    std::fclose(blocker);
    controller->generatePNG();
    // The output's answer comes first; the map of the refresh after it is shown, not written.
    controller->refresh(nullptr);
    // The result is kept and checked after the folder is back. An assertion here would leave the
    // test with a file in the folder's place, and later outputs would fail.
    const bool shown = waitForMap();
    std::filesystem::remove(folder);
    std::filesystem::create_directory(folder);
    // A new folder gets its permissions from the process's mask, so they are set to the owner
    // alone, as the output test expects them.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(opened.empty());
}

TEST_F(MapViewerController, RestartingAMapServiceAsksTheRescueServiceOnItsHost)
{
    auto rescue = make<RecordingMapServiceRescue>();
    int port = 0;
    Ref<SRConnection> server = SRConnection::createConnectionForObject(rescue, &varnocRescueProtocol(), port);
    ASSERT_TRUE(server);
    ScopedUserDefault rescuePort("RescueService_PORT", Number::numberWithInt(port));
    // The client waits for the rescue service's root, which this thread serves.
    bool sent = false;
    runClient([&sent] { sent = askMapServiceRescue("127.0.0.1"_s.get(), "killOSMService"); });
    EXPECT_TRUE(sent);
    // A true result tells that the call was sent, not that it was carried out, so the recording is
    // waited for.
    ASSERT_TRUE(runUntil([&rescue] { return !rescue->calls.empty(); }));
    EXPECT_EQ(rescue->calls, std::vector<std::string> {"killOSMService"});

    // Without a host, or without a rescue service on it: a beep, and nothing is sent.
    const unsigned long beeps = Application::beepCount();
    ScopedUserDefault noHost("OSM_SERVER", ""_s);
    controller->restartOSM();
    EXPECT_EQ(Application::beepCount(), beeps + 1);
    ScopedUserDefault umnHost("Durozuzo_IPADDRESS", "127.0.0.1"_s);
    // The same key is set a second time while the first setting is in force. Local objects end in
    // reverse order, so this one ends before the first.
    ScopedUserDefault closedPort("RescueService_PORT", Number::numberWithInt(unusedTCPPort()));
    controller->restartUMN();
    EXPECT_EQ(Application::beepCount(), beeps + 2);
    // A call sent by mistake gets time to arrive before the count is checked.
    runUntil([] { return false; }, 0.2);
    EXPECT_EQ(rescue->calls.size(), 1u);
}

TEST(MapViewerShared, DeregisteringAClientOfTheClassMakesNoViewer)
{
    // The shared viewer lives on between tests in one process, so the check means something just
    // while none has been made. It asks for an existing viewer, because asking for the shared one
    // could make it.
    if (SRMapViewController::existingSharedController())
        GTEST_SKIP() << "an earlier test made the shared viewer";
    auto client = make<Object>();
    SRMapViewController::deregisterGenericMapViewClientOfShared(client.get());
    EXPECT_EQ(SRMapViewController::existingSharedController(), nullptr);
}

} // namespace
