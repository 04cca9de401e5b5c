// Texts of a form description and of the message tables reach the screen exactly as stored: through the form's markup into
// the window's title, a field's label, a button, a table's column title, and from the database into
// a field and a table cell, each read back from the control, and from the Qt widget where one
// shows it.

#include "Quarivo/tests/FormWindowsTestSupport.h"

#include "Appterra/Desktop/Panels/SRRunAlertPanel.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Desivo/Forms/UIForm.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Platform/Core/PropertyLists/OpenStepPropertyListWriter.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/FormViews/Quarivo.h"
#include "Quarivo/FormWindows/FBMarkupController.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A list of the companies whose title, name label, button and column title are all the text.
std::string formShowing(const std::string& text)
{
    // The writer adds the quoting and escaping a property list needs, so a text with quotes of its
    // own cannot end the string early.
    const std::string quoted = OpenStepPropertyListWriter::text(*String::withUTF8(text))->utf8();
    // Element 2 is bound to the name of the selected company and element 5 to the whole group. The
    // group fetches on load, so both have content as soon as the form opens.
    return "{ identifier = F-DIRECTORY; name = Directory; title = " + quoted + ";"
           " displayGroups = ({ identifier = 1; entityName = Contacts_Firm; fetchOnLoad = 1; });"
           " elements = ({ identifier = 2; kind = Value; rect = \"0,0,200,22\"; label = " + quoted + "; },"
           " { identifier = 4; kind = Button; rect = \"0,30,160,22\"; title = " + quoted + "; },"
           " { identifier = 5; kind = TableView; rect = \"0,60,300,100\"; columns = ({ key = name; label = " + quoted + "; }); },"
           " { identifier = 9; kind = Box; boxType = 2; elements = (2, 4, 5); });"
           " connections = ({ kind = Value; owner = 2; target = 1; aspect = value; outlet = name; },"
           " { kind = TableView; owner = 5; target = 1; aspect = displayGroup; }); }";
}

// Lists rather than sets, because the tests count how often a text appears.
struct ShownTexts {
    std::vector<std::string> fields;
    std::vector<std::string> buttons;
    std::vector<std::string> columnTitles;
    std::vector<std::string> cells;
};

// Visits the view and then its subviews, depth first. Table cells are not read from views: the
// table is asked for the value of each row, column by column.
void collectTexts(View& view, ShownTexts& shown)
{
    if (auto* field = as<TextField>(&view))
        shown.fields.push_back(field->stringValue()->utf8());
    if (auto* button = as<Button>(&view))
        shown.buttons.push_back(button->title()->utf8());
    if (auto* table = as<TableView>(&view)) {
        for (const Ref<TableColumn>& column : table->tableColumns()) {
            shown.columnTitles.push_back(column->headerCell()->stringValue()->utf8());
            for (long row = 0; row < table->numberOfRows(); ++row)
                shown.cells.push_back(textOfValue(table->objectValueForColumnRow(*column, row).get()));
        }
    }
    for (const Ref<View>& subview : view.subviews())
        collectTexts(*subview, shown);
}

// Whole strings are compared, so "a &lt; b" does not count as "a < b".
long occurrences(const std::vector<std::string>& texts, const std::string& text)
{
    return std::count(texts.begin(), texts.end(), text);
}

// The visible Qt widgets' texts as a person reads them: a button's "&&" shows as "&".
ShownTexts qtTexts()
{
    // Only fields and buttons are filled; column titles and cells stay empty here.
    ShownTexts shown;
    // The list covers the whole process, so hidden widgets are skipped and other visible windows
    // would be counted too.
    for (QWidget* widget : QApplication::allWidgets()) {
        if (!widget->isVisible())
            continue;
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            shown.fields.push_back(edit->text().toStdString());
        // Qt takes a single "&" in a button's text as a shortcut mark, so a literal one is stored
        // doubled: "Salt && Pepper" reads as "Salt & Pepper".
        if (auto* button = qobject_cast<QPushButton*>(widget))
            shown.buttons.push_back(button->text().replace(QStringLiteral("&&"), QStringLiteral("&")).toStdString());
    }
    return shown;
}

