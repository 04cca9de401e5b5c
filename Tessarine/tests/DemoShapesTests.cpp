// The demo form "Shapes" of the program, opened from the form menu after a first start: its
// controller feeds both shape views, a rectangle dragged out on the design view becomes the
// selected row of the shapes table with handles, Command with an arrow key in the table moves it,
// a click on nothing clears the selection, a rubber band selects one row or several, and Save
// writes the records; a form the user may not change makes nothing.

#include "Docuvane/Desktop/PrimitiveDesignView.h"
#include "Docuvane/Shapes/BezierPathRecord.h"
#include "Docuvane/Shapes/Connector.h"
#include "Docuvane/Shapes/ShapeRecordData.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/FormContexts/OVObjectProxy.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/Value.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Quarivo/FormViews/FormTableView.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Tessarine/Demo/DemoShapesController.h"
#include "Tessarine/tests/ControllerTestSupport.h"

#include <string>
#include <vector>

namespace {

// Drives the Shapes demo form through its own widgets and posted mouse and key events, then checks
// the design view, the display groups behind the tables, the records and the saved rows against
// one another. The fixture logs on, opens the form from the menu and finds the view, its
// controller and the three display groups, which the tests reach through its pointers. Gestures
// are given in design view points and records in grid squares of 4 points. Posted input takes
// effect once it has been delivered, so results are read after that.
template <class ViewClass>
void collectShapeFormViews(View& view, std::vector<ViewClass*>& found)
{
    if (auto* match = as<ViewClass>(&view))
        found.push_back(match);
    for (const auto& subview : view.subviews())
        collectShapeFormViews(*subview, found);
}

template <class ViewClass>
std::vector<ViewClass*> shapeFormViews(Window& window)
{
    std::vector<ViewClass*> found;
    collectShapeFormViews(*window.contentView(), found);
    return found;
}

Button* shapeFormButton(Window& window, const char* title)
{
    for (Button* button : shapeFormViews<Button>(window))
        if (button->title()->utf8() == title)
            return button;
    return nullptr;
}

class DemoShapesForm : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        launch();
        // A failed ASSERT here ends SetUp, and googletest then skips the test body, so the tests
        // can use the pointers found below without checking them again.
        ASSERT_TRUE(controller->databaseConnection());
        MenuItem* group = formMenu->itemWithTitle(*"Demo"_s);
        MenuItem* item = group && group->submenu() ? group->submenu()->itemWithTitle(*"Shapes"_s) : nullptr;
        ASSERT_TRUE(item) << "Forms, Demo, Shapes";
        controller->openForm(item);
        endOfEvent();
        form = as<FBMarkupController>(controller->formManager().controllerForFormWithIdentifier(text("DEMO-SHAPES").get(), nullptr, false));
        ASSERT_TRUE(form);
        window = form->mainWin();
        shapes = as<Demo_ShapesController>(form->filesOwner());
        ASSERT_TRUE(shapes) << "the form's controller";
        design = shapes->designView();
        ASSERT_TRUE(design);
        auto tables = shapeFormViews<FormTableView>(*window);
        // The chain in the loop sends an entity other than the primitives' and the shapes' to
        // connectorsGroup, so the count has to be three. Were two tables to share an entity, one
        // pointer would stay null and the last check of SetUp would fail.
        ASSERT_EQ(tables.size(), 3u);
        for (FormTableView* table : tables) {
            OVDisplayGroup* group = table->displayGroup();
            ASSERT_TRUE(group && group->dataSource());
            const std::string entity = group->dataSource()->entity()->name()->utf8();
            (entity == "Demo_Primitive" ? primitives : entity == "Demo_Shape" ? shapesGroup : connectorsGroup) = group;
            if (entity == "Demo_Shape")
                shapesTable = table;
        }
        ASSERT_TRUE(primitives && shapesGroup && connectorsGroup);
    }

    // A primitive of 40 x 30 grid squares, inserted as the Insert button does and selected.
    OVObject& newPrimitive()
    {
        shapeFormButton(*window, "Insert")->performClick(nullptr);
        endOfEvent();
        auto* primitive = as<OVObject>(primitives->selectedObject());
        EXPECT_TRUE(primitive);
        // 40 by 30 squares are 160 by 120 points, so the gestures of the tests, which reach (150,
        // 100) at most, stay inside the primitive.
        primitives->setSelectedObjectValue(Number::numberWithInt(40).get(), *"width"_s);
        primitives->setSelectedObjectValue(Number::numberWithInt(30).get(), *"height"_s);
        primitives->setSelectedObjectValue(text("Coil").get(), *"name"_s);
        return *primitive;
    }
    // The Qt position in the window of a point of the design view.
    QPointF at(Point point) const
    {
        // Converting to a null view gives window coordinates, which count upwards from the bottom,
        // while Qt counts down from the top. In a content view 500 high, a window y of 120 becomes
        // 380.
        const Point inWindow = design->convertPointToView(point, nullptr);
        return QPointF(inWindow.x, window->contentView()->frame().size.height - inWindow.y);
    }
    // Takes design view points. Both ends are turned into window positions before the input is
    // delivered, and the move carries the left button so that it counts as a drag.
    void drag(Point from, Point to)
    {
        postMousePress(*window, at(from).x(), at(from).y());
        postMouseMove(*window, at(to).x(), at(to).y(), Qt::LeftButton);
        postMouseRelease(*window, at(to).x(), at(to).y());
        deliverPostedInput();
        endOfEvent();
    }
    // The kind doubles as the item index, so the pop-up must list the kinds in the order of their
    // constants. It is recognised by its seven items, so a new kind changes the number here too.
    void chooseKind(size_t kind)
    {
        for (PopUpButton* popUp : shapeFormViews<PopUpButton>(*window))
            if (popUp->numberOfItems() == 7)
                popUp->selectItemAtIndex(kind);
    }
    std::string dataOf(OVObject& record) { return textOfValue(shapeDataObject(record).get()); }

    // These pointers own nothing. SetUp fills them, and googletest makes a new fixture object for
    // each test, so none carries over.
    FBMarkupController* form = nullptr;
    Window* window = nullptr;
    Demo_ShapesController* shapes = nullptr;
    PrimitiveDesignView* design = nullptr;
    OVDisplayGroup* primitives = nullptr;
    OVDisplayGroup* shapesGroup = nullptr;
    OVDisplayGroup* connectorsGroup = nullptr;
    FormTableView* shapesTable = nullptr;
};

} // namespace

