// The connections page of the component inspector: the kinds, the browser of aspects and outlets
// (with the followed relationship path in the combo box), the table of connections, connecting and
// disconnecting, and the rubber path of the shown connection on the form.

#include "Quarivo/Designer/SRComponentInspector.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Desivo/Components/UIComponent.h"
#include "Desivo/Connections/UIConnection.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/AlertPanel.h"
#include "Platform/Gui/Controls/ComboBox.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Quarivo/CarrierForms/ComponentCarrier.h"
#include "Quarivo/CarrierForms/ControllerCarrier.h"
#include "Quarivo/CarrierForms/FBFormContentView.h"
#include "Quarivo/CarrierForms/FBRubberbandView.h"
#include "Quarivo/Designer/SRConnectionPageController.h"
#include "Quarivo/FormViews/Quarivo.h"

namespace {

// The kind whose aspects are the outlets of a controller or sub-form carrier.
constexpr int outletConnectionKind = 13;

// The column texts of a connection the page's table may show, by column identifier.
DEFINE_CATEGORY(UIConnection, ConnectionPageColumns,
    c.keyAccessor("kindName", +[](UIConnection& connection) { return UIConnection::stringForKind(connection.connectionKind()); });
    c.keyAccessor("aspect", +[](UIConnection& connection) { return Ref<String>(connection.aspect()); });
    c.keyAccessor("outlet", +[](UIConnection& connection) { return Ref<String>(connection.outlet()); });
    c.keyAccessor("targetName", +[](UIConnection& connection) { return connection.prefixedIdentifierStringOfTarget(); }););

// Joins followed relationship names with dots: {"customer", "address"} gives "customer.address",
// and an empty path gives an empty string, which callers take as the root.
std::string joinedPath(const std::vector<std::string>& path)
{
    std::string joined;
    for (const std::string& name : path)
        joined += (joined.empty() ? "" : ".") + name;
    return joined;
}

// Null-aware equality: two nulls match and a null never equals a text. Looking for a connection
// with a null outlet therefore finds one that has no outlet.
bool sameText(const String* text, const String* other)
{
    return text && other ? text->isEqualToString(other) : !text && !other;
}

// Scans the component's connections in list order and returns the first with the aspect, or null.
// With matchOutlet false the outlet argument is ignored; with it true the full dotted outlet must
// match as well. The pointer is borrowed from the component's list, so take a reference before
// removing the connection.
UIConnection* firstConnection(const UIComponent& component, const String& aspect, const String* outlet, bool matchOutlet)
{
    for (const Ref<UIConnection>& connection : component.connections())
        if (sameText(connection->aspect(), &aspect) && (!matchOutlet || sameText(connection->outlet(), outlet)))
            return connection.get();
    return nullptr;
}

// The last name of an outlet: after the last ".", a to-one relationship's without its ending dot.
Ref<String> outletDisplayName(const String& outlet)
{
    std::string text = outlet.utf8();
    // The ending dot has to go before the search for the last one. "customer.address." becomes
    // "customer.address" and yields "address"; with the dot left on, nothing would remain after
    // it.
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    const size_t dot = text.rfind('.');
    return String::withUTF8(dot == std::string::npos ? text : text.substr(dot + 1));
}

} // namespace

// The kind is read from the pop-up's title on each call, so the result follows the pop-up with no
// cached state. Each call creates a fresh connection that is not added to the component; callers
// use it only to ask about the kind, its aspects and its masks.
Ref<UIConnection> SRComponentInspector::selectedConnectionClass() const
{
    PopUpButton* popUp = connectionPageController_ ? connectionPageController_->connectionPopUp() : nullptr;
    Ref<String> title = popUp ? popUp->titleOfSelectedItem() : nullptr;
    const int kind = title && component_ ? UIConnection::kindForString(title.get()) : UIConnection::notFound;
    return kind == UIConnection::notFound ? nullptr : UIConnection::createConnectionForKind(kind);
}

bool SRComponentInspector::connectionKindIsOutlet() const
{
    Ref<UIConnection> prototype = selectedConnectionClass();
    return prototype && prototype->connectionKind() == outletConnectionKind;
}

