// The graph window's controller on real controls in an offscreen window, over a graph on a database
// file: what it stores in the graph, the coefficient rows, constants, the animation under the run
// loop's timers, zoom and move, densities and the stored picture.
#include "Docuvane/Desktop/tests/FunctionGraphControllerTestSupport.h"
#include "Platform/Gui/Events/Event.h"

// Saving keeps an empty range field as no value, while drawing replaces it by a number. The two
// steps are therefore checked one after the other.
TEST_F(FunctionGraphControllerTest, EmptyRangesAreStoredAsNullAndDrawnAsMinusOneToOne)
{
    curve(Linear, "y");
    open();
    // Fields the user emptied are stored as no value.
    switches["autoDrawSwitch"]->setState(0);
    // With automatic drawing off, saving does not draw, so the emptied fields reach the record
    // before a drawing fills them in.
    fields["fromXField"]->setStringValue(*text(""));
    fields["toXField"]->setStringValue(*text(""));
    controller->saveGraphPropertiesAndRedraw();
    // The first four places are the x range and then the y range, each from and to; (null) stands
    // for an empty field.
    EXPECT_EQ(stored("intervalString"), "(null);(null);(null);(null);0;;;");
    EXPECT_EQ(readPropString(*text(stored("propString"))).xmarkDensity, 4);
    EXPECT_TRUE(readPropString(*text(stored("propString"))).ordinateAuto);

    // Drawing writes the range it used back into the fields, which is why the next stored string
    // starts with -1;1 instead of (null).
    controller->drawGraphs();
    EXPECT_EQ(field("fromXField"), "-1");
    EXPECT_EQ(field("toXField"), "1");
    EXPECT_FALSE(view->failure());
    EXPECT_FLOAT_EQ(view->fromX(), -1);

    // The ordinate's own range: empty fields become -1 and 1, enabled, and are stored.
    switches["ordinateAutoSwitch"]->setState(0);
    // The action reads the switch, so the state is set first. It also enables the ordinate fields,
    // fills them and stores the ranges without a separate save.
    controller->autoSwitchClicked();
    EXPECT_TRUE(fields["fromYField"]->isEnabled());
    EXPECT_EQ(stored("intervalString"), "-1;1;-1;1;0;;;");
}

// Typed by a person: a range or label field left by Tab, by a click on another control or by
// closing the window is stored and drawn as after Return, and the window opened again shows it.
TEST_F(FunctionGraphControllerTest, ARangeOrLabelLeftWithoutReturnIsStoredAndDrawn)
{
    curve(Linear, "y");
    open();
    switches["ordinateAutoSwitch"]->setState(0);
    controller->autoSwitchClicked();
    // The starting point for the edits below: each one changes a single place of this string.
    ASSERT_EQ(stored("intervalString"), "-1;1;-1;1;0;;;");
    // Tab goes from field to field as the form chains them.
    for (size_t index = 0; index + 1 < std::size(FieldOutlets); ++index)
        fields[FieldOutlets[index]]->setNextKeyView(fields[FieldOutlets[index + 1]].get());
    // Frames count from the bottom and posted presses from the top. In a content view 500 high, a
    // field from 300 to 320 has its top at 180 and is pressed at 190. Posted events wait in a
    // queue until deliverPostedInput() runs.
    const auto click = [&](const char* name) {
        const Rect frame = fields[name]->frame();
        const double top = window->contentView()->frame().size.height - frame.maxY();
        postMousePress(*window, frame.midX(), top + frame.size.height / 2);
        postMouseRelease(*window, frame.midX(), top + frame.size.height / 2);
        deliverPostedInput();
    };
    // Command-A selects the old text, so that the typed text replaces it. The assertion leaves
    // only this lambda, not the test.
    const auto type = [&](const char* name, const char* typed) {
        click(name);
        pressCommandKey(*window, 'a');
        postText(*window, typed);
        deliverPostedInput();
        ASSERT_TRUE(fields[name]->isEditing()) << name;
    };

    type("fromYField", "-3");
    EXPECT_EQ(stored("intervalString"), "-1;1;-1;1;0;;;") << "nothing is stored while typing";
    // The key chain leads from fromYField to toYField, so leaving the field and the new first
    // responder are checked with one key.
    pressKey(*window, Qt::Key_Tab);
    EXPECT_EQ(stored("intervalString"), "-1;1;-3;1;0;;;") << "left by Tab";
    EXPECT_EQ(window->firstResponder(), fields["toYField"].get());
    EXPECT_DOUBLE_EQ(view->smallestValue(), -3);

    type("toYField", "5");
    click("ordinateIdentField");
    EXPECT_EQ(stored("intervalString"), "-1;1;-3;5;0;;;") << "left by a click on another field";
    EXPECT_DOUBLE_EQ(view->greatestValue(), 5);
    // The click before has put the cursor into the ordinate's label field, so the letter goes
    // there, and the next click leaves it.
    postText(*window, "v");
    click("xmarkDensityField");
    EXPECT_EQ(stored("ordinateLabel"), "v");

    type("abzisseIdentField", "time");
    // The field is still being edited when the window closes, so closing itself has to store the
    // text.
    window->close();
    EXPECT_EQ(stored("abzisseLabel"), "time") << "left by closing the window";

    // The graph record stays while controller, window and view are replaced. What the new fields
    // show can therefore come only from the record.
    controller->shutdown();
    window = makeShownWindow(makeRect(100, 100, 700, 500));
    view = make<SDMFunctionGraph2DView>(makeRect(0, 0, 460, 460));
    window->contentView()->addSubview(*view);
    open();
    EXPECT_EQ(field("fromYField"), "-3");
    EXPECT_EQ(field("toYField"), "5");
    EXPECT_EQ(field("ordinateIdentField"), "v");
    EXPECT_EQ(field("abzisseIdentField"), "time");
}

