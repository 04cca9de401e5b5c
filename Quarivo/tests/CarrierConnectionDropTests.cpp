// Drawing connections with Control-drags across box borders, and dropping parts and entities onto
// the design surface with real drags.

#include "Quarivo/tests/CarrierFormsTestSupport.h"

#include "Desivo/Controllers/UIController.h"
#include "Desivo/DisplayGroups/UIDisplayGroup.h"
#include "Desivo/Elements/UIBoxElement.h"
#include "Desivo/Elements/UIBrowserElement.h"
#include "Desivo/Elements/UIValueElement.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Private/QtDragging.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Quarivo/CarrierForms/CarrierFormPboardTypes.h"

#include <QDrag>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A titled box holding a source and a neighbour, a display group in the carrier row and a lone
// element on the form.
struct ConnectionSurface : DesignSurface {
    Ref<UIBoxElement> box = addBox(makeRect(10, 10, 150, 100), UIBoxElement::titledBox);
    Ref<UIElement> source = addElement(makeRect(10, 10, 50, 20), box.get());
    Ref<UIElement> neighbour = addElement(makeRect(10, 60, 50, 20), box.get());
    Ref<UIElement> lone = addElement(makeRect(200, 20, 50, 20));
    Ref<UIDisplayGroup> group = make<UIDisplayGroup>();

    ConnectionSurface()
    {
        form->addControl(group.get());
        content().updateForDesign();
    }
    ComponentCarrier& groupCarrier() const { return *content().displayGroupCarrierForDisplayGroup(group.get()); }
    Point centreOnForm(View& view) const
    {
        const Rect rect = this->view().convertRectFromView(view.bounds(), &view);
        return makePoint(rect.midX(), rect.midY());
    }
    FBRubberbandView& boxSurface() const { return *as<TestBoxCarrier>(&carrierOf(box.get()))->contentView(); }
    bool anyPath() const { return view().rubberPath() || boxSurface().rubberPath(); }
};

// A view that drags an image of 40 by 20 points, the pointer at its centre, with a pasteboard of
// the types given (an entity name as the string of its type).
class DropSourceView : public View, public DraggingSource {
    OBJECT_CLASS(DropSourceView)
public:
    using View::View;
    bool acceptsFirstMouse(Event*) override { return true; }
    std::vector<std::string> types;
    std::string entityName;

    void mouseDown(Event* event) override
    {
        Ref<Pasteboard> pasteboard = Pasteboard::pasteboardWithName(*String::withUTF8(PasteboardName::Drag));
        auto typeNames = MutableArray::array();
        for (const std::string& type : types)
            typeNames->addObject(String::withUTF8(type).get());
        pasteboard->declareTypes(*typeNames, nullptr);
        for (const std::string& type : types)
            pasteboard->setString(*String::withUTF8(type == CarrierFormPboardType::DraggedEntity ? entityName : ""), *String::withUTF8(type));
        const Point pointer = convertPointFromView(event->locationInWindow(), nullptr);
        Ref<Image> image = Image::imageWithSize(makeSize(40, 20));
        dragImage(*image, makePoint(pointer.x - 20, pointer.y - 10), Size {}, event, *pasteboard, this, false);
    }
};

// Drops what the source drags at a point of the design window (from its content's top left) and
// notes whether the dropped part was selected before the next run-loop pass.
struct DropRun {
    Qt::DropAction result = Qt::IgnoreAction;
    bool selectedAtOnce = false;
};

DropRun dropAt(DesignSurface& surface, DropSourceView& source, Window& sourceWindow, Point at)
{
    DropRun run;
    const size_t selectedBefore = surface.view().selectedObjects().size();
    setSystemDragStep([&](QDrag& drag, Qt::DropActions supported) {
        run.result = deliverDrop(*surface.window, at.x, at.y, drag.mimeData(), supported);
        run.selectedAtOnce = surface.view().selectedObjects().size() != selectedBefore;
        return run.result;
    });
    postMousePress(sourceWindow, 20, 20);
    postMouseRelease(sourceWindow, 20, 20);
    deliverPostedInput();
    setSystemDragStep({});
    return run;
}

} // namespace

DEFINE_CLASS(DropSourceView, View, c.adopts<DraggingSource>(););

// A Control-drag out of an element in a box keeps its line on the form past the box's border;
// released on a display group outside the box it highlights the group, makes it the potential
// target and shows the connections page.
TEST(CarrierConnections, AControlDragAcrossABoxBorderConnectsToAGroupOutside)
{
    ConnectionSurface surface;
    ElementCarrier& source = surface.carrierOf(surface.source.get());
    const Point start = surface.centreOnForm(source);
    const Point target = surface.centreOnForm(surface.groupCarrier());
    bool lineOnForm = false;
    bool lineInBox = false;
    auto release = make<Timer>(0.05, false, [&](Timer&) {
        lineOnForm = surface.view().rubberPath() != nullptr;
        lineInBox = surface.boxSurface().rubberPath() != nullptr;
        postMouseRelease(*surface.window, target.x, target.y, Qt::LeftButton, Qt::MetaModifier);
    });
    RunLoop::main().addTimer(*release, EventTrackingRunLoopMode);
    postMousePress(*surface.window, start.x, start.y, Qt::LeftButton, Qt::MetaModifier);
    postMouseMove(*surface.window, start.x + 40, start.y, Qt::LeftButton);
    postMouseMove(*surface.window, 250, 150, Qt::LeftButton);
    deliverPostedInput();
    release->invalidate();
    EXPECT_TRUE(lineOnForm) << "the line goes on outside the box";
    EXPECT_TRUE(lineInBox);

    EXPECT_TRUE(surface.groupCarrier().hasHighlightedFrame());
    EXPECT_EQ(surface.view().highlightedCarrier(), &surface.groupCarrier());
    EXPECT_EQ(surface.source->potentialTarget(), surface.group.get());
    EXPECT_EQ(surface.standIns.inspector->pages, std::vector<int> {1});
    ASSERT_NE(surface.view().rubberPath(), nullptr) << "the line to the target stays";
    EXPECT_EQ(surface.boxSurface().rubberPath(), nullptr);
    EXPECT_EQ(surface.view().selectedObject(), &surface.carrierOf(surface.box.get())) << "selecting the source selected its box";
}

