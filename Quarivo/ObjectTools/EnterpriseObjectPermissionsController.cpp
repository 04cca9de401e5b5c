/*
 * Edits the access rights of one object through display groups and the associations that tie them
 * to the window's controls. load() does the work that lasts for the editor's life: the form, the
 * user and group lists, the combo boxes and the observers. setObject() then selects the object in
 * objectDisplayGroup_ and rebuilds what depends on it: the detail group of rows, the table binding
 * and the radio binding. displayProperties() refreshes what no association keeps current, so
 * setObject(), grabProperties() and revert() end by calling it. Store notifications drive only the
 * window's edited mark.
 */
#include "Quarivo/ObjectTools/EnterpriseObjectPermissionsController.h"

#include "Appterra/Desktop/Associations/FBComboAssociation.h"
#include "Appterra/Desktop/Associations/FBMatrixAssociations.h"
#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Appterra/Desktop/Tables/FBTableView.h"
#include "Appterra/Desktop/Tables/FBTableViewAssociation.h"
#include "Appterra/Desktop/Windows/FBApplication.h"
#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVObject.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/ComboBox.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/Desktop/EnterpriseObject.h"

// The setters run while loadSmibNamed() reads the form with this object as owner, which is why
// load() can test the outlets right after it. The three store handlers must keep the names that
// load() gives to its selectors.
DEFINE_CLASS(EnterpriseObjectPermissionsController, Object,
    c.adopts<WindowDelegate>();
    c.keySetter("setOwnerComboBox:", &setPanelOutlet<EnterpriseObjectPermissionsController, ComboBox, &EnterpriseObjectPermissionsController::ownerComboBox_>);
    c.keySetter("setGroupComboBox:", &setPanelOutlet<EnterpriseObjectPermissionsController, ComboBox, &EnterpriseObjectPermissionsController::groupComboBox_>);
    c.keySetter("setClassField:", &setPanelOutlet<EnterpriseObjectPermissionsController, TextField, &EnterpriseObjectPermissionsController::classField_>);
    c.keySetter("setAddUserComboBox:",
        &setPanelOutlet<EnterpriseObjectPermissionsController, ComboBox, &EnterpriseObjectPermissionsController::addUserComboBox_>);
    c.keySetter("setAddGroupComboBox:",
        &setPanelOutlet<EnterpriseObjectPermissionsController, ComboBox, &EnterpriseObjectPermissionsController::addGroupComboBox_>);
    c.keySetter("setPrivRadio:", &setPanelOutlet<EnterpriseObjectPermissionsController, Matrix, &EnterpriseObjectPermissionsController::privRadio_>);
    c.keySetter("setPrivilegesTableView:",
        &setPanelOutlet<EnterpriseObjectPermissionsController, TableView, &EnterpriseObjectPermissionsController::privilegesTableView_>);
    c.keySetter("setAddUserButton:", &setPanelOutlet<EnterpriseObjectPermissionsController, Button, &EnterpriseObjectPermissionsController::addUserButton_>);
    c.keySetter("setAddGroupButton:", &setPanelOutlet<EnterpriseObjectPermissionsController, Button, &EnterpriseObjectPermissionsController::addGroupButton_>);
    PrivilegeSwitches::registerOutlets<EnterpriseObjectPermissionsController, &EnterpriseObjectPermissionsController::switches_>(c);
    c.method("grabProperties", &EnterpriseObjectPermissionsController::grabProperties);
    c.method("displayProperties", &EnterpriseObjectPermissionsController::displayProperties);
    c.method("addUser", &EnterpriseObjectPermissionsController::addUser);
    c.method("addGroup", &EnterpriseObjectPermissionsController::addGroup);
    c.method("save:", &EnterpriseObjectPermissionsController::save);
    c.method("revert:", &EnterpriseObjectPermissionsController::revert);
    c.method("storeDidChange:", &EnterpriseObjectPermissionsController::storeDidChange);
    c.method("storeDidSave:", &EnterpriseObjectPermissionsController::storeDidSave);
    c.method("storeDidRevert:", &EnterpriseObjectPermissionsController::storeDidRevert););

