#include "Appterra/Desktop/Associations/FBComboAssociation.h"
#include "Baserik/tests/LogCapture.h"
#include "Facetta/Controls/GSChoiceControls.h"
#include "Facetta/Controls/GSTextField.h"
#include "Facetta/Controls/GSValueViews.h"
#include "Facetta/tests/ControlTagSupport.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Core/Values/Value.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Controls/ControlTextEditingDelegate.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Pasteboard/DragOperation.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Private/QtDragging.h"
#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/tests/GuiTestSupport.h"

#include <QCoreApplication>
#include <QDropEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Counts the modifier clicks a pop-up's target or a combo box's delegate is told of.
class ModifierClickSpy : public Object, public ControlTextEditingDelegate {
    OBJECT_CLASS(ModifierClickSpy)
public:
    void mouseDownWithCommandAndControl() { ++clicks; }
    void popUpClicked() { ++plainClicks; }
    int clicks = 0;
    int plainClicks = 0;
};

// A table that answers modifier clicks in its combo cells.
class ComboCellTableSpy : public View, public GSComboBoxCellControlView {
    OBJECT_CLASS(ComboCellTableSpy)
public:
    void mouseDownWithCommandAndControlAtPoint(Value* point) override { points.push_back(point->pointValue()); }
    std::vector<Point> points;
};

// A combo box delegate that does not answer modifier clicks.
class SilentComboDelegate : public Object, public ControlTextEditingDelegate {
    OBJECT_CLASS(SilentComboDelegate)
};

// Takes drops of two types and notes what the field asks, in order.
class DropHandlerSpy : public Object, public GSTextFieldDragAndDropHandler {
    OBJECT_CLASS(DropHandlerSpy)
public:
    Ref<Array> acceptedPboardTypesInTextField(GSTextField*) override
    {
        auto accepted = MutableArray::array();
        for (const char* type : types)
            accepted->addObject(String::withUTF8(type).get());
        return accepted;
    }
    void textFieldConcludeDragWithPasteboardForPboardType(GSTextField* field, Pasteboard* pasteboard, String* type) override
    {
        Ref<Data> data = pasteboard ? pasteboard->dataForType(*type) : nullptr;
        calls.push_back("conclude " + type->utf8() + (data ? " with data" : " without data"));
    }
    void concludeDragOperationDidFinish(GSTextField*) override { calls.push_back("finished"); }
    std::vector<const char*> types = {"ControlTagTypeA", "ControlTagTypeB"};
    std::vector<std::string> calls;
};

} // namespace

DEFINE_CLASS(ModifierClickSpy, Object,
    c.adopts<ControlTextEditingDelegate>();
    c.method("mouseDownWithCommandAndControl", &ModifierClickSpy::mouseDownWithCommandAndControl);
    c.method("popUpClicked", &ModifierClickSpy::popUpClicked););
DEFINE_CLASS(ComboCellTableSpy, View, c.adopts<GSComboBoxCellControlView>(););
DEFINE_CLASS(SilentComboDelegate, Object, c.adopts<ControlTextEditingDelegate>(););
DEFINE_CLASS(DropHandlerSpy, Object, c.adopts<GSTextFieldDragAndDropHandler>(););

namespace {

std::array<unsigned, 4> pixelAt(const BitmapImageRep& bitmap, size_t x, size_t y)
{
    std::array<unsigned, 4> samples {};
    bitmap.getPixel(samples, x, y);
    return samples;
}

// Control markup shown in a window: the loaded top view fills the content.
class ControlTagInput : public ControlTagTest {
protected:
    static constexpr double ContentWidth = 320;
    static constexpr double ContentHeight = 120;

    View& show(const std::string& objects, const char* topId)
    {
        load(objects);
        window = makeShownWindow(makeRect(100, 100, ContentWidth, ContentHeight));
        View* top = named<View>(topId);
        if (!top)
            throw std::runtime_error(std::string("no view ") + topId);
        window->contentView()->addSubview(*top);
        top->setFrame(makeRect(10, 10, ContentWidth - 20, ContentHeight - 20));
        return *top;
    }