class FormTextsOnScreenTest : public FormWindowsTest {};

} // namespace

TEST_F(FormTextsOnScreenTest, StoredTextsShowExactlyAsStoredInEveryKindOfControl)
{
    // The texts carry characters with a meaning on the way: "&" and "<" in markup, an entity that
    // must not be decoded, quotes in property lists, letters beyond ASCII, and percent signs as in
    // format strings.
    for (const std::string text : {"Salt & Pepper", "a < b", "a &lt; b", "\"quoted\"", "Müller Straße ÄÖÜ", "100%@ %d"}) {
        SCOPED_TRACE(text);
        // The company bears the text as its name, which brings it into the bound field and the
        // table cell. It is saved before the form opens and fetches.
        auto company = insertObject("Contacts_Firm", text.c_str());
        save();
        auto row = formRow("F-DIRECTORY");
        ASSERT_TRUE(row);
        row->takeValueForKey(String::withUTF8(formShowing(text)).get(), &"propertyList"_key);
        auto window = openForm("F-DIRECTORY");
        ASSERT_TRUE(window && window->mainWin());
        Window& shownWindow = *window->mainWin();
        shownWindow.makeKeyAndOrderFront(nullptr);
        endOfEvent();
        EXPECT_EQ(shownWindow.title()->utf8(), text);

        ShownTexts shown;
        collectTexts(*shownWindow.contentView(), shown);
        // One match is the element's label and the other the field's value.
        EXPECT_EQ(occurrences(shown.fields, text), 2) << "the label and the selected company's name";
        EXPECT_EQ(occurrences(shown.buttons, text), 1);
        EXPECT_EQ(occurrences(shown.columnTitles, text), 1);
        EXPECT_EQ(occurrences(shown.cells, text), 1);

        ShownTexts onScreen = qtTexts();
        EXPECT_EQ(occurrences(onScreen.fields, text), 1) << "the name's line editor (labels are drawn by their cells)";
        EXPECT_EQ(occurrences(onScreen.buttons, text), 1);

        // The form is closed and its company deleted before the next text, so the next list does
        // not contain it.
        window->shutdown();
        windows.clear();
        ASSERT_TRUE(applicationContext().deleteObject(*company));
        save();
    }
}

// A German message with umlauts, as its table holds it, in the alert that shows it.
TEST_F(FormTextsOnScreenTest, AGermanMessageShowsItsUmlautsInAnAlert)
{
    setUserLanguage(1);
    // Restores the language however the test is left, so later tests are not affected.
    ScopeGuard english([] { setUserLanguage(0); });
    const std::string expected = "Sie dürfen dieses Element nicht ändern: Die Datei wird geöffnet, Änderungen daran werden aber nicht gespeichert.";
    std::vector<std::string> labels;
    // The alert blocks the test until it is answered, so a repeating timer reads the widgets and
    // presses OK from inside the alert's own loop.
    auto answer = make<Timer>(0.05, true, [&labels](Timer&) {
        QPushButton* ok = nullptr;
        for (QWidget* widget : QApplication::allWidgets()) {
            if (!widget->isVisible())
                continue;
            if (auto* label = qobject_cast<QLabel*>(widget))
                labels.push_back(label->text().toStdString());
            if (auto* button = qobject_cast<QPushButton*>(widget); button && button->text() == "OK")
                ok = button;
        }
        // Clicked after the walk, so that the labels are complete and closing the alert does not
        // disturb the list being visited.
        if (ok)
            ok->click();
    });
    // The timer must be added for the modal mode, since that is the one the loop runs in while the
    // alert is up.
    RunLoop::main().addTimer(*answer, ModalPanelRunLoopMode);
    SRRunAlertPanel(text("Tessarine").get(), Quarivo::message(9).get(), text("OK").get(), nullptr, nullptr);
    // The timer repeats and writes to a local list, so it is stopped before that list goes away.
    answer->invalidate();
    // Each firing adds the visible labels again, so a count of one also means the alert closed at
    // the first firing that saw it.
    EXPECT_EQ(occurrences(labels, expected), 1) << "the alert shows the message once, as its table holds it";
}