TEST_F(DemoShapesForm, TheControllerFeedsTheViewsAndKeepsTheSelectionsOfViewAndTablesInStep)
{
    EXPECT_EQ(design->designViewDataSource(), shapes) << "the controller is the design view's data source";
    EXPECT_FALSE(shapes->schematicPrimitiveProtocol()) << "no primitive yet";
    OVObject& primitive = newPrimitive();
    EXPECT_EQ(shapes->schematicPrimitiveProtocol().get(), &primitive);

    chooseKind(ShapeKindRect);
    EXPECT_EQ(shapes->selectedKind(), ShapeKindRect);
    // New arms the view for one shape: the next drag draws it, and a later drag without New is a
    // rubber band.
    shapeFormButton(*window, "New")->performClick(nullptr);
    EXPECT_TRUE(design->acceptsClicksForPathCreation());
    drag({21, 19}, {61, 40});
    ASSERT_EQ(shapesGroup->displayedObjects().count(), 1u);
    auto* box = as<OVObject>(shapesGroup->displayedObjects().objectAtIndex(0));
    auto* standIn = as<OVObjectProxy>(box);
    ASSERT_TRUE(standIn) << "the form's stand-in";
    EXPECT_TRUE(as<BezierPathRecord>(standIn->realObject())) << "the demo's shape entity makes shape records";
    EXPECT_EQ(textOfValue(box->valueForKey("customLogicValue_kindString"_key).get()), "Rect") << "the table's column, through the custom logic";
    ASSERT_TRUE(shapeDataObject(*box));
    box->takeValueForKey(Number::numberWithInt(1).get(), &"fill"_key);
    EXPECT_FALSE(box->iVarObjectForKey("cachedBezierPath"_key)) << "a change drops the built path of the stand-in too";
    box->takeValueForKey(Number::numberWithInt(0).get(), &"fill"_key);
    // The drag snaps to the nearest squares: 21 / 4 = 5.25 gives 5, 19 / 4 = 4.75 gives 5, 61 / 4
    // = 15.25 gives 15 and 40 / 4 gives 10. The origin is therefore (5, 5) and the size 10 by 5.
    EXPECT_EQ(dataOf(*box), textOfValue(Value::valueWithRect(makeRect(5, 5, 10, 5)).get()));
    EXPECT_EQ(shapesGroup->selectedObject(), box) << "the touched record is the table's selection";
    EXPECT_EQ(design->anchorViews().size(), 2u) << "handles on the one selected shape";

    // Command with the right arrow in the shapes table moves the selected shape one square.
    window->makeFirstResponder(shapesTable);
    // Qt reports the Command key of a Mac as ControlModifier. The key goes to the first responder,
    // which is why the table was made that beforehand.
    postKey(*window, Qt::Key_Right, Qt::ControlModifier);
    deliverPostedInput();
    endOfEvent();
    EXPECT_EQ(dataOf(*box), textOfValue(Value::valueWithRect(makeRect(6, 5, 10, 5)).get()));
    // Square 6 starts at 24 points and the handle's frame begins 5 points before it, at 19.
    EXPECT_EQ(design->anchorViews()[0]->frame().origin.x, 6 * 4 - 5) << "the handles follow";

    // A click on nothing clears the selection; a rubber band over the shape selects it again.
    postMousePress(*window, at({150, 100}).x(), at({150, 100}).y());
    // The point is clear of the shape, which now covers 24 to 64 by 20 to 40 points, yet still
    // within the primitive.
    postMouseRelease(*window, at({150, 100}).x(), at({150, 100}).y());
    deliverPostedInput();
    endOfEvent();
    EXPECT_EQ(shapesGroup->numberOfSelectedObjects(), 0u);
    EXPECT_TRUE(design->anchorViews().empty());
    // The band ends at y 30 while the shape reaches down to 40, so touching a shape is enough to
    // select it.
    drag({10, 10}, {100, 30});
    EXPECT_EQ(shapesGroup->selectedObject(), box);

    // A band over two shapes selects both rows of the table, and neither gets handles.
    shapeFormButton(*window, "New")->performClick(nullptr);
    // Snaps to origin (25, 15) and size 10 by 5, which is 100 to 140 by 60 to 80 points, apart
    // from the first shape.
    drag({101, 61}, {141, 81});
    ASSERT_EQ(shapesGroup->displayedObjects().count(), 2u);
    drag({10, 10}, {150, 90});
    EXPECT_EQ(shapesGroup->numberOfSelectedObjects(), 2u);
    EXPECT_TRUE(design->anchorViews().empty());

    shapeFormButton(*window, "Save")->performClick(nullptr);
    endOfEvent();
    const std::string shapeTable = "C" + std::to_string(countInFile("SELECT TXCLASSID FROM TXCLASS WHERE NAME = 'Shape'"));
    const std::string dataColumn = box->entity()->findAttributeNamed(*"data"_s)->columnName()->utf8();
    // In SQL a null length is not greater than 12, so a row without geometry is not counted, and 2
    // means that both shapes have theirs.
    EXPECT_EQ(countInFile(("SELECT count(*) FROM " + shapeTable + " WHERE length(" + dataColumn + ") > 12").c_str()), 2)
        << "the shapes are rows of the file with their geometry";
}

TEST_F(DemoShapesForm, InAFormTheUserMayNotChangeGesturesMakeNothing)
{
    newPrimitive();
    // Saved before the access level drops, so changes found at the end could come only from the
    // gesture.
    shapeFormButton(*window, "Save")->performClick(nullptr);
    endOfEvent();
    form->setAccesslevel(0);
    const unsigned long beeps = Application::beepCount();
    shapeFormButton(*window, "New")->performClick(nullptr);
    // The same drag draws a rectangle in the test above; here New has not armed the view, so there
    // is nothing to draw.
    drag({21, 19}, {61, 40});
    EXPECT_EQ(shapesGroup->displayedObjects().count(), 0u);
    EXPECT_FALSE(design->acceptsClicksForPathCreation());
    EXPECT_GT(Application::beepCount(), beeps);
    EXPECT_FALSE(form->editingContext()->hasChanges());
}