// Table rows are indexes into the component's connections(), so the row number is used directly.
// The upper bound also covers a selection that outlasts a shortened list. The result is borrowed
// and null when nothing is selected.
UIConnection* SRComponentInspector::selectedConnection() const
{
    TableView* table = connectionPageController_ ? connectionPageController_->connectionTableView() : nullptr;
    const long row = table ? table->selectedRow() : -1;
    if (!component_ || row < 0 || row >= static_cast<long>(component_->connections().size()))
        return nullptr;
    return component_->connections()[static_cast<size_t>(row)].get();
}

// A target already set on the component wins. Only when there is none does the selected
// connection's target become the potential target, and it is stored in the component, so later
// calls return it even after the table selection changes.
UIControl* SRComponentInspector::potentialTarget()
{
    if (!component_)
        return nullptr;
    if (!component_->potentialTarget())
        if (UIConnection* connection = selectedConnection())
            component_->setPotentialTarget(connection->target());
    return component_->potentialTarget();
}

// The aspect is whatever text the selected cell of column 0 shows, so it is null until a row there
// is selected. Most of the page's actions stop at that null.
Ref<String> SRComponentInspector::selectedAspect() const
{
    Browser* browser = connectionPageController_ ? connectionPageController_->connectionBrowser() : nullptr;
    Cell* cell = browser ? browser->selectedCellInColumn(0) : nullptr;
    return cell ? cell->stringValue() : nullptr;
}

// Turns a name shown in column 1 back into the outlet stored in a connection. With the path
// {"customer", "address"} the name "city" becomes "customer.address.city"; with an empty path it
// stays "city".
Ref<String> SRComponentInspector::outletWithPath(const String& name) const
{
    const std::string prefix = joinedPath(propertyPath_);
    return String::withUTF8(prefix.empty() ? name.utf8() : prefix + "." + name.utf8());
}

// The connection selected in the table decides first, whatever the browser shows. Without one, the
// first connection of the browser's selected aspect is used. Null means either no such connection
// or one without an outlet.
Ref<String> SRComponentInspector::currentOutlet() const
{
    if (UIConnection* connection = selectedConnection())
        return connection->outlet();
    Ref<String> aspect = selectedAspect();
    UIConnection* first = aspect && component_ ? firstConnection(*component_, *aspect, nullptr, false) : nullptr;
    return first ? first->outlet() : nullptr;
}

// For the outlet kind the aspects come from the carrier itself, and a carrier that is not a
// ControllerCarrier offers none. For other kinds the prototype works them out, given the
// connections the component already has.
Ref<Array> SRComponentInspector::aspectsOfSelectedKind() const
{
    Ref<UIConnection> prototype = selectedConnectionClass();
    if (!prototype)
        return Array::array();
    if (prototype->connectionKind() == outletConnectionKind) {
        auto* controller = as<ControllerCarrier>(componentCarrier_.get());
        return controller ? controller->aspects() : Array::array();
    }
    Ref<Array> aspects = prototype->aspectsForConnections(component_->connections());
    return aspects ? aspects : Array::array();
}

// Computes the list for column 1. It is empty for the outlet kind and for direct aspects, which
// connect to the target itself, and when the potential target has no carrier on the form.
// Otherwise the target's carrier is asked for outlets fitting the aspect's mask and class below
// the followed path.
Ref<Array> SRComponentInspector::outletsOfSelectedAspect()
{
    Ref<UIConnection> prototype = selectedConnectionClass();
    Ref<String> aspect = selectedAspect();
    if (!prototype || !aspect || prototype->connectionKind() == outletConnectionKind || prototype->isDirectAspect(aspect.get()))
        return Array::array();
    FBFormContentView* contentView = componentCarrier_ ? componentCarrier_->formContentView() : nullptr;
    ControlCarrier* target = contentView ? contentView->controlCarrierForControl(potentialTarget()) : nullptr;
    if (!target)
        return Array::array();
    Ref<Array> outlets = target->outletsForMask(
        prototype->maskForAspect(aspect.get()), prototype->classForAspect(aspect.get()).get(), String::withUTF8(joinedPath(propertyPath_)).get());
    SRLog("outlets %@", outlets.get());
    if (!outlets)
        return Array::array();
    // Entries that are not strings compare as equal to everything, so the comparator never
    // dereferences null.
    return outlets->sortedArrayUsingComparator([](Object* left, Object* right) {
        auto* a = as<String>(left);
        auto* b = as<String>(right);
        return a && b ? a->compare(*b) : ComparisonResult::Same;
    });
}

