// The shared carrier form of 200 elements (ElementCarriersBenchGround.h) in an FBFormWindow
// offscreen:
// - one component change: the notification, the layout of every carrier and the redraw of the
//   surface (goal: at most 16 ms);
// - opening the form for design: window, carriers, layout and first paint (goal: at most 300 ms);
// - switching it to data mode, power-up and fetch (goal: at most 200 ms), and back to design mode
//   (goal: at most 100 ms).
// Anchor in the same run: the same description opened as a markup window (layout, bindings, fetch,
// first paint). Each figure is the time of the step alone (manual time); what the step leaves
// queued runs untimed.
// Beside them the description's markup text loaded into live objects (goal: at most 5 times its
// anchor, QXmlStreamReader reading the same text).

#include "Quarivo/bench/ElementCarriersBenchGround.h"

#include "Appterra/Desktop/bench/DesktopBenchSupport.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Markup/GSMarkupTagObject.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/CarrierForms/DisplayGroupCarrier.h"
#include "Quarivo/CarrierForms/FBFormContent.h"
#include "Quarivo/CarrierForms/FBFormContentView.h"
#include "Quarivo/FormWindows/FBMarkupController.h"

#include <QtCore/QXmlStreamReader>

#include <stdexcept>

namespace {

// The views under the view, itself counted.
double elementCarriersBenchViews(View& view)
{
    double count = 1;
    for (const Ref<View>& subview : view.subviews())
        count += elementCarriersBenchViews(*subview);
    return count;
}

void BM_ComponentChangeOf200Elements(benchmark::State& state)
{
    ElementCarriersBenchGround& ground = elementCarriersBenchGround();
    Ref<FBFormController> controller = ground.openDesignWindow();
    drainElementCarriersBenchEvents();
    UIElement* changed = ground.elements.front().get();
    for (auto _ : state) {
        const double start = elementCarriersBenchSeconds();
        NotificationCenter::defaultCenter().postNotificationName(FBComponentDidChangeNotification, changed);
        controller->formContentView()->display();
        state.SetIterationTime(elementCarriersBenchSeconds() - start);
        drainElementCarriersBenchEvents();
    }
    state.counters["carriers"] = static_cast<double>(controller->formContent()->elementCarriers().size());
    state.counters["views"] = elementCarriersBenchViews(*controller->formContentView());
    closeElementCarriersBenchWindow(*controller);
}
BENCHMARK(BM_ComponentChangeOf200Elements)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(ElementCarriersBenchIterations);

void BM_Opening200ElementsForDesign(benchmark::State& state)
{
    ElementCarriersBenchGround& ground = elementCarriersBenchGround();
    for (auto _ : state) {
        const double start = elementCarriersBenchSeconds();
        Ref<FBFormController> controller = ground.openDesignWindow();
        state.SetIterationTime(elementCarriersBenchSeconds() - start);
        closeElementCarriersBenchWindow(*controller);
    }
}
BENCHMARK(BM_Opening200ElementsForDesign)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(ElementCarriersBenchIterations);

void BM_200ElementsToDataMode(benchmark::State& state)
{
    ElementCarriersBenchGround& ground = elementCarriersBenchGround();
    Ref<FBFormController> controller = ground.openDesignWindow();
    drainElementCarriersBenchEvents();
    for (auto _ : state) {
        const double start = elementCarriersBenchSeconds();
        controller->powerup();
        state.SetIterationTime(elementCarriersBenchSeconds() - start);
        auto* persons = as<DisplayGroupCarrier>(controller->formContent()->displayGroupCarrierForDisplayGroup(ground.persons.get()));
        state.counters["persons"] = persons && persons->displayGroup() ? static_cast<double>(persons->displayGroup()->allObjects().count()) : 0;
        drainElementCarriersBenchEvents();
        controller->powerdownForDesignMode();
        drainElementCarriersBenchEvents();
    }
    closeElementCarriersBenchWindow(*controller);
}
BENCHMARK(BM_200ElementsToDataMode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(ElementCarriersBenchIterations);

void BM_200ElementsBackToDesignMode(benchmark::State& state)
{
    ElementCarriersBenchGround& ground = elementCarriersBenchGround();
    Ref<FBFormController> controller = ground.openDesignWindow();
    drainElementCarriersBenchEvents();
    for (auto _ : state) {
        controller->powerup();
        drainElementCarriersBenchEvents();
        const double start = elementCarriersBenchSeconds();
        controller->powerdownForDesignMode();
        state.SetIterationTime(elementCarriersBenchSeconds() - start);
        drainElementCarriersBenchEvents();
    }
    closeElementCarriersBenchWindow(*controller);
}
BENCHMARK(BM_200ElementsBackToDesignMode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(ElementCarriersBenchIterations);

// The anchor: the same description as a markup window, laid out, bound, fetched and painted.
void BM_AnchorMarkupWindowOf200Elements(benchmark::State& state)
{
    ElementCarriersBenchGround& ground = elementCarriersBenchGround();
    for (auto _ : state) {
        const double start = elementCarriersBenchSeconds();
        auto controller = FBMarkupController::initWithSessionController(*ground.session, *ground.form);
        if (!controller)
            throw std::runtime_error("no markup window");
        controller->showMainWin();
        if (Window* window = controller->mainWin(); window && window->contentView())
            window->contentView()->display();
        state.SetIterationTime(elementCarriersBenchSeconds() - start);
        double persons = 0;
        for (const auto& tagObject : controller->markupCarrier()->tagObjects())
            if (auto* group = as<OVDisplayGroup>(tagObject->existingPlatformObject()))
                persons += static_cast<double>(group->allObjects().count());
        state.counters["persons"] = persons;
        state.counters["views"] = controller->mainWin() && controller->mainWin()->contentView() ? elementCarriersBenchViews(*controller->mainWin()->contentView()) : 0;
        controller->shutdown();
        drainElementCarriersBenchEvents();
    }
}
BENCHMARK(BM_AnchorMarkupWindowOf200Elements)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(ElementCarriersBenchIterations);

// The form's markup text into live objects as the markup window loads it: tag objects, window,
// views and display groups made, connectors bound, everything woken (the persons' group fetches).
// Its owner and editing context are made untimed, as the window makes them before it loads.
void BM_MarkupOf200ElementsIntoLiveObjects(benchmark::State& state)
{
    ElementCarriersBenchGround& ground = elementCarriersBenchGround();
    const Ref<String> markup = ground.form->markup();
    for (auto _ : state) {
        state.PauseTiming();
        auto owner = make<FBMarkupController>();
        Ref<OVEditingContext> context = OVEditingContext::createEditingContextForModel(ground.session->model.get());
        owner->setEditingContext(context.get());
        state.ResumeTiming();
        Ref<GSMarkupCarrier> carrier = loadGSMarkupFromStringAnchorObject(*markup, owner.get(), nullptr);
        state.PauseTiming();
        if (!carrier)
            throw std::runtime_error("the markup did not load");
        state.counters["tags"] = static_cast<double>(carrier->tagObjects().size());
        carrier->shutdown();
        carrier = nullptr;
        context->shutdown();
        drainElementCarriersBenchEvents();
        state.ResumeTiming();
    }
    state.counters["characters"] = static_cast<double>(markup->length());
}
BENCHMARK(BM_MarkupOf200ElementsIntoLiveObjects)->Unit(benchmark::kMillisecond)->Iterations(ElementCarriersBenchIterations);

// Its anchor: QXmlStreamReader reading the same text, every element's name and attributes seen.
void BM_AnchorQXmlStreamReaderOfTheSameMarkup(benchmark::State& state)
{
    const Ref<String> markup = elementCarriersBenchGround().form->markup();
    const QString text = QString::fromStdU16String(markup->characters());
    for (auto _ : state) {
        QXmlStreamReader reader(text);
        size_t elements = 0;
        size_t attributes = 0;
        while (!reader.atEnd())
            if (reader.readNext() == QXmlStreamReader::StartElement) {
                ++elements;
                for (const QXmlStreamAttribute& attribute : reader.attributes())
                    attributes += static_cast<size_t>(attribute.value().size());
            }
        if (reader.hasError())
            state.SkipWithError("QXmlStreamReader refused the markup");
        benchmark::DoNotOptimize(attributes);
        state.counters["elements"] = static_cast<double>(elements);
    }
}
BENCHMARK(BM_AnchorQXmlStreamReaderOfTheSameMarkup)->Unit(benchmark::kMillisecond)->Iterations(ElementCarriersBenchIterations);

} // namespace
