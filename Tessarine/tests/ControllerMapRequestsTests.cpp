// The application's requests for maps, routes and addresses after the launch: those of the own map
// engine; with map port 0 and map data on this machine the maps are drawn inside the application.

#include "Baserik/Locating/SRLocateRequest.h"
#include "Baserik/Maps/SRMapResponse.h"
#include "Baserik/Routing/SRRouteRequest.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Mapestra/Locating/VIZLocateRequest.h"
#include "Mapestra/MapClient/VIZMapRequest.h"
#include "Mapestra/RouteClient/SRESMRouteRequest.h"
#include "Mapestra/tests/MapServerTestSupport.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Values/Number.h"
#include "Tessarine/tests/ControllerTestSupport.h"

// The test program calls the engine itself; the application program only finds its classes by
// name, so it must load the engine without any call into it.
TEST(ApplicationProgram, LoadsTheMapEngine)
{
    Ref<Data> output;
    const auto arguments = Array::withObjects({String::withUTF8(TEST_BINARY_DIR "/bin/Tessarine.app/Tessarine")});
    ASSERT_EQ(Task::run(*"/usr/bin/ldd"_s, arguments.get(), nullptr, &output, nullptr), 0);
    EXPECT_NE(std::string(output->view()).find("libMapestra.so"), std::string::npos);
}

TEST_F(ControllerTest, AfterTheLaunchTheOwnEngineAnswersAndLocalMapDataIsDrawnInsideTheApplication)
{
    launch();
    ASSERT_TRUE(controller->databaseConnection());
    EXPECT_TRUE(as<SRESMRouteRequest>(SRRouteRequest::create()));
    EXPECT_TRUE(as<VIZLocateRequest>(SRLocateRequest::createLocateRequest()));
    EXPECT_TRUE(as<VIZLocateReverseRequest>(SRLocateRequest::createLocateReverseRequest()));

    const LocalMapDataRoot data(17, 2, 12);
    const RootPrefixScope root(*data.root());
    const ScopedUserDefault port("OSM_PORT", Number::numberWithInt(0));
    auto request = as<VIZMapRequest>(SRMapRequest::createMapRequest());
    ASSERT_TRUE(request) << "the launch chose the own map server";
    request->setImageSize(makeSize(400, 300));
    request->setVisibleRect(makeRect(8.5, 50.1, 0.04, 0.03));
    Ref<SRMapResponse> response = request->executeRequest();
    ASSERT_TRUE(response);
    EXPECT_FALSE(response->errorMessage());
    EXPECT_TRUE(response->shapeData() && response->shapeData()->length() > 0) << "the launch switched vector maps on";
    EXPECT_TRUE(log.contains("Creating VIZMapServerController in local mode ..."));
}
