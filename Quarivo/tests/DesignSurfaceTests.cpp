// The design surface driven by real mouse and key events on a design-mode window: selecting by
// click and rubber rectangle, moving the selection, nudging with the arrow keys, rows, columns and
// sizes, grouping into boxes and dissolving them, cut, copy and paste of the whole form.

#include "Quarivo/tests/CarrierFormsTestSupport.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/tests/ObjectAssertions.h"
#include "Desivo/Elements/UIBoxElement.h"
#include "Desivo/Elements/UIValueElement.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Quarivo/CarrierForms/SelectedComponentCarrier.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps the order of the selection, so the comparisons below also check which object was selected
// first. The pointers are borrowed and hold only while the surface and its selection keep the
// objects.
std::vector<Object*> selectionOf(const FBRubberbandView& surface)
{
    std::vector<Object*> objects;
    for (const Ref<Object>& member : surface.selectedObjects())
        objects.push_back(member.get());
    return objects;
}

// Three elements on the form and a column box holding a fourth, laid out.
struct ArrangedSurface : DesignSurface {
    // Members are initialised in the order of declaration, after the DesignSurface base. The box
    // therefore has to stand before d, which is placed in it with a rectangle in the box's own
    // coordinates.
    Ref<UIElement> a = addElement(makeRect(10, 10, 40, 20));
    Ref<UIElement> b = addElement(makeRect(60, 10, 40, 20));
    Ref<UIElement> c = addElement(makeRect(10, 100, 40, 20));
    Ref<UIBoxElement> box = addBox(makeRect(150, 10, 100, 60), UIBoxElement::column);
    Ref<UIElement> d = addElement(makeRect(5, 5, 40, 20), box.get());

    // By the time this body runs the five parts have been added, so a single layout covers them.
    // Ask for carriers after this call, as the tests here do.
    ArrangedSurface() { content().updateForDesign(); }
    ElementCarrier* carrier(const Ref<UIElement>& element) const { return &carrierOf(element.get()); }
};

void putFormOnGeneralPasteboard(const Object* propertyList)
{
    // The type is declared before its data is set, and the same type string is used for both. That
    // is the type under which the surface's paste looks for a form.
    Pasteboard& general = Pasteboard::generalPasteboard();
    general.declareTypes(*Array::withObjects({String::withUTF8(OBFormPboardType)}), nullptr);
    general.setPropertyList(propertyList, *String::withUTF8(OBFormPboardType));
}

} // namespace

// A click on the background selects the form; a drag selects exactly the element carriers lying
// on the surface that the rectangle touches (a box, not what lies in it); Shift adds to it.
TEST(DesignSurface, ClicksAndRubberRectanglesSelect)
{
    ArrangedSurface surface;
    auto& inspector = *surface.standIns.inspector;
    surface.click(makePoint(280, 150));
    EXPECT_EQ(selectionOf(surface.view()), std::vector<Object*> {surface.form.get()});
    EXPECT_EQ(inspector.clients.back().get(), surface.form.get());
    EXPECT_EQ(surface.window->current.get(), &surface.view());

    // The rectangle reaches from 5, 5 to 70, 35. It holds a completely but covers just the first
    // 10 points of b, which starts at x 60; touching is enough to be selected. c at y 100 stays
    // out.
    surface.drag({makePoint(5, 5), makePoint(30, 20), makePoint(70, 35)});
    EXPECT_EQ(selectionOf(surface.view()), (std::vector<Object*> {surface.carrier(surface.a), surface.carrier(surface.b)}));
    EXPECT_FALSE(surface.view().isSelecting());

    // Starts left of the box at x 150 and ends over the element d inside it, so both are touched
    // and the result shows which of the two counts.
    surface.drag({makePoint(140, 5), makePoint(200, 20)});
    EXPECT_EQ(selectionOf(surface.view()), std::vector<Object*> {surface.carrier(surface.box)}) << "the box, not the element in it";

    // The expected order tells the steps: the box is left from the drag before, the press on the
    // background adds the form, and the rectangle then adds c.
    surface.drag({makePoint(5, 95), makePoint(20, 110)}, Qt::ShiftModifier);
    EXPECT_EQ(selectionOf(surface.view()),
        (std::vector<Object*> {surface.carrier(surface.box), surface.form.get(), surface.carrier(surface.c)}))
        << "Shift keeps the selection and the form selected at the click";
}

