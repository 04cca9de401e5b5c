// The design surface of a carrier form with 200 element carriers on a 1,000 by 600 window, driven
// by mouse events inside its own loops:
// - one drag step of 50 selected carriers (the move of their frames and anchors, the redisplay of
//   the unions and the paint; goal: at most 16 ms at the 99th percentile), against the anchor of
//   50 bare QWidgets of the same rectangles moved by the same steps, their repaint processed;
// - one throttled resize step of a handle, which redraws the whole surface (goal: at most 16 ms);
// - a rubber rectangle selecting all 200 carriers (press, drag, release).
// The step times are reported as counters (milliseconds: median, 99th percentile) over every step.

#include "Appterra/Desktop/bench/DesktopBenchSupport.h"
#include "Desivo/Elements/UIValueElement.h"
#include "Desivo/Forms/UIForm.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/CarrierForms/AnchorView.h"
#include "Quarivo/CarrierForms/CarrierRegistry.h"
#include "Quarivo/CarrierForms/ElementCarrier.h"
#include "Quarivo/CarrierForms/FBFormContent.h"
#include "Quarivo/CarrierForms/FBFormContentView.h"
#include "Quarivo/CarrierForms/SelectedComponentCarrier.h"
#include "Quarivo/FormViews/FormDesignMode.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

namespace {

constexpr double surfaceWidth = 1000;
constexpr double surfaceHeight = 600;
constexpr int carrierCount = 200;
constexpr int selectedCount = 50;
constexpr int stepsPerGesture = 100;
constexpr double stepX = 3;
constexpr double stepY = 2;

class BenchDesignWindow : public Window, public FormDesignModeWindow {
    OBJECT_CLASS(BenchDesignWindow)
public:
    using Window::Window;
    bool designMode() const override { return true; }
};

// An element carrier at its anchor that paints a filled, framed rectangle, as a control would.
class BenchCarrier : public ElementCarrier {
    OBJECT_CLASS(BenchCarrier)
public:
    void updateForDesign() override { setControlRect(anchorRect()); }
    void drawRect(const Rect& dirtyRect) override
    {
        Color::lightGrayColor()->set();
        BezierPath::fillRect(bounds());
        Color::blackColor()->set();
        BezierPath::strokeRect(bounds());
    }
    void powerdown() override { ComponentCarrier::powerdown(); }
    void powerdownForDesignMode() override { ComponentCarrier::powerdownForDesignMode(); }
};

Rect carrierRect(int index) { return makeRect(10 + (index % 20) * 48, 10 + (index / 20) * 30, 40, 20); }

double secondsNow() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

double threadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Wall and processor seconds of the steps: the machine is shared, so the processor time of the
// main thread, which does all the work, is the steadier figure.
struct StepTimes {
    std::vector<double> wall;
    std::vector<double> processor;

    struct Start {
        double wall = secondsNow();
        double processor = threadSeconds();
    };
    void add(const Start& start)
    {
        wall.push_back(secondsNow() - start.wall);
        processor.push_back(threadSeconds() - start.processor);
    }
    void append(const StepTimes& other)
    {
        wall.insert(wall.end(), other.wall.begin(), other.wall.end());
        processor.insert(processor.end(), other.processor.begin(), other.processor.end());
    }
};

struct Surface {
    Ref<BenchDesignWindow> window;
    Ref<UIForm> form = make<UIForm>();
    std::vector<Ref<ElementCarrier>> carriers;

    Surface()
    {
        ensureOffscreenApplication();
        registerElementCarrierClass(UIValueElement::staticClass(), &BenchCarrier::staticClass());
        window = make<BenchDesignWindow>(makeRect(50, 50, surfaceWidth, surfaceHeight), TitledWindowMask);
        window->setContentView(make<FBFormContentView>(makeRect(0, 0, surfaceWidth, surfaceHeight)).get());
        window->makeKeyAndOrderFront(nullptr);
        std::vector<Ref<UIElement>> elements;
        for (int index = 0; index < carrierCount; ++index) {
            auto element = make<UIValueElement>();
            element->setAnchorRect(carrierRect(index));
            form->addControl(element.get());
            elements.push_back(element);
        }
        view().formContent()->setForm(form.get());
        for (const Ref<UIElement>& element : elements)
            carriers.emplace_back(view().formContent()->elementCarrierForElement(element.get()));
        for (int pass = 0; pass < 10; ++pass)
            RunLoop::main().runOnce(0.01);
    }
    FBFormContentView& view() const { return *as<FBFormContentView>(window->contentView()); }

    // An event at a point of the flipped surface.
    Ref<Event> mouseEvent(EventType type, Point point) const
    {
        return Event::mouseEvent(type, makePoint(point.x, surfaceHeight - point.y), 0, secondsNow(), window.get(), 1);
    }
    void selectFirst(int count)
    {
        view().selectObject(nullptr);
        for (int index = 0; index < count; ++index)
            view().selectObject(carriers[index].get(), true);
    }
    // Presses at the start, then drags by the step once per pass of the tracking loop, timing each
    // step with the paint it caused; releases after the steps.
    StepTimes timedDragSteps(Point start, double dx, double dy)
    {
        StepTimes durations;
        StepTimes::Start stepStart;
        int step = 0;
        auto driver = make<Timer>(0, true, [&](Timer& timer) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
            if (step > 0)
                durations.add(stepStart);
            const Point pointer = makePoint(start.x + step * dx, start.y + step * dy);
            if (step == stepsPerGesture) {
                Application::sharedApplication().postEvent(*mouseEvent(EventType::LeftMouseUp, pointer), false);
                timer.invalidate();
                return;
            }
            ++step;
            stepStart = StepTimes::Start {};
            Application::sharedApplication().postEvent(
                *mouseEvent(EventType::LeftMouseDragged, makePoint(start.x + step * dx, start.y + step * dy)), false);
        });
        RunLoop::main().addTimer(*driver, EventTrackingRunLoopMode);
        window->makeKeyAndOrderFront(nullptr);
        window->sendEvent(*mouseEvent(EventType::LeftMouseDown, start));
        driver->invalidate();
        return durations;
    }
};

