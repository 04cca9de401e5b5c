/*
 * Keeps two parallel sides, creditors and debitors, each with an account group, a table of
 * available roles and the group behind that table. On waking, the roles are read from the meta
 * class of each side's account entity; afterwards the selected company decides which accounts are
 * fetched, and the selected account decides how the role rows are coloured. Actions run the same
 * code for either side: assumeRole gives the account a role and goes on to openRole, which finds
 * the matching form and passes it the account's ID. The role's untranslated name links these
 * steps.
 */
#include "TessarineBundle/ContactsForms/Contacts_CompanyRolesController.h"

#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Objekto/Objects/OVObjectExtension.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Lists/TableView.h"
#include "TessarineBundle/Contacts/Logic/ContactsDisplayGroups.h"
#include "TessarineBundle/Contacts/Logic/ContactsMessages.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"

DEFINE_CLASS(Contacts_CompanyRolesController, NativeSuperController,
    c.adopts<TableCellManagerProtocol>();
    c.method("pageDidBecomeKey", &Contacts_CompanyRolesController::pageDidBecomeKey);
    c.method("pageDidResignKey", &Contacts_CompanyRolesController::pageDidResignKey);
    c.method("updateDisplayedRoles", &Contacts_CompanyRolesController::updateDisplayedRoles);
    c.method("assumeDebitorRole:", &Contacts_CompanyRolesController::assumeDebitorRole);
    c.method("assumeCreditorRole:", &Contacts_CompanyRolesController::assumeCreditorRole);
    c.method("openDebitor:", &Contacts_CompanyRolesController::openDebitor);
    c.method("openCreditor:", &Contacts_CompanyRolesController::openCreditor);
    c.keySetter("setCompanyDisplayGroup:", &Contacts_CompanyRolesController::setCompanyDisplayGroup);
    c.keySetter("setCreditorDisplayGroup:", &Contacts_CompanyRolesController::setCreditorDisplayGroup);
    c.keySetter("setDebitorDisplayGroup:", &Contacts_CompanyRolesController::setDebitorDisplayGroup);
    c.keySetter("setAvailableCreditorRolesTableView:", &Contacts_CompanyRolesController::setAvailableCreditorRolesTableView);
    c.keySetter("setAvailableDebitorRolesTableView:", &Contacts_CompanyRolesController::setAvailableDebitorRolesTableView););

namespace {

// The forms of the roles' modules, by the role's entity and the side that opens them.
struct RoleForm {
    const char* entityName;
    bool debitor;
    const char* identifier;
};
// openRole takes the first row that matches both side and entity, so the order matters if an
// entity could match two rows.
constexpr RoleForm roleForms[] = {
    {"BulkItemCustomer", true, ContactsFormIdentifiers::bulkItemCustomers},
    {"BulkItemProvider", true, ContactsFormIdentifiers::bulkItemProviders},
    {"TimberItemCustomer", true, ContactsFormIdentifiers::timberCustomers},
    {"FuelWoodCustomer", true, ContactsFormIdentifiers::fuelWoodCustomers},
    {"BulkItemSupplier", false, ContactsFormIdentifiers::bulkItemSuppliers},
    {"TimberItemSupplier", false, ContactsFormIdentifiers::timberSuppliers},
    {"CRM_StoreSinkSupplier", false, ContactsFormIdentifiers::storeSuppliers},
};

// The entity or one it derives from is named so; a role of a module that prefixes its entities
// ("<Module>_<Role>") counts under its role's name too.
bool derivesFromEntityNamed(const OVEntity* entity, const std::string& name)
{
    for (; entity; entity = entity->parentEntity()) {
        // For the name "BulkItemCustomer" (16 characters), an entity "Trade_BulkItemCustomer" (22)
        // is compared from index 22 - 16 - 1 = 5, the underscore, and matches.
        // "MyBulkItemCustomer" does not, lacking the underscore. The size test comes first because
        // the unsigned subtraction would wrap around for a shorter name.
        const std::string own = entity->name()->utf8();
        if (own == name || (own.size() > name.size() && own.compare(own.size() - name.size() - 1, std::string::npos, "_" + name) == 0))
            return true;
    }
    return false;
}

// The meta class row of the entity "<Module>_<Class>": the class of that name in that module.
Ref<Object> metaClassOfEntity(OVEditingContext& context, OVEntity& entity)
{
    const std::string entityName = entity.name()->utf8();
    // The first underscore divides the name: "Sales_Big_Customer" gives the module "Sales" and the
    // class "Big_Customer". A name without one has no module part and yields nullptr.
    const auto underscore = entityName.find('_');
    if (underscore == std::string::npos)
        return nullptr;
    auto sameName = OVKeyValueQualifier::qualifierWithKey(*"name"_s, Selector("isEqualTo:"), String::withUTF8(entityName.substr(underscore + 1)));
    auto fetch = OVFetchSpecification::fetchSpecificationWithEntityName(&*"TXClass"_s, sameName.get(), nullptr);
    auto module = String::withUTF8(entityName.substr(0, underscore));
    // The fetch restricts by class name alone, so classes of the same name in several modules can
    // come back; the loop picks the one whose module name agrees. If none does, the result is
    // nullptr.
    Ref<Array> named = context.objectsWithFetchSpecification(*fetch);
    for (const auto& row : named->elements())
        if (::isEqual(row->valueForKeyPath(*"backTo_TXModule_classes.name"_s).get(), module.get()))
            return row;
    return nullptr;
}

} // namespace