// A moved selection follows the pointer in whole points and stops at the edge; steps of less than
// half a point move nothing; a click without move announces no change.
TEST(DesignSurface, MovingTheSelectionStopsAtTheEdges)
{
    ArrangedSurface surface;
    // Counting starts when this object is made, so the setup of the surface is not included.
    PostedNotifications changes(FBComponentDidChangeNotification);
    surface.click(makePoint(20, 20));
    EXPECT_EQ(selectionOf(surface.view()), std::vector<Object*> {surface.carrier(surface.a)});
    EXPECT_EQ(changes.count(), 0u) << "a click without move";

    surface.click(makePoint(70, 20), Qt::ShiftModifier);
    // The first step takes a from 10, 10 to 15, 13. The pointer then leaves the surface at x -50
    // and counts as 0, which makes 20 points to the left in total: a ends at -10 and b at 40.
    // Going on to -90 changes nothing more.
    surface.drag({makePoint(20, 20), makePoint(25, 23), makePoint(-50, 23), makePoint(-90, 23)});
    EXPECT_EQ(surface.a->anchorRect(), makeRect(-10, 13, 40, 20)) << "the pointer stopped at x 0: 20 points left, 3 down";
    EXPECT_EQ(surface.b->anchorRect(), makeRect(40, 13, 40, 20));
    EXPECT_EQ(surface.frameOnForm(surface.b.get()), surface.b->anchorRect()) << "the carrier moved with its anchor";
    // Two elements moved, yet there is one announcement for the whole drag, and its object is the
    // element selected first.
    ASSERT_EQ(changes.count(), 1u);
    EXPECT_EQ(changes.objects[0].get(), surface.a.get());

    // Four steps of 0.4 add up to 1.6 points, and still b stays. Each step is rounded by itself to
    // 0 and the remainder is not carried to the next one.
    surface.drag({makePoint(60, 20), makePoint(60.4, 20), makePoint(60.8, 20), makePoint(61.2, 20), makePoint(61.6, 20)});
    EXPECT_EQ(surface.b->anchorRect(), makeRect(40, 13, 40, 20)) << "steps of 0.4 points";
    EXPECT_EQ(changes.count(), 2u) << "a drag still announces the change";
}

// The right arrow moves the three selected elements one point right and announces one change.
TEST(DesignSurface, TheArrowKeysNudgeTheSelection)
{
    ArrangedSurface surface;
    surface.click(makePoint(20, 20));
    surface.click(makePoint(70, 20), Qt::ShiftModifier);
    surface.click(makePoint(20, 110), Qt::ShiftModifier);
    // Made after the three clicks, so it counts what the key press announces and nothing from the
    // selecting.
    PostedNotifications formChanges(FBFormDidChangeNotification);
    pressKey(*surface.window, Qt::Key_Right);
    EXPECT_EQ(surface.a->anchorRect().origin, makePoint(11, 10));
    EXPECT_EQ(surface.b->anchorRect().origin, makePoint(61, 10));
    EXPECT_EQ(surface.c->anchorRect().origin, makePoint(11, 100));
    EXPECT_EQ(formChanges.count(), 1u);
    // Up lowers y, from 100 to 99, because the surface counts from the top. The x of 11 is left
    // from the right arrow before.
    pressKey(*surface.window, Qt::Key_Up);
    EXPECT_EQ(surface.c->anchorRect().origin, makePoint(11, 99));
    EXPECT_EQ(surface.frameOnForm(surface.c.get()).origin, makePoint(11, 99)) << "laid out again";
}

