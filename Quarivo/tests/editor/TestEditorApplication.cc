// The editor application of the editor-application tests. Started with its path, the port of the
// application's server and its token, it serves OVObjectEditorApplicationProtocol on a port of its
// own, registers that port through SRConnection::registerProcessAtPort and then serves until it is
// ended or its parent goes. It appends a line to the file named by TESSARINE_TEST_EDITOR_RECORD
// for its registration and each call: "registration answered", "keepAlive",
// "establishDatabaseConnection <database name> <application name>" ("-" for none),
// "edit <representation>". TESSARINE_TEST_EDITOR_TOKEN, when set, replaces the token it registers
// with ("none": it registers without one).

#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Quarivo/Application/SREditorApplicationConnection.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

void record(const std::string& line)
{
    if (const char* file = std::getenv("TESSARINE_TEST_EDITOR_RECORD"))
        std::ofstream(file, std::ios::app) << line << '\n';
}

std::string textOrDash(Object* value)
{
    auto* text = as<String>(value);
    return text ? text->utf8() : "-";
}

} // namespace

class TestEditorApplication : public Object {
    OBJECT_CLASS(TestEditorApplication)
public:
    void keepAlive() { record("keepAlive"); }
    void establishDatabaseConnection(Dictionary* connectionDictionary, String* applicationName)
    {
        record("establishDatabaseConnection " + textOrDash(connectionDictionary ? connectionDictionary->objectForKey("databaseName") : nullptr)
            + " " + textOrDash(applicationName));
    }
    void editObjectWithObjectIDRepresentation(String* representation) { record("edit " + textOrDash(representation)); }
};

DEFINE_CLASS(TestEditorApplication, Object,
    c.method("keepAlive", &TestEditorApplication::keepAlive);
    c.method("establishDatabaseConnection:application:", &TestEditorApplication::establishDatabaseConnection);
    c.method("editObjectWithObjectIDRepresentation:", &TestEditorApplication::editObjectWithObjectIDRepresentation););

int main(int argc, char** argv)
{
    ProcessInfo::setArguments(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s path port token\n", argv[0]);
        return 2;
    }
    const pid_t parent = getppid();
    auto token = String::withUTF8(argv[3]);
    if (const char* replaced = std::getenv("TESSARINE_TEST_EDITOR_TOKEN"))
        token = std::string(replaced) == "none" ? nullptr : String::withUTF8(replaced);
    Ref<SRConnection> server;
    try {
        server = SRConnection::registerProcessAtPort(std::atoi(argv[2]), *"localhost"_s, *String::withUTF8(argv[1]),
            make<TestEditorApplication>(), &objectEditorApplicationProtocol(), token.get());
    } catch (const Exception& exception) {
        std::fprintf(stderr, "registering failed: %s\n", exception.what());
    }
    if (!server)
        return 1;
    record("registration answered");
    auto watch = make<Timer>(0.2, true, [parent](Timer&) {
        if (getppid() != parent)
            RunLoop::main().stop();
    });
    RunLoop::main().addTimer(*watch);
    RunLoop::main().run();
    return 0;
}