Surface& surface()
{
    static Surface* made = new Surface();
    return *made;
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())))];
}

void reportSteps(benchmark::State& state, const StepTimes& durations)
{
    state.counters["median_ms"] = percentile(durations.wall, 0.5) * 1000;
    state.counters["p99_ms"] = percentile(durations.wall, 0.99) * 1000;
    state.counters["cpu_median_ms"] = percentile(durations.processor, 0.5) * 1000;
    state.counters["cpu_p99_ms"] = percentile(durations.processor, 0.99) * 1000;
    state.counters["steps"] = static_cast<double>(durations.wall.size());
}

// Each iteration drags the selection away and back, so every iteration starts from the same place.
void BM_DragStepOf50SelectedCarriersAmong200(benchmark::State& state)
{
    Surface& bench = surface();
    StepTimes durations;
    for (auto _ : state) {
        state.PauseTiming();
        bench.selectFirst(selectedCount);
        state.ResumeTiming();
        for (double direction : {1.0, -1.0}) {
            const Rect first = bench.carriers[0]->controlRect();
            durations.append(bench.timedDragSteps(makePoint(first.midX(), first.midY()), direction * stepX, direction * stepY));
        }
    }
    reportSteps(state, durations);
}
BENCHMARK(BM_DragStepOf50SelectedCarriersAmong200)->Unit(benchmark::kMillisecond)->MinTime(2);

// The anchor: 50 bare QWidgets of the same rectangles in a window of the same size, moved by the
// same steps, each step's repaint processed before the next.
void BM_AnchorDragStepOf50BareQWidgets(benchmark::State& state)
{
    ensureOffscreenApplication();
    QWidget top;
    top.resize(static_cast<int>(surfaceWidth), static_cast<int>(surfaceHeight));
    top.setAutoFillBackground(true);
    std::vector<QWidget*> widgets;
    for (int index = 0; index < selectedCount; ++index) {
        auto* widget = new QWidget(&top);
        const Rect rect = carrierRect(index);
        widget->setGeometry(static_cast<int>(rect.origin.x), static_cast<int>(rect.origin.y), static_cast<int>(rect.size.width),
            static_cast<int>(rect.size.height));
        widget->setAutoFillBackground(true);
        widgets.push_back(widget);
    }
    top.show();
    QCoreApplication::processEvents();
    StepTimes durations;
    for (auto _ : state) {
        for (int direction : {1, -1})
            for (int step = 0; step < stepsPerGesture; ++step) {
                const StepTimes::Start start;
                for (QWidget* widget : widgets)
                    widget->move(widget->x() + direction * static_cast<int>(stepX), widget->y() + direction * static_cast<int>(stepY));
                QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
                durations.add(start);
            }
    }
    reportSteps(state, durations);
}
BENCHMARK(BM_AnchorDragStepOf50BareQWidgets)->Unit(benchmark::kMillisecond)->MinTime(2);

double alwaysLater()
{
    static double now = 0;
    return now += 1;
}

// A handle of one selected carrier dragged with every update applied (each a second later on the
// handle's clock): each step sets the anchor, lays the carrier out and redraws the whole surface.
void BM_ThrottledResizeStepRedrawingTheSurface(benchmark::State& state)
{
    Surface& bench = surface();
    AnchorView::setClock(alwaysLater);
    StepTimes durations;
    for (auto _ : state) {
        state.PauseTiming();
        bench.selectFirst(1);
        auto* frame = as<SelectedComponentCarrier>(bench.carriers[0]->superview());
        state.ResumeTiming();
        for (double direction : {1.0, -1.0}) {
            const Rect handle = bench.view().convertRectFromView(frame->anchorViews()[3]->frame(), frame);
            durations.append(bench.timedDragSteps(makePoint(handle.midX(), handle.midY()), direction * 0.2, 0));
        }
    }
    AnchorView::setClock(nullptr);
    reportSteps(state, durations);
}
BENCHMARK(BM_ThrottledResizeStepRedrawingTheSurface)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_RubberRectangleSelecting200Carriers(benchmark::State& state)
{
    Surface& bench = surface();
    for (auto _ : state) {
        state.PauseTiming();
        bench.view().selectObject(nullptr);
        Application& application = Application::sharedApplication();
        application.postEvent(*bench.mouseEvent(EventType::LeftMouseDragged, makePoint(surfaceWidth - 2, surfaceHeight - 2)), false);
        application.postEvent(*bench.mouseEvent(EventType::LeftMouseUp, makePoint(surfaceWidth - 2, surfaceHeight - 2)), false);
        bench.window->makeKeyAndOrderFront(nullptr);
        state.ResumeTiming();
        bench.window->sendEvent(*bench.mouseEvent(EventType::LeftMouseDown, makePoint(2, 2)));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    }
    state.counters["selected"] = static_cast<double>(bench.view().selectedElementCarriers().size());
}
BENCHMARK(BM_RubberRectangleSelecting200Carriers)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace

DEFINE_CLASS(BenchDesignWindow, Window, c.adopts<FormDesignModeWindow>(););
DEFINE_CLASS(BenchCarrier, ElementCarrier, );