// Runs each command on two freshly made elements, the first one selected serving as the reference.
// It must stay where it is, while the second moves or is resized to fit it.
TEST(DesignSurface, RowsColumnsAndSizes)
{
    struct Case {
        std::string what;
        Rect first;
        Rect second;
        void (FBRubberbandView::*command)(Object*);
        Rect expectedSecond;
    };
    // In the first row case the carriers overlap (50 against 30), so the gap is 0 and the second
    // lands at x 50; in the second case the gap of 20 is kept and x stays 70. In the columns, 30
    // against 25 overlaps and gives 30 + 4 = 34, while 30 against 40 leaves a gap of 10, which is
    // kept.
    const Case cases[] = {
        {"a row of overlapping carriers has no gap", makeRect(10, 10, 40, 20), makeRect(30, 50, 40, 20), &FBRubberbandView::makeRow, makeRect(50, 10, 40, 20)},
        {"a row keeps the gap between the first two", makeRect(10, 10, 40, 20), makeRect(70, 50, 40, 20), &FBRubberbandView::makeRow, makeRect(70, 10, 40, 20)},
        {"a column of overlapping carriers has a gap of 4", makeRect(10, 10, 40, 20), makeRect(30, 25, 40, 20), &FBRubberbandView::makeColumn,
            makeRect(10, 34, 40, 20)},
        {"a column keeps a gap above 4", makeRect(10, 10, 40, 20), makeRect(30, 40, 40, 20), &FBRubberbandView::makeColumn, makeRect(10, 40, 40, 20)},
        {"the same size as the first selected", makeRect(10, 10, 40, 20), makeRect(5, 50, 70, 30), &FBRubberbandView::sameSize, makeRect(5, 50, 40, 20)},
    };
    for (const Case& c : cases) {
        DesignSurface surface;
        auto first = surface.addElement(c.first);
        auto second = surface.addElement(c.second);
        surface.content().updateForDesign();
        surface.view().selectObject(&surface.carrierOf(first.get()));
        // The flag extends the selection instead of replacing it. The order of these two calls
        // decides which element is the reference.
        surface.view().selectObject(&surface.carrierOf(second.get()), true);
        (surface.view().*c.command)(nullptr);
        EXPECT_EQ(first->anchorRect(), c.first) << c.what;
        EXPECT_EQ(second->anchorRect(), c.expectedSecond) << c.what;
        // The carrier's rectangle is compared as well as the element's, so a command that changed
        // the element without moving its view would fail.
        EXPECT_EQ(surface.carrierOf(second.get()).controlRect(), c.expectedSecond) << c.what;
    }
}

// Each grouping makes a box around the union of the grouped carriers and moves them into it where
// they were on the screen; all but the titled box end selected. A non-element beeps.
TEST(DesignSurface, GroupingMakesABoxAroundTheSelection)
{
    struct Case {
        void (FBRubberbandView::*command)(Object*);
        int32_t boxType;
        Rect boxRect;
        bool selected;
    };
    // The union of both elements: from 10, 10 to 100, 60. The plain boxes add 2 points on each
    // side, which gives 8, 8, 94, 54. The titled box adds 7 at the left, right and bottom and 18
    // at the top, so its height is 50 + 18 + 7 = 75.
    const Rect united = makeRect(10, 10, 90, 50);
    const Case cases[] = {
        {&FBRubberbandView::groupInTBox, UIBoxElement::titledBox, makeRect(3, -8, 104, 75), false},
        {&FBRubberbandView::groupInHBox, UIBoxElement::row, makeRect(8, 8, 94, 54), true},
        {&FBRubberbandView::groupInVBox, UIBoxElement::column, makeRect(8, 8, 94, 54), true},
        {&FBRubberbandView::groupInGrid, UIBoxElement::grid, makeRect(8, 8, 94, 54), true},
        {&FBRubberbandView::groupInHSplit, UIBoxElement::horizontalSplit, makeRect(8, 8, 94, 54), true},
        {&FBRubberbandView::groupInVSplit, UIBoxElement::verticalSplit, makeRect(8, 8, 94, 54), true},
    };
    for (const Case& c : cases) {
        DesignSurface surface;
        auto first = surface.addElement(makeRect(10, 10, 40, 20));
        auto second = surface.addElement(makeRect(60, 40, 40, 20));
        surface.content().updateForDesign();
        // Selected in reverse on purpose: the box must still list the upper left element first, so
        // its order comes from sorting and not from the selection.
        surface.view().selectObject(&surface.carrierOf(second.get()));
        surface.view().selectObject(&surface.carrierOf(first.get()), true);
        PostedNotifications formChanges(FBFormDidChangeNotification);
        (surface.view().*c.command)(nullptr);

        auto* box = as<UIBoxElement>(first->foundation());
        ASSERT_NE(box, nullptr) << c.boxType;
        EXPECT_EQ(box->boxType(), c.boxType);
        EXPECT_EQ(box->anchorRect(), c.boxRect) << c.boxType << " around " << united.origin.x;
        EXPECT_EQ(box->elements().size(), 2u);
        EXPECT_EQ(box->elements()[0].get(), first.get()) << "in sorted order";
        EXPECT_EQ(second->foundation(), box);
        EXPECT_EQ(surface.frameOnForm(first.get()), makeRect(10, 10, 40, 20)) << "the element stays where it was on the screen";
        // The box's surface lies 2 points inside its frame, hence the extra 2. For a row that
        // gives 10 - 8 - 2 = 0 in both directions, for the titled box 5 and 16.
        EXPECT_EQ(first->anchorRect(), makeRect(10 - c.boxRect.origin.x - 2, 10 - c.boxRect.origin.y - 2, 40, 20)) << "in the box's coordinates";
        ElementCarrier& boxCarrier = surface.carrierOf(box);
        EXPECT_EQ(surface.view().selectedObject(), c.selected ? &boxCarrier : nullptr) << c.boxType;
        EXPECT_EQ(formChanges.count(), 1u);
    }

    DesignSurface surface;
    surface.addElement(makeRect(10, 10, 40, 20));
    surface.content().updateForDesign();
    // The click on the background selects the form itself, which is not an element and so cannot
    // be grouped.
    surface.click(makePoint(200, 150));
    // The beep count runs on through the whole process, so only the difference to this value means
    // something.
    const auto beeps = Application::beepCount();
    surface.view().groupInVBox(nullptr);
    EXPECT_EQ(Application::beepCount(), beeps + 1);
    EXPECT_EQ(surface.form->numberOfElements(), 1u) << "no box";
}

