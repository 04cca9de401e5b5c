// The model editor's class browser, its class operations and the selected class's attributes.

#include "Quarivo/ModelEditor/ModelEditorController.h"

#include "Baserik/Errors/SRAlertPanel.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Objekto/ClassModel/OBAttribute.h"
#include "Objekto/ClassModel/OBClass.h"
#include "Objekto/ClassModel/OBModel.h"
#include "Objekto/ClassModel/OBType.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/RunLoop/DelayedPerforming.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/Designer/ConnectionBrowser.h"
#include "Quarivo/FormViews/Quarivo.h"
#include "Quarivo/Panels/GetObjectNameController.h"

#include <algorithm>

namespace {

// Feeds the browser with the model's classes by name, keeps the path of the chosen one in
// browserPath_, and applies each class or attribute edit to the model in memory. selectedClass
// turns that path into a class, and nearly every operation here starts from it, so the path has to
// be right before anything is redisplayed. Edits follow one order: change the model, fix
// browserPath_, reload browser and attribute list, then mark the model edited. roleMode_ decides
// whether deeper columns hold roles or subclasses. This helper sorts a copy by UTF-8 bytes, so
// "Zoo" comes before "apple" and nameless classes come first.
Ref<Array> classesSortedByName(const OBClassList& classes)
{
    std::vector<Ref<OBClass>> sorted(classes.begin(), classes.end());
    std::stable_sort(sorted.begin(), sorted.end(), [](const Ref<OBClass>& left, const Ref<OBClass>& right) {
        return (left->name() ? left->name()->utf8() : std::string()) < (right->name() ? right->name()->utf8() : std::string());
    });
    auto array = MutableArray::array();
    for (const auto& each : sorted)
        array->addObject(each.get());
    return array;
}

// The empty last title leaves the panel with "OK" alone, so there is no answer to look at.
void alertUnderProcessName(const String& message)
{
    SRAlertPanel::runAlertPanel(*ProcessInfo::processInfo().processName(), message, *"OK"_s, *""_s);
}

} // namespace

// Gives the classes of one column in the order the rows use; the row count and the cells both rely
// on this same order. Column 0 comes from the model itself, a later column from the class that the
// browser's path up to that column names. A path that leads to no class gives an empty column
// rather than nil, so callers may count the result unchecked.
Ref<Array> ModelEditorController::browserClassesInColumn(long column) const
{
    if (column == 0) {
        if (!roleMode_)
            return classesSortedByName(obmodel().classes());
        // By role, column 0 lists the subclasses beside the top classes, since a subclass would
        // otherwise have no row from which its roles could be reached.
        auto all = MutableDictionary::dictionary();
        obmodel().collectSubClasses(*all);
        OBClassList collected = obmodel().classes();
        for (const auto& [name, each] : *all)
            collected.push_back(Ref<OBClass>(as<OBClass>(each.get())));
        return classesSortedByName(collected);
    }
    auto path = browser_->pathToColumn(column);
    // The browser's path begins with a separator that the model's paths lack: ".Person.Student" is
    // looked up as "Person.Student". A length of 1 would be the separator alone and names no
    // class.
    auto parent = path && path->length() > 1 ? obmodel().classWithPath(*path->substringFromIndex(1)) : nullptr;
    if (!parent)
        return Array::array();
    return classesSortedByName(roleMode_ ? parent->roles() : parent->subClasses());
}

// The browser asks for the rows of a column, then for each of its cells: the column's classes are
// collected and sorted once per load, not once per cell.
long ModelEditorController::browserNumberOfRowsInColumn(Browser*, long column)
{
    loadingColumnClasses_ = browserClassesInColumn(column);
    loadingColumn_ = column;
    return long(loadingColumnClasses_->count());
}

// Uses the list kept by the last row count when it belongs to this column, else collects the
// column again. The cell becomes a leaf when the class has nothing to show in the current mode, so
// the same class may be a leaf by role and a branch by subclass.
void ModelEditorController::browserWillDisplayCellAtRowColumn(Browser*, Cell* cell, long row, long column)
{
    const Ref<Array> classes = column == loadingColumn_ && loadingColumnClasses_ ? loadingColumnClasses_ : browserClassesInColumn(column);
    if (row < 0 || size_t(row) >= classes->count())
        return;
    auto* shown = static_cast<OBClass*>(classes->objectAtIndex(size_t(row)));
    cell->setStringValue(shown->name() ? *shown->name() : *""_s);
    if (auto* browserCell = dynamic_cast<BrowserCell*>(cell))
        browserCell->setLeaf(roleMode_ ? shown->numberOfRoles() == 0 : shown->numberOfSubClasses() == 0);
}

