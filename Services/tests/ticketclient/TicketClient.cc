// Process A of the change-propagation tests: an application context on the notes file, told of
// tickets by polling or by multicast, that saves changes and prints what it sees:
//
//     TicketClient file servicePort polling|multicast:<udpPort> changes
//         saves "changed" on note 1, a new note "new" and the deletion of note 2, then "later" on
//         note 1 in a second save; prints "import <name of note 1>" after each import of its own
//         tickets and "done" once both were imported
//     TicketClient file servicePort polling|multicast:<udpPort> offline
//         saves "offline" on note 1 and prints "saved", then "registered" once the service gave
//         the save its ticket
//     TicketClient file servicePort polling5 renames
//         polls at the default interval and renames note 1 ten times ("v1" to "v10"), 0.4 s
//         apart, then prints "name <name of note 1>" once all ten tickets came back

#include "Services/tests/TicketTestModel.h"

#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Number.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace {

constexpr double WaitLimitSeconds = 60;

void setDefault(const char* key, Ref<Object> value) { UserDefaults::standardUserDefaults().setObjectForKey(value.get(), *text(key)); }

// Runs the main loop until the condition holds; NO when the limit passed first.
bool runUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(WaitLimitSeconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        RunLoop::main().runOnce(0.05);
    }
    return true;
}

Ref<OVObject> note(OVDatabaseEditingContext& context, int key)
{
    return context.objectWithPrimaryKey(Number::numberWithInt(key).get(), *text("Test_Note"));
}

void saveOrExit(OVDatabaseEditingContext& context)
{
    try {
        context.saveChanges();
    } catch (const Exception& exception) {
        std::printf("failed %s\n", exception.reason().utf8().c_str());
        std::exit(1);
    }
}

int saveChangesAndWatchReflections(OVApplicationContext& context)
{
    auto first = note(context, 1);
    first->takeValueForKey(text("changed").get(), &"name"_key);
    auto created = context.createObjectForEntity(context.model()->entityNamed(*text("Test_Note")).get());
    context.insertObject(*created);
    created->takeValueForKey(text("new").get(), &"name"_key);
    context.deleteObject(*note(context, 2));
    saveOrExit(context);
    first->takeValueForKey(text("later").get(), &"name"_key);
    saveOrExit(context);
    std::fflush(stdout);

    int ownImports = 0;
    auto observer = NotificationCenter::defaultCenter().observe(&OVEditingContextDidImportTicketNotification, &context, [&](Notification& done) {
        auto* ticket = done.userInfo() ? done.userInfo()->objectForKey("ticket") : nullptr;
        if (!ticket || !context.currentUDPTickets()->containsObject(ticket))
            return;
        ++ownImports;
        std::printf("import %s\n", descriptionOf(first->valueForKey("name"_key).get())->utf8().c_str());
        std::fflush(stdout);
    });
    if (!runUntil([&] { return ownImports >= 2; })) {
        std::printf("timeout after %d imports\n", ownImports);
        return 1;
    }
    std::printf("done\n");
    return 0;
}

int renameTenTimes(OVApplicationContext& context)
{
    constexpr int Renames = 10;
    int imports = 0;
    auto observer = NotificationCenter::defaultCenter().observe(&OVEditingContextDidImportTicketNotification, &context,
        [&](Notification&) { ++imports; });
    auto first = note(context, 1);
    for (int round = 1; round <= Renames; ++round) {
        first->takeValueForKey(String::withUTF8("v" + std::to_string(round)).get(), &"name"_key);
        saveOrExit(context);
        const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
        while (std::chrono::steady_clock::now() < next)
            RunLoop::main().runOnce(0.05);
    }
    if (!runUntil([&] { return imports >= Renames; })) {
        std::printf("timeout after %d imports\n", imports);
        return 1;
    }
    std::printf("name %s\n", descriptionOf(first->valueForKey("name"_key).get())->utf8().c_str());
    return 0;
}

int saveWhileServiceIsAway(OVApplicationContext& context)
{
    note(context, 1)->takeValueForKey(text("offline").get(), &"name"_key);
    saveOrExit(context);
    std::printf("saved\n");
    std::fflush(stdout);
    if (!runUntil([&] { return context.currentUDPTickets()->count() > 0; })) {
        std::printf("timeout\n");
        return 1;
    }
    std::printf("registered\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    ProcessInfo::setArguments(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s file servicePort polling|polling5|multicast:<udpPort> changes|offline|renames\n", argv[0]);
        return 2;
    }
    setDefault("UDP_SERVICE_HOST", text("127.0.0.1"));
    setDefault("UDP_SERVICE_PORT", text(argv[2]));
    const std::string mode = argv[3];
    if (mode == "polling" || mode == "polling5") {
        setDefault("UDP_POLLING", text("YES"));
        if (mode == "polling")
            setDefault("UDP_POLLING_INTERVAL", text("0.1"));
    } else {
        setDefault("UDP_MULTICAST_PORT", text(mode.substr(mode.find(':') + 1).c_str()));
    }
    auto context = make<OVApplicationContext>();
    if (!context->initWithModel(ticketTestModel(*text(argv[1])).get(), true)) {
        std::fprintf(stderr, "no log-on to %s\n", argv[1]);
        return 1;
    }
    OVEditingContext::setUDPBroadcastingEnabled(true);
    const std::string scenario = argv[4];
    const int status = scenario == "changes" ? saveChangesAndWatchReflections(*context)
        : scenario == "renames"              ? renameTenTimes(*context)
                                             : saveWhileServiceIsAway(*context);
    context->shutdown();
    runUntil([&] { return !context->handleUDPTrafficInBackgroundThreadIsRunning(); });
    return status;
}
