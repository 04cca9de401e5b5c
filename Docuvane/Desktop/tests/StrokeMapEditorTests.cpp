// The stroke map editor on a temporary copy of the framework's "default.strokemap": entries added
// and typed through its tables, radio and fields, saved and read back by a stroke manager; what it
// refuses (editing-key letters, codes that are no hexadecimal, a path that cannot be written) and
// the empty editor of a file that does not read.
#include "Docuvane/Desktop/SDMStrokesController.h"
#include "Docuvane/Desktop/tests/ShapeViewTestSupport.h"
#include "Docuvane/Formulas/Entry/SDMStrokeManager.h"
#include "Docuvane/Formulas/Keyboard/SDMStroke.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Windows/Window.h"

#include <gtest/gtest.h>

namespace {

// The path is built at the first call and then kept, so the returned reference stays valid for the
// rest of the process. DOCUVANE_RESOURCES_DIR must be a string literal, since the compiler joins
// it with the file name.
const Ref<String>& frameworkMapPath()
{
    static const Ref<String> path = text(DOCUVANE_RESOURCES_DIR "/default.strokemap");
    return path;
}

} // namespace

// Gives a test its own folder with a copy of the framework's map, so saving never touches the
// framework's file. The helpers call the editor's table and text field methods directly, as the
// controls would, and read the results back through the same methods. Two things outlive a test
// and are handled here: the class-wide stroke map, which TearDown loads again, and the
// application's beep count, which is measured from a baseline.
class StrokeMapEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureDesktopKits();
        folder = FileManager::defaultManager().createPrivateTemporaryDirectory();
        ASSERT_NE(folder, nullptr);
        mapPath = folder->stringByAppendingPathComponent(*text("default.strokemap"));
        original = Data::withContentsOfFile(*frameworkMapPath());
        ASSERT_NE(original, nullptr);
        ASSERT_TRUE(original->writeToFile(*mapPath, true));
        // The application's beep count is not reset between tests, so beeps() subtracts the count
        // found here.
        beepsBefore = Application::beepCount();
    }
    void TearDown() override
    {
        // The editor is null when the test ended before open().
        if (editor && editor->mainWin())
            editor->mainWin()->close();
        // The class-wide map as the process read it.
        SDMStrokeManager::initializeStrokesFromPath(*frameworkMapPath());
        FileManager::defaultManager().removeItemAtPath(*folder);
    }

    // May be called several times in a test: the window of the previous editor is closed before
    // the new editor replaces it. A null path is allowed and gives an editor without a file. A
    // failing ASSERT in here leaves open() itself, not the calling test.
    void open(Ref<String> path)
    {
        if (editor && editor->mainWin())
            editor->mainWin()->close();
        editor = make<SDMStrokesController>(std::move(path));
        ASSERT_TRUE(editor->load()) << "the form SDMStrokeMapEditor";
        ASSERT_NE(editor->controlRecordTableView(), nullptr);
        ASSERT_NE(editor->selectionRecordTableView(), nullptr);
        ASSERT_NE(editor->strokeRadio(), nullptr);
        ASSERT_NE(editor->unicodeField(), nullptr);
        ASSERT_NE(editor->latexField(), nullptr);
    }
    TableView& entries() const { return *editor->controlRecordTableView(); }
    TableView& selections() const { return *editor->selectionRecordTableView(); }
    // Row of the first entry with this letter, or -1 when there is none. Tests look an entry up
    // this way when its place in the map is not part of what they check.
    long rowOfLetter(const char* letter) const
    {
        for (size_t row = 0; row < editor->strokes().count(); ++row) {
            auto* entry = as<Dictionary>(editor->strokes().objectAtIndex(row));
            if (entry && text(letter)->isEqual(entry->objectForKey("controlChar")))
                return static_cast<long>(row);
        }
        return -1;
    }
    // The notification goes straight to the editor with the table as its object, which tells the
    // editor which of its two tables changed.
    void select(TableView& table, long row)
    {
        table.selectRow(row, false);
        editor->tableViewSelectionDidChange(make<Notification>(text("NSTableViewSelectionDidChangeNotification"), Ref<Object>(&table)).get());
    }
    // Takes the place of the table's cell editing: the value goes to the editor for the given row,
    // which need not be selected.
    void typeIntoCell(TableView& table, const char* column, long row, const char* value)
    {
        editor->tableViewSetObjectValueForTableColumnRow(&table, text(value).get(), table.tableColumnWithIdentifier(*text(column)), row);
    }
    // Setting the string changes the field alone; the editor takes the value over at the
    // end-editing notification, whose object names the field.
    void typeIntoField(TextField& field, const char* value)
    {
        field.setStringValue(*text(value));
        editor->controlTextDidEndEditing(make<Notification>(text("NSControlTextDidEndEditingNotification"), Ref<Object>(&field)).get());
    }
    // A missing value reads "(none)", which keeps it apart from an empty string.
    std::string shownValue(TableView& table, const char* column, long row)
    {
        auto* value = as<String>(editor->tableViewObjectValueForTableColumnRow(&table, table.tableColumnWithIdentifier(*text(column)), row));
        return value ? value->utf8() : "(none)";
    }
    // Beeps since SetUp. The number adds up over a test, so later expectations include the earlier
    // refusals.
    unsigned long beeps() const { return Application::beepCount() - beepsBefore; }
    bool edited() const { return editor->mainWin()->isDocumentEdited(); }

    Ref<String> folder, mapPath;
    // The bytes of the framework's map, kept to write further copies and to check that a refused
    // save left the file as it was.
    Ref<Data> original;
    Ref<SDMStrokesController> editor;
    unsigned long beepsBefore = 0;
};