    // The middle of the view in pixels from the content's top left, as input is posted.
    std::pair<double, double> middleOf(View& view) const
    {
        Rect frame = view.convertRectToView(view.bounds(), nullptr);
        return {frame.origin.x + frame.size.width / 2, ContentHeight - (frame.origin.y + frame.size.height / 2)};
    }

    void click(View& view, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        auto [x, y] = middleOf(view);
        postMousePress(*window, x, y, Qt::LeftButton, modifiers);
        postMouseRelease(*window, x, y, Qt::LeftButton, modifiers);
        deliverPostedInput();
    }

    Ref<BitmapImageRep> drawContent() const
    {
        View& content = *window->contentView();
        Ref<BitmapImageRep> bitmap = content.bitmapImageRepForCachingDisplayInRect(content.bounds());
        content.cacheDisplayInRect(content.bounds(), *bitmap);
        return bitmap;
    }

    // The view's rectangle in the bitmap's pixels (rows from the top), shrunk by the inset.
    struct PixelRect {
        size_t left, top, right, bottom;
    };
    PixelRect pixelRectOf(View& view, double inset) const
    {
        Rect frame = view.convertRectToView(view.bounds(), nullptr);
        return {static_cast<size_t>(std::ceil(frame.origin.x + inset)),
            static_cast<size_t>(std::ceil(ContentHeight - (frame.origin.y + frame.size.height) + inset)),
            static_cast<size_t>(std::floor(frame.origin.x + frame.size.width - inset)),
            static_cast<size_t>(std::floor(ContentHeight - frame.origin.y - inset))};
    }

    // The darkest red sample of the opaque pixels inside the rectangle: the core of a text's
    // strokes on a label that draws no background.
    static unsigned darkestRed(const BitmapImageRep& bitmap, PixelRect rect)
    {
        unsigned darkest = 255;
        for (size_t y = rect.top; y < rect.bottom; ++y) {
            for (size_t x = rect.left; x < rect.right; ++x) {
                auto pixel = pixelAt(bitmap, x, y);
                if (pixel[3] == 255)
                    darkest = std::min(darkest, pixel[0]);
            }
        }
        return darkest;
    }

    Ref<Window> window;
};

bool sameColor(const Color* color, const Color& expected)
{
    return color && color->isEqual(&expected);
}

} // namespace

// A label before a control turns grey while the control is disabled; a disabled field takes a
// light grey background unless it was given one, as the drawn window shows.
TEST_F(ControlTagInput, ALabelBeforeADisabledControlTurnsGreyAndTheFieldLightGrey)
{
    show(R"(<hbox id="line"><label id="label">Name</label><textField id="field" width="150"/></hbox>)", "line");
    auto* label = named<GSTextField>("label");
    auto* field = named<GSTextField>("field");
    ASSERT_EQ(field->preceedingLabelField(), label);

    field->setEnabled(false);
    EXPECT_TRUE(sameColor(label->textColor(), *Color::colorWithDeviceWhite(146.0 / 255.0, 1.0)));
    EXPECT_TRUE(sameColor(field->backgroundColor(), *Color::colorWithDeviceWhite(0.9, 1.0)));
    auto disabled = drawContent();
    EXPECT_EQ(darkestRed(*disabled, pixelRectOf(*label, 0)), 146u) << "the label's text in grey";
    EXPECT_EQ(pixelAt(*disabled, pixelRectOf(*field, 4).left, pixelRectOf(*field, 4).top)[0], 230u) << "0.9 white of the field";

    field->setEnabled(true);
    EXPECT_TRUE(sameColor(label->textColor(), *Color::blackColor()));
    auto enabled = drawContent();
    EXPECT_EQ(darkestRed(*enabled, pixelRectOf(*label, 0)), 0u);
    EXPECT_EQ(pixelAt(*enabled, pixelRectOf(*field, 4).left, pixelRectOf(*field, 4).top)[0], 255u);

    auto forced = Color::colorWithDeviceRed(1.0, 1.0, 0.0, 1.0);
    field->setForcedBackgroundColor(forced.get());
    field->setEnabled(false);
    EXPECT_TRUE(sameColor(field->backgroundColor(), *forced));
    auto yellow = drawContent();
    EXPECT_EQ(pixelAt(*yellow, pixelRectOf(*field, 4).left, pixelRectOf(*field, 4).top), (std::array<unsigned, 4> {255, 255, 0, 255}));
    EXPECT_EQ(darkestRed(*yellow, pixelRectOf(*label, 0)), 146u) << "the label greys all the same";
}