// Makes the inspector the data source, delegate and target of the page's controls. The page
// controller must exist by now, as it is dereferenced unchecked; a control the page lacks is
// skipped.
void SRComponentInspector::wireConnectionPage()
{
    SRConnectionPageController& page = *connectionPageController_;
    if (ComboBox* combo = page.connectionComboBox()) {
        combo->setDataSource(this);
        combo->setTarget(this);
        combo->setAction(Selector("comboBoxWillDismiss:"));
    }
    if (Browser* browser = page.connectionBrowser()) {
        browser->setDelegate(this);
        browser->setTarget(this);
    }
    if (TableView* table = page.connectionTableView()) {
        table->setDelegate(this);
        table->setDataSource(this);
        table->setTarget(this);
    }
    if (PopUpButton* popUp = page.connectionPopUp()) {
        popUp->setTarget(this);
        popUp->setAction(Selector("connectionKindSelected:"));
    }
}

// Fills the page for the current component. The followed path is cleared even if the page is not
// loaded, so a path from the previous component cannot carry over. When the carrier supports no
// kinds, the controls are left untouched.
void SRComponentInspector::activateConnectionPage()
{
    propertyPath_.clear();
    if (!connectionPageController_ || !connectionPageController_->isLoaded())
        return;
    Ref<Array> kinds = UIConnection::supportedConnectionKindsForComponentCarrier(componentCarrier_.get());
    if (!kinds || kinds->isEmpty())
        return;
    SRConnectionPageController& page = *connectionPageController_;
    // The pop-up must be filled before the browser loads column 0, because the aspects are derived
    // from the pop-up's selected title.
    Ref<PopUpButton> popUp = page.connectionPopUp();
    popUp->removeAllItems();
    for (const Ref<Object>& kind : *kinds)
        if (auto* name = as<String>(kind.get()))
            popUp->addItemWithTitle(*name);
    // Dropped before the reload so that a row selected for the previous component is not read as a
    // connection of this one.
    page.connectionTableView()->deselectAll(nullptr);
    reloadConnectionTable();
    reloadCombo();
    page.connectionComboBox()->setStringValue(*String::string());
    page.connectionBrowser()->loadColumnZero();
    if (component_ && !component_->connections().empty()) {
        // The row is selected first because both calls below read selectedConnection(). The first
        // sets the pop-up's kind and the browser's aspect; the second takes the path from the
        // outlet and, for a HeaderBrowser, selects again with that path in force.
        page.connectionTableView()->selectRow(0, false);
        populateSelectionFromTableViewToBrowser();
        updateBrowserPath();
    }
}

void SRComponentInspector::reloadConnectionTable()
{
    if (TableView* table = connectionPageController_ ? connectionPageController_->connectionTableView() : nullptr)
        table->reloadData();
}

void SRComponentInspector::reloadCombo()
{
    if (ComboBox* combo = connectionPageController_ ? connectionPageController_->connectionComboBox() : nullptr)
        combo->reloadData();
}

// Answers for two columns: 0 holds the aspects, 1 the outlets of the selected aspect, and further
// columns are empty. Loading column 1 also refreshes outletsShown_, which the cell display reads,
// so the row count and the cells come from the same sorted list.
long SRComponentInspector::browserNumberOfRowsInColumn(Browser*, long column)
{
    if (!component_)
        return 0;
    if (column == 0)
        return static_cast<long>(aspectsOfSelectedKind()->count());
    // The browser asks for the rows before it sets up the column's cells: they show this list.
    if (column == 1)
        outletsShown_ = outletsOfSelectedAspect();
    const long rows = column == 1 ? static_cast<long>(outletsShown_->count()) : 0;
    SRLog("row %d", static_cast<int>(rows));
    return rows;
}

