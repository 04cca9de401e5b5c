// Saved queries on the desktop and their query window over the persons of the SQLite file: the
// qualifier fetch, the result columns, the window size, the export of the selected rows as
// tab-separated text and as a LaTeX table, and the saved entry.

#include "Quarivo/tests/DesktopTestSupport.h"

#include "Quarivo/tests/CarrierFormsTestSupport.h"

#include "Appterra/Printing/PrintManager.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Desivo/Elements/UITableViewElement.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Windows/Screen.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Quarivo/Designer/GetKeyController.h"
#include "Quarivo/Designer/SRInspectorController.h"
#include "Quarivo/Designer/SRTableViewElementInspector.h"
#include "Quarivo/ObjectTools/FetchSpecification.h"
#include "Quarivo/ObjectTools/FetchSpecificationCarrier.h"
#include "Quarivo/ObjectTools/FetchSpecificationController.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// One result column as a test writes it down; personQuery copies the four values into the query's
// element unchanged. Nothing is checked here, so a test can hand in a width of 0 or 5000 or a key
// no person has and see what the window makes of it.
struct QueryColumn {
    const char* key;
    const char* label;
    float width;
    uint64_t alignment;
};

// Sorts the names, so that an expectation lists them alphabetically and does not depend on the
// order the fetch gave. Each object must have a string under "name": the value is dereferenced at
// once.
std::vector<std::string> namesOf(const Array& objects)
{
    std::vector<std::string> names;
    for (const Ref<Object>& object : objects)
        names.push_back(as<String>(object->valueForKey("name"_key).get())->utf8());
    std::sort(names.begin(), names.end());
    return names;
}

// What pdftotext reads from the PDF.
std::string textOfPrintedPDF(String& path)
{
    // The "-" in place of an output file makes pdftotext write to its standard output, which the
    // task collects here. A failed run gives the text "(no PDF)", so the caller's search fails
    // with a readable message.
    Ref<Data> output;
    const int status = Task::run(*"/usr/bin/pdftotext"_s, Array::withObjects({Ref<Object>(&path), "-"_s}).get(), nullptr, &output, nullptr);
    return status == 0 && output ? std::string(output->view()) : "(no PDF)";
}

// The tests share one path: personQuery makes a query and puts it on the desktop, open gives its
// window, typeQualifier enters text as a user would, and the window's fetch fills the display
// group that the expectations read.
class QueryWindowTest : public DesktopTest {
protected:
    // A saved query of the persons on the desktop with the columns.
    Ref<FetchSpecification> personQuery(const std::vector<QueryColumn>& columns)
    {
        // The helper returns a value, so it cannot use ASSERT, which needs a void function; a
        // wrong number of rows is noted and the helper goes on with the first.
        auto classes = metaRows(applicationContext(), "TXClass", keyEquals("name", "Person"_s));
        EXPECT_EQ(classes->count(), 1u);
        auto query = make<FetchSpecification>();
        // The provider comes before the class or property list; every query made in these tests
        // keeps that order.
        query->setItemServiceProvider(desktop.get());
        query->initWithClass(as<TXClass>(classes->firstObject()));
        UITableViewElement& element = *query->element();
        for (const QueryColumn& column : columns) {
            // The count before the insertion is the index of the new column, so columns are
            // appended and the setters below address the one just added: three entries get 0, 1
            // and 2.
            const size_t index = element.numberOfColumns();
            element.insertColumnAtIndex(index);
            element.setKeyForColumnAtIndex(text(column.key).get(), index);
            element.setLabelForColumnAtIndex(text(column.label).get(), index);
            element.setWidthForColumnAtIndex(column.width, index);
            element.setAlignmentForColumnAtIndex(column.alignment, index);
        }
        desktop->placeItem(*query, makePoint(200, 100));
        return query;
    }

    // The controller is reached through the query, so a test holds the query's Ref for as long as
    // it uses this reference.
    FetchSpecificationController& open(FetchSpecification& query)
    {
        query.doubleClicked();
        EXPECT_NE(query.controller(), nullptr);
        return *query.controller();
    }

