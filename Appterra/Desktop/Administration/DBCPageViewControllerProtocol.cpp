/*
 * Provides what the administration pages share: their box, access to the connection's controllers,
 * modal panels, notes and tables fed from arrays of dictionaries. initWithConnectionController has
 * to come first, because it makes the box and then lets the subclass fill it through makeViews.
 * The row functions turn missing data into empty strings or arrays, which lets the pages go
 * without null checks of their own.
 */
#include "Appterra/Desktop/Administration/DBCPageViewControllerProtocol.h"

#include "Appterra/Connections/FBConnectionController.h"
#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Appterra/Framework/AppterraResources.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Lists/TableViewDataSource.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Window.h"

#include <cmath>

DEFINE_CLASS(DBCPageController, Object,
    c.method("stopModal:", &DBCPageController::stopModal);
    c.method("abortModal:", &DBCPageController::abortModal););

DBCPageController::DBCPageController() = default;

DBCPageController::~DBCPageController() = default;

void DBCPageController::initWithConnectionController(FBConnectionController& connectionController)
{
    assertMainThread();
    connectionController_ = &connectionController;
    // The box must exist before makeViews, as makeNote adds its label to it and the pages place
    // their controls in it.
    box_ = make<View>(makeRect(0, 0, 560, 360));
    makeViews();
}

View* DBCPageController::pageView() const { return box_.get(); }

FBConnectionController* DBCPageController::connectionController() const { return static_cast<FBConnectionController*>(connectionController_.get()); }

Window* DBCPageController::window() const { return box_ ? box_->window() : nullptr; }

FBMetaController* DBCPageController::metaController() const
{
    auto* manager = connectionController();
    // Null without a connection controller, so the pages check the result before they use it.
    return manager ? manager->metaController() : nullptr;
}

bool DBCPageController::isSystemSession() const
{
    auto* manager = connectionController();
    return manager && manager->isSystemSession();
}

Ref<TextField> DBCPageController::makeNote(Rect frame)
{
    auto note = makePanelLabel("", frame);
    // Hidden until showNote is given a message identifier.
    note->setHidden(true);
    box_->addSubview(*note);
    return note;
}

void DBCPageController::showNote(TextField& note, const char* messageIdent)
{
    // A null identifier only hides the note; its old text stays in the field.
    note.setHidden(!messageIdent);
    if (!messageIdent)
        return;
    appterraResourcesBundle();
    note.setStringValue(*SRErrorManager::messageForErrorIdent(*String::withUTF8(messageIdent), appterraProjectKey()));
}

bool DBCPageController::runPanel(Window& panel)
{
    panel.center();
    panel.makeKeyAndOrderFront(nullptr);
    // Blocks in the modal loop until the run ends. Any response other than the stopped one counts
    // as a cancel, so callers go on only after stopModal.
    return Application::sharedApplication().runModalForWindow(panel) == RunStoppedResponse;
}

void DBCPageController::stopModal(Object* sender) { endModalRunOfSender(sender, nullptr, true); }

void DBCPageController::abortModal(Object* sender) { endModalRunOfSender(sender, nullptr, false); }

Ref<String> rowText(Object* row, const char* key)
{
    auto* dictionary = as<Dictionary>(row);
    // A row that is no dictionary, a missing key and a value that is no string all end as an empty
    // string, so the result can be dereferenced unchecked.
    auto* text = dictionary ? as<String>(dictionary->objectForKey(key)) : nullptr;
    return text ? Ref<String>(text) : String::string();
}

Ref<Array> rowTexts(const Array* rows, const char* key)
{
    auto texts = MutableArray::array();
    // Each row adds exactly one text, even an empty one, so index i in the result still belongs to
    // row i.
    for (const auto& row : rows ? rows->elements() : Array::Elements {})
        texts->addObject(rowText(row.get(), key).get());
    return texts;
}

bool rowsHoldText(const Array* rows, const char* key, const String& text)
{
    for (const auto& row : rows ? rows->elements() : Array::Elements {})
        if (rowText(row.get(), key)->isEqualToString(&text))
            return true;
    return false;
}

// Builds the table inside a scroll view, adds that to the given view and answers the table itself.
// The columns' identifiers are what the data source later receives to look up its values.
Ref<TableView> makePageTable(View& view, Rect frame, const std::vector<PageTableColumn>& columns, Object& dataSource)
{
    auto scrollView = make<ScrollView>(frame);
    scrollView->setHasVerticalScroller(true);
    auto table = make<TableView>(makeRect(0, 0, frame.size.width, frame.size.height));
    for (const PageTableColumn& spec : columns) {
        auto column = make<TableColumn>(String::withUTF8(spec.identifier).get());
        column->headerCell()->setStringValue(*String::withUTF8(spec.title));
        if (spec.showsImages)
            column->setDataCell(make<ImageCell>().get());
        column->setEditable(false);
        table->addTableColumn(*column);
    }
    // The columns share the width the scroll view shows, so no sideways scrolling is needed.
    scrollView->setDocumentView(table.get());
    double shown = scrollView->contentSize().width;
    // Rounding down keeps the sum within the shown width: 525 points over two columns give 262
    // each, with one point left over. With no columns the loop does not run, so nothing is divided
    // by zero.
    for (const Ref<TableColumn>& column : table->tableColumns())
        column->setWidth(std::floor(shown / double(columns.size())));
    table->setDataSource(&dataSource);
    // The delegate is set only for a data source that also implements that interface, as
    // DBCGroupController does to refuse edits.
    if (dynamic_cast<TableViewDelegate*>(&dataSource))
        table->setDelegate(&dataSource);
    view.addSubview(*scrollView);
    return table;
}