// Coefficients found in a curve's formula start at 1 and are written to the record as name=value
// pairs.
TEST_F(FunctionGraphControllerTest, ALinearCurveGetsItsCoefficientRowsAndStoresThem)
{
    curve(Linear, "y");
    open();
    ASSERT_EQ(controller->coefficientRows().count(), 2u);
    EXPECT_EQ(coefficientGroup->displayedObjects().count(), 2u);
    controller->encodeCoefficientsAndDrawGraph();
    const std::string list = stored("coefficientList");
    // The order of the coefficients is not fixed, so both are accepted.
    EXPECT_TRUE(list == "a=1E0;b=1E0" || list == "b=1E0;a=1E0") << list;

    // A step of the selected coefficient is stored and drawn.
    coefficientGroup->selectObject(controller->coefficientRows().objectAtIndex(0));
    // The first row may be a or b, so its name is read before the stored list is searched for it.
    const std::string name = textOf(as<Dictionary>(controller->coefficientRows().objectAtIndex(0))->objectForKey("coefficient"));
    // Works on the row selected in the coefficient group and takes it from 1E0 to 2E0.
    controller->increaseCoefficient();
    EXPECT_NE(stored("coefficientList").find(name + "=2E0"), std::string::npos) << stored("coefficientList");
    EXPECT_FALSE(view->failure());
}

// The constant is not drawn, yet drawing the graph works it out and leaves the result in the value
// of its row.
TEST_F(FunctionGraphControllerTest, AConstantIsComputedIntoItsRow)
{
    auto constant = curve(Doubled, "c", false);
    curve(Linear, "y");
    // Stored before open(), so a starts at 3 instead of 1 and c = 2·a gives 6.
    graph->takeValueForKey(text("a=3E0;b=1E0").get(), text("coefficientList").get());
    open();
    controller->drawGraphs();
    EXPECT_DOUBLE_EQ(as<Number>(constant->valueForKey(*text("value")).get())->doubleValue(), 6);
}

// A curve whose limits lie wholly outside −1 … 1 draws nothing, listed before or after the other
// curve; the plot stands and its values are the other curve's alone.
TEST_F(FunctionGraphControllerTest, ACurveLimitedOutsideTheRangeLeavesThePlotToTheOthers)
{
    // z(x) = 100. If this curve took part in the plot, the greatest value would be 100 and not 1.
    const char* const hundred = "<apply><eq/><apply><ci>z</ci><ci>x</ci></apply><cn>100</cn></apply>";
    struct Case {
        bool limitedFirst;
        const char* key;
        const char* limit;
    };
    // On the default range −1 … 1 the first curve begins right of it at 5, the second ends left of
    // it at −5, and the third begins at 1.5, written with a decimal comma.
    for (const Case& each : {Case {true, "drawFrom", "5"}, Case {false, "drawTo", "-5"}, Case {false, "drawFrom", "1,5"}}) {
        SCOPED_TRACE(std::string(each.key) + " " + each.limit);
        // Each case has a graph of its own, so the controller of the case before is shut down
        // first; the first pass has none.
        if (controller)
            controller->shutdown();
        graph = newTextObjectOfSection(*section, "SDM_FunctionGraph2D");
        graph->takeValueForKey(text("k=1E0").get(), text("coefficientList").get());
        // Rows are listed in the order they were added, so making the limited curve now or after
        // the other decides its place.
        auto limited = each.limitedFirst ? curve(hundred, "z") : nullptr;
        curve(Proportional, "y");
        if (!limited)
            limited = curve(hundred, "z");
        limited->takeValueForKey(text(each.limit).get(), text(each.key).get());
        open();
        controller->drawGraphs();
        EXPECT_FALSE(view->failure());
        // With k = 1 the other curve is y = x, which runs from −1 to 1 on this range.
        EXPECT_EQ(view->smallestValue(), -1);
        EXPECT_EQ(view->greatestValue(), 1);
    }
}

// A curve row's display factor multiplies its values; 0 or a factor that is not finite counts as none.
TEST_F(FunctionGraphControllerTest, ADisplayFactorOfZeroOrNotFiniteCountsAsNone)
{
    auto row = curve(Proportional, "y");
    graph->takeValueForKey(text("k=1E0").get(), text("coefficientList").get());
    open();
    // With k = 1 the curve reaches 1 at the right end of the range. Factor 3 makes that 3, and the
    // other four leave it at 1 as if no factor were given.
    for (auto [factor, greatest] : {std::pair {3.0, 3.0}, {0.0, 1.0}, {NAN, 1.0}, {INFINITY, 1.0}, {-INFINITY, 1.0}}) {
        SCOPED_TRACE(factor);
        // The factor is changed on the row while the controller is open; the next drawing has to
        // pick it up without opening again.
        row->takeValueForKey(Number::numberWithDouble(factor).get(), text("factor").get());
        controller->drawGraphs();
        EXPECT_FALSE(view->failure());
        EXPECT_EQ(view->greatestValue(), greatest);
        EXPECT_EQ(view->smallestValue(), -greatest);
    }
}