TEST_F(ControlTagInput, PopUpsAndComboBoxesGreyTheirLabelToo)
{
    for (const char* control : {R"(<popUpButton id="control"/>)", R"(<comboBox id="control"/>)"}) {
        SCOPED_TRACE(control);
        show(std::string(R"(<hbox id="line"><label id="label">Kind</label>)") + control + "</hbox>", "line");
        auto* label = named<TextField>("label");
        auto* view = named<Control>("control");
        view->setEnabled(false);
        EXPECT_FALSE(view->isEnabled());
        EXPECT_TRUE(sameColor(label->textColor(), *Color::colorWithDeviceWhite(146.0 / 255.0, 1.0)));
        view->setEnabled(true);
        EXPECT_TRUE(sameColor(label->textColor(), *Color::blackColor()));
    }
}

// A click with Option, Control or Shift on a pop-up opens no menu and changes no choice: the
// target is told instead. A plain choice still reaches the pop-up's action.
TEST_F(ControlTagInput, AModifierClickOnAPopUpGoesToItsTarget)
{
    show(R"(<popUpButton id="popUp"><popUpButtonItem title="A"/><popUpButtonItem title="B"/></popUpButton>)", "popUp");
    auto* popUp = named<GSPopUpButton>("popUp");
    auto target = make<ModifierClickSpy>();
    popUp->setTarget(target.get());
    popUp->setAction(Selector("popUpClicked"));
    for (auto modifier : {Qt::AltModifier, Qt::MetaModifier, Qt::ShiftModifier}) {
        click(*popUp, modifier);
        EXPECT_EQ(popUp->indexOfSelectedItem(), 0u);
    }
    EXPECT_EQ(target->clicks, 3);

    popUp->nativeChose(1);
    EXPECT_EQ(target->plainClicks, 1);
    EXPECT_EQ(target->clicks, 3);

    popUp->setTarget(nullptr);
    click(*popUp, Qt::AltModifier);
    EXPECT_EQ(target->clicks, 3) << "without target nobody is told";
}

TEST_F(ControlTagInput, AModifierClickOnAComboBoxGoesToItsDelegateOrIsLogged)
{
    show(R"(<comboBox id="combo"><comboBoxItem title="A"/></comboBox>)", "combo");
    auto* comboBox = named<GSComboBox>("combo");
    auto delegate = make<ModifierClickSpy>();
    comboBox->setDelegate(delegate.get());
    click(*comboBox, Qt::MetaModifier);
    click(*comboBox);
    EXPECT_EQ(delegate->clicks, 1);

    auto silent = make<SilentComboDelegate>();
    comboBox->setDelegate(silent.get());
    LogCapture log;
    click(*comboBox, Qt::AltModifier);
    EXPECT_TRUE(log.containsText("does not respond to selector mouseDownWithCommandAndControl!"));
}