// The stored path wins over the browser's own, so an operation can choose a class before the
// browser has caught up. Only without a stored path is the browser asked, less its leading
// separator. Nil when nothing is chosen or the path no longer names a class.
OBClass* ModelEditorController::selectedClass() const
{
    Ref<String> path = browserPath_;
    if (!path) {
        auto current = browser_->path();
        path = current && current->length() > 0 ? current->substringFromIndex(1) : nullptr;
    }
    return path && path->length() ? obmodel().classWithPath(*path).get() : nullptr;
}

// Works from the cell titles of the selected column, so classes are found by name and not by path,
// and browserPath_ plays no part. Without a selected column the name list is empty.
OBClassList ModelEditorController::selectedClasses() const
{
    auto names = MutableArray::array();
    long column = browser_->selectedColumn();
    if (Matrix* matrix = column >= 0 ? browser_->matrixInColumn(column) : nullptr)
        for (const auto& cell : matrix->selectedCells())
            names->addObject(cell->stringValue().get());
    return obmodel().classesForClassNames(*names);
}

// Takes a path without the leading separator, such as "Person.Student", and adds it for the
// browser. browserPath_ must be set before the two updates, because both find their class through
// selectedClass.
void ModelEditorController::selectClassPath(const String& path)
{
    browser_->setPath(*String::format(".%@", &path));
    browserPath_ = as<String>(path.copy());
    updateTimedRoleButton();
    updateDisplayedAttributes();
}

void ModelEditorController::browserClicked()
{
    obmodelAttributesTableView_->deselectAll(nullptr);
    formsTableView_->deselectAll(nullptr);
    // Set after the deselections, whose selection notices clear it.
    browserClicked_ = true;
    auto path = browser_->path();
    // Stored before the redisplay, which reads the class from it. A click that leaves no path
    // stores nil, and selectedClass then falls back on the browser.
    browserPath_ = path && path->length() > 0 ? path->substringFromIndex(1) : nullptr;
    redisplayAfterBrowserClick();
}

void ModelEditorController::redisplayBrowserSelection()
{
    updateTimedRoleButton();
    updateDisplayedAttributes();
}

// The zero delay hands the rename to the run loop, so its name panel does not run inside the
// browser's handling of the click.
void ModelEditorController::browserDoubledClicked() { performSelector(*this, Selector("renameClass"), nullptr, 0); }

void ModelEditorController::toggleRoleSubclass(Object*)
{
    roleMode_ = !roleMode_;
    updateDisplayedClasses();
}

// A timed role is role mode 1 of the selected class. The box is on only by role and right of
// column 0, since column 0 lists the classes themselves and the later columns their roles. While
// off it also shows unchecked, whatever the class holds.
void ModelEditorController::updateTimedRoleButton()
{
    if (!timedRoleButton_)
        return;
    OBClass* selected = selectedClass();
    bool enabled = roleMode_ && browser_->selectedColumn() > 0 && selected;
    timedRoleButton_->setEnabled(enabled);
    timedRoleButton_->setState(enabled && selected->roleMode() == 1 ? 1 : 0);
}

void ModelEditorController::timedRoleButtonClicked(Object*)
{
    if (OBClass* selected = selectedClass()) {
        selected->setRoleMode(timedRoleButton_->state() ? 1 : 0);
        markModelEdited();
    }
}

// Reloads the browser without losing the selection: the path is taken first, since loading column
// zero starts the browser afresh, then set again in the browser and in browserPath_. A caller that
// renames, removes or adds a class must therefore set browserPath_ itself, before this call or
// after it. Does nothing until there is a browser.
void ModelEditorController::updateDisplayedClasses()
{
    if (!browser_)
        return;
    Ref<String> path = browserPath_;
    browser_->loadColumnZero();
    if (path && path->length())
        browser_->setPath(*String::format(".%@", path.get()));
    browserPath_ = path;
    // Item 0 of the pop-up stands for subclasses, item 1 for roles. It is touched only when it
    // disagrees, as after a creation that switched the mode.
    if (subclassRoleSelectionPopUp_ && subclassRoleSelectionPopUp_->indexOfSelectedItem() != (roleMode_ ? 1u : 0u))
        subclassRoleSelectionPopUp_->selectItemAtIndex(roleMode_ ? 1 : 0);
    updateDisplayedAttributes();
}

void ModelEditorController::updateDisplayedAttributes()
{
    if (obmodelAttributesTableView_)
        obmodelAttributesTableView_->reloadData();
}