    void typeQualifier(FetchSpecificationController& window, const char* qualifier)
    {
        Window& shown = *window.mainWin();
        // Emptied first, so that the typed text replaces an earlier qualifier and is not added to
        // it.
        window.qualifierTextField()->setStringValue(*""_s);
        ASSERT_TRUE(shown.makeFirstResponder(window.qualifierTextField()));
        postText(shown, QString::fromUtf8(qualifier));
        // The keys are only posted until now; they have to arrive while the field still has the
        // focus.
        deliverPostedInput();
        // Taking the focus away ends the edit. The tests read the query's qualifier string only
        // after this.
        shown.makeFirstResponder(nullptr);
    }
};

} // namespace

// The qualifier typed into the window is the query's; Fetch shows the matching persons and their
// number; an empty text fetches all; a text that does not parse is told and fetches nothing; the
// verbose mode of the channel is off again after every fetch.
TEST_F(QueryWindowTest, FetchShowsWhatTheQualifierAsksForAndCountsIt)
{
    // With the fixture's Carl there are three persons, two of them matching 'A*'. They are saved
    // because the fetch reads from the database file.
    insertObject("Contacts_Person", "Ada");
    insertObject("Contacts_Person", "Anton");
    save();
    Ref<FetchSpecification> query = personQuery({{"name", "Name", 120, 0}});
    FetchSpecificationController& window = open(*query);
    ASSERT_NE(window.mainWin(), nullptr);
    EXPECT_EQ(window.mainWin()->title()->utf8(), "Person");
    EXPECT_EQ(window.nameField()->stringValue()->utf8(), "Person");

    // Observed from here on, so that opening the window does not count as a change.
    PostedNotifications changes(ObjectBrowserViewDidChangeNotification);
    typeQualifier(window, "name like 'A*'");
    ASSERT_NE(query->qualifierString(), nullptr);
    EXPECT_EQ(query->qualifierString()->utf8(), "name like 'A*'");
    ASSERT_GT(changes.count(), 0u);
    EXPECT_EQ(changes.objects.back().get(), desktop->objectBrowserView()) << "the desktop stores the text";
    window.fetch();
    EXPECT_EQ(namesOf(window.displayGroup()->displayedObjects()), (std::vector<std::string> {"Ada", "Anton"}));
    EXPECT_EQ(window.numberOfRecordsField()->stringValue()->utf8(), "2");
    // The display group and the number field have the result as soon as fetch returns; the table
    // view is asked after the posted events have run.
    deliverPostedInput();
    EXPECT_EQ(window.tableView()->numberOfRows(), 2);
    EXPECT_FALSE(OVDatabaseChannel::versatile());

    // Emptied with select all and Backspace and not through the setter, so that the edit takes the
    // way of a user who deletes the text.
    ASSERT_TRUE(window.mainWin()->makeFirstResponder(window.qualifierTextField()));
    pressCommandKey(*window.mainWin(), 'a');
    pressKey(*window.mainWin(), Qt::Key_Backspace);
    window.mainWin()->makeFirstResponder(nullptr);
    EXPECT_EQ(query->qualifierString(), nullptr) << "an empty text is kept as none";
    window.fetch();
    EXPECT_EQ(namesOf(window.displayGroup()->displayedObjects()), (std::vector<std::string> {"Ada", "Anton", "Carl"}));
    EXPECT_EQ(window.numberOfRecordsField()->stringValue()->utf8(), "3");

    std::vector<std::string> told;
    // Collects the messages in a local vector. The step is taken away again before the first
    // ASSERT, which could leave the test and with it the vector the lambda refers to.
    SRErrorManager::setOutputStep([&told](const String& message) { told.push_back(message.utf8()); });
    // Set on the query directly, past the text field. "name like" has no right side and cannot be
    // parsed; the 3 of the fetch before must then still stand in the number field.
    query->setQualifierString(text("name like").get());
    window.fetch();
    SRErrorManager::setOutputStep(nullptr);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("name like"), std::string::npos) << told[0];
    EXPECT_EQ(window.numberOfRecordsField()->stringValue()->utf8(), "3") << "nothing fetched";
    EXPECT_FALSE(OVDatabaseChannel::versatile());
}