// Entry modes: 1 and 2 let the person type with completion, others make the text not selectable;
// the delegate learns the mode when it answers setMode:.
TEST_F(ControlTagInput, ComboModesDecideWhetherThePersonTypes)
{
    struct Case {
        int mode;
        bool typing;
    };
    const Case cases[] = {{1, true}, {2, true}, {0, false}, {3, false}};
    auto comboBox = make<GSComboBox>();
    auto association = make<FBComboAssociation>(*comboBox);
    comboBox->setDelegate(association.get());
    auto cell = make<GSComboBoxCell>();
    for (const auto& test : cases) {
        SCOPED_TRACE(test.mode);
        comboBox->setMode(test.mode);
        EXPECT_EQ(association->mode(), test.mode);
        EXPECT_EQ(comboBox->isEditable(), test.typing);
        EXPECT_EQ(comboBox->isSelectable(), test.typing);
        EXPECT_EQ(comboBox->completes(), test.typing);
        cell->setMode(test.mode);
        EXPECT_EQ(cell->isEditable(), test.typing);
        EXPECT_EQ(cell->isSelectable(), test.typing);
    }
}

// A combo cell of a table column tells the table of a modifier click at the cell's origin, or logs
// that the table does not answer; a copy stays a markup combo cell with the same items.
TEST_F(ControlTagInput, AModifierClickOnAComboCellGoesToItsControlView)
{
    auto cell = make<GSComboBoxCell>();
    cell->addItemsWithObjectValues({String::withUTF8("A")});
    auto table = make<ComboCellTableSpy>();
    auto view = make<View>();
    auto optionClick = Event::mouseEvent(EventType::LeftMouseDown, {5, 5}, AlternateKeyMask, 0, nullptr, 1);
    auto plainClick = Event::mouseEvent(EventType::LeftMouseDown, {5, 5}, 0, 0, nullptr, 1);

    LogCapture log;
    cell->noteMouseDown(plainClick.get(), makeRect(10, 20, 80, 17), view.get());
    EXPECT_FALSE(log.containsText("does not respond"));
    cell->noteMouseDown(optionClick.get(), makeRect(10, 20, 80, 17), view.get());
    EXPECT_TRUE(log.containsText("does not respond to selector mouseDownWithCommandAndControlAtPoint:!"));
    cell->noteMouseDown(plainClick.get(), makeRect(10, 20, 80, 17), table.get());
    cell->noteMouseDown(optionClick.get(), makeRect(10, 20, 80, 17), table.get());
    EXPECT_EQ(table->points, (std::vector<Point> {makePoint(10, 20)}));

    auto copy = cell->copy();
    auto* copiedCell = as<GSComboBoxCell>(copy.get());
    ASSERT_TRUE(copiedCell);
    EXPECT_EQ(copiedCell->numberOfItems(), 1);
}

// A Shift double click on a text field is announced after the field handled it; a plain double
// click or a single Shift click is not.
TEST_F(ControlTagInput, AShiftDoubleClickOnATextFieldIsAnnounced)
{
    show(R"(<textField id="field"/>)", "field");
    auto* field = named<GSTextField>("field");
    // A click elsewhere first, so that no click of an earlier test counts towards this one's.
    auto clickBeside = [this] {
        postMousePress(*window, 2, 2);
        postMouseRelease(*window, 2, 2);
        deliverPostedInput();
    };
    clickBeside();
    int announced = 0;
    ObserverToken token = NotificationCenter::defaultCenter().observe(&GSTextFieldShiftDoubledClickedNotificationName, field,
        [&](Notification&) { ++announced; });
    click(*field, Qt::ShiftModifier);
    EXPECT_EQ(announced, 0) << "one Shift click";
    click(*field, Qt::ShiftModifier);
    EXPECT_EQ(announced, 1) << "the second click of a Shift double click";

    clickBeside();
    click(*field);
    click(*field);
    EXPECT_EQ(announced, 1) << "a plain double click";
}

TEST(ControlTagNames, TheShiftDoubleClickNameIsTheOneTheBusinessBundleObserves)
{
    EXPECT_EQ(GSTextFieldShiftDoubledClickedNotificationName.utf8(), "GSTextFieldShiftDoubledClickedNotificationName");
}

