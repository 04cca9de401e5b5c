/*
 * Shows the monitored databases as rows of a table, with buttons that act on the selected ones.
 * The window is built on first showing; after that an update replaces the displayed list, reloads
 * the table and selects the same controllers again. Rows are turned into controllers in one place,
 * controllerAtRow, on which both the cell values and the selection rest. The buttons are set again
 * after each update and each selection change, as they depend on the selection and on the
 * databases' status.
 */
#include "Appterra/Desktop/DatabaseWindows/FBDatabasesTableViewController.h"

#include "Appterra/Databases/FBDatabaseController.h"
#include "Appterra/Databases/SRHostManager.h"
#include "Appterra/Desktop/Interface/NSViewExtension.h"
#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Windows/Window.h"

#include <array>
#include <set>

DEFINE_CLASS(FBDatabasesTableViewController, FBDatabasesViewController,
    c.adopts<TableViewDataSource>();
    c.adopts<TableViewDelegate>();
    c.keySetter("setMainWin:", &setPanelOutlet<FBDatabasesTableViewController, Window, &FBDatabasesTableViewController::mainWin_>);
    c.keySetter("setTableView:", &setPanelOutlet<FBDatabasesTableViewController, TableView, &FBDatabasesTableViewController::tableView_>);
    c.keySetter("setStartButton:", &setPanelOutlet<FBDatabasesTableViewController, Button, &FBDatabasesTableViewController::startButton_>);
    c.keySetter("setStopButton:", &setPanelOutlet<FBDatabasesTableViewController, Button, &FBDatabasesTableViewController::stopButton_>);
    c.keySetter("setDelButton:", &setPanelOutlet<FBDatabasesTableViewController, Button, &FBDatabasesTableViewController::delButton_>);
    c.keySetter("setDemonitorButton:", &setPanelOutlet<FBDatabasesTableViewController, Button, &FBDatabasesTableViewController::demonitorButton_>);
    c.keySetter("setConnectButton:", &setPanelOutlet<FBDatabasesTableViewController, Button, &FBDatabasesTableViewController::connectButton_>);
    c.method("showMainWin:", &FBDatabasesTableViewController::showMainWin);
    c.method("updateButtons", &FBDatabasesTableViewController::updateButtons);
    c.keyAccessor("nibName", &FBDatabasesTableViewController::nibName););

namespace {

// The values are the column identifiers read as numbers, so this list and databaseColumns have to
// change together.
enum DatabaseColumn { StatusColumn = 0, DatabaseNameColumn = 1, HostColumn = 2, AdaptorColumn = 3 };

// One column as loadInterface builds it; the identifier is the decimal text of a DatabaseColumn
// value.
struct ColumnLayout {
    const char* identifier;
    const char* title;
    double width;
};

// The widths add up to 24 + 240 + 180 + 110 = 554, within the 580 the table starts with.
constexpr ColumnLayout databaseColumns[] = {
    {"0", "", 24},
    {"1", "Database", 240},
    {"2", "Host", 180},
    {"3", "Adaptor", 110},
};

// True for an empty list, so the caller has to check for a selection itself; an element that is
// not a database controller makes it false.
bool allHaveStatus(const Array& controllers, int32_t status)
{
    for (const auto& element : controllers.elements()) {
        auto* controller = as<FBDatabaseController>(element.get());
        if (!controller || controller->status() != status)
            return false;
    }
    return true;
}

} // namespace

FBDatabasesTableViewController& FBDatabasesTableViewController::sharedController()
{
    assertMainThread();
    // Keeps its creator's reference for the life of the process.
    static FBDatabasesTableViewController* shared = new FBDatabasesTableViewController();
    return *shared;
}

FBDatabasesTableViewController::FBDatabasesTableViewController() = default;
FBDatabasesTableViewController::~FBDatabasesTableViewController() = default;

// The images are loaded on the first call and held by the static array, so the returned pointer
// stays valid without a reference of the caller's own.
Image* FBDatabasesTableViewController::statusImage(int32_t status)
{
    static const std::array<Ref<Image>, 5> images = {
        kitImageNamed("DBStoppedMin"),
        kitImageNamed("DBStartingMin"),
        kitImageNamed("DBRunningMin"),
        kitImageNamed("DBStoppingMin"),
        kitImageNamed("DBUnknownMin"),
    };
    // The order of the array follows the status values 0 to 3: status 2 gives "DBRunningMin",
    // while -1 or 7 falls to index 4, "DBUnknownMin".
    return images[status >= 0 && status <= 3 ? size_t(status) : 4].get();
}