// A Control double click on the plot makes a hand-placed point where the plot's mapping puts it,
// only when the last drawing succeeded (a failed one has no mapping).
TEST_F(FunctionGraphControllerTest, AControlDoubleClickPlacesAPointOnlyOnADrawnPlot)
{
    curve(Proportional, "y");
    graph->takeValueForKey(text("k=1E0").get(), text("coefficientList").get());
    open();
    const auto doubleClick = [&] {
        // The event goes straight to the view, with the Control key and a click count of 2. A
        // graph without points may hold null instead of an empty array, which counts as 0.
        view->mouseDown(Event::mouseEvent(EventType::LeftMouseDown, Point {125, 325}, uint64_t {ControlKeyMask}, 0, nullptr, 2).get());
        auto* pairs = as<Array>(nilForNull(graph->valueForKey(*text("keyValuePairs"))).get());
        return pairs ? pairs->count() : 0;
    };
    // A range from 2 to 2 has no width, so the drawing fails and leaves nothing to place a point
    // by.
    fields["fromXField"]->setStringValue(*text("2"));
    fields["toXField"]->setStringValue(*text("2"));
    controller->drawGraphs();
    ASSERT_TRUE(view->failure()) << "an empty range";
    EXPECT_EQ(doubleClick(), 0u);

    fields["fromXField"]->setStringValue(*text("-1"));
    fields["toXField"]->setStringValue(*text("1"));
    controller->drawGraphs();
    ASSERT_FALSE(view->failure());
    ASSERT_EQ(doubleClick(), 1u);
    // −1 … 1 across 400 points and the values −1 … 1 across 400: 125 is −½, 325 is ½.
    auto* pair = as<OVObject>(as<Array>(graph->valueForKey(*text("keyValuePairs")).get())->objectAtIndex(0));
    // The plot starts 25 points in from the left and from the bottom. (125 − 25) / 400 is a
    // quarter of the width, and −1 + 2 · ¼ = −½; (325 − 25) / 400 is three quarters of the height,
    // and −1 + 2 · ¾ = ½.
    EXPECT_NEAR(as<Number>(pair->valueForKey(*text("key")).get())->doubleValue(), -0.5, 1e-6);
    EXPECT_NEAR(as<Number>(pair->valueForKey(*text("value")).get())->doubleValue(), 0.5, 1e-6);
    EXPECT_EQ(as<Number>(pair->valueForKey(*text("manual")).get())->intValue(), 1);
}

// A trace key beyond the range widens it, and the range fields show the widened range.
TEST_F(FunctionGraphControllerTest, ARangeWidenedByATraceIsShownInTheRangeFields)
{
    curve(Proportional, "y");
    graph->takeValueForKey(text("k=1E0").get(), text("coefficientList").get());
    open();
    // One trace with the single point (12, 2). The view takes an array of traces, each holding its
    // points under keyValueDics.
    auto points = Array::withObjects({Dictionary::withEntries({{"key"_s, Number::numberWithDouble(12)}, {"value"_s, Number::numberWithDouble(2)}})});
    view->setTraceArray(Array::withObjects({Dictionary::withEntries({{"keyValueDics"_s, points}})}).get());
    controller->drawGraphs();
    ASSERT_FALSE(view->failure());
    // Both ends move: the right one goes past the key 12 to 16, and the left one from −1 to −4.
    EXPECT_EQ(field("fromXField"), "-4");
    EXPECT_EQ(field("toXField"), "16");
}

// The actions work on what the fields hold, so a range set as text is zoomed and moved without a
// save in between.
TEST_F(FunctionGraphControllerTest, DensitiesStepDownToThreeAndZoomAndMoveShiftTheRange)
{
    curve(Linear, "y");
    open();
    // The count runs on through the whole process, so only the difference tells anything.
    const unsigned long beeps = Application::beepCount();
    controller->decreaseXDensity();
    EXPECT_EQ(field("xmarkDensityField"), "3");
    // Densities start at 4. The first step gave 3; this one is refused with a beep and leaves the
    // field as it is.
    controller->decreaseXDensity();
    EXPECT_EQ(field("xmarkDensityField"), "3");
    EXPECT_EQ(Application::beepCount(), beeps + 1);
    controller->increaseYDensity();
    EXPECT_EQ(readPropString(*text(stored("propString"))).ymarkDensity, 5);

    fields["fromXField"]->setStringValue(*text("0"));
    fields["toXField"]->setStringValue(*text("10"));
    // Each end moves inwards by a tenth of the width: 0 … 10 becomes 1 … 9.
    controller->zoomXIn();
    EXPECT_EQ(field("fromXField"), "1");
    EXPECT_EQ(field("toXField"), "9");
    // The range moves by a fifth of its width. 1 … 9 is 8 wide, so both ends lose 1.6 and become
    // −0.6 and 7.4.
    controller->moveLeft();
    EXPECT_FLOAT_EQ(fields["fromXField"]->stringValue()->floatValue(), -0.6f);
    EXPECT_FLOAT_EQ(view->toX(), 7.4f) << "drawn without saving";
    // Searching backwards from position 0 can match only at the start, so this says that the
    // stored ranges do not begin with 0;10;.
    EXPECT_EQ(stored("intervalString").rfind("0;10;", 0), std::string::npos);
}