// Fills one cell. In column 0 a leaf aspect shows a ball when it is connected; a non-leaf aspect
// leaves that mark to its outlets in column 1. The ball is more than decoration: a double click
// reads it to choose between disconnecting and connecting.
void SRComponentInspector::browserWillDisplayCellAtRowColumn(Browser*, Cell* cell, long row, long column)
{
    auto* connectionCell = as<ConnectionBrowserCell>(cell);
    if (!connectionCell || !component_)
        return;
    // All marks are reset first, since the branches below mostly only switch them on and some
    // return early; a cell displayed before would otherwise keep its old arrow, ball or colour.
    connectionCell->setArrow(false);
    connectionCell->shiftText(false);
    connectionCell->setBall(false);
    connectionCell->setTextColor(nullptr);
    Ref<UIConnection> prototype = selectedConnectionClass();
    if (column == 0) {
        Ref<Array> aspects = aspectsOfSelectedKind();
        auto* aspect = row < static_cast<long>(aspects->count()) ? as<String>(aspects->objectAtIndex(static_cast<size_t>(row))) : nullptr;
        if (!aspect || !prototype)
            return;
        connectionCell->setStringValue(*aspect);
        // A leaf aspect is connected from column 0 itself, so it opens no outlet column.
        const bool leaf = prototype->connectionKind() == outletConnectionKind || prototype->isDirectAspect(aspect);
        connectionCell->setLeaf(leaf);
        connectionCell->setBall(leaf && firstConnection(*component_, *aspect, nullptr, false));
        return;
    }
    Ref<Array> outlets = outletsShown_ ? outletsShown_ : outletsOfSelectedAspect();
    auto* outlet = row < static_cast<long>(outlets->count()) ? as<String>(outlets->objectAtIndex(static_cast<size_t>(row))) : nullptr;
    Ref<String> aspect = selectedAspect();
    if (!outlet || !aspect)
        return;
    connectionCell->setStringValue(*outletDisplayName(*outlet));
    connectionCell->setLeaf(true);
    // An ending dot marks a to-one relationship. It gets the arrow and grey text, and a double
    // click refuses cells with an arrow: a relationship can be followed but not connected.
    if (outlet->hasSuffix(*"."_s)) {
        connectionCell->setArrow(true);
        connectionCell->setTextColor(Color::grayColor().get());
    } else
        connectionCell->shiftText(true);
    // Compared with the full outlet from the list, not the shown last name, so "name" and
    // "customer.name" are told apart.
    connectionCell->setBall(firstConnection(*component_, *aspect, outlet, true) != nullptr);
}

// Follows a to-one relationship by appending its name to the path, after which column 1 is loaded
// again for the longer path.
void SRComponentInspector::browserArrowClicked(Browser* browser, String* name)
{
    if (!name)
        return;
    propertyPath_.push_back(name->utf8());
    reloadCombo();
    if (ComboBox* combo = connectionPageController_->connectionComboBox()) {
        // Item 0 of the combo box is the root, so the name just added sits at the index equal to
        // the path's size: following "address" from {"customer"} selects item 2. The combo box is
        // reloaded above so that this item exists.
        combo->selectItemAtIndex(static_cast<long>(propertyPath_.size()));
        combo->setStringValue(*String::withUTF8(propertyPath_.back()));
    }
    if (browser)
        browser->reloadColumn(1);
    // Makes browserCellSingleClicked ignore the next click, so following an arrow is not also
    // handled as choosing an outlet.
    browserArrowClicked_ = true;
}

