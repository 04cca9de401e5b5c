/*
 * Runs the window of one saved query, from loading its markup to fetching, exporting and printing
 * the rows. Loading replaces the markup's table by a carrier whose columns follow the query's
 * column list, restores the saved size and only then starts to listen. Typed qualifier text and
 * new window sizes go straight into the query and are announced to the desktop. Rows come from a
 * display group made on first need and bound to the table; a change of the column list drops it,
 * so the next fetch binds a new one. After shutdown the query is gone, and the methods test for
 * that.
 */
#include "Quarivo/ObjectTools/FetchSpecificationController.h"

#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Appterra/Desktop/Tables/FBTableViewAssociation.h"
#include "Appterra/Desktop/Windows/FBApplication.h"
#include "Appterra/Printing/PrintableObjectExtension.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Strings/SpecialExtension.h"
#include "Baserik/TextConversion/SRStringLatexExtension.h"
#include "Desivo/Elements/UITableViewElement.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/LayoutViews/GSBoxView.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Formatters/Formatter.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Application/Workspace.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Panels/SavePanel.h"
#include "Platform/Gui/Windows/Screen.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/CarrierForms/FBFormContent.h"
#include "Quarivo/Desktop/ObjectBrowserView.h"
#include "Quarivo/Designer/GetKeyController.h"
#include "Quarivo/Designer/SRInspectorController.h"
#include "Quarivo/Designer/SRTableColumnsInspector.h"
#include "Quarivo/FormViews/FormTableView.h"
#include "Quarivo/FormViews/Quarivo.h"
#include "Quarivo/ObjectTools/FetchSpecification.h"
#include "Quarivo/ObjectTools/FetchSpecificationCarrier.h"

#include <vector>

// The four outlet setters are what load depends on: it gives up when one of the fields is still
// empty after the markup was read. The selector texts must stay the same as those passed to
// Selector in installCarrier and observe, or the double click and the notifications no longer
// reach their methods.
DEFINE_CLASS(FetchSpecificationController, Object,
    c.adopts<WindowDelegate>();
    c.adopts<ControlTextEditingDelegate>();
    c.keySetter("setNameField:", &setPanelOutlet<FetchSpecificationController, TextField, &FetchSpecificationController::nameField_>);
    c.keySetter("setTableView:", &setPanelOutlet<FetchSpecificationController, TableView, &FetchSpecificationController::tableView_>);
    c.keySetter("setQualifierTextField:",
        &setPanelOutlet<FetchSpecificationController, TextField, &FetchSpecificationController::qualifierTextField_>);
    c.keySetter("setNumberOfRecordsField:",
        &setPanelOutlet<FetchSpecificationController, TextField, &FetchSpecificationController::numberOfRecordsField_>);
    c.keyAccessor("title", &FetchSpecificationController::title);
    c.keyAccessor("tableContent", &FetchSpecificationController::tableContent);
    c.method("printResourceIdentifier", +[](FetchSpecificationController&) { return "Korvalin"_s; });
    c.method("printResourceKind", +[](FetchSpecificationController&) { return "German"_s; });
    c.method("fetch", &FetchSpecificationController::fetch);
    c.method("rowDoubleClicked", &FetchSpecificationController::rowDoubleClicked);
    c.method("createObject", &FetchSpecificationController::createObject);
    c.method("addToQualifier", &FetchSpecificationController::addToQualifier);
    c.method("addToColumnList", &FetchSpecificationController::addToColumnList);
    c.method("exportCSV", &FetchSpecificationController::exportCSV);
    c.method("generatePDF", &FetchSpecificationController::generatePDF);
    c.method("updateCachedDerivedProperties", &FetchSpecificationController::updateCachedDerivedProperties);
    c.method("save:", &FetchSpecificationController::save);
    c.method("revert:", &FetchSpecificationController::revert);
    c.method("componentDidChange:", &FetchSpecificationController::componentDidChange);
    c.method("storeDidChange:", &FetchSpecificationController::storeDidChange);
    c.method("storeDidSave:", &FetchSpecificationController::storeDidSave);
    c.method("storeDidRevert:", &FetchSpecificationController::storeDidRevert););

