// The model editor's forms list, its form windows' modes, cutting and the tables' data source.

#include "Quarivo/ModelEditor/ModelEditorController.h"

#include "Baserik/Errors/SRAlertPanel.h"
#include "Desivo/Forms/UIForm.h"
#include "Objekto/ClassModel/OBAttribute.h"
#include "Objekto/ClassModel/OBClass.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/FormViews/Quarivo.h"
#include "Quarivo/Panels/GetObjectNameController.h"

namespace {

// Nil for a window controller of another kind and for nil itself, so callers can test the result
// in one step.
FBFormController* formWindowOf(Object* held) { return dynamic_cast<FBFormController*>(held); }

const String& columnIdentifier(const TableColumn& column)
{
    // The function answers a reference, so the fallback has to outlive the call; a static does.
    static Ref<String> none = ""_s;
    auto* identifier = as<String>(column.identifier());
    return identifier ? *identifier : *none;
}

} // namespace

// Table rows are positions in sortedForms(), so the table must be reloaded whenever that list
// changes. The result holds references of its own, which keeps the forms alive while a caller such
// as deleteSelectedForms replaces the list.
std::vector<Ref<UIForm>> ModelEditorController::selectedForms() const
{
    std::vector<Ref<UIForm>> selected;
    const Array& forms = sortedForms();
    for (long row : formsTableView_->selectedRowIndexes()) {
        // The selection can be older than the list: with rows 2 and 4 selected and three forms
        // left, only row 2 gives a form.
        if (row >= 0 && size_t(row) < forms.count())
            selected.push_back(Ref<UIForm>(static_cast<UIForm*>(forms.objectAtIndex(size_t(row)))));
    }
    return selected;
}

void ModelEditorController::updateDisplayedForms()
{
    // Forms can be set before the window with its table is built; there is nothing to reload then.
    if (formsTableView_)
        formsTableView_->reloadData();
}

void ModelEditorController::newForm(Object*)
{
    // A cancelled panel and an empty name both end here, before a form is made.
    auto name = as<String>(GetObjectNameController::controller().runWithTitle(Quarivo::text("NewForm").get()));
    if (!name || !name->length())
        return;
    auto form = make<UIForm>();
    form->setName(name.get());
    form->setFormEdited(true);
    // The sorted list is read-only to this method, so the form is added to a copy that setForms
    // then takes over. The form's window is asked for last, when the form is already in the list.
    auto forms = MutableArray::withArray(sortedForms());
    forms->addObject(form.get());
    setForms(*forms);
    updateDisplayedForms();
    markFormsEdited();
    if (auto* window = formWindowOf(controllerForForm(*form)))
        window->showMainWin();
}

// Renames the first selected form only, however many are selected. The reference stays valid while
// the list is sorted again, because the local vector still holds the form.
void ModelEditorController::renameForm(Object*)
{
    auto selected = selectedForms();
    if (selected.empty())
        return;
    UIForm& form = *selected.front();
    auto name = as<String>(GetObjectNameController::controller().runWithTitle(Quarivo::text("RenameForm").get(), form.name()));
    // An unchanged name returns before the edited marks, so confirming the old name leaves no
    // change to save.
    if (!name || !name->length() || (form.name() && form.name()->isEqualToString(name.get())))
        return;
    form.setName(name.get());
    form.setFormEdited(true);
    // Sorting comes before the reload because the table fetches each row by its position in the
    // sorted list.
    updateSortedForms();
    updateDisplayedForms();
    if (auto* window = formWindowOf(controllerForForm(form)))
        window->updateTitle();
    markFormsEdited();
}

void ModelEditorController::formDoubledClicked()
{
    auto selected = selectedForms();
    if (selected.empty())
        return;
    if (auto* window = formWindowOf(controllerForForm(*selected.front())))
        window->showMainWin();
}