// A radio that is not editable ignores clicks but shows the value it is given.
TEST_F(ControlTagInput, ARadioThatIsNotEditableIgnoresClicks)
{
    for (bool editable : {true, false}) {
        SCOPED_TRACE(editable);
        show(std::string(R"(<radio id="radio" editable=")") + (editable ? "yes" : "no") +
                R"("><radioItem title="A"/><radioItem title="B"/><radioItem title="C"/></radio>)",
            "radio");
        auto* matrix = named<GSMatrix>("radio");
        matrix->setFrame(makeRect(10, 10, matrix->frame().size.width, matrix->frame().size.height));
        matrix->selectCellWithTag(0);
        Rect row = matrix->cellFrameAtRowColumn(2, 0);
        Point inRow = matrix->convertPointToView(makePoint(row.origin.x + 5, row.origin.y + row.size.height / 2), nullptr);
        postMousePress(*window, inRow.x, ContentHeight - inRow.y);
        postMouseRelease(*window, inRow.x, ContentHeight - inRow.y);
        deliverPostedInput();
        EXPECT_EQ(matrix->selectedTag(), editable ? 2 : 0);

        EXPECT_TRUE(matrix->selectCellWithTag(1));
        EXPECT_EQ(matrix->selectedTag(), 1) << "the value shows either way";
    }
}