namespace {

// The rows of another object's privileges: the entity's own relationship of that name.
constexpr const char* privilegeRowsKey = "objectPrivileges";

// Fetched at once and sorted ascending by the key. Automatic selection is off so that nothing
// counts as chosen until the person picks an entry; otherwise addRow() could take a user nobody
// picked. Nil when no group can be made for the entity, which bindCombo() and the add actions
// tolerate.
Ref<OVDisplayGroup> sortedGroupOf(const char* entityName, const char* sortKey, OVEditingContext& context)
{
    Ref<OVDisplayGroup> group = OVDisplayGroup::createDisplayGroupForEntityNamed(*String::withUTF8(entityName), &context);
    if (!group)
        return nullptr;
    group->setAutoSelect(false);
    group->setSortOrderings(Array::withObjects({SRSortOrdering::sortOrderingWithKey(*String::withUTF8(sortKey), true)}).get());
    group->fetch();
    return group;
}

// Never nil: a missing object, a null value or a value that is no string gives the empty string,
// so the result can be dereferenced directly.
Ref<String> textOfKeyPath(OVObject* object, const char* path)
{
    auto* text = object ? as<String>(nilForNull(object->valueForKeyPath(*String::withUTF8(path))).get()) : nullptr;
    return text ? Ref<String>(text) : ""_s;
}

} // namespace

EnterpriseObjectPermissionsController::EnterpriseObjectPermissionsController() = default;

EnterpriseObjectPermissionsController::~EnterpriseObjectPermissionsController()
{
    // Observation and bindings end before the members go, since the center and the controls may
    // outlive this object. The radio binding is not in associations_, and the table's own are
    // released through the table, if it still exists.
    NotificationCenter::defaultCenter().removeObserver(this);
    for (const Ref<FBAssociation>& association : associations_)
        association->breakConnection();
    if (radioAssociation_)
        radioAssociation_->breakConnection();
    if (TableView* table = privilegesTableView())
        destroyAssociations(*table);
}

Ref<EnterpriseObjectPermissionsController> EnterpriseObjectPermissionsController::initWithEditingContext(OVEditingContext& context)
{
    auto editor = make<EnterpriseObjectPermissionsController>();
    if (!editor->load(context)) {
        SRLog("The form EnterpriseObjectPermissionsEditor could not be loaded: no permissions editor");
        return nullptr;
    }
    return editor;
}

Ref<EnterpriseObjectPermissionsController> EnterpriseObjectPermissionsController::initWithEnterpriseObject(EnterpriseObject& item)
{
    Ref<OVObject> shown = item.object();
    // The editor works in the context the object already belongs to; an item without an object, or
    // an object without a context, gives nil.
    OVEditingContext* context = shown ? shown->editingContext() : nullptr;
    Ref<EnterpriseObjectPermissionsController> editor = context ? initWithEditingContext(*context) : nullptr;
    if (editor) {
        editor->enterpriseObject_ = &item;
        editor->setObject(shown.get());
    }
    return editor;
}

bool EnterpriseObjectPermissionsController::load(OVEditingContext& context)
{
    editingContext_ = &context;
    markupCarrier_ = loadSmibNamed(*"EnterpriseObjectPermissionsEditor"_s, this);
    mainWin_ = markupCarrier_ ? as<Window>(markupCarrier_->rootWindow()) : nullptr;
    // The class field and the two add buttons are not required here; displayProperties() tests
    // them before each use.
    if (!mainWin_ || !ownerComboBox_ || !groupComboBox_ || !addUserComboBox_ || !addGroupComboBox_ || !privilegesTableView_ || !privRadio_)
        return false;
    FBApplication::positionNewWindow(mainWin_.get());
    // On the common base entity, whose data source serves the rows as a detail of the object.
    objectDisplayGroup_ = OVDisplayGroup::createDisplayGroupForEntityNamed(*"TXObject"_s, &context);
    if (!objectDisplayGroup_)
        return false;
    usersDisplayGroup_ = sortedGroupOf("_User_", "username", context);
    groupsDisplayGroup_ = sortedGroupOf("TXGroup", "name", context);
    const bool super = isSuperUser();
    bindCombo(ownerComboBox(), usersDisplayGroup_.get(), "username", objectDisplayGroup_.get(), "owner", super);
    bindCombo(groupComboBox(), groupsDisplayGroup_.get(), "name", objectDisplayGroup_.get(), "group", super);
    // With no group to store the choice in, these two boxes leave it as the selection of the user
    // or group list, where addRow() reads it.
    bindCombo(addUserComboBox(), usersDisplayGroup_.get(), "username", nullptr, nullptr, true);
    bindCombo(addGroupComboBox(), groupsDisplayGroup_.get(), "name", nullptr, nullptr, true);
    mainWin_->setDelegate(this);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(this, Selector("storeDidChange:"), &OVObjectsChangedInStoreNotification, nullptr);
    center.addObserver(this, Selector("storeDidSave:"), &OVEditingContextDidSaveChangesNotification, nullptr);
    center.addObserver(this, Selector("storeDidRevert:"), &OVInvalidatedAllObjectsInStoreNotification, nullptr);
    return true;
}