TEST_F(StrokeMapEditorTest, AnAddedEntryTypedThroughTheEditorIsSavedAndAnsweredByAStrokeManager)
{
    open(mapPath);
    EXPECT_EQ(entries().numberOfRows(), 18) << "the framework's map";
    EXPECT_FALSE(edited());

    editor->addControlRecord(nullptr);
    ASSERT_EQ(entries().numberOfRows(), 19);
    EXPECT_TRUE(edited());
    // Rows count from 0, so the entry added to 18 others is row 18. It must be selected, because
    // the radio and the fields act on the selection.
    select(entries(), 18);
    typeIntoCell(entries(), "controlChar", 18, "c");
    // Selecting a cell only moves the radio; strokeRadioClicked then reads it and sets the entry's
    // type. Row 0 is QuickStroke, row 1 SelectStroke and row 2 ParameterStroke.
    editor->strokeRadio()->selectCellAtRowColumn(2, 0);
    editor->strokeRadioClicked(nullptr);
    EXPECT_EQ(shownValue(entries(), "StrokeType", 18), "ParameterStroke");
    editor->strokeRadio()->selectCellAtRowColumn(0, 0);
    editor->strokeRadioClicked(nullptr);
    EXPECT_EQ(shownValue(entries(), "StrokeType", 18), "QuickStroke");
    // No selection record is selected: the code field changes the entry itself.
    typeIntoField(*editor->unicodeField(), "03C0");
    typeIntoField(*editor->latexField(), "\\pi");
    EXPECT_EQ(shownValue(entries(), "strokecode", 18), "03C0");
    EXPECT_EQ(shownValue(entries(), "latex", 18), "\\pi");

    editor->save(nullptr);
    EXPECT_EQ(beeps(), 0u);
    EXPECT_FALSE(edited());
    // A stroke manager made from the saved file answers the new Ctrl key, and the old ones.
    ASSERT_TRUE(SDMStrokeManager::initializeStrokesFromPath(*mapPath));
    // Made after the saved map was loaded, since the map belongs to the class and not to one
    // manager.
    auto strokes = make<SDMStrokeManager>();
    // A Ctrl key arrives as a control character, the letter's place in the alphabet: c is 3, f is
    // 6 and n is 14.
    Ref<SDMStroke> pi = strokes->strokeForKeyDown(*String::withCharacter(3), true, 0);
    ASSERT_NE(pi, nullptr);
    EXPECT_EQ(pi->strokecode(), 0x03C0) << "Ctrl-C";
    Ref<SDMStroke> fraction = strokes->strokeForKeyDown(*String::withCharacter(6), true, 0);
    EXPECT_EQ(fraction->strokecode(), 0xE003) << "Ctrl-F as before";
    // The two calls belong together and need the same manager: Ctrl-N answers a prestroke, and the
    // manager then looks up the following "d" among that entry's selection records.
    ASSERT_TRUE(strokes->strokeForKeyDown(*String::withCharacter(14), true, 0)->prestroke());
    EXPECT_EQ(strokes->strokeForKeyDown(*text("d"), true, 0)->strokecode(), 0xE007) << "Ctrl-N d: the selection records are kept";

    // Opened again, the editor shows the saved entry.
    open(mapPath);
    EXPECT_EQ(entries().numberOfRows(), 19);
    EXPECT_EQ(shownValue(entries(), "strokecode", rowOfLetter("c")), "03C0");
}