// With a current name the title is a format that takes this name, as for a rename; without one it
// is shown as it is.
Ref<String> ModelEditorController::askForName(const char* titleKey, const String* current) const
{
    Ref<String> title = Quarivo::text(titleKey);
    if (current)
        title = String::format(title->utf8(), current);
    // A new name starts from an empty field, a rename from the name.
    Ref<String> shown = current ? as<String>(current->copy()) : ""_s;
    return as<String>(GetObjectNameController::controller().runWithTitle(title.get(), shown.get()));
}

// Shared end of the three creations. The class must have its name already, since the new path is
// built from it: a "Student" added under "Person" is selected as "Person.Student", a class without
// parent as "Student".
void ModelEditorController::addCreatedClass(OBClass& created, OBClass* parent, bool asRole)
{
    if (!parent)
        obmodel().addClass(&created);
    else if (asRole)
        parent->addRole(&created);
    else
        parent->addSubClass(&created);
    Ref<String> before = parent ? parent->path() : nullptr;
    // Switches to the mode in which the new class is listed under its parent. A class without
    // parent appears in column 0 either way, so the mode stays.
    roleMode_ = parent ? asRole : roleMode_;
    updateDisplayedClasses();
    selectClassPath(before && before->length() ? *String::format("%@.%@", before.get(), created.name().get()) : *created.name());
    markModelEdited();
}

void ModelEditorController::createClass(Object*)
{
    if (auto name = askForName("CreateClass")) {
        auto created = make<OBClass>();
        created->setName(name.get());
        addCreatedClass(*created, nullptr, false);
    }
}

void ModelEditorController::createSubclass(Object*)
{
    OBClass* parent = selectedClass();
    if (!parent) {
        Application::beep();
        return;
    }
    if (auto name = askForName("CreateSubClass")) {
        auto created = make<OBClass>();
        created->setName(name.get());
        addCreatedClass(*created, parent, false);
    }
}

void ModelEditorController::createRole(Object*)
{
    OBClass* parent = selectedClass();
    if (!parent) {
        Application::beep();
        return;
    }
    if (auto name = askForName("CreateRole")) {
        auto created = make<OBClass>();
        created->setName(name.get());
        addCreatedClass(*created, parent, true);
    }
}

// Nil means that nothing is left to do: the class is gone, or none was chosen. On a refusal
// neither the path nor the edited mark changes, so the caller can clear the references and call
// again for the same class.
Ref<Array> ModelEditorController::removeSelectedClass()
{
    // Holds its own reference, since the removal may drop the last one the model has.
    Ref<OBClass> selected(selectedClass());
    if (!selected)
        return nullptr;
    Ref<Array> references;
    // The class is removed through whoever holds it: its superclass, else the class it is a role
    // of, else the model.
    bool removed = selected->superClass() ? selected->superClass()->removeSubClass(selected.get(), &references)
        : selected->parentClass()         ? selected->parentClass()->removeRole(selected.get(), &references)
                                          : obmodel().removeClass(selected.get(), &references);
    // A refusal without a list still gives an empty array, because nil would read as success.
    if (!removed)
        return references ? references : Array::array();
    // Cleared before the reload, which would otherwise set the browser to the path of the removed
    // class.
    browserPath_ = nullptr;
    updateDisplayedClasses();
    updateDisplayedForms();
    updateTimedRoleButton();
    markModelEdited();
    return nullptr;
}

void ModelEditorController::removeClass(Object*)
{
    // The alert below shows the error manager's message, so an older one must not be left there
    // when the removal starts.
    SRErrorManager::clear();
    auto references = removeSelectedClass();
    if (!references)
        return;
    auto answer = SRAlertPanel::runAlertPanel(*ProcessInfo::processInfo().processName(), *SRErrorManager::errorMessage(), *Quarivo::text("Abort"),
        *Quarivo::text("Cascade"));
    // Only "Cascade" goes on; every other answer leaves class and references as they are.
    if (answer != SRAlertPanel::Answer::AlternateButton)
        return;
    OBModel::removeReferences(*references);
    // browserPath_ is cleared only by a successful removal, so this second call meets the same
    // class, now with its references taken away.
    removeSelectedClass();
}

// A class that is still referenced is not renamed; the user is told to remove the references
// first. Cancelling the name panel changes nothing.
void ModelEditorController::renameClass()
{
    Ref<OBClass> selected(selectedClass());
    if (!selected)
        return;
    if (obmodel().referencesForClass(*selected)->count()) {
        alertUnderProcessName(*"Please remove references first"_s);
        return;
    }
    auto name = askForName("RenameClass", selected->name().get());
    if (!name)
        return;
    selected->setName(name.get());
    Ref<String> parentPath = selected->parent() ? selected->parent()->path() : nullptr;
    // Replaces the last part of the path before the reload, which would look for the old name
    // otherwise: "Person.Student" renamed to "Pupil" becomes "Person.Pupil".
    browserPath_ = parentPath && parentPath->length() ? String::format("%@.%@", parentPath.get(), name.get()) : name;
    updateDisplayedClasses();
    markModelEdited();
}