// A drop handler's types are the field's; a drop calls the handler once per type, in its order,
// then tells it the drop finished. Without a handler the field takes no drops.
TEST_F(ControlTagInput, DropsOnATextFieldGoToItsHandler)
{
    show(R"(<textField id="field"/>)", "field");
    auto* field = named<GSTextField>("field");
    auto handler = make<DropHandlerSpy>();
    field->setDragAndDropHandler(handler.get());
    EXPECT_TRUE(field->droppingEnabled());
    EXPECT_EQ(field->registeredDraggedTypes(), (std::vector<std::string> {"ControlTagTypeA", "ControlTagTypeB"}));

    Ref<Pasteboard> pasteboard = Pasteboard::pasteboardWithName(*String::withUTF8("ControlTagDrops"));
    pasteboard->declareTypes(*Array::withObjects({String::withUTF8("ControlTagTypeB")}), nullptr);
    pasteboard->setString(*String::withUTF8("dropped"), *String::withUTF8("ControlTagTypeB"));
    PasteboardMimeData data(*pasteboard, nullptr, DragOperationEvery, QPoint(1, 1), QSize(2, 2));
    auto [x, y] = middleOf(*field);
    QPoint point = topLevelPosition(*window, x, y).toPoint();
    QWidget* top = topLevelWidgetOfWindow(*window);
    QDragEnterEvent enter(point, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(top, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(point, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(top, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(handler->calls,
        (std::vector<std::string> {"conclude ControlTagTypeA without data", "conclude ControlTagTypeB with data", "finished"}));

    field->setDragAndDropHandler(nullptr);
    EXPECT_FALSE(field->droppingEnabled());
    EXPECT_TRUE(field->registeredDraggedTypes().empty());

    LogCapture log;
    auto notAHandler = make<SilentComboDelegate>();
    field->setDragAndDropHandler(notAHandler.get());
    EXPECT_FALSE(field->dragAndDropHandler());
    EXPECT_TRUE(log.containsText("is no drag-and-drop handler of text fields"));
}

// The field's answers while a drag goes on: every operation on entering, copy, link, generic and
// private while it moves, and a drop only of a type the handler takes.
TEST_F(ControlTagInput, ATextFieldOffersFifteenWhileADragMoves)
{
    auto field = make<GSTextField>();
    auto handler = make<DropHandlerSpy>();
    field->setDragAndDropHandler(handler.get());
    Ref<Pasteboard> other = Pasteboard::pasteboardWithName(*String::withUTF8("ControlTagDrops"));
    other->declareTypes(*Array::withObjects({String::withUTF8("ControlTagTypeC")}), nullptr);
    auto info = make<DraggingInfo>(*other, nullptr, DragOperationEvery, nullptr);
    EXPECT_EQ(field->draggingEntered(info.get()), unsigned(DragOperationEvery));
    EXPECT_EQ(field->draggingUpdated(info.get()), 15u);
    EXPECT_TRUE(field->prepareForDragOperation(info.get()));
    EXPECT_FALSE(field->performDragOperation(info.get()));
    other->declareTypes(*Array::withObjects({String::withUTF8("ControlTagTypeA")}), nullptr);
    EXPECT_TRUE(field->performDragOperation(info.get()));
}

// Object identities name entities by this process's numbers: a drag from another process (no
// source) does not bring them to the handler, while the field's other types still come.
TEST_F(ControlTagInput, ATextFieldTakesObjectIdentitiesOnlyFromThisProcess)
{
    auto field = make<GSTextField>();
    auto handler = make<DropHandlerSpy>();
    handler->types = {"OVObjectsPboardType", "ControlTagTypeA"};
    field->setDragAndDropHandler(handler.get());
    Ref<Pasteboard> drag = Pasteboard::pasteboardWithName(*String::withUTF8("ControlTagObjectDrops"));
    drag->declareTypes(*Array::withObjects({String::withUTF8("OVObjectsPboardType")}), nullptr);
    auto fromElsewhere = make<DraggingInfo>(*drag, nullptr, DragOperationEvery, nullptr);
    EXPECT_FALSE(field->performDragOperation(fromElsewhere.get()));
    field->concludeDragOperation(fromElsewhere.get());
    EXPECT_EQ(handler->calls, (std::vector<std::string> {"conclude ControlTagTypeA without data", "finished"}));

    handler->calls.clear();
    auto fromHere = make<DraggingInfo>(*drag, field.get(), DragOperationEvery, nullptr);
    EXPECT_TRUE(field->performDragOperation(fromHere.get()));
    field->concludeDragOperation(fromHere.get());
    EXPECT_EQ(handler->calls.size(), 3u);
    EXPECT_EQ(handler->calls.front().rfind("conclude OVObjectsPboardType", 0), 0u);
}

// An image given to a markup image view shows at its pixel size, and the given image, which may be
// shared, keeps its own size; the view knows while the mouse is down in it.
TEST_F(ControlTagInput, AnImageViewShowsImagesAtPixelSizeAndKnowsWhileTheMouseIsDown)
{
    show(R"(<imageView id="image" width="60" height="40"/>)", "image");
    auto* view = named<GSImageView>("image");
    Ref<Image> image = Image::imageWithSize(makeSize(3, 2));
    image->setSize(makeSize(30, 20));
    view->setImage(image.get());
    EXPECT_EQ(image->size(), makeSize(30, 20));
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->size(), makeSize(3, 2));
    EXPECT_EQ(&view->image()->bitmap(), &image->bitmap());
    Ref<Image> atPixelSize = Image::imageWithSize(makeSize(3, 2));
    view->setImage(atPixelSize.get());
    EXPECT_EQ(view->image(), atPixelSize.get());

    auto [x, y] = middleOf(*view);
    postMousePress(*window, x, y);
    deliverPostedInput();
    EXPECT_TRUE(view->mouseIsDown());
    postMouseRelease(*window, x, y);
    deliverPostedInput();
    EXPECT_FALSE(view->mouseIsDown());
}

// An image view draws the frame of its style around its image: the groove a dark line with a
// light one inside; without a style nothing.
TEST_F(ControlTagInput, AnImageViewDrawsTheFrameOfItsStyle)
{
    struct Case {
        const char* style;
        std::array<unsigned, 4> edge;
        std::array<unsigned, 4> inside;
    };
    const Case cases[] = {
        {"ImageFrameGroove", {85, 85, 85, 255}, {255, 255, 255, 255}},
        {"none", {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.style);
        show(std::string(R"(<imageView id="image" imageFrameStyle=")") + test.style + R"("/>)", "image");
        auto* view = named<GSImageView>("image");
        view->setFrame(makeRect(20, 20, 40, 30));
        auto bitmap = drawContent();
        PixelRect edge = pixelRectOf(*view, 0);
        EXPECT_EQ(pixelAt(*bitmap, edge.left, edge.top + 10), test.edge);
        EXPECT_EQ(pixelAt(*bitmap, edge.left + 1, edge.top + 10), test.inside);
    }
}