TEST_F(StrokeMapEditorTest, ChoosingAnEntryOrASelectionRecordShowsItAndTheFieldsChangeTheChosenOne)
{
    open(mapPath);
    const long integrals = rowOfLetter("n");
    ASSERT_GE(integrals, 0);
    select(entries(), integrals);
    EXPECT_EQ(editor->strokeRadio()->selectedRow(), 1) << "SelectStroke";
    EXPECT_EQ(selections().numberOfRows(), 4);
    // The field shows an empty string where the table's value is missing, as the "(none)" below
    // shows for the same entry.
    EXPECT_EQ(editor->unicodeField()->stringValue()->utf8(), "") << "the entry has no code of its own";
    // From here on the fields show and change the selection record instead of the entry.
    select(selections(), 1);
    EXPECT_EQ(editor->unicodeField()->stringValue()->utf8(), "E007");
    EXPECT_EQ(editor->latexField()->stringValue()->utf8(), "\\iint");
    typeIntoField(*editor->unicodeField(), "E008");
    EXPECT_EQ(shownValue(selections(), "strokecode", 1), "E008") << "the record, not the entry";
    EXPECT_EQ(shownValue(entries(), "strokecode", integrals), "(none)");

    editor->addSelectRecord(nullptr);
    EXPECT_EQ(selections().numberOfRows(), 5);
    // The added record is the last of five, row 4; removing it brings back the four of the map.
    select(selections(), 4);
    editor->removeSelectRecord(nullptr);
    EXPECT_EQ(selections().numberOfRows(), 4);
    // Entry "n" is still the selected one, so it goes, and 18 entries become 17.
    editor->removeControlRecord(nullptr);
    EXPECT_EQ(entries().numberOfRows(), 17);
    EXPECT_EQ(rowOfLetter("n"), -1);
}

TEST_F(StrokeMapEditorTest, EditingKeysBadCodesAndUnwritablePathsAreRefusedWithABeepAndTheFileStays)
{
    open(mapPath);
    editor->addControlRecord(nullptr);
    const long added = entries().numberOfRows() - 1;
    // Ctrl-D, -H, -I, -J and -M are editing keys; an entry is one letter.
    for (const char* refused : {"h", "d", "i", "j", "m", "H", "ab", "1"})
        typeIntoCell(entries(), "controlChar", added, refused);
    // One beep for each of the eight values: five editing-key letters, a capital, two letters at
    // once and a digit.
    EXPECT_EQ(beeps(), 8u);
    EXPECT_EQ(shownValue(entries(), "controlChar", added), "(none)");

    // An entry without a letter, and then a code that is no hexadecimal, are refused at save.
    editor->save(nullptr);
    EXPECT_EQ(beeps(), 9u);
    typeIntoCell(entries(), "controlChar", added, "c");
    typeIntoCell(entries(), "StrokeType", added, "QuickStroke");
    // The cell takes "zz" without a beep, as the count of 10 after the save shows: codes are
    // checked at saving, letters already at typing.
    typeIntoCell(entries(), "strokecode", added, "zz");
    editor->save(nullptr);
    EXPECT_EQ(beeps(), 10u);
    EXPECT_TRUE(edited());
    Ref<Data> kept = Data::withContentsOfFile(*mapPath);
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->isEqual(original.get())) << "the file is unchanged";
    EXPECT_EQ(SDMStrokesController::faultOfEntries(editor->strokes()).value_or(""), "Ctrl-c has no code of one to four hexadecimal digits");

    // A path below a plain file cannot be written, even by the super-user: the map's folder turns
    // into a file after the map was read.
    typeIntoCell(entries(), "strokecode", added, "3C0");
    ASSERT_EQ(SDMStrokesController::faultOfEntries(editor->strokes()), std::nullopt);
    // Keeps the 19 entries, the added one last, for the cases at the end; open() below replaces
    // the editor they come from.
    Ref<MutableArray> edits = MutableArray::withArray(editor->strokes());
    Ref<String> subfolder = folder->stringByAppendingPathComponent(*text("installation"));
    Ref<String> installed = subfolder->stringByAppendingPathComponent(*text("default.strokemap"));
    ASSERT_TRUE(FileManager::defaultManager().createDirectoryAtPath(*subfolder, true, nullptr));
    ASSERT_TRUE(original->writeToFile(*installed, true));
    open(installed);
    // The same entry as the one just found faultless, so the next beep comes from the failed
    // writing and not from a refused entry.
    editor->addControlRecord(nullptr);
    typeIntoCell(entries(), "controlChar", entries().numberOfRows() - 1, "c");
    typeIntoCell(entries(), "StrokeType", entries().numberOfRows() - 1, "QuickStroke");
    typeIntoCell(entries(), "strokecode", entries().numberOfRows() - 1, "3C0");
    ASSERT_TRUE(FileManager::defaultManager().removeItemAtPath(*subfolder));
    ASSERT_TRUE(text("x")->writeToFile(*subfolder, true, StringEncoding::UTF8));
    editor->save(nullptr);
    EXPECT_EQ(beeps(), 11u);
    EXPECT_TRUE(edited()) << "the window stays edited";

    // Twice the same letter would not read back as two entries.
    const struct {
        const char* letter;
        const char* type;
        const char* code;
        // An empty string stands for no fault.
        const char* fault;
    } cases[] = {
        {"f", "QuickStroke", "E003", "Ctrl-f is there twice"},
        {"c", "OtherStroke", "E003", "Ctrl-c has no stroke type"},
        {"c", "QuickStroke", "12345", "Ctrl-c has no code of one to four hexadecimal digits"},
        {"c", "QuickStroke", "0", "Ctrl-c has no code of one to four hexadecimal digits"},
        {"c", "SelectStroke", "E003", "Ctrl-c chooses among no selection records"},
        {"c", "ParameterStroke", "E00F", ""},
    };
    // Letter "f" is already in the framework's map, hence the duplicate. "12345" has one digit too
    // many, and "0" is refused although it is a single hexadecimal digit. The SelectStroke entry
    // carries a code but no selection records. The last case is the faultless one.
    for (const auto& each : cases) {
        auto entry = MutableDictionary::dictionary();
        entry->setObjectForKey(text(each.letter).get(), "controlChar");
        entry->setObjectForKey(text(each.type).get(), "StrokeType");
        entry->setObjectForKey(text(each.code).get(), "strokecode");
        // A fresh copy for each case, so that the cases do not pile up.
        Ref<MutableArray> map = MutableArray::withArray(*edits);
        // Takes out the "c" entry added above, leaving the framework's 18; otherwise the cases
        // with "c" would be reported as duplicates.
        map->removeObjectAtIndex(map->count() - 1);
        map->addObject(entry.get());
        EXPECT_EQ(SDMStrokesController::faultOfEntries(*map).value_or(""), each.fault) << each.letter << " " << each.type << " " << each.code;
    }
}

