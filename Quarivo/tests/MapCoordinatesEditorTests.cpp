// The coordinate editor on a place of a database context on an SQLite file: degrees, minutes and
// seconds shown from the decimal degrees, typed as a person types them, and written back through
// key-value coding on OK (or Return); Cancel writes nothing.

#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"
#include "Quarivo/tests/FormViewsTestSupport.h"
#include "Quarivo/tests/PanelsTestSupport.h"

#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Gui/Controls/FieldEditor.h"
#include "Quarivo/MapViewer/GMSCoordinatesEditController.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class CoordinatesEditor : public DatabaseContextTest {
protected:
    void SetUp() override
    {
        ensureQuarivo();
        // The base set-up has to come first, since the lines below use its file and its context.
        DatabaseContextTest::SetUp();
        // The row goes into the file by SQL and not through the context, so the context starts
        // without changes, as the saving test asserts.
        runSQL(*file, "INSERT INTO TEST_PLACE (ID, NAME, X, Y) VALUES (1, 'Ada', 8.5, -8.25);");
        place = context->objectWithPrimaryKey(Number::numberWithInt(1).get(), *text("Test_Place"));
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // record without checking it again.
        ASSERT_TRUE(place);
    }
    Ref<OVModel> makeModel() override
    {
        // The shop model is extended by an entity whose lower-case attributes match the columns
        // filled by the SQL in SetUp. Both coordinates are floating-point numbers.
        auto model = shopModel();
        auto entity = tableEntity(*model, "Test_Place", "TEST_PLACE");
        typedAttribute(*entity, "name", "String");
        typedAttribute(*entity, "x", "Float");
        typedAttribute(*entity, "y", "Float");
        return model;
    }

    double coordinate(const char* key) const { return as<Number>(place->valueForKey(*text(key)).get())->doubleValue(); }

    Ref<OVObject> place;
};

// Types the text into the field as a person does, replacing what it shows.
void typeInto(Window& window, TextField* field, const char* typed)
{
    window.makeFirstResponder(field);
    // Selecting the whole text first makes the typed characters replace it. Without this, "30,5"
    // would be added to the minutes already shown.
    if (FieldEditor* editor = field->currentEditor())
        editor->selectAll(nullptr);
    // An empty text has no characters to post, so Backspace removes the selection instead.
    if (*typed)
        postText(window, QString::fromUtf8(typed));
    else
        pressKey(window, Qt::Key_Backspace);
    // Delivering here means that the field has reacted before the caller looks at it, for example
    // at whether the seconds are enabled.
    deliverPostedInput();
}

std::string shown(TextField* field) { return field->stringValue()->utf8(); }

} // namespace