namespace {

// The search starts at the superview, so a scroll view passed in is not its own answer. A null
// view, or one without a scroll view above it, gives null.
ScrollView* scrollViewAround(View* view)
{
    for (View* around = view ? view->superview() : nullptr; around; around = around->superview())
        if (auto* scrollView = as<ScrollView>(around))
            return scrollView;
    return nullptr;
}

// The text of a column's value in a selected row: its formatter's, else the value's own with the
// known non-printables replaced; a missing value gives the empty text.
Ref<String> cellText(OVObject& object, TableColumn& column)
{
    Object* identifier = column.identifier();
    // The identifier is used as a key path from the row's object, and a Null object counts as a
    // missing value.
    Ref<Object> value = identifier ? nilForNull(object.valueForKeyPath(*identifier->description())) : nullptr;
    if (!value)
        return ""_s;
    // A formatter that returns no text for the value falls through to the value's own description.
    if (Formatter* formatter = column.dataCell() ? column.dataCell()->formatter() : nullptr)
        if (Ref<String> formatted = formatter->stringForObjectValue(value.get()))
            return formatted;
    return stringAfterReplacingKnownNonPrintables(*value->description());
}

// Left is also the answer for 0, which tableContent passes for a column that the element does not
// have.
const char* latexColumnAlignment(uint64_t alignment)
{
    switch (alignment) {
    case CenterTextAlignment:
        return "c";
    case RightTextAlignment:
        return "r";
    default:
        return "l";
    }
}

// Accepts a number only in the form it would be printed in: 800 passes, but 0800 and 800px both
// read as 800 and print back differently, so they give null. Zero and negative numbers fail the
// first test.
Ref<Number> windowSizePart(const String& text)
{
    const long long value = text.longLongValue();
    return value > 0 && text.description()->isEqualToString(String::format("%lld", value).get()) ? Number::numberWithLongLong(value) : nullptr;
}

} // namespace

FetchSpecificationController::FetchSpecificationController() = default;

FetchSpecificationController::~FetchSpecificationController()
{
    // Members are released after this body, so the associations are undone while the table and the
    // display group still exist.
    NotificationCenter::defaultCenter().removeObserver(this);
    if (TableView* table = tableView())
        destroyAssociations(*table);
}

// Gives null when the window cannot be set up; the half-loaded controller goes with the local
// reference, so callers must test the result.
Ref<FetchSpecificationController> FetchSpecificationController::initWithFetchSpecification(FetchSpecification& query)
{
    auto controller = make<FetchSpecificationController>();
    if (!controller->load(query)) {
        SRLog("The form FetchSpecification could not be loaded: the query %@ has no window", query.name());
        return nullptr;
    }
    return controller;
}

bool FetchSpecificationController::load(FetchSpecification& query)
{
    // Set first, because installCarrier, applySavedWindowSize and observe all reach the query
    // through it.
    fetchSpecification_ = &query;
    markupCarrier_ = loadSmibNamed(*"FetchSpecification"_s, this);
    mainWin_ = markupCarrier_ ? as<Window>(markupCarrier_->rootWindow()) : nullptr;
    // Tested once for everything below, and before any delegate or observer is registered, so a
    // failed load leaves no registration behind.
    if (!mainWin_ || !tableView_ || !qualifierTextField_ || !nameField_ || !numberOfRecordsField_)
        return false;
    FBApplication::positionNewWindow(mainWin_.get());
    Ref<String> className = query.className();
    nameField_->setStringValue(className ? *className : *""_s);
    installCarrier();
    applySavedWindowSize();
    // Becomes the delegate only after the saved size is applied, so that restoring it does not
    // come back through windowDidResize as a change to announce.
    mainWin_->setDelegate(this);
    qualifierTextField_->setDelegate(this);
    observe();
    return true;
}