// Columns come from the query's list, a width of 0 or 5000 showing as 50; a window size applies
// only as two whole numbers; resizing the window stores its size; the saved entry brings class,
// qualifier, columns and size back.
TEST_F(QueryWindowTest, ColumnsAndWindowSizeComeFromTheQueryAndGoBackIntoIt)
{
    // All three columns show the same key and are told apart by their labels. Two widths are out
    // of range and one, 140, is to be kept as it is.
    Ref<FetchSpecification> query = personQuery({{"name", "Name", 0, 0}, {"name", "Again", 5000, 0}, {"name", "Wide", 140, 0}});
    struct SizeCase {
        const char* saved;
        bool applies;
    };
    const Size screen = Screen::mainScreen()->visibleFrame().size;
    // Only the first text has two whole numbers. The others have one part, three parts, a negative
    // number and a part that is no number. A refused text need not give a certain size, it only
    // must not give 500 by 300.
    for (const SizeCase& each : {SizeCase {"500#300", true}, {"800", false}, {"1#2#3", false}, {"-5#300", false}, {"500#x", false}}) {
        // Each round works on a new query made from the property list, so no window of an earlier
        // round is reused. The shut down query still gives its list and opens a window again after
        // the loop.
        query->shutdown();
        auto fresh = make<FetchSpecification>();
        fresh->setItemServiceProvider(desktop.get());
        ASSERT_TRUE(fresh->initWithPropertyList(query->propertyList().get()));
        // Set before the window is opened, as the size is looked at when the window is shown.
        fresh->setWindowSizeString(text(each.saved).get());
        FetchSpecificationController& window = open(*fresh);
        ASSERT_NE(window.mainWin(), nullptr);
        const Size size = window.mainWin()->frame().size;
        EXPECT_EQ(size == makeSize(500, 300), each.applies) << each.saved << " gave " << size.width << "x" << size.height;
        fresh->shutdown();
    }
    // On a narrower screen a width of 500 could not be told from one cut to fit.
    ASSERT_LT(500, screen.width);

    FetchSpecificationController& window = open(*query);
    // The widths are compared exactly, which works because 50 and 140 have no rounding as float or
    // as double.
    std::vector<std::pair<std::string, double>> columns;
    for (const Ref<TableColumn>& column : window.tableView()->tableColumns())
        columns.emplace_back(column->headerCell()->stringValue()->utf8(), column->width());
    EXPECT_EQ(columns, (std::vector<std::pair<std::string, double>> {{"Name", 50}, {"Again", 50}, {"Wide", 140}}));

    PostedNotifications changes(ObjectBrowserViewDidChangeNotification);
    const Rect frame = window.mainWin()->frame();
    window.mainWin()->setFrame(makeRect(frame.origin.x, frame.origin.y, 610, 430), true);
    // The handler is called directly, without a notification, so the stored size does not depend
    // on when a resize event arrives.
    window.windowDidResize(nullptr);
    ASSERT_NE(query->windowSizeString(), nullptr);
    EXPECT_EQ(query->windowSizeString()->utf8(), "610#430");
    EXPECT_GT(changes.count(), 0u);

    window.fetch();
    deliverPostedInput();
    // Counted after the fetch and its events, so that the one change expected next can only come
    // from the column.
    const size_t before = changes.count();
    window.tableView()->tableColumns()[2]->setWidth(90);
    EXPECT_FLOAT_EQ(query->element()->widthForColumnAtIndex(2), 90);
    EXPECT_EQ(changes.count(), before + 1) << "a resized column is stored by the desktop, also with the rows bound";
    EXPECT_EQ(changes.objects.back().get(), desktop->objectBrowserView());
    // Moves the last column to the front: Name, Again, Wide becomes Wide, Name, Again. The move
    // back further down makes index 2 the 90 wide column again, which the restored query is
    // checked for.
    window.tableView()->moveColumn(2, 0);
    EXPECT_EQ(labelList(*query->element())->utf8(), "Wide, Name, Again");
    EXPECT_EQ(changes.count(), before + 2);
    window.tableView()->moveColumn(0, 2);

    query->setQualifierString(text("name like 'C*'").get());
    Ref<MutableDictionary> saved = query->propertyList();
    auto restored = make<FetchSpecification>();
    restored->setItemServiceProvider(desktop.get());
    ASSERT_TRUE(restored->initWithPropertyList(saved.get()));
    EXPECT_EQ(restored->txclass(), query->txclass());
    EXPECT_EQ(restored->name()->utf8(), "Person");
    EXPECT_EQ(restored->qualifierString()->utf8(), "name like 'C*'");
    EXPECT_EQ(restored->windowSizeString()->utf8(), "610#430");
    EXPECT_EQ(labelList(*restored->element())->utf8(), "Name, Again, Wide");
    EXPECT_FLOAT_EQ(restored->element()->widthForColumnAtIndex(2), 90);
    ASSERT_NE(restored->nameField(), nullptr) << "laid out as it comes back";
    EXPECT_EQ(restored->nameField()->stringValue()->utf8(), "Person");

    // The same entry with one value changed to an id that no class is expected to have. The query
    // must still come back, only without its class.
    saved->setObjectForKey(text("999999").get(), "classId");
    auto orphan = make<FetchSpecification>();
    orphan->setItemServiceProvider(desktop.get());
    ASSERT_TRUE(orphan->initWithPropertyList(saved.get()));
    EXPECT_EQ(orphan->txclass(), nullptr) << "a class no longer there leaves the query without class";
}

