// The program's controller, offscreen, on a home folder of its own: from the start to the connect
// panel (goal: at most 1 s), a warm log-on from the panel's OK to the filled forms menu (goal: at
// most 1 s), and a first start's log-on with the schema and the import. Anchor: a bare window of
// the window layer made and shown. Report the medians of five runs:
// --benchmark_repetitions=5 --benchmark_report_aggregates_only=true.

#include "Appterra/Desktop/Panels/ConnectController.h"
#include "Baserik/Logging/SRLogSink.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Entavo/tests/ChannelTestSupport.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Windows/Window.h"
#include "Tessarine/Controller/Controller.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {

using BenchClock = std::chrono::steady_clock;

const bool benchOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

double secondsBetween(BenchClock::time_point from, BenchClock::time_point to) { return std::chrono::duration<double>(to - from).count(); }

// A fresh home folder while it lives; the program's database is made in it at the first start.
struct BenchHome {
    ScratchFolder folder;
    ScopedHome home {*folder.path};
};

struct LaunchTimes {
    double toPanel = 0;
    double panelToMenu = 0;
    bool loggedOn = false;
};

// One start of the controller whose connect panel is confirmed as it stands (ROOT) once shown.
LaunchTimes launchAndConfirm()
{
    Application::sharedApplication();
    registerResourceBundle(Bundle::bundleWithPath(*String::withUTF8(TESSARINE_APPLICATION_DIR)).get(), String::withUTF8("Tessarine").get());
    LaunchTimes times;
    BenchClock::time_point confirmed;
    const auto started = BenchClock::now();
    auto confirm = make<Timer>(0.001, true, [&](Timer& timer) {
        if (!Application::sharedApplication().modalWindow())
            return;
        confirmed = BenchClock::now();
        times.toPanel = secondsBetween(started, confirmed);
        timer.invalidate();
        ConnectController::controller().stopModal(nullptr);
    });
    RunLoop::main().addTimer(*confirm, ModalPanelRunLoopMode);
    auto controller = make<Controller>();
    auto formMenu = make<Menu>(*String::withUTF8("Forms"));
    controller->setFormMenu(formMenu.get());
    controller->applicationDidFinishLaunching();
    times.panelToMenu = secondsBetween(confirmed, BenchClock::now());
    times.loggedOn = controller->databaseConnection() && formMenu->numberOfItems() > 0;
    confirm->invalidate();
    for (const char* key : {"forceUpdate", "lastUser", "users"})
        UserDefaults::standardUserDefaults().removeObjectForKey(*String::withUTF8(key));
    return times;
}

void BM_WarmStartToPanelAndLogOnToFormsMenu(benchmark::State& state)
{
    setLogSink([](const String&) {});
    BenchHome home;
    if (!launchAndConfirm().loggedOn) {
        state.SkipWithError("the first start did not log on");
        return;
    }
    double toPanel = 0;
    double toMenu = 0;
    for (auto _ : state) {
        LaunchTimes times = launchAndConfirm();
        if (!times.loggedOn) {
            state.SkipWithError("the warm start did not log on");
            break;
        }
        toPanel += times.toPanel;
        toMenu += times.panelToMenu;
        state.SetIterationTime(times.toPanel + times.panelToMenu);
    }
    state.counters["start_to_panel_ms"] = benchmark::Counter(1000 * toPanel, benchmark::Counter::kAvgIterations);
    state.counters["log_on_to_menu_ms"] = benchmark::Counter(1000 * toMenu, benchmark::Counter::kAvgIterations);
    setLogSink(nullptr);
}
BENCHMARK(BM_WarmStartToPanelAndLogOnToFormsMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FirstStartLogOnWithSchemaAndImport(benchmark::State& state)
{
    setLogSink([](const String&) {});
    for (auto _ : state) {
        BenchHome home;
        LaunchTimes times = launchAndConfirm();
        if (!times.loggedOn) {
            state.SkipWithError("the first start did not log on");
            break;
        }
        state.SetIterationTime(times.panelToMenu);
    }
    setLogSink(nullptr);
}
BENCHMARK(BM_FirstStartLogOnWithSchemaAndImport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The anchor: a bare titled window of the window layer, made and shown.
void BM_BareWindowShown(benchmark::State& state)
{
    Application::sharedApplication();
    for (auto _ : state) {
        auto window = make<Window>(makeRect(80, 80, 420, 300), TitledWindowMask);
        window->makeKeyAndOrderFront(nullptr);
        RunLoop::main().runOnce(0);
        benchmark::DoNotOptimize(window->isVisible());
        window->orderOut(nullptr);
    }
}
BENCHMARK(BM_BareWindowShown)->Unit(benchmark::kMillisecond);

} // namespace