void ModelEditorController::deleteSelectedForms()
{
    auto selected = selectedForms();
    if (selected.empty())
        return;
    auto question = String::format("%d forms selected for deletion. Do you want to continue?", int(selected.size()));
    // "Yes" is the alternate button, and any other answer keeps the forms.
    if (SRAlertPanel::runAlertPanel(*ProcessInfo::processInfo().processName(), *question, *Quarivo::text("No"), *Quarivo::text("Yes"))
        != SRAlertPanel::Answer::AlternateButton)
        return;
    auto remaining = MutableArray::withArray(sortedForms());
    for (const auto& form : selected) {
        // A copy of the list is walked, because removeWindowController changes the original during
        // the loop. It is taken anew for each form, so windows removed for an earlier form are no
        // longer in it.
        const Array::Elements windows = windowControllers().elements();
        for (const auto& window : windows) {
            if (auto* formWindow = formWindowOf(window.get()); formWindow && formWindow->form() == form.get())
                removeWindowController(formWindow);
        }
        remaining->removeObject(form.get());
    }
    // Set once, after the windows of all the deleted forms are gone, so no window is left showing
    // a form outside the list.
    setForms(*remaining);
    updateDisplayedForms();
    markFormsEdited();
}

// Decides what to cut from the last click and the keyboard focus. A click in the browser wins over
// the focus; otherwise the attributes table or the forms table cuts its own selection, and any
// other focus removes the class.
void ModelEditorController::cut(Object*)
{
    Responder* first = mainWin_->firstResponder();
    if (browserClicked_) {
        removeClass(nullptr);
    } else if (first == obmodelAttributesTableView_.get()) {
        OBClass* owner = selectedClass();
        // The attributes are collected as objects before the first is removed. Going by row would
        // fail: after row 1 is removed, the former row 2 is row 1.
        auto attributes = selectedAttributes();
        if (!owner || attributes.empty())
            return;
        for (const auto& attribute : attributes)
            owner->removeAttribute(attribute.get());
        // The selected row numbers now belong to attributes that moved up, or to none, so the
        // selection is dropped before the table is updated.
        obmodelAttributesTableView_->deselectAll(nullptr);
        updateDisplayedAttributes();
        markModelEdited();
    } else if (first == formsTableView_.get()) {
        deleteSelectedForms();
    } else {
        removeClass(nullptr);
    }
}

// Has a side effect: the first form window with changes is brought to the front, so the person
// sees what holds up the caller. The editor's own window is tested first and is not brought
// forward.
bool ModelEditorController::hasChanges()
{
    if (mainWin_->isDocumentEdited())
        return true;
    const Array::Elements windows = windowControllers().elements();
    for (const auto& window : windows) {
        auto* formWindow = formWindowOf(window.get());
        if (formWindow && formWindow->hasChanges()) {
            formWindow->showMainWin();
            return true;
        }
    }
    return false;
}

// Switches between design mode, with the editor's window shown, and running the form windows.
// Unsaved changes block both directions.
void ModelEditorController::toggleMode(Object*)
{
    if (hasChanges()) {
        SRAlertPanel::runAlertPanel(*ProcessInfo::processInfo().processName(), *Quarivo::message(2), *Quarivo::text("Ok"), *""_s);
        return;
    }
    const Array::Elements windows = windowControllers().elements();
    if (designMode_) {
        // Leaving design mode takes the editor's window off the screen, so with no other window
        // open there would be nothing left to work in.
        if (windows.empty()) {
            Application::beep();
            return;
        }
        mainWin_->orderOut(nullptr);
        // The flag is changed before the windows are told, here and in the other direction, so
        // code run from powerup() already finds the new mode.
        designMode_ = false;
        for (const auto& window : windows) {
            if (auto* formWindow = formWindowOf(window.get()))
                formWindow->powerup();
        }
        return;
    }
    designMode_ = true;
    for (const auto& window : windows) {
        if (auto* formWindow = formWindowOf(window.get()))
            formWindow->powerdownForDesignMode();
    }
    showMainWin();
}