// Brings the table and the rubber band in line with the browser. A click in column 1, or on an
// aspect without outlets, selects the matching row and draws the band. A click on an aspect with
// outlets selects the row and opens the path of its connection.
void SRComponentInspector::browserCellSingleClicked(Object*)
{
    Browser* browser = connectionPageController_ ? connectionPageController_->connectionBrowser() : nullptr;
    SRLog("browserCellSingleClicked connectionBrowser %@ _browserArrowClicked %d", browser, browserArrowClicked_ ? 1 : 0);
    if (browserArrowClicked_) {
        browserArrowClicked_ = false;
        return;
    }
    if (!browser || !component_)
        return;
    if (browser->selectedColumn() == 1) {
        // The row is selected before the band is drawn because createRubberband compares its
        // outlet with currentOutlet(), which reads the selected row first.
        populateSelectionFromBrowserToTableView();
        createRubberband();
        return;
    }
    Ref<UIConnection> prototype = selectedConnectionClass();
    Ref<String> aspect = selectedAspect();
    if (!prototype || !aspect)
        return;
    const bool direct = prototype->isDirectAspect(aspect.get());
    SRLog("[connectionBrowser selectedColumn] %d directAspect %d", static_cast<int>(browser->selectedColumn()), direct ? 1 : 0);
    if (direct || prototype->connectionKind() == outletConnectionKind) {
        populateSelectionFromBrowserToTableView();
        createRubberband();
        return;
    }
    UIConnection* selected = selectedConnection();
    // The table already stands on a connection of this aspect. Going on would move the selection
    // to the aspect's first connection and reset the path the user has followed.
    if (selected && sameText(selected->aspect(), aspect.get()))
        return;
    populateSelectionFromBrowserToTableView();
    updateBrowserPath();
}

// A missing carrier counts as invalid, so callers may pass null for both target and carrier. On
// failure the alert names the kind and the carrier's class, or "<NULL>" without one. Callers ask
// before changing any connection, so a refusal leaves the component as it was.
bool SRComponentInspector::targetIsValid(UIConnection& prototype, UIControl* target, Object* targetCarrier, const String& aspect)
{
    if (targetCarrier && prototype.isValidTargetForAspect(targetCarrier, const_cast<String*>(&aspect)))
        return true;
    Ref<String> kindName = UIConnection::stringForKind(prototype.connectionKind());
    Ref<String> className = target && targetCarrier ? String::withUTF8(targetCarrier->className()) : "<NULL>"_s;
    // If no message text is found, the fallback format still shows the kind and class names.
    Ref<String> format = SRErrorManager::messageForErrorCode(12, Quarivo::projectKey());
    Ref<String> message = String::withFormat(format ? format->utf8() : "%@ %@", {FormatArgument(kindName.get()), FormatArgument(className.get())});
    runAlertPanel(ProcessInfo::processInfo().processName().get(), message.get(), Quarivo::text("Ok").get(), nullptr, nullptr);
    return false;
}

void SRComponentInspector::removeConnection(UIConnection* connection)
{
    if (!connection || !component_)
        return;
    // The argument is usually a borrowed pointer from the component's own list; this reference
    // keeps the connection alive through the carrier's callback and the removal.
    Ref<UIConnection> keep(connection);
    // The carrier is told while the connection is still in the component's list.
    if (componentCarrier_)
        componentCarrier_->willRemoveConnection(connection);
    component_->removeConnection(connection);
}

// Connects the aspect anew, with a null outlet for aspects connected directly. It needs the page
// controller, a component and a kind selected in the pop-up, which browserCellDoubleClicked has
// checked through the prototype.
void SRComponentInspector::replaceConnection(const String& aspect, const String* outlet, UIControl* target)
{
    Ref<String> kindTitle = connectionPageController_->connectionPopUp()->titleOfSelectedItem();
    Ref<UIConnection> connection = UIConnection::createConnectionForKind(UIConnection::kindForString(kindTitle.get()));
    connection->setTarget(target);
    connection->setAspect(&aspect);
    if (outlet)
        connection->setOutlet(outlet);
    SRLog("connection %@", connection.get());
    // The outlet is ignored here on purpose of replacement: if "value" is connected to "name" and
    // "city" is now chosen, the "name" connection goes before the "city" one is added. With no
    // earlier connection the null is simply ignored.
    removeConnection(firstConnection(*component_, aspect, nullptr, false));
    component_->addConnection(connection.get());
    if (componentCarrier_ && connection->connectionKind() != outletConnectionKind)
        componentCarrier_->addedConnection(connection.get());
}

