/*
 * Builds the database monitor's window from a form and leaves the rest of its behaviour to the
 * base class. loadInterface() loads the form, checks that the window, the table and the buttons
 * arrived, and then sets the delegates, selection, colours and column widths. If one of them is
 * missing, it drops the form and lets the base class build its own window.
 */
#include "Quarivo/DatabaseWindows/SRDatabasesTableViewController.h"

#include "Appterra/Desktop/Containers/FBContainerView.h"
#include "Baserik/Logging/SRLog.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Windows/Window.h"

DEFINE_CLASS(SRDatabasesTableViewController, FBDatabasesTableViewController, );

namespace {

constexpr double monitorStatusColumnWidth = 18;

} // namespace

SRDatabasesTableViewController& SRDatabasesTableViewController::sharedController()
{
    assertMainThread();
    // Keeps its creator's reference for the life of the process.
    static auto* shared = new SRDatabasesTableViewController();
    return *shared;
}

SRDatabasesTableViewController::SRDatabasesTableViewController() = default;
SRDatabasesTableViewController::~SRDatabasesTableViewController() = default;

void SRDatabasesTableViewController::loadInterface()
{
    markupCarrier_ = loadSmibNamed(*nibName(), this);
    auto* window = markupCarrier_ ? as<Window>(markupCarrier_->rootWindow()) : nullptr;
    // The window is handed over by key, since it is the base class that keeps it; this class
    // stores only the carrier.
    if (window)
        takeValueForKey(window, *"mainWin"_s);
    // One missing part rejects the whole form, because the steps below use the table without
    // another test.
    if (!window || !tableView() || !startButton() || !stopButton() || !delButton() || !demonitorButton() || !connectButton()) {
        SRLog("The form %@ could not be loaded: the kit's databases window stands in", nibName().get());
        // The incomplete form is let go before the base class builds its window, so the two do not
        // exist side by side.
        markupCarrier_ = nullptr;
        FBDatabasesTableViewController::loadInterface();
        return;
    }
    window->setTitle(*"Database Monitor"_s);
    // Closing the window must not destroy it, because the shared controller lives on and may show
    // it again.
    window->setReleasedWhenClosed(false);
    window->setDelegate(this);
    TableView& table = *tableView();
    table.setDataSource(this);
    table.setDelegate(this);
    table.setAllowsMultipleSelection(true);
    table.setAllowsEmptySelection(true);
    Ref<Color> blue = FBContainerView::defaultBackgroundColor();
    table.setBackgroundColor(blue.get());
    // The clip view is visible wherever the table does not reach, so it gets the table's colour
    // too.
    if (auto* clipView = as<ClipView>(table.superview()))
        clipView->setBackgroundColor(blue.get());
    for (const Ref<TableColumn>& column : table.tableColumns())
        column->setEditable(false);
    // This form identifies its columns by digits, and "0" is the status column. Equal minimum and
    // maximum widths hold it at 18 while the uniform autoresizing set below shares the remaining
    // width among the others.
    if (TableColumn* status = table.tableColumnWithIdentifier(*"0"_s)) {
        status->setMinWidth(monitorStatusColumnWidth);
        status->setMaxWidth(monitorStatusColumnWidth);
        status->setWidth(monitorStatusColumnWidth);
        status->setResizingMask(TableColumnNoResizing);
    }
    for (const char* identifier : {"1", "2"})
        if (TableColumn* column = table.tableColumnWithIdentifier(*String::withUTF8(identifier)))
            if (auto* cell = as<TextFieldCell>(column->dataCell())) {
                // These text cells paint their own background, so they need the table's colour to
                // blend in. A column whose cell is of another class is passed over.
                cell->setDrawsBackground(true);
                cell->setBackgroundColor(blue.get());
            }
    table.setColumnAutoresizingStyle(TableViewUniformColumnAutoresizingStyle);
    table.sizeLastColumnToFit();
}