// Puts the carrier where the markup had its scroll view and moves that scroll view into it.
// Without a scroll view or a column list the markup's own table stays in use and carrier_ stays
// null, which addToColumnList and componentDidChange allow for.
void FetchSpecificationController::installCarrier()
{
    ScrollView* place = scrollViewAround(tableView_.get());
    UITableViewElement* element = fetchSpecification_ ? fetchSpecification_->element() : nullptr;
    if (!place || !element)
        return;
    // Replacing the scroll view takes it out of its superview; this reference keeps it alive until
    // the carrier holds it.
    Ref<ScrollView> keep(place);
    carrier_ = make<FetchSpecificationCarrier>();
    carrier_->initWithElement(*element);
    carrier_->setDesktopItem(fetchSpecification_.get());
    // The frame is read while the scroll view is still in its old place; the carrier later moves
    // it to the origin.
    carrier_->setFrame(place->frame());
    if (auto* box = as<GSBoxView>(place->superview()))
        box->replaceSubView(*place, *carrier_);
    else if (View* superview = place->superview())
        superview->replaceSubview(*place, *carrier_);
    // Must follow the replacement: this call takes the scroll view out of its superview, and then
    // there would be no place left to put the carrier.
    carrier_->updateForDesignWithScrollView(*place);
    NotificationCenter::defaultCenter().addObserver(this, Selector("componentDidChange:"), &FBComponentDidChangeNotification, element);
    FormTableView* table = carrier_->formTableView();
    // From here on the outlet means the carrier's table, so the display group's binding, the
    // export and the printed table all use its columns.
    tableView_ = table;
    table->setDraggingEnabled(true);
    table->setDroppingEnabled(true);
    table->setAllowsMultipleSelection(true);
    // Replaces the setting that the carrier gave the table when it made it.
    table->setAllowsEmptySelection(false);
    table->setAllowsDeletion(true);
    table->setConfirmDeletion(true);
    table->setTarget(this);
    table->setDoubleAction(Selector("rowDoubleClicked"));
    if (auto* window = as<GSWindow>(mainWin_.get()))
        window->relayout();
}

// Reads the form that windowDidResize writes: 800#600 gives the parts 800 and 600. No saved text,
// or a number of parts other than two, leaves the window as it is without a log entry.
void FetchSpecificationController::applySavedWindowSize()
{
    String* saved = fetchSpecification_ ? fetchSpecification_->windowSizeString() : nullptr;
    Ref<Array> parts = saved ? saved->componentsSeparatedByString(*"#"_s) : nullptr;
    if (!parts || parts->count() != 2)
        return;
    Ref<Number> width = windowSizePart(*as<String>(parts->objectAtIndex(0)));
    Ref<Number> height = windowSizePart(*as<String>(parts->objectAtIndex(1)));
    const Rect visible = Screen::mainScreen()->visibleFrame();
    // A size that does not fit is refused as a whole, not cut down: 3000#600 on a visible width of
    // 1920 changes neither side.
    if (!width || !height || width->doubleValue() > visible.size.width || height->doubleValue() > visible.size.height) {
        SRLog("The window size %@ of the query %@ is no size on this screen: ignored", saved, fetchSpecification_->name());
        return;
    }
    // Only the size is replaced, the origin stays. The stored numbers come from the window's
    // frame, so they go back into the frame and not into the content size.
    const Rect frame = mainWin_->frame();
    mainWin_->setFrame(makeRect(frame.origin.x, frame.origin.y, width->doubleValue(), height->doubleValue()), false);
}

void FetchSpecificationController::observe()
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    OVEditingContext* context = editingContext();
    // The context is given as the sender, so that saving or changing another context does not
    // touch this window's edited mark.
    center.addObserver(this, Selector("storeDidChange:"), &OVObjectsChangedInStoreNotification, context);
    center.addObserver(this, Selector("storeDidSave:"), &OVEditingContextDidSaveChangesNotification, context);
    center.addObserver(this, Selector("storeDidRevert:"), &OVInvalidatedAllObjectsInStoreNotification, context);
}

void FetchSpecificationController::showMainWin()
{
    if (!mainWin_)
        return;
    String* name = fetchSpecification_ ? fetchSpecification_->name() : nullptr;
    // The title is set at each showing, so a query renamed since then gets its new name when its
    // window is opened again.
    mainWin_->setTitle(name && name->length() > 0 ? *name : *"Untitled"_s);
    mainWin_->makeKeyAndOrderFront(nullptr);
}