// Toggles a connection. Aspects without outlets are toggled from column 0, the others from an
// outlet in column 1. A ball means connected, so it is removed; otherwise the potential target is
// checked and connected. The change is announced last, once the component and the table agree.
void SRComponentInspector::browserCellDoubleClicked(Object*)
{
    // Holds the inspector for the whole method, which can run an alert panel and post a
    // notification whose receivers may let go of it.
    Ref<SRComponentInspector> keep(this);
    Browser* browser = connectionPageController_ ? connectionPageController_->connectionBrowser() : nullptr;
    Ref<UIConnection> prototype = selectedConnectionClass();
    Ref<String> aspect = selectedAspect();
    if (!browser || !prototype || !aspect || !component_)
        return;
    FBFormContentView* contentView = componentCarrier_ ? componentCarrier_->formContentView() : nullptr;
    auto* column0Cell = as<ConnectionBrowserCell>(browser->selectedCellInColumn(0));
    const bool outletKind = prototype->connectionKind() == outletConnectionKind;
    if (outletKind || prototype->isDirectAspect(aspect.get())) {
        if (!outletKind)
            SRLog("directAspect");
        if (column0Cell && column0Cell->hasBall()) {
            removeConnection(firstConnection(*component_, *aspect, nullptr, false));
        } else {
            UIControl* target = potentialTarget();
            ControlCarrier* carrier = contentView && target ? contentView->findControlCarrierForControl(target) : nullptr;
            if (!targetIsValid(*prototype, target, carrier, *aspect))
                return;
            replaceConnection(*aspect, nullptr, target);
        }
        reloadConnectionTable();
        // Column 0 carries the balls of these aspects, so it is reloaded to show the new state.
        browser->reloadColumn(0);
        postComponentDidChange();
        return;
    }
    // An aspect with outlets cannot be connected by itself; the double click counts only on one of
    // its outlets.
    if (browser->selectedColumn() != 1)
        return;
    auto* cell = as<ConnectionBrowserCell>(browser->selectedCellInColumn(1));
    if (!cell || cell->hasArrow())
        return;
    // The cell shows only the last name, so the followed path is put back in front before
    // connections are searched or made.
    Ref<String> outlet = outletWithPath(*cell->stringValue());
    if (cell->hasBall()) {
        removeConnection(firstConnection(*component_, *aspect, outlet.get(), true));
    } else {
        UIControl* target = potentialTarget();
        ControlCarrier* carrier = contentView && target ? contentView->controlCarrierForControl(target) : nullptr;
        if (!targetIsValid(*prototype, target, carrier, *aspect))
            return;
        replaceConnection(*aspect, outlet.get(), target);
    }
    component_->validateConnections();
    reloadConnectionTable();
    if (auto* header = as<HeaderBrowser>(browser))
        header->refresh();
    postComponentDidChange();
}

// The aspects depend on the kind, so the browser starts again from column 0.
void SRComponentInspector::connectionKindSelected(Object*)
{
    if (Browser* browser = connectionPageController_ ? connectionPageController_->connectionBrowser() : nullptr)
        browser->loadColumnZero();
}

// A double click in the table changes no connection; it copies the full dotted outlet to the
// general pasteboard as text. Connections without an outlet leave the pasteboard alone.
void SRComponentInspector::connectionDoubleClicked(Object*)
{
    UIConnection* connection = selectedConnection();
    if (!connection || !connection->outlet())
        return;
    // The type is declared before the text is set, as the pasteboard accepts data only for
    // declared types.
    Pasteboard& pasteboard = Pasteboard::generalPasteboard();
    pasteboard.declareTypes(*Array::withObjects({String::withUTF8(PasteboardType::String)}), nullptr);
    pasteboard.setString(*connection->outlet(), *String::withUTF8(PasteboardType::String));
}

// One row per connection in list order, which selectedConnection() relies on to map a row back.
long SRComponentInspector::numberOfRowsInTableView(TableView*) { return component_ ? static_cast<long>(component_->connections().size()) : 0; }