// Export: the selected rows only, one line each, fields joined by tabs, line feeds as spaces, no
// header and no final line feed; none selected gives the empty text. The LaTeX table takes the
// columns' alignments and writes every text in LaTeX form.
TEST_F(QueryWindowTest, TheSelectedRowsExportAsTabSeparatedTextAndAsALaTeXTable)
{
    // The name holds an umlaut, an ampersand, braces and a percent sign, each of which needs its
    // own LaTeX form; the second name holds a line feed, which would break a row of the text
    // export in two.
    Ref<OVObject> muller = insertObject("Contacts_Person", "Müller & Söhne {50 %}");
    Ref<OVObject> two = insertObject("Contacts_Person", "two\nlines");
    save();
    // The third column asks for a key the persons do not have: its field stays empty but keeps its
    // place in both exports.
    Ref<FetchSpecification> query = personQuery({{"name", "Name", 120, 0}, {"name", "Right", 80, RightTextAlignment},
        {"noSuchKey", "Centre", 60, CenterTextAlignment}});
    FetchSpecificationController& window = open(*query);
    window.fetch();
    OVDisplayGroup& group = *window.displayGroup();
    // The case without a selection must not depend on what the fetch left selected.
    group.clearSelection();
    EXPECT_EQ(window.tabSeparatedText()->utf8(), "");

    group.selectObjects(*Array::withObjects({muller, two}));
    ASSERT_EQ(group.numberOfSelectedObjects(), 2u);
    // The order of the selected rows is taken from the group and not assumed. The expected text
    // already has the line feed as a space.
    const std::string first = group.selectedObjects()->firstObject() == muller.get() ? "Müller & Söhne {50 %}" : "two lines";
    const std::string second = first == "two lines" ? "Müller & Söhne {50 %}" : "two lines";
    // Three fields make two tabs per row, and the empty third field leaves the second tab at the
    // end: "two lines", tab, "two lines", tab. One line feed stands between the rows.
    EXPECT_EQ(window.tabSeparatedText()->utf8(), first + "\t" + first + "\t\n" + second + "\t" + second + "\t");

    group.selectObjects(*Array::withObjects({muller}));
    // The alignments left, right and centre give the "lrc" of the table, and the 3 in the
    // multicolumn is the number of columns. The missing key's cell is the blank before the row's
    // end.
    EXPECT_EQ(window.tableContent()->utf8(),
        "\\tablehead{\\hline {\\bfseries Name} & {\\bfseries Right} & {\\bfseries Centre} \\\\}\n"
        "\\tabletail{\\hline\\multicolumn{3}{|r|}{\\small\\sl continued on the next page}\\\\ \\hline}\n"
        "\\tablelasttail{\\hline}\n"
        "\\begin{supertabular}{|lrc|}\n"
        "M\\\"uller \\& S\\\"ohne \\{50 \\%\\} & M\\\"uller \\& S\\\"ohne \\{50 \\%\\} &  \\\\ \n"
        "[0.5ex] \\hline\n"
        "\\end{supertabular}\n");
    EXPECT_EQ(as<String>(window.valueForKey("title"_key).get())->utf8(), "Person");
    EXPECT_EQ(window.valueForKey("anythingElse"_key), nullptr);

    // Keeps the finished PDF from being opened in a viewer. It is switched back before the ASSERT,
    // which could otherwise leave it on for later tests.
    PrintManager::setSuppressOpenFile(true);
    Ref<String> pdf = window.generatePDF();
    PrintManager::setSuppressOpenFile(false);
    ASSERT_TRUE(pdf) << SRErrorManager::errorMessage()->utf8();
    const std::string printed = textOfPrintedPDF(*pdf);
    // The text is read by now, and the directory goes before the expectations, so it does not stay
    // behind when one of them fails.
    PrintManager::removeTemporaryDirectoryForPath(*pdf);
    EXPECT_NE(printed.find("Person"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Müller & Söhne {50 %}"), std::string::npos) << printed;
}

// The key button appends the picked key path to the qualifier; Add Column shows the column page
// alone for the result list, and a column added there is in the query's list and on the table.
TEST_F(QueryWindowTest, TheKeyPickerAndTheColumnInspectorServeTheQuery)
{
    // No columns at all, so that the single column counted at the end is the one the inspector
    // adds.
    Ref<FetchSpecification> query = personQuery({});
    FetchSpecificationController& window = open(*query);
    typeQualifier(window, "owner.username = 'root' AND ");
    // addToQualifier runs the picker modally and returns only when it is stopped. The timer
    // therefore has to wait in the modal mode beforehand, to fill in the key and stop the picker
    // from inside.
    auto timer = make<Timer>(0.01, false, [](Timer&) {
        GetKeyController& picker = GetKeyController::controller();
        picker.keyField()->setStringValue(*"name"_s);
        picker.stopModal();
    });
    RunLoop::main().addTimer(*timer, ModalPanelRunLoopMode);
    window.addToQualifier();
    timer->invalidate();
    // The key is put at the end of the text with nothing between, so the blank typed after AND is
    // the one that separates them.
    EXPECT_EQ(window.qualifierTextField()->stringValue()->utf8(), "owner.username = 'root' AND name");
    ASSERT_NE(query->qualifierString(), nullptr);
    EXPECT_EQ(query->qualifierString()->utf8(), "owner.username = 'root' AND name");

    // Both registrations come before addToColumnList, which is expected to find the inspector by
    // the name registered here.
    SRInspectorController::registerObjectBuilderInspectors();
    SRInspectorController::controller().registerInspectorControllerClass("OVOBTableViewElementInspector", "FetchSpecificationCarrier");
    window.addToColumnList();
    auto* columns = as<OVOBTableViewElementInspector>(SRInspectorController::controller().currentInspector());
    ASSERT_NE(columns, nullptr);
    EXPECT_EQ(columns->tabView()->numberOfTabViewItems(), 1) << "the columns page alone";
    EXPECT_EQ(columns->keyEntity(), window.entity());
    columns->addColumn();
    // The inspector controller is shared, so it is left without a client before the query goes.
    SRInspectorController::controller().activateClient(nullptr, nullptr);
    ASSERT_EQ(query->element()->numberOfColumns(), 1u);
    EXPECT_EQ(window.tableView()->numberOfColumns(), 1) << "the table follows the list";
}