// Asked from the query each time and not kept here; after shutdown, or without a provider, it is
// null.
OVEditingContext* FetchSpecificationController::editingContext() const
{
    EnterpriseObjectServiceProtocol* provider = fetchSpecification_ ? fetchSpecification_->serviceProvider() : nullptr;
    return provider ? provider->editingContext() : nullptr;
}

// Looks the entity up from the query's class through the application that the context has loaded.
// Null when the context, the class or the entity name is missing, so callers must test it.
OVEntity* FetchSpecificationController::entity() const
{
    OVEditingContext* context = editingContext();
    TXClass* txclass = fetchSpecification_ ? fetchSpecification_->txclass() : nullptr;
    Ref<String> entityName = context && txclass ? txclass->entityNameForApplication(context->loadedApplication().get()) : nullptr;
    return entityName ? context->entityNamed(*entityName, true).get() : nullptr;
}

// Makes the group on the first call that finds both an entity and a table, and binds the table
// only then. Later calls return the same group until dropDisplayGroup clears it, after which a new
// one is bound to the columns of that moment.
OVDisplayGroup* FetchSpecificationController::displayGroup()
{
    OVEntity* queried = entity();
    if (!displayGroup_ && queried && tableView_) {
        displayGroup_ = OVDisplayGroup::createDisplayGroupForEntityNamed(*queried->name(), editingContext());
        if (displayGroup_)
            bindToDisplayGroup(*tableView_.get(), displayGroup_.get());
    }
    return displayGroup_.get();
}

void FetchSpecificationController::fetch()
{
    // Taking the focus from the field ends its editing, so the text typed last is in the query
    // before it is read below.
    if (mainWin_)
        mainWin_->makeFirstResponder(nullptr);
    String* text = fetchSpecification_ ? fetchSpecification_->qualifierString() : nullptr;
    OVEntity* queried = entity();
    OVDisplayGroup* group = displayGroup();
    if (!queried || !group) {
        SRLog("The query %@ names no entity of this database: nothing fetched", fetchSpecification_ ? fetchSpecification_->name() : nullptr);
        return;
    }
    Ref<OVQualifier> databasePart;
    Ref<OVQualifier> memoryPart;
    // With no text both parts stay null, which means a fetch without conditions.
    if (text && text->length() > 0) {
        auto memoryQualifiers = MutableArray::array();
        try {
            // The text is split in two: the returned array holds the conditions for the database,
            // and memoryQualifiers is filled with those to be tested on the fetched objects. If a
            // text yields two of the first kind and none of the second, databasePart joins the two
            // with AND and memoryPart is null.
            Ref<Array> databaseQualifiers = OVQualifier::qualifiersWithQualifierString(*text, *queried, *memoryQualifiers);
            databasePart = databaseQualifiers->count() ? OVAndQualifier::qualifierWithQualifierArray(*databaseQualifiers) : nullptr;
            memoryPart = memoryQualifiers->count() ? OVAndQualifier::qualifierWithQualifierArray(*memoryQualifiers) : nullptr;
        } catch (const Exception& error) {
            SRErrorManager::outputMessage(*String::format("%@: %@", text, &error.reason()));
            // Leaves before the group is touched, so after a faulty text the earlier qualifiers
            // and rows remain.
            return;
        }
    }
    // Both are set even when null, because the group is reused and would otherwise keep the
    // conditions of the previous fetch.
    group->dataSource()->setAuxiliaryQualifier(databasePart.get());
    group->setQualifier(memoryPart.get());
    // The verbose mode counts nested requests: it goes off again however the fetch ends.
    OVDatabaseChannel::setVersatile(true);
    try {
        group->fetch();
    } catch (...) {
        OVDatabaseChannel::setVersatile(false);
        throw;
    }
    OVDatabaseChannel::setVersatile(false);
    // Counts the rows that the group displays, which can be fewer than the database returned when
    // there is a memory part.
    if (numberOfRecordsField_)
        numberOfRecordsField_->setIntValue(static_cast<int>(group->displayedObjects().count()));
}