// Released on the source itself, or inside the source's own box, nothing is connected and no line
// stays.
TEST(CarrierConnections, ReleasedOnItselfOrInsideItsBoxNothingIsConnected)
{
    struct Case {
        std::string what;
        bool fromBox;
        bool releaseOnNeighbour;
    };
    for (const Case& c : {Case {"on itself", false, false}, Case {"inside its own box", true, true}}) {
        ConnectionSurface surface;
        UIElement* sourceElement = c.fromBox ? surface.source.get() : surface.lone.get();
        const Point start = surface.centreOnForm(surface.carrierOf(sourceElement));
        const Point release = c.releaseOnNeighbour ? surface.centreOnForm(surface.carrierOf(surface.neighbour.get())) : start;
        surface.drag({start, makePoint(start.x, start.y + 40), release}, Qt::MetaModifier);
        EXPECT_FALSE(surface.anyPath()) << c.what;
        EXPECT_EQ(sourceElement->potentialTarget(), nullptr) << c.what;
        EXPECT_EQ(surface.view().highlightedCarrier(), nullptr) << c.what;
        EXPECT_TRUE(surface.standIns.inspector->pages.empty()) << c.what;
    }
}

// What a drop makes: value before button, a browser for the outline type, a display group on a box
// joins the form only, an entity of the model makes a group titled by it without the inspector, an
// unknown one is refused; the dropped part is selected a run-loop pass later.
TEST(CarrierDrops, TheFirstTypeOfTheTableDecides)
{
    using namespace CarrierFormPboardType;
    auto sourceWindow = makeShownWindow(makeRect(500, 100, 100, 100));
    auto source = make<DropSourceView>(makeRect(0, 0, 100, 100));
    sourceWindow->setContentView(source.get());

    struct Case {
        std::string what;
        std::vector<std::string> types;
        std::string entity;
        bool ontoBox;
        bool taken;
        std::string madeClass;
        bool showsInspector;
    };
    const Case cases[] = {
        {"value and button", {ButtonElement, ValueElement}, "", false, true, "UIValueElement", true},
        {"the outline type", {OutlineViewElement}, "", false, true, "UIBrowserElement", true},
        {"a display group onto a box", {DisplayGroup}, "", true, true, "UIDisplayGroup", true},
        {"an entity of the model", {DraggedEntity}, "Person", false, true, "UIDisplayGroup", false},
        {"an unknown entity", {DraggedEntity}, "Nobody", false, false, "", false},
        {"nothing of the table", {"SomeOtherPboardType"}, "", false, false, "", false},
    };
    for (const Case& c : cases) {
        DesignSurface surface;
        auto entity = make<OVEntity>();
        entity->setName(String::withUTF8("Person").get());
        surface.controller->model = make<OVModel>();
        surface.controller->model->addEntity(entity.get());
        auto box = surface.addBox(makeRect(150, 20, 120, 100), UIBoxElement::row);
        surface.content().updateForDesign();
        source->types = c.types;
        source->entityName = c.entity;
        const size_t elementsBefore = surface.form->numberOfElements();
        const size_t groupsBefore = surface.form->numberOfDisplayGroups();

        const Point at = c.ontoBox ? makePoint(200, 60) : makePoint(60, 50);
        DropRun run = dropAt(surface, *source, *sourceWindow, at);
        EXPECT_EQ(run.result != Qt::IgnoreAction, c.taken) << c.what;
        if (!c.taken) {
            EXPECT_EQ(surface.form->numberOfElements(), elementsBefore) << c.what;
            EXPECT_EQ(surface.form->numberOfDisplayGroups(), groupsBefore) << c.what;
            continue;
        }
        EXPECT_FALSE(run.selectedAtOnce) << c.what;
        RunLoop::main().runOnce(0);
        Object* selected = surface.view().selectedObject();
        auto* carrier = as<ComponentCarrier>(selected);
        ASSERT_NE(carrier, nullptr) << c.what;
        UIComponent* part = carrier->component();
        EXPECT_EQ(part->className(), c.madeClass) << c.what;
        EXPECT_EQ(surface.standIns.inspector->shows, c.showsInspector ? 1 : 0) << c.what;
        if (auto* element = as<UIElement>(part)) {
            EXPECT_EQ(element->anchorRect(), makeRect(at.x - 20, at.y - 10, 40, 20)) << c.what << ": the image's place";
            EXPECT_EQ(element->foundation(), nullptr) << c.what;
        }
        if (auto* group = as<UIDisplayGroup>(part)) {
            EXPECT_TRUE(box->elements().empty()) << c.what << ": a display group joins no box";
            EXPECT_EQ(carrier->trackingView()->superview(), &surface.view()) << c.what;
            const bool named = !c.entity.empty();
            EXPECT_EQ(group->title()->utf8(), named ? c.entity : "Untitled") << c.what;
            EXPECT_EQ(group->entityName() ? group->entityName()->utf8() : "", named ? c.entity : "") << c.what;
            EXPECT_TRUE(group->fetchOnLoad());
            EXPECT_TRUE(group->autoSelect());
            EXPECT_EQ(group->delayed(), !named) << c.what;
        }
    }
}