// Grouping inside a box puts the new box where the grouped elements stood in the enclosing box.
TEST(DesignSurface, GroupingInsideABoxReplacesTheElementsThere)
{
    DesignSurface surface;
    auto outer = surface.addBox(makeRect(10, 10, 250, 150), UIBoxElement::column);
    auto first = surface.addElement(makeRect(5, 5, 40, 20), outer.get());
    auto second = surface.addElement(makeRect(5, 40, 40, 20), outer.get());
    auto third = surface.addElement(makeRect(5, 80, 40, 20), outer.get());
    surface.content().updateForDesign();
    // A box carrier has a content view that is a design surface of its own. Carriers lying in the
    // box are selected and grouped there and not on the form's surface.
    FBRubberbandView* inner = as<TestBoxCarrier>(&surface.carrierOf(outer.get()))->contentView();
    inner->selectObject(&surface.carrierOf(second.get()));
    inner->selectObject(&surface.carrierOf(third.get()), true);
    inner->groupInHBox(nullptr);

    auto* group = as<UIBoxElement>(second->foundation());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->foundation(), outer.get());
    // Three elements become two: the group takes the index 1 of the second element, and the third
    // has moved into it.
    ASSERT_EQ(outer->elements().size(), 2u);
    EXPECT_EQ(outer->elements()[0].get(), first.get());
    EXPECT_EQ(outer->elements()[1].get(), group) << "the new box in place of the two";
    EXPECT_EQ(surface.carrierOf(group).trackingView()->superview(), inner);
    EXPECT_EQ(inner->selectedObject(), &surface.carrierOf(group));
}

// Ungrouping with no box selected dissolves the form's master box: its elements lie on the form
// where they were.
TEST(DesignSurface, UngroupingANonBoxDissolvesTheMasterBox)
{
    DesignSurface surface;
    auto master = surface.addBox(makeRect(20, 20, 200, 100), UIBoxElement::column);
    auto inner = surface.addElement(makeRect(5, 5, 40, 20), master.get());
    auto other = surface.addElement(makeRect(240, 150, 40, 20));
    surface.content().updateForDesign();
    // Holds the carrier beyond the ungrouping, which takes it off the surface. Without this
    // reference the check of its superview at the end might touch a destroyed view.
    Ref<View> masterCarrier(&surface.carrierOf(master.get()));
    surface.click(makePoint(250, 160));
    ASSERT_EQ(surface.view().selectedObject(), &surface.carrierOf(other.get()));

    surface.view().ungroup(nullptr);
    // No foundation means that the element lies directly on the form. Its new origin is 20 + 2 + 5
    // = 27 in both directions.
    EXPECT_EQ(inner->foundation(), nullptr);
    EXPECT_EQ(inner->anchorRect(), makeRect(27, 27, 40, 20)) << "the box's surface lay 2 points inside the box at 20";
    EXPECT_EQ(surface.carrierOf(inner.get()).superview(), &surface.view());
    EXPECT_EQ(surface.form->elementForIdentifier(master->identifierValue()), nullptr);
    EXPECT_EQ(masterCarrier->superview(), nullptr);
}