void FetchSpecificationController::rowDoubleClicked()
{
    // Uses the field and not displayGroup(): without a group there is no selected row, and a
    // double click should not create one.
    auto* object = displayGroup_ ? as<OVObject>(displayGroup_->selectedObject()) : nullptr;
    if (object && fetchSpecification_)
        fetchSpecification_->showObjectWithObjectID(object->objectID());
}

void FetchSpecificationController::createObject()
{
    // Here the group is made if needed, so a record can be inserted before the first fetch.
    if (OVDisplayGroup* group = displayGroup())
        group->insert();
}

void FetchSpecificationController::addToQualifier()
{
    // Ends the editing first, so that the text the key is appended to includes what was typed
    // last.
    if (mainWin_)
        mainWin_->makeFirstResponder(nullptr);
    OVEntity* queried = entity();
    if (!queried || !qualifierTextField_)
        return;
    Ref<String> picked = GetKeyController::controller().runForEntity(queried, nullptr, true, false, true);
    // Without a picked key the field and the query stay as they are.
    if (!picked)
        return;
    // Nothing is put between the two: with "age > " in the field, picking limit gives "age >
    // limit".
    Ref<String> appended = qualifierTextField_->stringValue()->stringByAppendingString(*picked);
    qualifierTextField_->setStringValue(*appended);
    // Written to the query here as well, not left to the field's delegate calls.
    if (fetchSpecification_)
        fetchSpecification_->setQualifierString(appended.get());
    announceChange();
}

void FetchSpecificationController::addToColumnList()
{
    if (!carrier_)
        return;
    SRInspectorController& inspector = SRInspectorController::controller();
    // The carrier is made the inspector's client before the current page is asked for, so that the
    // page belongs to the columns.
    inspector.activateClient(carrier_.get(), nullptr);
    Object* columns = inspector.currentInspector();
    if (auto* page = as<SRTableColumnsInspector>(columns))
        page->setEntity(entity());
    // Sent by selector, and only to a page that has the method, since the current page may be of
    // another kind.
    if (columns && columns->respondsToSelector(Selector("setTableView:")))
        columns->perform(Selector("setTableView:"), {Ref<Object>(tableView_.get())});
    inspector.show();
}

// One line for each selected row, fields parted by tabs in the order of the table's columns. A
// selected row that is not an OVObject still gets its empty fields, so the number of tabs stays
// the same. Without a display group the text is empty.
Ref<String> FetchSpecificationController::tabSeparatedText()
{
    Ref<Array> selected = displayGroup_ ? displayGroup_->selectedObjects() : Array::array();
    const std::vector<Ref<TableColumn>> columns = tableView_ ? tableView_->tableColumns() : std::vector<Ref<TableColumn>> {};
    auto lines = MutableArray::array();
    for (const Ref<Object>& row : *selected) {
        auto* object = as<OVObject>(row.get());
        auto fields = MutableArray::array();
        for (const Ref<TableColumn>& column : columns) {
            Ref<String> field = object ? cellText(*object, *column) : ""_s;
            // In a column without a formatter a line break inside a value becomes a space, so that
            // the value does not start a new row; a formatter's column is taken as cellText gives
            // it.
            const bool formatted = column->dataCell() && column->dataCell()->formatter();
            fields->addObject(formatted ? field.get() : field->stringByReplacingOccurrencesOfString(*"\n"_s, *" "_s).get());
        }
        lines->addObject(fields->componentsJoinedByString(*"\t"_s).get());
    }
    return lines->componentsJoinedByString(*"\n"_s);
}

void FetchSpecificationController::exportCSV()
{
    // Built before the panel opens, so the file holds the selection as it was when the export was
    // called.
    Ref<String> text = tabSeparatedText();
    Ref<SavePanel> panel = SavePanel::savePanel();
    panel->setTitle(*"Export Records"_s);
    panel->setPrompt(*"Save"_s);
    panel->setRequiredFileType(&*"csv"_s);
    // Any answer but 1, or no file name, ends the export with nothing written.
    if (panel->runModalForDirectoryFile(FileManager::defaultManager().homeDirectory().get(), ""_s.get()) != 1 || !panel->filename())
        return;
    if (!text->writeToFile(*panel->filename(), true, StringEncoding::UTF8)) {
        SRErrorManager::outputMessage(*String::format("%@ could not be written.", panel->filename().get()));
        return;
    }
    Workspace::openFile(*panel->filename());
}