// Offers the entries of titles under titleKey and, when chosenIn is given, ties the chosen entry
// to chosenKey of that group's selected object: picking a user in the owner box sets the shown
// object's owner. The association is kept in associations_ so that the destructor can break it.
void EnterpriseObjectPermissionsController::bindCombo(ComboBox* comboBox, OVDisplayGroup* titles, const char* titleKey, OVDisplayGroup* chosenIn,
    const char* chosenKey, bool enabled)
{
    if (!comboBox || !titles)
        return;
    auto association = FBAssociation::associationWithObject<FBComboAssociation>(comboBox);
    association->bindAspect(&"titles"_key, titles, String::withUTF8(titleKey).get());
    if (chosenIn)
        association->bindAspect(&"selectedObject"_key, chosenIn, String::withUTF8(chosenKey).get());
    association->setComboBoxEnabled(enabled);
    association->establishConnection();
    comboBox->setEnabled(enabled);
    associations_.push_back(association);
}

bool EnterpriseObjectPermissionsController::isSuperUser() const
{
    Ref<String> user = editingContext_ ? editingContext_->currentUserName() : nullptr;
    return user && editingContext_->isSuperUser(*user);
}

// The order matters. The object is selected first because the detail group is built on that
// selection; the old table and radio bindings are removed before the old row group is replaced, as
// they refer to it; displayProperties() comes last because mayEditRows() looks at both the
// selected object and the new row group.
void EnterpriseObjectPermissionsController::setObject(OVObject* object)
{
    if (!object)
        return;
    // The qualifier narrows the group to this one object, so index 0 is the object itself.
    objectDisplayGroup_->setAuxiliaryQualifierForObject(object);
    objectDisplayGroup_->selectObjectAtIndex(0);
    OVEntity* entity = object->entity();
    if (TableView* table = privilegesTableView())
        destroyAssociations(*table);
    if (radioAssociation_)
        radioAssociation_->breakConnection();
    radioAssociation_ = nullptr;
    // Left nil for an entity without the relationship; mayEditRows() then answers false even for a
    // super user.
    privilegesDisplayGroup_ = entity && entity->findRelationshipNamed(*String::withUTF8(privilegeRowsKey))
        ? OVDisplayGroup::createDisplayGroupForParentDisplayGroup(objectDisplayGroup_.get(), *String::withUTF8(privilegeRowsKey))
        : nullptr;
    if (privilegesDisplayGroup_) {
        // Made after the object was selected: told its master object at once, not at the
        // master's next change.
        privilegesDisplayGroup_->dataSource()->qualifyWithObject(object);
        privilegesDisplayGroup_->fetch();
        bindToDisplayGroup(*privilegesTableView_.get(), privilegesDisplayGroup_.get(), false);
        // The tag of the pressed button is the level itself: with a row selected, the button
        // tagged 2 writes accesslevel 2.
        radioAssociation_ = FBAssociation::associationWithObject<FBRadioMatrixAssociation>(privRadio_.get());
        radioAssociation_->bindAspect(&"selectedTag"_key, privilegesDisplayGroup_.get(), "accesslevel"_s.get());
        radioAssociation_->establishConnection();
    } else {
        SRLog("Objects of %@ carry no extra privilege rows: the list is off", entity ? entity->name().get() : nullptr);
    }
    displayProperties();
}

OVObject* EnterpriseObjectPermissionsController::object() const
{
    return objectDisplayGroup_ ? as<OVObject>(objectDisplayGroup_->selectedObject()) : nullptr;
}

void EnterpriseObjectPermissionsController::showMainWin()
{
    if (!mainWin_)
        return;
    Ref<String> title = object() ? object()->stringRepresentation() : nullptr;
    mainWin_->setTitle(title ? *title : *""_s);
    mainWin_->makeKeyAndOrderFront(nullptr);
}

