// The rescue service of the map servers as the map windows' tests and visible checks meet it (the
// real one lies outside the system and ends a map service): it serves the rescue protocol on a
// free port, writes that port to the port file and appends the name of each operation it is sent
// as a line to the record file. It serves until it is ended or its parent goes.
// Usage: MapServiceRescueStandIn <port file> <record file>

#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Quarivo/MapViewer/SRMapServiceRescue.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

class RecordingRescueService : public Object {
    OBJECT_CLASS(RecordingRescueService)
public:
    void killUMNService() { record("killUMNService"); }
    void killOSMService() { record("killOSMService"); }
    std::string recordFile;

private:
    void record(const char* operation) const { std::ofstream(recordFile, std::ios::app) << operation << '\n'; }
};

DEFINE_CLASS(RecordingRescueService, Object,
    c.method("killUMNService", &RecordingRescueService::killUMNService);
    c.method("killOSMService", &RecordingRescueService::killOSMService););

int main(int argc, char** argv)
{
    ProcessInfo::setArguments(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <port file> <record file>\n", argv[0]);
        return 2;
    }
    const pid_t parent = getppid();
    auto service = make<RecordingRescueService>();
    service->recordFile = argv[2];
    int port = 0;
    Ref<SRConnection> server = SRConnection::createConnectionForObject(service, &varnocRescueProtocol(), port);
    if (!server) {
        std::fprintf(stderr, "no port to serve on\n");
        return 1;
    }
    // Written whole or not at all: the reader takes the first number it finds.
    const std::string written = std::string(argv[1]) + ".part";
    std::ofstream(written) << port << '\n';
    std::filesystem::rename(written, argv[1]);
    auto watch = make<Timer>(0.2, true, [parent](Timer&) {
        if (getppid() != parent)
            RunLoop::main().stop();
    });
    RunLoop::main().addTimer(*watch);
    RunLoop::main().run();
    return 0;
}