// The column's identifier names the accessor, such as "aspect" or "targetName", so a new column
// needs a key accessor on UIConnection. An unknown identifier or a null value shows as empty text.
Object* SRComponentInspector::tableViewObjectValueForTableColumnRow(TableView*, TableColumn* column, long row)
{
    // The result is returned as a bare pointer; this static keeps a looked-up value alive until
    // the next call, so callers that need it longer must take a reference.
    static Ref<Object> shown;
    shown = nullptr;
    if (!component_ || !column || row < 0 || row >= static_cast<long>(component_->connections().size()))
        return String::string().get();
    UIConnection* connection = component_->connections()[static_cast<size_t>(row)].get();
    auto* identifier = as<String>(column->identifier());
    std::optional<Selector> accessor = identifier ? Selector::existing(identifier->utf8()) : std::nullopt;
    if (accessor && connection->respondsToSelector(*accessor))
        shown = connection->valueForKey(*identifier);
    if (!shown)
        shown = String::string();
    return shown.get();
}

// The followed names plus the root: {"customer", "address"} gives three items, with the root at
// index 0.
long SRComponentInspector::numberOfItemsInComboBox(ComboBox*) { return static_cast<long>(propertyPath_.size()) + 1; }

// Item n is the path's n-th name, counted from 1. Index 0, and any index outside the path, gives
// the outlet root of the potential target's carrier, or empty text without one. The static holds
// the returned string only until the next call.
Object* SRComponentInspector::comboBoxObjectValueForItemAtIndex(ComboBox*, long index)
{
    static Ref<String> item;
    if (index > 0 && index <= static_cast<long>(propertyPath_.size())) {
        item = String::withUTF8(propertyPath_[static_cast<size_t>(index - 1)]);
        return item.get();
    }
    FBFormContentView* contentView = componentCarrier_ ? componentCarrier_->formContentView() : nullptr;
    ControlCarrier* target = contentView ? contentView->controlCarrierForControl(potentialTarget()) : nullptr;
    item = target ? target->outletRoot() : nullptr;
    if (!item)
        item = String::string();
    return item.get();
}

void SRComponentInspector::comboBoxWillDismiss(Object*)
{
    ComboBox* combo = connectionPageController_ ? connectionPageController_->connectionComboBox() : nullptr;
    const long picked = combo ? combo->indexOfSelectedItem() : -1;
    // Item numbers equal path lengths, so picking item 1 of {"customer", "address"} leaves
    // {"customer"}. The root, no selection (-1) and an index out of range all empty the path.
    if (picked > 0 && picked <= static_cast<long>(propertyPath_.size()))
        propertyPath_.resize(static_cast<size_t>(picked));
    else
        propertyPath_.clear();
    if (auto* browser = as<HeaderBrowser>(connectionPageController_->connectionBrowser()))
        browser->refresh();
}

// Shows the table's selected connection in the browser. The pop-up is set to its kind before
// column 0 loads, because the aspects to choose from depend on that kind.
void SRComponentInspector::populateSelectionFromTableViewToBrowser()
{
    UIConnection* connection = selectedConnection();
    if (!connection)
        return;
    SRConnectionPageController& page = *connectionPageController_;
    page.connectionPopUp()->selectItemWithTitle(*UIConnection::stringForKind(connection->connectionKind()));
    Browser* browser = page.connectionBrowser();
    browser->loadColumnZero();
    // A path the browser does not hold leaves the columns it could open.
    browser->setPath(*String::format("/%@", connection->aspect()));
    // Column 1 lists last names only, so aspect "value" with outlet "customer.name" is selected as
    // "/value/name". The relationship part must already be in propertyPath_ for that name to be
    // listed, which updateBrowserPath sees to.
    if (connection->outlet())
        browser->setPath(*String::format("/%@/%@", connection->aspect(), outletDisplayName(*connection->outlet()).get()));
}

// Matches by aspect alone and selects the first such row; the outlet chosen in column 1 plays no
// part. Without a selected aspect or a match, the table ends up with no selection.
void SRComponentInspector::populateSelectionFromBrowserToTableView()
{
    TableView* table = connectionPageController_ ? connectionPageController_->connectionTableView() : nullptr;
    Ref<String> aspect = selectedAspect();
    if (!table || !component_)
        return;
    const auto& connections = component_->connections();
    for (size_t row = 0; aspect && row < connections.size(); ++row)
        if (sameText(connections[row]->aspect(), aspect.get())) {
            table->selectRow(static_cast<long>(row), false);
            return;
        }
    table->deselectAll(nullptr);
}