// Follows an animation from start to stop: the step fields get their defaults, frames come through
// the run loop, and the picture waits for the end.
TEST_F(FunctionGraphControllerTest, TheAnimationStepsTimeEveryTenthOfASecondAndStoresThePictureWhenStopped)
{
    curve(Moving, "y");
    open();
    becomeKey();
    becomeKey();
    controller->drawGraphs();
    // This is the call that stores the picture. After a failed drawing it must leave none.
    controller->populateGraph();
    EXPECT_TRUE(view->failure()) << "y(x, t) is not handed to the plot without an animation";
    EXPECT_EQ(picture(), nullptr) << "a plot that drew nothing is stored as no picture";

    // animate() both starts and stops; the button's state, set beforehand, decides which.
    switches["animateButton"]->setState(1);
    controller->animate();
    // Both step fields were empty. They are filled with 1 and −1, which means a step of 1 · 10⁻¹ =
    // 0.1.
    EXPECT_EQ(field("timestepField"), "1");
    EXPECT_EQ(field("timestepExponentField"), "-1");
    EXPECT_TRUE(controller->isAnimating());
    // Timers fire only while the run loop turns, which runUntil() sees to. The first multiple of
    // 0.1 above 0.25 is 0.3.
    ASSERT_TRUE(runUntil([&] { return controller->animationArgument() > 0.25; }));
    EXPECT_FALSE(view->failure());
    EXPECT_NEAR(fields["timeField"]->stringValue()->doubleValue(), controller->animationArgument(), 1e-9);
    // Ten times the time must be a whole number, as 0.3 gives 3; the tolerance takes up the
    // rounding of repeated additions.
    EXPECT_NEAR(controller->animationArgument() * 10, std::round(controller->animationArgument() * 10), 1e-9) << "steps of 0.1";
    EXPECT_EQ(picture(), nullptr) << "no picture is stored while animating";

    int pictures = 0;
    // Listens for this graph only. The block refers to the local counter, so the observer is
    // removed before the test ends.
    auto token = NotificationCenter::defaultCenter().addObserverForName(&SDMFunctionGraphPDFModifiedNotification, graph.get(),
        [&](Notification&) { ++pictures; });
    switches["animateButton"]->setState(0);
    controller->animate();
    // The picture comes through the run loop after the stop and not within animate(), so it has to
    // be waited for.
    ASSERT_TRUE(runUntil([&] { return pictures > 0; }));
    ASSERT_NE(picture(), nullptr) << "the last frame, with axes, is stored";
    const double stoppedAt = controller->animationArgument();
    // A condition that stays false lets the full 0.3 seconds pass, time enough for about three
    // more frames if any were still due.
    runUntil([] { return false; }, 0.3);
    EXPECT_EQ(controller->animationArgument(), stoppedAt) << "the chain of frames ended";
    EXPECT_EQ(pictures, 1);
    NotificationCenter::defaultCenter().removeObserver(token.get());
}

// Storing an identical picture must not mark the graph as changed, or looking at a graph would
// leave unsaved changes behind.
TEST_F(FunctionGraphControllerTest, AnUnchangedDrawingLeavesTheStoredPictureAlone)
{
    curve(Linear, "y");
    open();
    becomeKey();
    becomeKey();
    // No populateGraph() was called: the window becoming key has led to the stored picture.
    ASSERT_NE(picture(), nullptr);
    controller->saveGraphPropertiesAndRedraw();
    controller->populateGraph();
    // The first save and drawing may still change the record. Saving the context here gives the
    // clean state that the second round must not disturb.
    context->saveChanges();
    ASSERT_FALSE(context->hasChanges());
    // Keeps the old bytes alive in case the record receives a new picture.
    Ref<Data> first(picture());
    controller->saveGraphPropertiesAndRedraw();
    controller->populateGraph();
    EXPECT_TRUE(picture()->isEqualToData(*first)) << first->length() << " " << picture()->length();
    EXPECT_FALSE(context->hasChanges()) << "the same drawing writes the same bytes";
    // The counter-check: a changed range gives another drawing, and the context does notice that.
    controller->zoomXOut();
    controller->populateGraph();
    EXPECT_TRUE(context->hasChanges());
}

// Three ways in which an animation ends without its button. After each, the run loop turns for
// another 0.3 seconds, in which a frame still due would show.
TEST_F(FunctionGraphControllerTest, AFailedFrameClosingTheWindowOrReleasingTheControllerEndsTheAnimation)
{
    curve(Moving, "y");
    open();
    const auto startAnimation = [&] {
        switches["animateButton"]->setState(1);
        controller->animate();
        // These assertions end only the lambda. The checks after each call would still run.
        ASSERT_TRUE(runUntil([&] { return controller->animationArgument() > 0.15; }));
        ASSERT_FALSE(view->failure());
    };
    // A frame that fails: the range emptied while animating.
    startAnimation();
    // No action is called after the fields change: the next frame reads the range from them and
    // fails, since 2 … 2 has no width.
    fields["fromXField"]->setStringValue(*text("2"));
    fields["toXField"]->setStringValue(*text("2"));
    ASSERT_TRUE(runUntil([&] { return !controller->isAnimating(); }));
    EXPECT_TRUE(view->failure());
    const double failedAt = controller->animationArgument();
    runUntil([] { return false; }, 0.3);
    EXPECT_EQ(controller->animationArgument(), failedAt) << "no frame after the failed one";

    // Only the left end is put back. The right one still holds 2, so the range is −1 … 2 and can
    // be drawn again.
    fields["fromXField"]->setStringValue(*text("-1"));
    startAnimation();
    window->close();
    const double closedAt = controller->animationArgument();
    runUntil([] { return false; }, 0.3);
    EXPECT_EQ(controller->animationArgument(), closedAt);

    // A controller released mid-animation is never called again.
    window = makeShownWindow(makeRect(100, 100, 500, 500));
    view = make<SDMFunctionGraph2DView>(makeRect(0, 0, 460, 460));
    window->contentView()->addSubview(*view);
    open();
    startAnimation();
    // Releases the controller without shutdown() while a frame is due. Nothing is expected
    // afterwards except that the run loop gets through the wait without calling into the released
    // object.
    controller = nullptr;
    runUntil([] { return false; }, 0.3);
}