void ModelEditorController::lookupClassReferences(Object*)
{
    OBClass* selected = selectedClass();
    if (!selected)
        return;
    std::string lines;
    // Each entry is a dictionary with the referring class and its attribute, printed as one line
    // such as "Order: customer".
    for (const auto& entry : *obmodel().referencesForClass(*selected)) {
        auto* reference = as<Dictionary>(entry.get());
        auto* referring = reference ? as<OBClass>(reference->objectForKey("obclass")) : nullptr;
        auto* attribute = reference ? as<OBAttribute>(reference->objectForKey("attribute")) : nullptr;
        lines += String::format("%@: %@", referring ? referring->name().get() : nullptr, attribute ? attribute->name().get() : nullptr)->utf8() + "\n";
    }
    alertUnderProcessName(*String::withUTF8(lines.empty() ? "No references!" : lines));
}

// The new attribute starts as "Untitled" of type String, to be changed in the list's cells through
// setAttributeValue.
void ModelEditorController::addAttribute(Object*)
{
    OBClass* selected = selectedClass();
    if (!selected) {
        Application::beep();
        return;
    }
    auto attribute = make<OBAttribute>();
    attribute->setName("Untitled"_s.get());
    attribute->setType(OBType::typeWithName(*"String"_s, &obmodel()));
    selected->addAttribute(attribute.get());
    updateDisplayedAttributes();
    markModelEdited();
}

void ModelEditorController::removeAttribute(Object*)
{
    OBClass* selected = selectedClass();
    auto attributes = selectedAttributes();
    if (!selected || attributes.empty()) {
        Application::beep();
        return;
    }
    // One attribute goes per call, the first of the chosen ones.
    selected->removeAttribute(attributes.front().get());
    updateDisplayedAttributes();
    markModelEdited();
}

// Row numbers index the class's attributes directly, so the list must show them in the model's own
// order. The bounds check drops rows chosen while a class with more attributes was shown.
std::vector<Ref<OBAttribute>> ModelEditorController::selectedAttributes() const
{
    std::vector<Ref<OBAttribute>> selected;
    OBClass* owner = selectedClass();
    if (!owner)
        return selected;
    for (long row : obmodelAttributesTableView_->selectedRowIndexes()) {
        if (row >= 0 && size_t(row) < owner->numberOfAttributes())
            selected.push_back(owner->attributes()[size_t(row)]);
    }
    return selected;
}

Object* ModelEditorController::attributeValue(const OBAttribute& attribute, const String& column) const
{
    // Static because the method returns a bare pointer, which has to outlive the call.
    static Ref<String> empty = ""_s;
    if (column.isEqualToASCII("name"))
        return attribute.name().get();
    if (column.isEqualToASCII("category")) {
        const Array& categories = OBAttribute::categories();
        int category = attribute.category();
        // The category is a position in the list of category names; a number outside it shows as
        // an empty cell.
        return category >= 0 && size_t(category) < categories.count() ? categories.objectAtIndex(size_t(category)) : empty.get();
    }
    if (column.isEqualToASCII("type") && attribute.type())
        return attribute.type()->name().get();
    return empty.get();
}

// Applies a cell's edit. A rejected text beeps and returns before the mark, so attribute and
// edited state stay as they were.
void ModelEditorController::setAttributeValue(OBAttribute& attribute, Object* value, const String& column)
{
    auto* text = as<String>(value);
    if (column.isEqualToASCII("name")) {
        // Leaving a cell with its name unchanged is no edit and must not mark the model.
        if (attribute.name() && text && attribute.name()->isEqualToString(text))
            return;
        attribute.setName(text);
    } else if (column.isEqualToASCII("category")) {
        int category = text ? OBAttribute::categoryForString(*text) : -1;
        if (!text || category == OBAttribute::NotFound) {
            Application::beep();
            return;
        }
        attribute.setCategory(category);
        showInInspector(&attribute);
    } else if (column.isEqualToASCII("type")) {
        // The type is looked up by name with this session's model at hand; a text that names no
        // type is refused.
        auto type = text ? OBType::typeWithName(*text, &obmodel()) : nullptr;
        if (!type) {
            Application::beep();
            return;
        }
        attribute.setType(type);
    } else {
        return;
    }
    markModelEdited();
}