// Sets the followed path from the selected connection's outlet and brings the combo box along.
// With no connection selected the path goes back to the root; a connection without an outlet
// leaves path and combo box as they are.
void SRComponentInspector::updateBrowserPath()
{
    UIConnection* connection = selectedConnection();
    if (connection && !connection->outlet())
        return;
    propertyPath_.clear();
    if (connection) {
        Ref<Array> names = connection->outlet()->componentsSeparatedByString(*"."_s);
        // The last name is the outlet itself and stays out of the path: "customer.address.city"
        // gives {"customer", "address"}, and plain "city" gives an empty path.
        for (size_t index = 0; index + 1 < names->count(); ++index)
            propertyPath_.push_back(as<String>(names->objectAtIndex(index))->utf8());
        if (auto* browser = as<HeaderBrowser>(connectionPageController_->connectionBrowser())) {
            browser->refresh();
            // Selected again only after the refresh, when propertyPath_ already holds the
            // connection's relationships and column 1 can list its outlet.
            populateSelectionFromTableViewToBrowser();
        }
    }
    reloadCombo();
    if (ComboBox* combo = connectionPageController_->connectionComboBox()) {
        combo->selectItemAtIndex(static_cast<long>(propertyPath_.size()));
        // Held in a reference because the method returns a bare pointer to a string that its next
        // call replaces.
        Ref<Object> shown = comboBoxObjectValueForItemAtIndex(combo, static_cast<long>(propertyPath_.size()));
        combo->setStringValue(as<String>(shown.get()) ? *as<String>(shown.get()) : *String::string());
    }
}

// Draws the band from the component to the target of the shown connection. It changes no
// connection, and does nothing when the choice is not connected or the target has no component
// carrier on the form.
void SRComponentInspector::createRubberband()
{
    Browser* browser = connectionPageController_ ? connectionPageController_->connectionBrowser() : nullptr;
    Ref<UIConnection> prototype = selectedConnectionClass();
    Ref<String> aspect = selectedAspect();
    if (!browser || !prototype || !aspect || !component_ || !componentCarrier_)
        return;
    UIConnection* connection = nullptr;
    if (prototype->connectionKind() == outletConnectionKind || prototype->isDirectAspect(aspect.get())) {
        connection = firstConnection(*component_, *aspect, nullptr, false);
    } else {
        Cell* cell = browser->selectedCellInColumn(1);
        Ref<String> outlet = cell ? outletWithPath(*cell->stringValue()) : (selectedConnection() ? Ref<String>(selectedConnection()->outlet()) : nullptr);
        // The chosen outlet must be that of the current connection. Clicking "city" while the
        // aspect is connected to "name" finds a difference and draws nothing.
        if (!sameText(outlet.get(), currentOutlet().get()))
            return;
        connection = firstConnection(*component_, *aspect, outlet.get(), true);
    }
    FBFormContentView* contentView = componentCarrier_->formContentView();
    FBRubberbandView* surface = componentCarrier_->rubberbandView();
    auto* target = connection && contentView ? as<ComponentCarrier>(contentView->findControlCarrierForControl(connection->target())) : nullptr;
    if (surface && target)
        surface->createRubberbandFromSource(componentCarrier_.get(), target);
}

// Works only while the connections page (tag 1) is shown, so a cut on another page cannot remove a
// connection that is still selected here.
void SRComponentInspector::cut(Object*)
{
    if (currentTag_ != 1 || !component_)
        return;
    UIConnection* connection = selectedConnection();
    if (!connection)
        return;
    removeConnection(connection);
    // The table and the browser's balls are brought up to date before the change is announced, so
    // receivers find the page in its new state.
    reloadConnectionTable();
    if (auto* browser = as<HeaderBrowser>(connectionPageController_->connectionBrowser()))
        browser->refresh();
    postComponentDidChange();
}