// Switches, class name and enabled states are set by hand here because no association covers them.
// The owner and group boxes follow their bindings and are left alone.
void EnterpriseObjectPermissionsController::displayProperties()
{
    OVObject* shown = object();
    switches_.show(storedPrivileges(shown));
    if (TextField* field = classField())
        field->setStringValue(*textOfKeyPath(shown, "class.name"));
    const bool may = mayEditRows();
    if (Button* button = addUserButton())
        button->setEnabled(may);
    if (Button* button = addGroupButton())
        button->setEnabled(may);
    if (auto* table = as<FBTableView>(privilegesTableView()))
        table->setAllowsDeletion(may);
    // The levels are the rows' rights: whoever may not add rows may not raise them either.
    if (Matrix* radio = privRadio_.get())
        radio->setEnabled(may);
}

// Ownership is a matter of identity: the object's owner must be the very instance the context
// returns as current user, not merely an equal one. A null owner matches nobody.
bool EnterpriseObjectPermissionsController::mayEditRows() const
{
    OVObject* shown = object();
    Ref<OVObject> user = editingContext_ ? editingContext_->currentUser() : nullptr;
    const bool owner = user && shown && nilForNull(shown->valueForKey("owner"_key).get()) == user.get();
    return privilegesDisplayGroup_ && (owner || isSuperUser());
}

void EnterpriseObjectPermissionsController::grabProperties()
{
    if (OVObject* shown = object())
        shown->takeValueForKey(Number::numberWithInt(switches_.shown()).get(), &"privileges"_key);
    displayProperties();
}

// The caller must have checked that privilegesDisplayGroup_ exists, since the loop uses it at
// once. key names the side of the row to compare and fill: if a user already has a row, a second
// add finds that row under "user", sets listed and beeps.
void EnterpriseObjectPermissionsController::addRow(OVDisplayGroup& candidates, const char* key)
{
    Object* chosen = candidates.selectedObject();
    const Ref<String> rowKey = String::withUTF8(key);
    bool listed = false;
    for (const Ref<Object>& row : privilegesDisplayGroup_->displayedObjects())
        listed = listed || nilForNull(row->valueForKey(*rowKey).get()) == chosen;
    if (!chosen || listed || !mayEditRows()) {
        Application::beep();
        return;
    }
    // The row comes from the detail data source, so it belongs to the shown object. The two values
    // are then written to the group's selection, which relies on insertObject() having selected
    // the new row.
    Ref<OVObject> row = privilegesDisplayGroup_->dataSource() ? privilegesDisplayGroup_->dataSource()->createObject() : nullptr;
    if (!row || !privilegesDisplayGroup_->insertObject(row.get()))
        return;
    privilegesDisplayGroup_->setSelectedObjectValue(chosen, *rowKey);
    privilegesDisplayGroup_->setSelectedObjectValue(Number::numberWithInt(0).get(), *"accesslevel"_s);
    // With the choice cleared, pressing the button again beeps instead of repeating the add.
    candidates.clearSelection();
}

void EnterpriseObjectPermissionsController::addUser()
{
    if (privilegesDisplayGroup_ && usersDisplayGroup_)
        addRow(*usersDisplayGroup_, "user");
}

void EnterpriseObjectPermissionsController::addGroup()
{
    if (privilegesDisplayGroup_ && groupsDisplayGroup_)
        addRow(*groupsDisplayGroup_, "txgroup");
}

// Saves the whole context, not just this object, so other pending changes in it go along. An
// Exception is shown by its reason and goes no further; the edited mark is left to storeDidSave().
void EnterpriseObjectPermissionsController::save(Object*)
{
    try {
        if (OVObject* shown = object(); shown && shown->editingContext())
            shown->editingContext()->saveChanges();
    } catch (const Exception& error) {
        SRErrorManager::outputMessage(error.reason());
    }
}

// refetch() acts on the whole context as well. The display follows it because the switches and the
// class text do not update themselves.
void EnterpriseObjectPermissionsController::revert(Object*)
{
    if (OVObject* shown = object(); shown && shown->editingContext())
        shown->editingContext()->refetch();
    displayProperties();
}

void EnterpriseObjectPermissionsController::storeDidChange(Notification*)
{
    if (mainWin_)
        mainWin_->setDocumentEdited(true);
}

void EnterpriseObjectPermissionsController::storeDidSave(Notification*)
{
    if (mainWin_)
        mainWin_->setDocumentEdited(false);
}

void EnterpriseObjectPermissionsController::storeDidRevert(Notification* notification) { storeDidSave(notification); }