TEST_F(CoordinatesEditor, ShowsDegreesMinutesAndSecondsAndWritesBackWhatIsTyped)
{
    using Editor = GMSCoordinatesEditController;
    const auto ok = [](Editor& editor) { editor.okButton()->performClick(nullptr); };
    // The two numbers are what the record must hold afterwards, whether or not the input was
    // accepted. The last flag tells whether at least one beep is expected.
    struct Case {
        const char* what;
        std::function<void(Editor&)> answer;
        bool confirmed;
        double x;
        double y;
        bool beeps;
    };
    const Case cases[] = {
        {"shown unchanged",
            [&](Editor& editor) {
                // 8.5 degrees are 8 whole degrees and 0.5 * 60 = 30 minutes.
                EXPECT_EQ(shown(editor.xGradField()) + " " + shown(editor.xMinField()) + " " + shown(editor.xSecField()), "8 30 0");
                // -8.25 is floored to -9, and the remaining 0.75 of a degree gives 45 minutes.
                // Minutes and seconds therefore always count upwards from the degrees, also for
                // negative values.
                EXPECT_EQ(shown(editor.yGradField()) + " " + shown(editor.yMinField()) + " " + shown(editor.ySecField()), "-9 45 0") << "degrees floored";
                ok(editor);
            },
            true, 8.5, -8.25, false},
        {"minutes with a comma",
            [&](Editor& editor) {
                // Fractional minutes already say what the seconds would, so the seconds field of
                // this axis is emptied and disabled. The result is 8 + 30.5 / 60, about 8.5083.
                typeInto(*editor.mainWin(), editor.xMinField(), "30,5");
                EXPECT_FALSE(editor.xSecField()->isEnabled());
                EXPECT_EQ(shown(editor.xSecField()), "");
                EXPECT_TRUE(editor.ySecField()->isEnabled()) << "the other axis keeps its seconds";
                ok(editor);
            },
            true, 8 + 30.5 / 60, -8.25, false},
        {"minutes with a point",
            [&](Editor& editor) {
                typeInto(*editor.mainWin(), editor.yMinField(), "30.5");
                EXPECT_FALSE(editor.ySecField()->isEnabled());
                // Whole minutes in between show that the disabling is undone. The last text typed
                // counts: -9 + 30.5 / 60, about -8.4917.
                typeInto(*editor.mainWin(), editor.yMinField(), "30");
                EXPECT_TRUE(editor.ySecField()->isEnabled()) << "integer minutes take seconds again";
                typeInto(*editor.mainWin(), editor.yMinField(), "30.5");
                ok(editor);
            },
            true, 8.5, -9 + 30.5 / 60, false},
        {"seconds typed, Return",
            [&](Editor& editor) {
                // 15 minutes are 0.25 and 36 seconds 0.01 of a degree, so the record ends at 8.26.
                // Return takes the place of the OK button here.
                typeInto(*editor.mainWin(), editor.xMinField(), "15");
                typeInto(*editor.mainWin(), editor.xSecField(), "36");
                pressKey(*editor.mainWin(), Qt::Key_Return);
            },
            true, 8 + 15.0 / 60 + 36.0 / 3600, -8.25, false},
        {"an empty degree field",
            [&](Editor& editor) {
                // The axis without degrees keeps its old value and causes no beep, while the other
                // is still written: 7 degrees with the 45 minutes already shown give 7.75.
                typeInto(*editor.mainWin(), editor.xGradField(), "");
                typeInto(*editor.mainWin(), editor.yGradField(), "7");
                ok(editor);
            },
            true, 8.5, 7.75, false},
        {"minutes that are no number",
            [&](Editor& editor) {
                // Text that is no number leaves the value alone and beeps, yet the run still
                // counts as confirmed.
                typeInto(*editor.mainWin(), editor.xMinField(), "abc");
                ok(editor);
            },
            true, 8.5, -8.25, true},
        {"a latitude beyond 90",
            [&](Editor& editor) {
                // With the 45 minutes left in place, 90 becomes 90.75 and is refused. The
                // longitude, 179 degrees and 30 minutes, is within range and written as 179.5, so
                // each axis is judged by itself.
                typeInto(*editor.mainWin(), editor.yGradField(), "90");
                typeInto(*editor.mainWin(), editor.xGradField(), "179");
                ok(editor);
            },
            true, 179.5, -8.25, true},
        {"becoming key again keeps what was typed",
            [&](Editor& editor) {
                typeInto(*editor.mainWin(), editor.xGradField(), "9");
                // Posting the notification by hand repeats what happens when the window gets the
                // keyboard back. The typed 9 must not be overwritten with the record's 8.
                NotificationCenter::defaultCenter().postNotificationName(WindowDidBecomeKeyNotification, editor.mainWin(), nullptr);
                EXPECT_EQ(shown(editor.xGradField()), "9");
                ok(editor);
            },
            true, 9.5, -8.25, false},
        {"cancelled",
            [&](Editor& editor) {
                typeInto(*editor.mainWin(), editor.xGradField(), "20");
                buttonTitled(*editor.mainWin()->contentView(), "Cancel")->performClick(nullptr);
            },
            false, 8.5, -8.25, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one record and one editor. Resetting both values and calling setObject
        // again keeps the answer of one case out of the next.
        place->takeValueForKey(Number::numberWithDouble(8.5).get(), *text("x"));
        place->takeValueForKey(Number::numberWithDouble(-8.25).get(), *text("y"));
        Ref<Editor> editor = Editor::sharedController();
        ASSERT_TRUE(editor->mainWin() && editor->xGradField() && editor->ySecField() && editor->okButton());
        editor->setObject(place.get(), *text("x"), *text("y"));
        // The count belongs to the whole application and only its growth during this run matters.
        const unsigned long beeps = Application::beepCount();
        bool confirmed = false;
        {
            ModalAnswer answer([&] { c.answer(*editor); });
            confirmed = editor->run();
        }
        EXPECT_EQ(confirmed, c.confirmed);
        EXPECT_FALSE(editor->mainWin()->isVisible());
        // The tolerance allows for rounding when minutes and seconds are turned into fractions of
        // a degree.
        EXPECT_NEAR(coordinate("x"), c.x, 1e-9);
        EXPECT_NEAR(coordinate("y"), c.y, 1e-9);
        EXPECT_EQ(Application::beepCount() > beeps, c.beeps);
    }
}

TEST_F(CoordinatesEditor, TheValueTypedIsAChangeOfTheRecordThatTheContextSaves)
{
    ASSERT_FALSE(context->hasChanges());
    Ref<GMSCoordinatesEditController> editor = GMSCoordinatesEditController::sharedController();
    editor->setObject(place.get(), *text("x"), *text("y"));
    {
        ModalAnswer answer([&] {
            typeInto(*editor->mainWin(), editor->xGradField(), "13");
            // 24.6 minutes are 0.41 of a degree, which gives the 13.41 expected in the file.
            typeInto(*editor->mainWin(), editor->xMinField(), "24,6");
            editor->okButton()->performClick(nullptr);
        });
        ASSERT_TRUE(editor->run());
    }
    EXPECT_TRUE(context->hasChanges());
    context->saveChanges();
    // The file is read directly, so the check sees what was saved and not what the context holds
    // in memory.
    const auto rows = rowsInFile(*file, "SELECT X, Y FROM TEST_PLACE WHERE ID = 1");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (std::vector<std::string> {"13.41", "-8.25"}));
}