long ModelEditorController::numberOfRowsInTableView(TableView* tableView)
{
    // A negative count means that the table is not one of the entity lists. Zero is a real answer
    // for an empty list, hence the test for >= 0.
    if (long rows = entityListRows(tableView); rows >= 0)
        return rows;
    if (tableView == obmodelAttributesTableView_.get()) {
        OBClass* owner = selectedClass();
        return owner ? long(owner->numberOfAttributes()) : 0;
    }
    if (tableView == formsTableView_.get())
        return long(sortedForms().count());
    return 0;
}

Object* ModelEditorController::tableViewObjectValueForTableColumnRow(TableView* tableView, TableColumn* column, long row)
{
    if (!column || row < 0)
        return nullptr;
    if (entityListRows(tableView) >= 0)
        return entityListValue(tableView, columnIdentifier(*column), row);
    if (tableView == obmodelAttributesTableView_.get()) {
        OBClass* owner = selectedClass();
        // The row is checked against the present count, because a table can still ask for a row
        // that existed before its last reload.
        return owner && size_t(row) < owner->numberOfAttributes() ? attributeValue(*owner->attributes()[size_t(row)], columnIdentifier(*column)) : nullptr;
    }
    if (tableView == formsTableView_.get()) {
        const Array& forms = sortedForms();
        return size_t(row) < forms.count() ? formValue(*static_cast<UIForm*>(forms.objectAtIndex(size_t(row))), columnIdentifier(*column)) : nullptr;
    }
    return nullptr;
}

// Only the attributes and forms tables take edits; a value typed into another table is ignored.
void ModelEditorController::tableViewSetObjectValueForTableColumnRow(TableView* tableView, Object* value, TableColumn* column, long row)
{
    if (!column || row < 0)
        return;
    if (tableView == obmodelAttributesTableView_.get()) {
        OBClass* owner = selectedClass();
        if (owner && size_t(row) < owner->numberOfAttributes())
            setAttributeValue(*owner->attributes()[size_t(row)], value, columnIdentifier(*column));
    } else if (tableView == formsTableView_.get()) {
        const Array& forms = sortedForms();
        if (size_t(row) < forms.count())
            setFormValue(*static_cast<UIForm*>(forms.objectAtIndex(size_t(row))), value, columnIdentifier(*column));
    }
}

void ModelEditorController::tableViewSelectionDidChange(Notification* notification)
{
    // A selection in a table ends the browser's claim on the next cut, which then goes by the
    // first responder.
    browserClicked_ = false;
    if (notification && notification->object() == obmodelAttributesTableView_.get()) {
        if (auto selected = selectedAttributes(); !selected.empty())
            showInInspector(selected.front().get());
    }
    if (notification && notification->object() == entityTableView_.get()) {
        // Both lists show details of the selected entity, so they follow each change of the entity
        // selection.
        updateDisplayedEntityAttributes();
        updateDisplayedRelationshipAttributes();
    }
}

// A column that is not named here shows the form's identifier. The two numbers are made once and
// shared by all rows.
Object* ModelEditorController::formValue(UIForm& form, const String& column) const
{
    static Ref<Number> webForm = Number::numberWithInt(1);
    static Ref<Number> applicationForm = Number::numberWithInt(0);
    if (column.isEqualToASCII("name"))
        return form.name();
    if (column.isEqualToASCII("group"))
        return form.group();
    if (column.isEqualToASCII("isWebForm"))
        return form.isWebForm() ? webForm.get() : applicationForm.get();
    return form.identifier();
}

// Only the group and the web form flag can be edited in the table. Other columns, the name among
// them, return before the edited marks; a name is changed through renameForm.
void ModelEditorController::setFormValue(UIForm& form, Object* value, const String& column)
{
    if (column.isEqualToASCII("group")) {
        form.setGroup(as<String>(value));
        updateSortedForms();
    } else if (column.isEqualToASCII("isWebForm")) {
        auto* number = as<Number>(value);
        auto* text = as<String>(value);
        // The cell may deliver a number or a text: 1 and "1" set the flag, 0, "0" and nil clear
        // it.
        form.setIsWebForm(number ? number->intValue() > 0 : text && text->intValue() > 0);
    } else {
        return;
    }
    form.setFormEdited(true);
    markFormsEdited();
}