Ref<String> FBDatabasesTableViewController::nibName() const { return "FBDatabasesTableView"_s; }

void FBDatabasesTableViewController::loadInterface()
{
    mainWin_ = make<Window>(makeRect(100, 300, 620, 320), TitledWindowMask | ClosableWindowMask | MiniaturizableWindowMask | ResizableWindowMask);
    mainWin_->setTitle(*"Databases"_s);
    // showMainWin builds the window only once and shows the same one again after a close.
    mainWin_->setReleasedWhenClosed(false);
    mainWin_->setDelegate(this);
    View& content = *mainWin_->contentView();

    // In the 620 by 320 content this leaves 10 at the sides and the top (52 + 258 = 310) and a
    // strip of 52 at the bottom for the buttons.
    auto scrollView = make<ScrollView>(makeRect(10, 52, 600, 258));
    scrollView->setBorderType(BezelBorder);
    scrollView->setHasVerticalScroller(true);
    scrollView->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    tableView_ = make<TableView>(makeRect(0, 0, 580, 240));
    tableView_->setAllowsMultipleSelection(true);
    tableView_->setAllowsEmptySelection(true);
    for (const auto& layout : databaseColumns) {
        auto column = make<TableColumn>(String::withUTF8(layout.identifier).get());
        column->headerCell()->setStringValue(*String::withUTF8(layout.title));
        column->setWidth(layout.width);
        // Cells that could be edited would take the double click that is meant for the table's
        // double action.
        column->setEditable(false);
        tableView_->addTableColumn(*column);
    }
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    scrollView->setDocumentView(tableView_.get());
    content.addSubview(*scrollView);

    // Carries the table's background colour, as the interface document sets it.
    bgColorTextField_ = make<TextField>(makeRect(0, 0, 10, 10));
    bgColorTextField_->setBackgroundColor(Color::colorWithCalibratedWhite(1.0, 1.0).get());
    bgColorTextField_->setHidden(true);
    content.addSubview(*bgColorTextField_);

    // Adds the button to the window and returns it, so that those whose state follows the
    // selection can be kept in fields.
    auto addButton = [&content, this](const char* title, Rect frame, const char* action) {
        auto button = makePanelButton(title, frame, *this, action);
        content.addSubview(*button);
        return button;
    };
    startButton_ = addButton("Start", makeRect(10, 12, 64, 28), "startDatabase:");
    stopButton_ = addButton("Stop", makeRect(78, 12, 64, 28), "stopDatabase:");
    connectButton_ = addButton("Connect", makeRect(146, 12, 80, 28), "connect:");
    demonitorButton_ = addButton("Remove", makeRect(230, 12, 74, 28), "demonitorDatabase:");
    delButton_ = addButton("Delete", makeRect(308, 12, 70, 28), "deleteDatabase:");
    // This button and the next two need no selected database, so they are not kept and
    // updateButtons leaves them alone.
    addButton("Add…", makeRect(382, 12, 64, 28), "monitorDatabase:");
    addButton("New…", makeRect(450, 12, 64, 28), "newDatabase:");
    addButton("Administer…", makeRect(518, 12, 92, 28), "administer:");
    // Only the margin above may grow, so these buttons stay in the bottom strip while the table
    // takes up the added height.
    for (Button* button : {startButton_.get(), stopButton_.get(), connectButton_.get(), demonitorButton_.get(), delButton_.get()})
        button->setAutoresizingMask(ViewMaxYMargin);
}

void FBDatabasesTableViewController::showMainWin(Object*)
{
    assertMainThread();
    if (!mainWin_) {
        loadInterface();
        // The size as built becomes the smallest one. It is taken before the autosave name is set,
        // since a larger saved frame would otherwise become the minimum.
        mainWin_->setMinSize(mainWin_->frame().size);
        mainWin_->setFrameAutosaveName(*"DatabasesTableView"_s);
        if (bgColorTextField_)
            tableView_->setBackgroundColor(bgColorTextField_->backgroundColor());
        tableView_->setTarget(this);
        tableView_->setDoubleAction(doubleAction());
        // The status column's value is an image, so it needs an image cell in place of the text
        // cell; "0" is the identifier of StatusColumn.
        auto imageCell = make<ImageCell>();
        if (TableColumn* statusColumn = tableView_->tableColumnWithIdentifier(*"0"_s))
            statusColumn->setDataCell(imageCell.get());
    }
    // Filled before it is ordered front, so the window appears with its current rows.
    updateDisplayObjects();
    mainWin_->makeKeyAndOrderFront(nullptr);
}