// Checks pixels of the stored PDF against the view's own mapping, which catches a picture stored
// upside down.
TEST_F(FunctionGraphControllerTest, TheStoredPictureIsThePlotUpright)
{
    if (access("/usr/bin/pdftoppm", X_OK) != 0)
        GTEST_SKIP() << "pdftoppm (Debian package poppler-utils) is not installed";
    // f(x) = x² − 1, so f(½) = ¼ − 1 = −¾. The curve has no point at (½, ¾), which is what makes a
    // flipped picture noticeable.
    curve("<apply><eq/><apply><ci>f</ci><ci>x</ci></apply><apply><minus/><apply><power/><ci>x</ci><cn>2</cn></apply><cn>1</cn></apply></apply>", "f");
    open();
    becomeKey();
    becomeKey();
    ASSERT_NE(picture(), nullptr);
    EXPECT_EQ(SDMPDFPicture::pageSizeOfData(*picture()), view->bounds().size);
    Ref<Image> image = SDMPDFPicture::imageWithData(*picture());
    ASSERT_NE(image, nullptr);
    // Points into the image, which must stay alive as long as the bitmap is read.
    BitmapImageRep* bitmap = &image->bitmap();
    // Two pixels a point, rows from the top: f(½) = -¾ lies below the x axis, where the plot's
    // mapping puts it.
    const Point onCurve = view->pixelPointForPoint(Point {0.5, -0.75});
    const Point mirrored = view->pixelPointForPoint(Point {0.5, 0.75});
    const double height = view->bounds().size.height;
    // View points count from the bottom, bitmap rows from the top, hence the subtraction: at a
    // height of 460, y = 100 lies in row 2 · 360 = 720. Three pixels to each side allow for
    // rounding and thin lines; a red part below 0.6 counts as ink.
    auto inkNear = [&](Point point) {
        for (int dx = -3; dx <= 3; ++dx)
            for (int dy = -3; dy <= 3; ++dy) {
                const double column = 2 * point.x + dx;
                const double row = 2 * (height - point.y) + dy;
                if (bitmap->colorAtX(static_cast<size_t>(column), static_cast<size_t>(row))->redComponent() < 0.6)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(inkNear(onCurve)) << "the curve below the axis";
    EXPECT_FALSE(inkNear(mirrored)) << "nothing at its mirror image above the axis";
}

// The editor follows the selection in the curve group, and the coefficient rows follow the
// formulas of the whole graph.
TEST_F(FunctionGraphControllerTest, TheEditorShowsTheSelectedCurveAndLeavingItsFormulaRebuildsTheCoefficients)
{
    auto line = curve(Linear, "y");
    auto constant = curve(Doubled, "c", false);
    open();
    SDMDocumentTextView& textView = editor->textView();
    // Another curve is shown first, so that the length check below can tell replacing from
    // appending.
    curveGroup->selectObject(constant.get());
    curveGroup->selectObject(line.get());
    // A formula takes up one character of the text, represented by its carrier.
    SDMFormulaCarrier* shown = firstFormulaCarrier(controller->textStorage());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(controller->textStorage().length(), 1u) << "the one formula, the earlier one replaced";
    EXPECT_EQ(shown->formula(), line->valueForKey(*text("formula")).get());
    EXPECT_EQ(textView.currentFormula(), shown) << "entered for editing";
    EXPECT_EQ(textOf(shown->assignmentIdentifier().get()), "y(x)");
    EXPECT_EQ(coefficientNames(), (std::vector<std::string> {"a", "b"}));

    // The editor stores the formula in its record; leaving it brings the new coefficients.
    auto* record = as<OVObject>(line->valueForKey(*text("formula")).get());
    record->takeValueForKey(text(Proportional).get(), text("mathxml").get());
    // The record already holds k·x; leaving the formula is what makes the controller read it
    // again.
    textView.leaveFormula(shown);
    EXPECT_EQ(textView.currentFormula(), nullptr);
    EXPECT_EQ(coefficientNames(), (std::vector<std::string> {"a", "k"})) << "a stays for the constant c = 2a";
    // The new coefficient enters the stored list at 1, and b, which no formula uses any more,
    // leaves it.
    EXPECT_NE(stored("coefficientList").find("k=1E0"), std::string::npos) << stored("coefficientList");
    EXPECT_EQ(stored("coefficientList").find("b="), std::string::npos) << stored("coefficientList");

    // A formula left in another text is not this window's.
    record->takeValueForKey(text(Linear).get(), text("mathxml").get());
    auto elsewhere = SDMFormulaCarrier::formulaCarrierForMathML(*text(Linear), tables->identifierDictionary().get());
    // The record was set back to a·x + b just before. Had the controller answered this
    // notification, the names would be a and b again.
    NotificationCenter::defaultCenter().postNotificationName(SDMLeftFormulaNotification, elsewhere.get(), nullptr);
    EXPECT_EQ(coefficientNames(), (std::vector<std::string> {"a", "k"}));
}

// A formula record without content still has to be shown as something that can be entered and
// edited.
TEST_F(FunctionGraphControllerTest, ACurveWithoutMathMLGetsAnEmptyFormulaToTypeIn)
{
    auto row = curve(Linear, "y");
    auto* record = as<OVObject>(row->valueForKey(*text("formula")).get());
    record->takeValueForKey(nullptr, text("mathxml").get());
    open();
    // Selecting nothing first makes sure that the next line is a change of selection.
    curveGroup->selectObject(nullptr);
    curveGroup->selectObject(row.get());
    SDMTextStorage& storage = controller->textStorage();
    // The formula's single character and a line break after it.
    ASSERT_EQ(storage.length(), 2u);
    EXPECT_EQ(storage.string()->characterAtIndex(1), u'\n');
    SDMFormulaCarrier* empty = firstFormulaCarrier(storage);
    ASSERT_NE(empty, nullptr);
    // The empty formula is tied to the existing record and not to a new one.
    EXPECT_EQ(empty->formula(), record);
    EXPECT_EQ(editor->textView().currentFormula(), empty);
    EXPECT_EQ(controller->coefficientRows().count(), 0u);
}

// Dropping takes an identifier object or its text. The formula's left side gives the row its label
// and decides whether it is drawn.
TEST_F(FunctionGraphControllerTest, ADroppedFormulaBecomesACurveOnce)
{
    curve(Linear, "y");
    open();
    auto parabola = newTextObjectOfSection(*section, "SDM_Formula");
    parabola->takeValueForKey(text("<apply><eq/><apply><ci>f</ci><ci>x</ci></apply><apply><power/><ci>x</ci><cn>2</cn></apply></apply>").get(),
        text("mathxml").get());
    auto constant = newTextObjectOfSection(*section, "SDM_Formula");
    constant->takeValueForKey(text(Doubled).get(), text("mathxml").get());
    // Saved first, so that the identifiers name records which are in the database.
    context->saveChanges();

    controller->droppedFormulaWithObjectID(parabola->objectID());
    // The same formula again, this time by the text of its identifier: accepted as a form, but it
    // must add no second row.
    controller->droppedFormulaWithObjectID(parabola->objectID()->stringRepresentation().get());
    controller->droppedFormulaWithObjectID(constant->objectID());
    // Records that are not formulas, and identifiers of nothing, make no curve.
    controller->droppedFormulaWithObjectID(section->objectID());
    controller->droppedFormulaWithObjectID(text("not an identifier").get());
    controller->droppedFormulaWithObjectID(nullptr);

    // Six drops leave three rows: the curve from the start, then the parabola and the constant in
    // the order dropped.
    const Array& rows = curveGroup->displayedObjects();
    ASSERT_EQ(rows.count(), 3u);
    auto* curveRow = as<OVObject>(rows.objectAtIndex(1));
    auto* constantRow = as<OVObject>(rows.objectAtIndex(2));
    EXPECT_EQ(curveRow->valueForKey(*text("formula")).get(), parabola.get());
    EXPECT_EQ(textOf(as<String>(curveRow->valueForKey(*text("label")).get())), "f(x)");
    EXPECT_EQ(as<Number>(curveRow->valueForKey(*text("draw")).get())->intValue(), 1);
    EXPECT_EQ(textOf(as<String>(constantRow->valueForKey(*text("label")).get())), "c");
    EXPECT_EQ(nilForNull(constantRow->valueForKey(*text("draw"))), nullptr) << "a constant is not drawn";
    // Counts through the graph itself, since rows could appear in the display group without being
    // joined to it.
    auto* curves = as<Array>(graph->valueForKey(*text("functiongraph2d_formulas")).get());
    EXPECT_EQ(curves->count(), 3u) << "the rows belong to the graph";
}

// The title is the graph's name if it has one, then the automatic caption if that is turned on,
// and otherwise a fixed text.
TEST_F(FunctionGraphControllerTest, TheWindowIsTitledWithTheGraphsNameElseItsCaption)
{
    curve(Linear, "y");
    open();
    becomeKey();
    EXPECT_EQ(textOf(window->title().get()), "Function Graph");
    graph->takeValueForKey(Number::numberWithInt(1).get(), text("autocaption").get());
    // Storing the coefficients also renews the title. The caption writes 1 where the stored list
    // has 1E0.
    controller->encodeCoefficientsAndDrawGraph();
    const std::string caption = textOf(window->title().get());
    EXPECT_TRUE(caption == "a=1; b=1" || caption == "b=1; a=1") << caption;
    // The automatic caption is still turned on, so this shows that the name goes before it. The
    // title changes when the window becomes key.
    graph->takeValueForKey(text("Cooling curve").get(), text("name").get());
    becomeKey();
    EXPECT_EQ(textOf(window->title().get()), "Cooling curve");
}

// Goes through a cancelled panel, a confirmed one and a plot with nothing to save.
TEST_F(FunctionGraphControllerTest, SaveImageWritesThePlotsPDFWhereThePanelSays)
{
    curve(Linear, "y");
    open();
    becomeKey();
    ScratchFolder folder;
    std::vector<std::string> titles;
    // Runs saveImage() and answers its panel with the path, where null cancels. A title comes back
    // only if a panel appeared, so the list also counts the panels.
    auto answering = [&](const String* path) {
        if (std::optional<std::string> title = answeringSavePanel(path, [&] { controller->saveImage(); }))
            titles.push_back(*title);
    };
    const Ref<String> path = folder / "graph.pdf";
    answering(nullptr);
    EXPECT_FALSE(FileManager::defaultManager().fileExistsAtPath(*path)) << "cancelled";
    answering(path.get());
    EXPECT_EQ(titles, (std::vector<std::string> {"Save Image", "Save Image"}));
    Ref<Data> written = Data::withContentsOfFile(*path);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(SDMPDFPicture::pageSizeOfData(*written), view->bounds().size);
    // An outside reader confirms the page size where it is installed; the rest of the test does
    // not depend on it.
    if (access("/usr/bin/pdfinfo", X_OK) == 0) {
        // grep prints the number of matching lines, so one page size line of 460 by 460 gives 1
        // and a line break.
        const std::string command = "/usr/bin/pdfinfo '" + path->utf8() + "' | grep -c 'Page size: *460 x 460 pts'";
        FILE* pipe = popen(command.c_str(), "r");
        char count[8] = {};
        ASSERT_NE(fgets(count, sizeof count, pipe), nullptr);
        pclose(pipe);
        EXPECT_EQ(std::string(count), "1\n") << "pdfinfo reads one page of the plot's size";
    }

    // A plot that drew nothing has no picture to save: a beep and no panel.
    switches["autoDrawSwitch"]->setState(0);
    fields["fromXField"]->setStringValue(*text("1"));
    fields["toXField"]->setStringValue(*text("1"));
    controller->drawGraphs();
    ASSERT_TRUE(view->failure());
    const unsigned long beeps = Application::beepCount();
    controller->saveImage();
    EXPECT_EQ(Application::beepCount(), beeps + 1);
    EXPECT_EQ(titles.size(), 2u);
}

// The colour is set on the cell just before a row is displayed, taken from the row's own text form
// of it.
TEST_F(FunctionGraphControllerTest, TableTextsTakeTheColoursOfCurvesAndTraces)
{
    auto coloured = curve(Linear, "y");
    // Four parts separated by #. The first three come out as red, green and blue.
    coloured->takeValueForKey(text("1#0#0#1").get(), text("colorString").get());
    auto plain = curve(Doubled, "c", false);
    auto trace = insertRecord("SDM_FunctionGraph2DPointTrace");
    trace->takeValueForKey(text("0#0#1#1").get(), text("colorString").get());
    open();
    auto colourOf = [&](TableView* table, OVObject* row) {
        auto cell = make<TextFieldCell>();
        // The cell starts green, so a colour left over from an earlier row would be noticed in the
        // row that has none and must come out black.
        cell->setTextColor(Color::greenColor().get());
        controller->tableViewWillDisplayCellForTableColumnObject(table, cell.get(), nullptr, row);
        // Brought into an RGB space first, so that red, green and blue can be read whichever space
        // the colour was made in.
        Ref<Color> color = cell->textColor()->colorUsingColorSpaceName(*text("NSDeviceRGBColorSpace"));
        return std::vector<double> {color->redComponent(), color->greenComponent(), color->blueComponent()};
    };
    EXPECT_EQ(colourOf(curveTable.get(), coloured.get()), (std::vector<double> {1, 0, 0}));
    EXPECT_EQ(colourOf(curveTable.get(), plain.get()), (std::vector<double> {0, 0, 0})) << "black without a colour";
    EXPECT_EQ(colourOf(traceTable.get(), trace.get()), (std::vector<double> {0, 0, 1}));
    EXPECT_NE(trace->iVarObjectForKey(*text("color")), nullptr) << "kept on the trace";
}

// A drop takes two calls: validating notes the row aimed at, and concluding, which is given no
// row, works on the one noted. The order of the calls therefore matters.
TEST_F(FunctionGraphControllerTest, AKeyDroppedOnATraceBecomesItsOrdinate)
{
    curve(Linear, "y");
    open();
    auto unnamed = insertRecord("SDM_FunctionGraph2DPointTrace");
    auto named = insertRecord("SDM_FunctionGraph2DPointTrace");
    named->takeValueForKey(text("Outside").get(), text("label").get());
    traceGroup->setObjectArray(Array::withObjects({unnamed, named}).get());
    // A pasteboard with its own name leaves the general one alone.
    Ref<Pasteboard> pasteboard = Pasteboard::pasteboardWithName(*text("FunctionGraphControllerTest"));
    const Ref<String> type = text("OVDicsPboardType");
    pasteboard->declareTypes(*Array::withObjects({type}), nullptr);
    auto row = [](const char* key) { return Dictionary::withEntries({{text("key"), Ref<Object>(text(key))}}); };
    pasteboard->setPropertyList(Array::withObjects({row("temperature"), row("pressure")}).get(), *type);

    Ref<Array> curveTypes = controller->acceptedPboardTypesInTableView(curveTable.get());
    ASSERT_NE(curveTypes, nullptr);
    EXPECT_FALSE(curveTypes->containsObject(type.get())) << "curves take no key dictionaries";
    // There are two traces, rows 0 and 1, so row 2 is past the end. The answer 0 refuses the drop,
    // and concluding it anyway must change neither trace.
    EXPECT_EQ(controller->tableViewValidateDropProposedRowProposedDropOperation(traceTable.get(), nullptr, 2, 0), 0u) << "below the last row";
    controller->tableViewConcludeDragWithPasteboardForPboardType(traceTable.get(), pasteboard.get(), type.get());
    EXPECT_EQ(nilForNull(unnamed->valueForKey(*text("ordinateKey"))), nullptr);
    EXPECT_EQ(controller->tableViewValidateDropProposedRowProposedDropOperation(traceTable.get(), nullptr, -1, 0), 0u);

    // An answer other than 0 accepts the drop on row 0.
    ASSERT_EQ(controller->tableViewValidateDropProposedRowProposedDropOperation(traceTable.get(), nullptr, 0, 0), 15u);
    controller->tableViewConcludeDragWithPasteboardForPboardType(traceTable.get(), pasteboard.get(), type.get());
    EXPECT_EQ(textOf(unnamed->valueForKey(*text("ordinateKey")).get()), "pressure") << "the last dictionary's key";
    // This trace had no label, so it gets the key with a capital first letter. It is also switched
    // on for drawing.
    EXPECT_EQ(textOf(unnamed->valueForKey(*text("label")).get()), "Pressure");
    EXPECT_EQ(as<Number>(unnamed->valueForKey(*text("draw")).get())->intValue(), 1);

    // The second trace already has a label. Only its ordinate key may change.
    ASSERT_EQ(controller->tableViewValidateDropProposedRowProposedDropOperation(traceTable.get(), nullptr, 1, 0), 15u);
    controller->tableViewConcludeDragWithPasteboardForPboardType(traceTable.get(), pasteboard.get(), type.get());
    EXPECT_EQ(textOf(named->valueForKey(*text("label")).get()), "Outside") << "a label of its own stays";
    EXPECT_EQ(textOf(named->valueForKey(*text("ordinateKey")).get()), "pressure");
}

// The panel of measured values opens at the window's right with the class-wide fit settings; the
// kind is the item chosen in its pop-up, the degree a whole number typed into its field and
// confirmed with Return. Any other text beeps and shows the degree again. Every panel shows the
// same settings, and the panel closes with its window.
TEST_F(FunctionGraphControllerTest, TheValuesPanelChoosesTheClassWideFitBesideTheWindow)
{
    curve(Linear, "y");
    open();
    controller->showValues();
    SDMFunctionGraph2DKeyValueController* values = controller->valuesController();
    ASSERT_TRUE(values && values->panel());
    GSPanel& panel = *values->panel();
    EXPECT_TRUE(panel.isVisible());
    const Rect frame = window->frame();
    EXPECT_EQ(panel.frame().origin.x, frame.maxX());
    EXPECT_EQ(panel.frame().origin.y, frame.minY());
    EXPECT_EQ(panel.frame().size.height, frame.size.height);
    EXPECT_EQ(values->approximationKindPopUp()->numberOfItems(), 5u);
    EXPECT_EQ(values->approximationKindPopUp()->indexOfSelectedItem(), 0u) << "the initial kind";
    EXPECT_EQ(textOf(values->degreeField()->stringValue().get()), "5") << "the initial degree";

    // Chooses the fourth of the five items as a person would, so the pop-up's action has to pass
    // the choice on to the class.
    values->approximationKindPopUp()->nativeChose(3);
    EXPECT_EQ(SDMFunctionGraph2DKeyValueController::approximationKind(), 3);
    struct Typed {
        const char* text;
        unsigned degree;
        bool beeps;
    };
    // Each row names the degree that holds afterwards, so a refused text repeats the one before:
    // -2 and the five texts after it leave 0. Spaces around a number are accepted. The two long
    // numbers are refused, and the final 7 shows that the field still works after the refusals.
    const Typed typed[] = {{"3", 3, false}, {" 12 ", 12, false}, {"0", 0, false}, {"-2", 0, true}, {"2.5", 0, true}, {"two", 0, true}, {"", 0, true},
        {"4294967295", 0, true}, {"99999999999", 0, true}, {"7", 7, false}};
    for (const Typed& each : typed) {
        SCOPED_TRACE(each.text);
        const unsigned long beeps = Application::beepCount();
        ASSERT_TRUE(panel.makeFirstResponder(values->degreeField()));
        // Emptied first, so that the field holds the typed text alone.
        values->degreeField()->setStringValue(*text(""));
        postText(panel, QString::fromUtf8(each.text));
        pressKey(panel, Qt::Key_Return);
        deliverPostedInput();
        EXPECT_EQ(SDMFunctionGraph2DKeyValueController::polynomialDegree(), each.degree);
        EXPECT_EQ(Application::beepCount() > beeps, each.beeps);
        // After a beep the field shows the degree still in force; an accepted text stays as typed,
        // so " 12 " keeps its spaces.
        EXPECT_EQ(textOf(values->degreeField()->stringValue().get()), each.beeps ? std::to_string(each.degree) : std::string(each.text));
    }

    // A second graph's panel shows the same settings.
    auto other = make<SDMFunctionGraph2DKeyValueController>();
    ASSERT_TRUE(other->loadPanel());
    EXPECT_EQ(other->approximationKindPopUp()->indexOfSelectedItem(), 3u);
    EXPECT_EQ(textOf(other->degreeField()->stringValue().get()), "7");
    other->shutdown();

    // Moving the window takes the panel along; closing it closes the panel.
    window->setFrameOrigin(Point {frame.origin.x + 40, frame.origin.y + 30});
    EXPECT_EQ(panel.frame().origin.x, window->frame().maxX());
    EXPECT_EQ(panel.frame().origin.y, window->frame().minY());
    // Holds the panel beyond the closing of its window, so that its visibility can still be asked.
    Ref<GSPanel> keep(&panel);
    window->close();
    EXPECT_FALSE(keep->isVisible());
    // The window is already closed, so TearDown must not close it again.
    window = nullptr;
}