void Contacts_CompanyRolesController::awakeFromSleep()
{
    buildRoles(creditors_);
    buildRoles(debitors_);
    // The observer stays registered while the page is hidden but then does nothing, which spares
    // the fetches. A company chosen in the meantime is caught up by pageDidBecomeKey, which
    // refreshes regardless of what changed.
    if (OVDisplayGroup* companies = companyDisplayGroup_.get())
        companyChanged_ = NotificationCenter::defaultCenter().observe(&OVDisplayGroupSelectionDidChangeNotification, companies, [this](Notification&) {
            if (pageIsKey_)
                updateDisplayedRoles();
        });
}

// Fills one side's role table from its account entity. A missing context leaves the side without a
// role group, which the other methods test for; a missing meta class or role list gives an empty
// table instead.
void Contacts_CompanyRolesController::buildRoles(Side& side)
{
    OVDisplayGroup* accounts = side.accounts.get();
    OVEditingContext* context = contactsContextOf(accounts);
    OVEntity* entity = accounts ? accounts->displayedEntity() : nullptr;
    Ref<Object> accountClass = context && entity ? metaClassOfEntity(*context, *entity) : nullptr;
    side.roles = context ? OVDisplayGroup::createDisplayGroupForEntityNamed(*"TXClass"_s, context) : nullptr;
    if (!side.roles)
        return;
    Ref<Array> roles = accountClass ? as<Array>(nilForNull(accountClass->valueForKey(*"roles"_s))) : nullptr;
    if (!roles)
        roles = Array::array();
    auto keys = MutableArray::array();
    for (const auto& role : roles->elements())
        keys->addObject(role->valueForKey(*"txclassId"_s).get());
    side.roles->setSortOrderings(Array::withObjects({SRSortOrdering::sortOrderingWithKey(*"name"_s, true)}).get());
    // The qualifier names the ids of the very roles set as objects below, so a later fetch of this
    // group stays within the same roles. With ids 4 and 9, just those two classes qualify.
    side.roles->dataSource()->setAuxiliaryQualifier(OVInQualifier::qualifierWithKey(*"txclassId"_s, keys).get());
    side.roles->setObjectArray(roles.get());
    if (TableView* table = side.table.get()) {
        bindToDisplayGroup(*table, side.roles.get(), false);
        // This must follow the binding, since the association is sought as the table's delegate.
        // Through it the controller gets to colour and translate the role cells.
        if (auto* association = as<FBTableViewAssociation>(table->delegate()))
            association->setTableCellManager(this);
    }
}

void Contacts_CompanyRolesController::pageDidBecomeKey()
{
    // The flag is what lets the selection observer refresh from now on; the direct call below
    // covers changes made before.
    pageIsKey_ = true;
    updateDisplayedRoles();
}

void Contacts_CompanyRolesController::pageDidResignKey() { pageIsKey_ = false; }

// Fetches the selected company's accounts on both sides. A side without accounts or data source is
// passed over without stopping the other.
void Contacts_CompanyRolesController::updateDisplayedRoles()
{
    OVDisplayGroup* companies = companyDisplayGroup_.get();
    auto* company = companies ? as<OVObject>(companies->selectedObject()) : nullptr;
    Ref<Object> key = company ? company->primaryKey() : nullptr;
    for (Side* side : {&creditors_, &debitors_}) {
        OVDisplayGroup* accounts = side->accounts.get();
        if (!accounts || !accounts->dataSource())
            continue;
        accounts->dataSource()->setAuxiliaryQualifier(
            OVKeyValueQualifier::qualifierWithKey(*String::withUTF8(side->companyKey), Selector("isEqualTo:"), key).get());
        accounts->fetch();
        // The roles themselves are unchanged here, but their colours depend on the selected
        // account, so the table must be drawn again after the fetch.
        if (TableView* table = side->table.get())
            table->reloadData();
    }
}