Ref<String> FetchSpecificationController::generatePDF() { return printWithSuffix(*this, nullptr); }

Ref<String> FetchSpecificationController::title() const
{
    String* name = fetchSpecification_ ? fetchSpecification_->name() : nullptr;
    return name ? Ref<String>(name) : ""_s;
}

// Writes the selected rows as a LaTeX supertabular. The heads and tails come before the
// environment begins, because supertabular reads them at its start. Three columns aligned left,
// centre and right give the column text |lcr|, with vertical lines at the outer edges only.
Ref<String> FetchSpecificationController::tableContent()
{
    const std::vector<Ref<TableColumn>> columns = tableView_ ? tableView_->tableColumns() : std::vector<Ref<TableColumn>> {};
    UITableViewElement* element = fetchSpecification_ ? fetchSpecification_->element() : nullptr;
    auto specification = MutableString::string();
    auto headers = MutableArray::array();
    for (size_t index = 0; index < columns.size(); ++index) {
        // Label and alignment come from different places, the table's header and the element's
        // entry, and are matched by position.
        const uint64_t alignment = element && index < element->numberOfColumns() ? element->alignmentForColumnAtIndex(index) : 0;
        specification->appendUTF8(latexColumnAlignment(alignment));
        Ref<String> label = columns[index]->headerCell()->stringValue();
        // Each label is converted before the labels are joined; done afterwards, the conversion
        // would also meet the ampersands that part the columns.
        headers->addObject(String::format("{\\bfseries %@}", latexRepresentation(label ? *label : *""_s).get()).get());
    }
    auto content = MutableString::string();
    content->appendString(*String::format("\\tablehead{\\hline %@ \\\\}\n", headers->componentsJoinedByString(*" & "_s).get()));
    // The note at the foot of a page spans the whole table, so its multicolumn count is the number
    // of columns.
    content->appendString(*String::format("\\tabletail{\\hline\\multicolumn{%d}{|r|}{\\small\\sl %@}\\\\ \\hline}\n",
        static_cast<int>(columns.size()), latexRepresentation(*Quarivo::text("ContinuedOnTheNextPage")).get()));
    content->appendUTF8("\\tablelasttail{\\hline}\n");
    content->appendString(*String::format("\\begin{supertabular}{|%@|}\n", specification.get()));
    Ref<Array> selected = displayGroup_ ? displayGroup_->selectedObjects() : Array::array();
    for (const Ref<Object>& row : *selected) {
        auto* object = as<OVObject>(row.get());
        auto cells = MutableArray::array();
        for (const Ref<TableColumn>& column : columns)
            cells->addObject(latexRepresentation(object ? *cellText(*object, *column) : *""_s).get());
        content->appendString(*String::format("%@ \\\\ \n", cells->componentsJoinedByString(*" & "_s).get()));
    }
    // When rows were written, LaTeX takes the leading [0.5ex] as the argument of the row end just
    // before it, as space below the last row; no text may come between the two.
    content->appendUTF8("[0.5ex] \\hline\n\\end{supertabular}\n");
    return content;
}

// Answers null for a key that the class does not know, where key-value coding would by default
// raise an exception.
Ref<Object> FetchSpecificationController::valueForUndefinedKey(const String&) { return nullptr; }

