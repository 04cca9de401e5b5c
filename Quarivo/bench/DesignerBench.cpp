// The designer's inspectors over the shared carrier form of 200 elements
// (ElementCarriersBenchGround.h), offscreen:
// - one character typed into the value inspector's label field of a selected field, until the
//   surface is redrawn (the change lays out the whole content again) (goal: at most 16 ms);
//   anchor: the 200 carriers laid out once without notification, and the surface redrawn;
// - the connections page of a field bound to an entity of 300 attributes and relationships,
//   activated with its outlet column filled and drawn (goal: at most 30 ms); one key browser
//   column of that entity rebuilt, as it is at every ask, and drawn (goal: at most 5 ms); the
//   display group inspector activated on its group and drawn (goal: at most 30 ms); anchor: the
//   300 names sorted into a bare browser column, drawn.
// Each figure is the time of the step alone (manual time); what the step leaves queued runs
// untimed.

#include "Quarivo/bench/ElementCarriersBenchGround.h"
#include "Quarivo/bench/SortedNamesBrowserColumn.h"

#include "Appterra/Desktop/bench/DesktopBenchSupport.h"
#include "Desivo/Connections/UIConnectionKinds.h"
#include "Desivo/Elements/UIValueElement.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/tests/ModelTestSupport.h"
#include "Entavo/tests/RelationshipTestSupport.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Lists/Browser.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/CarrierForms/FBFormContent.h"
#include "Quarivo/CarrierForms/FBFormContentView.h"
#include "Quarivo/Designer/ConnectionBrowser.h"
#include "Quarivo/Designer/KeyBrowser.h"
#include "Quarivo/Designer/SRConnectionPageController.h"
#include "Quarivo/Designer/SRInspectorController.h"
#include "Quarivo/Designer/SRValueElementInspector.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int designerBenchWideAttributes = 250;
constexpr int designerBenchWideRelationships = 50;

// Names in no order of their own: 300 keys of the wide entity.
Ref<String> designerBenchKeyName(const char* prefix, int index) { return String::withUTF8(prefix + std::to_string((index * 7919) % 1000)); }

void activateInDesigner(ComponentCarrier& carrier, FBFormController& controller)
{
    SRInspectorController::controller().activateClient(&carrier, Dictionary::withEntries({{"formController"_s, Ref<Object>(&controller)}}).get());
}

// The first value field of the 200 selected in the inspector window, its label field being edited.
struct DesignerBenchLabelTyping {
    DesignerBenchLabelTyping()
    {
        ElementCarriersBenchGround& ground = elementCarriersBenchGround();
        SRInspectorController::registerObjectBuilderInspectors();
        controller = ground.openDesignWindow();
        drainElementCarriersBenchEvents();
        field = as<UIValueElement>(ground.elements.front().get());
        auto* carrier = controller->formContent()->elementCarrierForElement(field.get());
        if (!field || !carrier)
            throw std::runtime_error("the first element is no value field with a carrier");
        activateInDesigner(*carrier, *controller);
        SRInspectorController::controller().showPageWithTag(0);
        auto* inspector = as<SRValueElementInspector>(SRInspectorController::controller().currentInspector());
        Ref<GSWindow> window = SRInspectorController::controller().mainWin();
        if (!inspector || !inspector->attributeLabelField() || !window)
            throw std::runtime_error("no value inspector with its label field");
        window->makeKeyAndOrderFront(nullptr);
        drainElementCarriersBenchEvents();
        window->makeFirstResponder(inspector->attributeLabelField());
        drainElementCarriersBenchEvents();
        editor = QApplication::focusWidget();
        if (!editor)
            throw std::runtime_error("the label field does not edit");
    }
    ~DesignerBenchLabelTyping() { closeElementCarriersBenchWindow(*controller); }

    // One key, pressed and released on the label's editor, as a person types it.
    void type(char letter)
    {
        const QString text(QChar::fromLatin1(letter));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (letter - 'a'), Qt::NoModifier, text);
        QCoreApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + (letter - 'a'), Qt::NoModifier, text);
        QCoreApplication::sendEvent(editor, &release);
    }

    Ref<FBFormController> controller;
    Ref<UIValueElement> field;
    QWidget* editor = nullptr;
};