void FBDatabasesTableViewController::updateDisplayObjects()
{
    // Rows are looked up in the displayed list, so this must come before the list is replaced.
    // With rows 0 and 2 of A, B, C selected and D now sorted first, A and C are found again at
    // rows 1 and 3; read afterwards, rows 0 and 2 would mean D and B.
    auto selected = selectedDatabaseControllers();
    setDisplayedDatabaseControllers(*sortedMonitoredDatabaseControllers());
    // Before the window is built only the list is replaced; the first showing then runs this
    // method again with a table.
    if (tableView_) {
        tableView_->reloadData();
        std::set<long> rows;
        for (size_t index : displayedIndexesOf(selected.get()))
            rows.insert(long(index));
        // An unchanged selection is left alone, which spares the table a needless deselect and
        // select and the change notices they bring.
        if (rows != tableView_->selectedRowIndexes()) {
            // Clearing first also covers an empty set of rows, when no selected database is
            // displayed any more.
            tableView_->deselectAll(nullptr);
            tableView_->selectRowIndexes(rows, false);
        }
    }
    // Needed even when the rows stayed the same: a database may have started or stopped, and that
    // alone sends no selection change.
    updateButtons();
}

void FBDatabasesTableViewController::updateButtons()
{
    // loadInterface makes the buttons along with the table, so a missing table means there are no
    // buttons to set yet.
    if (!tableView_)
        return;
    auto selected = selectedDatabaseControllers();
    bool any = selected && !selected->isEmpty();
    // The test for a selection must stand beside allHaveStatus, which accepts an empty list. With
    // one stopped and one running database selected, both Start and Stop are off, while the three
    // buttons below stay on.
    startButton_->setEnabled(any && allHaveStatus(*selected, DatabaseStopped));
    stopButton_->setEnabled(any && allHaveStatus(*selected, DatabaseRunning));
    for (Button* button : {delButton_.get(), demonitorButton_.get(), connectButton_.get()})
        button->setEnabled(any);
}

FBDatabaseController* FBDatabasesTableViewController::controllerAtRow(long row) const
{
    auto shown = databaseControllers();
    // Gives nil for a negative row, as when nothing is selected, and for a row past the end, which
    // the table can still hold when the list has become shorter and is not yet reloaded. With 3
    // databases shown, rows 0 to 2 are valid.
    return row >= 0 && size_t(row) < shown->count() ? as<FBDatabaseController>(shown->objectAtIndex(size_t(row))) : nullptr;
}

FBDatabaseController* FBDatabasesTableViewController::selectedDatabaseController() const
{
    return tableView_ ? controllerAtRow(tableView_->selectedRow()) : nullptr;
}

Ref<Array> FBDatabasesTableViewController::selectedDatabaseControllers() const
{
    // Empty rather than nil before the window exists, as updateDisplayObjects passes it on
    // unchecked.
    auto selected = MutableArray::array();
    if (tableView_) {
        for (long row : tableView_->selectedRowIndexes()) {
            if (auto* controller = controllerAtRow(row))
                selected->addObject(controller);
        }
    }
    return selected;
}

bool FBDatabasesTableViewController::isVisible() const { return mainWin_ && mainWin_->isVisible(); }

// Counts the same list controllerAtRow reads, so each row the table asks for has an entry.
long FBDatabasesTableViewController::numberOfRowsInTableView(TableView*) { return long(databaseControllers()->count()); }

// Returns borrowed pointers: the images belong to the static array in statusImage, the texts to
// the controller's connection dictionary. A row without a controller gives an empty cell.
Object* FBDatabasesTableViewController::tableViewObjectValueForTableColumnRow(TableView*, TableColumn* column, long row)
{
    FBDatabaseController* controller = controllerAtRow(row);
    if (!controller || !column)
        return nullptr;
    auto& dictionary = controller->connectionDictionary();
    // The identifier is read back as a number: "2" gives HostColumn and so the host name.
    switch (descriptionOf(column->identifier())->intValue()) {
    case StatusColumn:
        return statusImage(controller->status());
    case DatabaseNameColumn:
        return dictionary.objectForKey("databaseName");
    case HostColumn:
        return dictionary.objectForKey("hostName");
    case AdaptorColumn:
        return dictionary.objectForKey("adaptorName");
    default:
        return nullptr;
    }
}

// Also reached when updateDisplayObjects changes the selected rows; the second updateButtons call
// at its end does no harm, as the method only sets states from the current selection.
void FBDatabasesTableViewController::tableViewSelectionDidChange(Notification*) { updateButtons(); }