void FetchSpecificationController::updateCachedDerivedProperties()
{
    // Works on an existing group only and does not make one, since without it no rows are
    // selected.
    OVDisplayGroup* group = displayGroup_.get();
    OVEntity* queried = group ? entity() : nullptr;
    if (!queried || !tableView_)
        return;
    Ref<Array> selected = group->selectedObjects();
    for (const Ref<Object>& row : *selected)
        if (auto* object = as<OVObject>(row.get()))
            for (const Ref<TableColumn>& column : tableView_->tableColumns())
                if (Object* key = column->identifier())
                    if (Ref<OVAttribute> attribute = queried->attributeNamed(*key->description()); attribute && attribute->isCached())
                        object->invalidateDerivedPropertyNamed(*key->description());
    // Called once after the loops, so the display is refreshed when all the values have been
    // invalidated.
    group->updateDisplayedObjects();
}

// A failed save is shown as a message and goes no further. The edited mark is not changed here but
// in storeDidSave, when the context reports that it has saved.
void FetchSpecificationController::save(Object*)
{
    OVEditingContext* context = editingContext();
    if (!context)
        return;
    try {
        context->saveChanges();
    } catch (const Exception& error) {
        SRErrorManager::outputMessage(error.reason());
    }
}

void FetchSpecificationController::revert(Object*)
{
    if (OVEditingContext* context = editingContext())
        context->refetch();
}

// Cuts both ways in which this object could still reach the query: the notifications and the
// reference. A controller that is kept longer then finds no query, context or entity.
void FetchSpecificationController::shutdown()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    fetchSpecification_ = nullptr;
}

// The associations go first, because they connect the table with the group that is released next.
// The next call of displayGroup() makes and binds a new one, without the rows fetched before.
void FetchSpecificationController::dropDisplayGroup()
{
    if (tableView_)
        destroyAssociations(*tableView_.get());
    displayGroup_ = nullptr;
}

void FetchSpecificationController::componentDidChange(Notification*)
{
    // Comes before the rebuild, because the associations were made for the columns that
    // updateForDesign removes. The rows are therefore gone until the next fetch.
    dropDisplayGroup();
    if (carrier_)
        carrier_->updateForDesign();
    announceChange();
}

// The query follows each change of the text at once, but nothing is fetched until fetch is called.
void FetchSpecificationController::controlTextDidChange(Notification*)
{
    if (fetchSpecification_ && qualifierTextField_)
        fetchSpecification_->setQualifierString(qualifierTextField_->stringValue().get());
    announceChange();
}

// The end of editing stores the text again in the same way; fetch and addToQualifier count on this
// when they take the focus away.
void FetchSpecificationController::controlTextDidEndEditing(Notification* notification) { controlTextDidChange(notification); }

void FetchSpecificationController::windowDidResize(Notification*)
{
    if (!mainWin_ || !fetchSpecification_)
        return;
    const Size size = mainWin_->frame().size;
    // Fractions are cut off: a frame of 800.6 by 600 is stored as 800#600, whole numbers being the
    // only form applySavedWindowSize accepts.
    fetchSpecification_->setWindowSizeString(String::format("%d#%d", static_cast<int>(size.width), static_cast<int>(size.height)).get());
    announceChange();
}

// Shows the query's text again whenever the window becomes key, in case it was set elsewhere.
// Typed text is not lost by this, as controlTextDidChange has already stored it.
void FetchSpecificationController::windowDidBecomeKey(Notification*)
{
    String* text = fetchSpecification_ ? fetchSpecification_->qualifierString() : nullptr;
    if (qualifierTextField_)
        qualifierTextField_->setStringValue(text ? *text : *""_s);
}

// The edited mark stands for unsaved changes in the editing context, not for changes to the query,
// which go to the desktop through announceChange.
void FetchSpecificationController::storeDidChange(Notification*)
{
    if (mainWin_)
        mainWin_->setDocumentEdited(true);
}

void FetchSpecificationController::storeDidSave(Notification*)
{
    if (mainWin_)
        mainWin_->setDocumentEdited(false);
}

// After a revert there is nothing left to save, so the mark is cleared as after a save.
void FetchSpecificationController::storeDidRevert(Notification* notification) { storeDidSave(notification); }

void FetchSpecificationController::announceChange()
{
    // The desktop listens to its own view.
    NotificationCenter::defaultCenter().postNotificationName(ObjectBrowserViewDidChangeNotification,
        fetchSpecification_ ? fetchSpecification_->objectBrowserView() : nullptr);
}
