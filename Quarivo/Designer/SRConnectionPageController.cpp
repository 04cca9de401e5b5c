/*
 * Loads the form "Connections" with the controller as its owner and prepares the views found in it
 * for use by an inspector. The views arrive through the registered key setters, the root window
 * comes from the markup carrier, and only when the window and all four outlets are there are the
 * browser, its two column headers and the table configured. The load therefore has to come first,
 * then the check, then the set-up. Actions are given by selector here, while targets, delegates
 * and data sources are left to the user of the page.
 */
#include "Quarivo/Designer/SRConnectionPageController.h"

#include "Baserik/Logging/SRLog.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Gui/Controls/ComboBox.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Quarivo/Designer/ConnectionBrowser.h"

DEFINE_CLASS(SRConnectionPageController, Object,
    c.keySetter("setConnectionBrowser:", &SRConnectionPageController::setConnectionBrowser);
    c.keySetter("setConnectionTableView:", &SRConnectionPageController::setConnectionTableView);
    c.keySetter("setConnectionPopUp:", &SRConnectionPageController::setConnectionPopUp);
    c.keySetter("setConnectionComboBox:", &SRConnectionPageController::setConnectionComboBox);
    c.method("awakeFromSleep", &SRConnectionPageController::awakeFromSleep););

SRConnectionPageController::SRConnectionPageController()
{
    markupCarrier_ = loadSmibNamed(*"Connections"_s, this);
    // The form templates give the window the id "mainWin".
    mainWin_ = markupCarrier_ ? as<GSWindow>(markupCarrier_->rootWindow()) : nullptr;
    // The setters must have run by now: setUpViews() uses every outlet without a null check, so it
    // may only follow a successful isLoaded().
    if (!isLoaded()) {
        SRLog("The form Connections could not be loaded: the connections page stays empty");
        return;
    }
    setUpViews();
}

SRConnectionPageController::~SRConnectionPageController() = default;

GSWindow* SRConnectionPageController::mainWin() const { return mainWin_.get(); }
ConnectionBrowser* SRConnectionPageController::connectionBrowser() const { return connectionBrowser_.get(); }
ConnectionTableView* SRConnectionPageController::connectionTableView() const { return connectionTableView_.get(); }
PopUpButton* SRConnectionPageController::connectionPopUp() const { return connectionPopUp_.get(); }
ComboBox* SRConnectionPageController::connectionComboBox() const { return connectionComboBox_.get(); }

// An object of another class becomes null in the cast, and isLoaded() then reports the form as not
// loaded.
void SRConnectionPageController::setConnectionBrowser(Object* object) { connectionBrowser_ = as<ConnectionBrowser>(object); }
void SRConnectionPageController::setConnectionTableView(Object* object) { connectionTableView_ = as<ConnectionTableView>(object); }
void SRConnectionPageController::setConnectionPopUp(Object* object) { connectionPopUp_ = as<PopUpButton>(object); }
void SRConnectionPageController::setConnectionComboBox(Object* object) { connectionComboBox_ = as<ComboBox>(object); }

View* SRConnectionPageController::contentView() const { return mainWin_ ? mainWin_->contentView() : nullptr; }

bool SRConnectionPageController::isLoaded() const
{
    // The fields are weak, so this is a live answer: it turns false again once one of the views is
    // gone.
    return mainWin_ && connectionBrowser_ && connectionTableView_ && connectionPopUp_ && connectionComboBox_;
}

void SRConnectionPageController::setUpViews()
{
    // A strong reference holds the view while it is being configured, because the field alone
    // would not keep it alive.
    Ref<ConnectionBrowser> browser = connectionBrowser_.get();
    browser->setCellPrototype(ConnectionBrowserCell::cell().get());
    browser->setMatrixClass(ConnectionBrowserMatrix::staticClass());
    browser->setAction(Selector("browserCellSingleClicked:"));
    browser->setDoubleAction(Selector("browserCellDoubleClicked:"));
    browser->setPathSeparator(*"/"_s);
    browser->setTitled(true);
    browser->setTitleHeight(26);
    // Both titles stay blank because the pop-up and the combo box become the headers of these
    // columns below.
    browser->setTitleOfColumn(*String::string(), 0);
    browser->setTitleOfColumn(*String::string(), 1);
    browser->setMaxVisibleColumns(2);
    browser->setHasHorizontalScroller(false);
    browser->loadColumnZero();
    // Column 1 must exist before it gets a header view. If loading leaves one column, one pass
    // adds the second; if there are two already, the loop does nothing.
    while (browser->numberOfColumns() < 2) {
        SRLog("Addig column %d", static_cast<int>(browser->numberOfColumns()));
        browser->addColumn();
    }

    Ref<PopUpButton> popUp = connectionPopUp_.get();
    popUp->setFont(Font::systemFontOfSize(10).get());
    browser->setHeaderViewForColumn(popUp.get(), 0);
    Ref<ComboBox> combo = connectionComboBox_.get();
    combo->setFont(Font::systemFontOfSize(10).get());
    combo->setUsesDataSource(true);
    combo->setBordered(false);
    combo->setBezeled(false);
    browser->setHeaderViewForColumn(combo.get(), 1);

    Ref<ConnectionTableView> table = connectionTableView_.get();
    table->setHeaderView(nullptr);
    table->setDoubleAction(Selector("connectionDoubleClicked:"));
}