TEST_F(StrokeMapEditorTest, AFileThatDoesNotReadAndAMissingPathGiveAnEmptyEditor)
{
    Ref<String> garbage = folder->stringByAppendingPathComponent(*text("garbage.strokemap"));
    ASSERT_TRUE(text("( { controlChar = ")->writeToFile(*garbage, true, StringEncoding::UTF8));
    // This one is a well-formed property list, but a dictionary at the top where a stroke map has
    // an array.
    Ref<String> dictionary = folder->stringByAppendingPathComponent(*text("dictionary.strokemap"));
    ASSERT_TRUE(text("{ a = b; }")->writeToFile(*dictionary, true, StringEncoding::UTF8));
    for (const Ref<String>& path : {garbage, dictionary, folder->stringByAppendingPathComponent(*text("missing.strokemap"))}) {
        open(path);
        EXPECT_EQ(entries().numberOfRows(), 0) << path->utf8();
        EXPECT_FALSE(edited());
    }
    open(nullptr);
    EXPECT_EQ(entries().numberOfRows(), 0) << "no path";
    editor->addControlRecord(nullptr);
    // The map was empty, so the added entry is row 0.
    typeIntoCell(entries(), "controlChar", 0, "c");
    editor->save(nullptr);
    // The count runs over all four openings, so an editor that beeped on opening an unreadable
    // file would fail here too.
    EXPECT_EQ(beeps(), 1u) << "nowhere to save";
}

TEST(StrokeMapPath, OutsideTheProgramTheSettingNamesTheMap)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // A setting left over from elsewhere would otherwise answer the first question.
    defaults.removeObjectForKey(*text("SDMStrokeMapPath"));
    EXPECT_EQ(SDMStrokesController::strokeMapPath(), nullptr);
    // The file need not exist, since the path is just handed back. The setting is read anew at
    // each call: the same method answered null a moment before.
    defaults.setObjectForKey(text("/tmp/working.strokemap").get(), *text("SDMStrokeMapPath"));
    ASSERT_NE(SDMStrokesController::strokeMapPath(), nullptr);
    EXPECT_EQ(SDMStrokesController::strokeMapPath()->utf8(), "/tmp/working.strokemap");
    // The standard defaults are shared by the whole process, so the setting is taken out again for
    // the tests that follow.
    defaults.removeObjectForKey(*text("SDMStrokeMapPath"));
}