// Cut removes the selected parts after copying the form; paste puts the form back as it was. A
// pasted copy of another form keeps the receiver's identifier and name; what is no form beeps.
TEST(DesignSurface, CutCopyAndPasteTheWholeForm)
{
    ArrangedSurface surface;
    surface.form->setName(String::withUTF8("Receiver").get());
    // Taken before the cut, as the state that the paste has to bring back.
    Ref<MutableDictionary> before = surface.form->propertyList();
    surface.click(makePoint(20, 20));
    surface.click(makePoint(70, 20), Qt::ShiftModifier);
    surface.view().cut(nullptr);
    // Five parts less the two that were cut. The count includes d, although it lies in the box.
    EXPECT_EQ(surface.form->numberOfElements(), 3u) << "the box, its element and c stay";
    EXPECT_EQ(surface.form->elementForIdentifier(surface.a->identifierValue()), nullptr);
    EXPECT_EQ(selectionOf(surface.view()), std::vector<Object*> {surface.form.get()});

    surface.view().paste(nullptr);
    EXPECT_TRUE(equalObjects(surface.form->propertyList().get(), before.get()));
    // Five carriers for five parts. Had those of the three parts left after the cut stayed, there
    // would be eight.
    EXPECT_EQ(surface.content().elementCarriers().size(), 5u) << "the carriers of the replaced parts went";

    auto other = make<UIForm>();
    other->setName(String::withUTF8("Other").get());
    auto pastedElement = make<UIValueElement>();
    pastedElement->setAnchorRect(makeRect(1, 2, 30, 40));
    other->addControl(pastedElement.get());
    putFormOnGeneralPasteboard(other->propertyList().get());
    Ref<String> identifier(surface.form->identifier());
    surface.view().paste(nullptr);
    EXPECT_TRUE(surface.form->identifier()->isEqualToString(identifier.get()));
    EXPECT_EQ(surface.form->name()->utf8(), "Receiver");
    ASSERT_EQ(surface.form->numberOfElements(), 1u);
    EXPECT_EQ(surface.form->elements()[0]->anchorRect(), makeRect(1, 2, 30, 40));

    // The state after the last good paste. A refused paste must leave the form equal to this, with
    // nothing half replaced.
    Ref<MutableDictionary> pasted = surface.form->propertyList();
    struct Refused {
        std::string what;
        Ref<Object> propertyList;
        bool reported;
    };
    // Built on a copy of a valid form whose elements alone are replaced, so it still looks like a
    // form from outside. The unknown kind shows up while the elements are read, which is why this
    // case reports an error and the plain array does not.
    auto unreadable = MutableDictionary::withDictionary(*before);
    unreadable->setObjectForKey(PropertyList::propertyListFromString(*"({kind = Bogus; identifier = 9;})"_s).get(), "elements");
    const Refused refusals[] = {
        {"an array", Array::withObjects({"a"_s}), false},
        {"a form with an element kind nobody knows", unreadable, true},
    };
    for (const Refused& refused : refusals) {
        putFormOnGeneralPasteboard(refused.propertyList.get());
        std::vector<std::string> reported;
        // The step writes into a vector local to this turn of the loop, so it has to be taken out
        // again after the paste, before the vector goes away.
        SRErrorManager::setOutputStep([&](const String& message) { reported.push_back(message.utf8()); });
        const auto beeps = Application::beepCount();
        surface.view().paste(nullptr);
        SRErrorManager::setOutputStep(nullptr);
        EXPECT_EQ(Application::beepCount(), beeps + 1) << refused.what;
        EXPECT_EQ(reported.size(), refused.reported ? 1u : 0u) << refused.what;
        EXPECT_TRUE(equalObjects(surface.form->propertyList().get(), pasted.get())) << refused.what;
    }
}