void BM_KeystrokeInTheValueInspectorsLabelOf200Elements(benchmark::State& state)
{
    DesignerBenchLabelTyping typing;
    double changes = 0;
    ObserverToken counting = NotificationCenter::defaultCenter().observe(&FBComponentDidChangeNotification, typing.field.get(), [&](Notification&) { ++changes; });
    for (auto _ : state) {
        const double start = elementCarriersBenchSeconds();
        typing.type('x');
        typing.controller->formContentView()->display();
        state.SetIterationTime(elementCarriersBenchSeconds() - start);
        drainElementCarriersBenchEvents();
    }
    // Every keystroke reached the element and announced its change.
    state.counters["changes"] = changes;
    state.counters["carriers"] = static_cast<double>(typing.controller->formContent()->elementCarriers().size());
}
BENCHMARK(BM_KeystrokeInTheValueInspectorsLabelOf200Elements)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(ElementCarriersBenchIterations);

// The anchor of the keystroke: the same 200 carriers laid out without notification, and redrawn.
void BM_AnchorLayoutOf200Carriers(benchmark::State& state)
{
    ElementCarriersBenchGround& ground = elementCarriersBenchGround();
    Ref<FBFormController> controller = ground.openDesignWindow();
    drainElementCarriersBenchEvents();
    for (auto _ : state) {
        const double start = elementCarriersBenchSeconds();
        controller->formContent()->updateForDesign();
        controller->formContentView()->display();
        state.SetIterationTime(elementCarriersBenchSeconds() - start);
        drainElementCarriersBenchEvents();
    }
    closeElementCarriersBenchWindow(*controller);
}
BENCHMARK(BM_AnchorLayoutOf200Carriers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(ElementCarriersBenchIterations);

// An entity of 300 keys (250 attributes with its key and 50 foreign keys, 50 to-one relationships)
// in the run's model, and a form of two fields on its group: one connected to a key, one not.
struct DesignerBenchWideForm {
    DesignerBenchWideForm()
    {
        ElementCarriersBenchGround& ground = elementCarriersBenchGround();
        SRInspectorController::registerObjectBuilderInspectors();
        OVModel& model = *ground.session->model;
        if (!model.entityNamed(*"Bench_Wide"_s)) {
            Ref<OVEntity> person = model.entityNamed(*"Bench_Person"_s);
            Ref<OVEntity> wide = tableEntity(model, "Bench_Wide", "BENCH_WIDE");
            for (int index = 1; index < designerBenchWideAttributes - designerBenchWideRelationships; ++index)
                typedAttribute(*wide, designerBenchKeyName("value", index)->utf8().c_str(), "String");
            for (int index = 0; index < designerBenchWideRelationships; ++index) {
                const std::string key = designerBenchKeyName("personId", index)->utf8();
                typedAttribute(*wide, key.c_str(), "Integer")->setIsForeignKey(true);
                addJoinRelationship(*wide, designerBenchKeyName("person", index)->utf8().c_str(), *person, key.c_str(), "id", false);
            }
        }
        Ref<OVEntity> wide = model.entityNamed(*"Bench_Wide"_s);
        keys = wide->attributes().size() + wide->relationships().size();
        form = make<UIForm>();
        form->setName("Wide"_s.get());
        form->setIdentifier("Wide"_s.get());
        form->setSize(makeSize(600, 300));
        group = make<UIDisplayGroup>();
        group->setEntityName("Bench_Wide"_s.get());
        form->addControl(group.get());
        for (int index = 0; index < 2; ++index) {
            auto field = make<UIValueElement>();
            field->setAnchorRect(makeRect(20, 20 + index * 40, 200, 22));
            form->addControl(field.get());
            fields.push_back(field);
        }
        auto connection = make<UIValueConnection>();
        connection->setTarget(group.get());
        connection->setAspect("value"_s.get());
        connection->setOutlet(designerBenchKeyName("value", 1).get());
        fields.front()->addConnection(connection.get());
        controller = as<FBFormController>(ground.session->controllerForForm(*form));
        if (!controller)
            throw std::runtime_error("no carrier form window for the wide form");
        controller->setAccesslevel(2);
        controller->showMainWin();
        drainElementCarriersBenchEvents();
    }
    ~DesignerBenchWideForm() { closeElementCarriersBenchWindow(*controller); }

    ComponentCarrier& carrierOf(size_t index) { return *controller->formContent()->elementCarrierForElement(fields[index].get()); }

    size_t keys = 0;
    Ref<UIForm> form;
    Ref<UIDisplayGroup> group;
    std::vector<Ref<UIValueElement>> fields;
    Ref<FBFormController> controller;
};

void BM_ConnectionsPageOf300Keys(benchmark::State& state)
{
    DesignerBenchWideForm wide;
    SRInspectorController& inspector = SRInspectorController::controller();
    activateInDesigner(wide.carrierOf(1), *wide.controller);
    inspector.showPageWithTag(1);
    auto* page = as<SRComponentInspector>(inspector.currentInspector());
    if (!page || !page->connectionPageController())
        throw std::runtime_error("no connections page");
    Browser& browser = *page->connectionPageController()->connectionBrowser();
    Ref<GSWindow> window = inspector.mainWin();
    for (auto _ : state) {
        activateInDesigner(wide.carrierOf(1), *wide.controller);
        drainElementCarriersBenchEvents();
        const double start = elementCarriersBenchSeconds();
        activateInDesigner(wide.carrierOf(0), *wide.controller);
        window->contentView()->display();
        state.SetIterationTime(elementCarriersBenchSeconds() - start);
        drainElementCarriersBenchEvents();
    }
    state.counters["keys"] = static_cast<double>(wide.keys);
    Matrix* outlets = browser.matrixInColumn(1);
    state.counters["outletRows"] = outlets ? static_cast<double>(outlets->numberOfRows()) : 0;
}
BENCHMARK(BM_ConnectionsPageOf300Keys)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(ElementCarriersBenchIterations);

void BM_KeyBrowserColumnOf300Keys(benchmark::State& state)
{
    DesignerBenchWideForm wide;
    Ref<OVEntity> entity = elementCarriersBenchGround().session->model->entityNamed(*"Bench_Wide"_s);
    auto window = make<Window>(makeRect(100, 100, 300, 260), TitledWindowMask);
    auto browser = make<KeyBrowser>(makeRect(0, 0, 300, 260));
    browser->awakeFromSleep();
    browser->setEntity(entity.get(), true, true, true);
    window->contentView()->addSubview(*browser);
    window->orderFront(nullptr);
    timeBrowserColumnZero(state, *browser, *window);
    window->close();
}
BENCHMARK(BM_KeyBrowserColumnOf300Keys)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(ElementCarriersBenchIterations);

void BM_DisplayGroupInspectorOf300Keys(benchmark::State& state)
{
    DesignerBenchWideForm wide;
    ComponentCarrier* group = wide.controller->formContent()->displayGroupCarrierForDisplayGroup(wide.group.get());
    if (!group)
        throw std::runtime_error("no carrier of the wide group");
    SRInspectorController& inspector = SRInspectorController::controller();
    Ref<GSWindow> window = inspector.mainWin();
    for (auto _ : state) {
        activateInDesigner(wide.carrierOf(0), *wide.controller);
        drainElementCarriersBenchEvents();
        const double start = elementCarriersBenchSeconds();
        activateInDesigner(*group, *wide.controller);
        window->contentView()->display();
        state.SetIterationTime(elementCarriersBenchSeconds() - start);
        drainElementCarriersBenchEvents();
    }
    state.counters["inspector"] = inspector.currentInspector() && inspector.currentInspector()->className() == std::string("SRDisplayGroupInspector");
}
BENCHMARK(BM_DisplayGroupInspectorOf300Keys)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(ElementCarriersBenchIterations);

// The anchor of the connections page: the 300 names sorted into a bare browser column, drawn.
void BM_Anchor300NamesSortedIntoABrowserColumn(benchmark::State& state)
{
    std::vector<Ref<String>> names;
    for (int index = 0; index < 300; ++index)
        names.push_back(designerBenchKeyName("key", index));
    timeSortedNamesBrowserColumn(state, std::move(names), makeSize(300, 260));
}
BENCHMARK(BM_Anchor300NamesSortedIntoABrowserColumn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(ElementCarriersBenchIterations);

} // namespace