void Contacts_CompanyRolesController::tableViewWillDisplayCellForTableColumnObject(TableView* tableView, Cell* cell, TableColumn*, Object* role)
{
    // The table tells the side. Another table gives nullptr, and the cell is then left as it is.
    Side* side = tableView == creditors_.table.get() ? &creditors_ : tableView == debitors_.table.get() ? &debitors_ : nullptr;
    auto* name = role && side ? as<String>(nilForNull(role->valueForKey(*"name"_s)).get()) : nullptr;
    auto* textCell = as<TextFieldCell>(cell);
    if (!name || !textCell)
        return;
    auto* account = side->accounts ? as<OVObject>(side->accounts->selectedObject()) : nullptr;
    // Black marks a role the selected account holds, light gray one it lacks or the case of no
    // account. The test needs the untranslated name; the translation below changes just the text
    // shown.
    textCell->setTextColor(account && hasRole(*account, *name) ? Color::blackColor().get() : Color::lightGrayColor().get());
    if (auto translated = SRInfoCenter::infoCenter().translationForKey(name))
        textCell->setStringValue(*translated);
}

// Goes from the role's name to the account entity's relationship for that role, and from there to
// the relationship's destination. A missing link anywhere gives nullptr, which assumeRole and
// openRole take as a reason to stop.
OVEntity* Contacts_CompanyRolesController::selectedRoleEntity(Side& side) const
{
    auto* role = side.roles ? side.roles->selectedObject() : nullptr;
    auto* name = role ? as<String>(nilForNull(role->valueForKey(*"name"_s)).get()) : nullptr;
    OVEntity* accounts = side.accounts ? side.accounts->displayedEntity() : nullptr;
    auto relationship = name && accounts ? accounts->relationshipNamed(*OVEditingContext::toDestRelationshipNameForRoleWithName(*name)) : nullptr;
    return relationship ? relationship->destinationEntity() : nullptr;
}

void Contacts_CompanyRolesController::assumeRole(Side& side)
{
    auto* account = side.accounts ? as<OVObject>(side.accounts->selectedObject()) : nullptr;
    auto* role = side.roles ? side.roles->selectedObject() : nullptr;
    auto* name = role ? as<String>(nilForNull(role->valueForKey(*"name"_s)).get()) : nullptr;
    // The role must have a relationship in the account's entity before it is taken, so a role the
    // model does not know is refused silently.
    if (!account || !name || !selectedRoleEntity(side))
        return;
    // A role held already is neither taken again nor opened.
    if (hasRole(*account, *name))
        return;
    account->takeRole(*name);
    if (TableView* table = side.table.get())
        table->reloadData();
    // openRole refuses while the companies' context has unsaved changes, so a role just taken may
    // have to be saved before its form opens.
    openRole(side);
}

void Contacts_CompanyRolesController::openRole(Side& side)
{
    OVDisplayGroup* companies = companyDisplayGroup_.get();
    OVEditingContext* context = contactsContextOf(companies);
    // This comes before role and account are looked at, so with unsaved changes the message
    // appears even when no role is selected.
    if (context && context->hasChanges()) {
        reportContactsMessage("Contacts_12");
        return;
    }
    OVEntity* roleEntity = selectedRoleEntity(side);
    auto* account = side.accounts ? as<OVObject>(side.accounts->selectedObject()) : nullptr;
    // An account is required on the debitor side alone; the creditor side goes on without one and
    // passes nullptr to the form below.
    if (!roleEntity || (side.isDebitor && !account))
        return;
    for (const RoleForm& form : roleForms) {
        if (form.debitor != side.isDebitor || !derivesFromEntityNamed(roleEntity, form.entityName))
            continue;
        // A form this database does not hold is refused with a beep by the form manager.
        Object* owner = filesOwnerForIdentifier(*String::withUTF8(form.identifier));
        if (!owner)
            return;
        // The owner is addressed by selector, so its class need not be known here, and one that
        // does not respond is simply left as it is. It receives the account's object ID, not the
        // object itself.
        const Selector select(side.isDebitor ? "selectDebitorWithObjectID:" : "selectCreditorWithObjectID:");
        if (owner->respondsToSelector(select))
            owner->perform(select, {account ? Ref<Object>(account->objectID()) : nullptr});
        // The first matching row ends the search, whether or not its owner took the selection.
        return;
    }
}

// The four actions differ just in the side they pass; its isDebitor then steers the choice of form
// and selector in openRole.
void Contacts_CompanyRolesController::assumeDebitorRole(Object*) { assumeRole(debitors_); }
void Contacts_CompanyRolesController::assumeCreditorRole(Object*) { assumeRole(creditors_); }
void Contacts_CompanyRolesController::openDebitor(Object*) { openRole(debitors_); }
void Contacts_CompanyRolesController::openCreditor(Object*) { openRole(creditors_); }
