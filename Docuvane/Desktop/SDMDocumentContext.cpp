// The document window's context drawer: the form "ContextDrawer" showing the document's
// identifiers with their classes and its categories, bound to detail groups of the document.
#include "Docuvane/Desktop/SDMDocumentController.h"

#include "Appterra/Desktop/Associations/FBComboAssociation.h"
#include "Appterra/Desktop/Associations/FBObjectIDPasteboard.h"
#include "Appterra/Desktop/Tables/FBColumnAssociation.h"
#include "Appterra/Desktop/Tables/FBTableView.h"
#include "Appterra/Desktop/Tables/FBTableViewAssociation.h"
#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Docuvane/Formulas/Contexts/SDMReadOnlyContext.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/ComboBox.h"
#include "Platform/Gui/Lists/ComboBoxCell.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Panels/Drawer.h"
#include "Platform/Gui/Windows/Panel.h"
#include "Platform/Gui/Windows/Window.h"

namespace {

Ref<Array> byName() { return Array::withObjects({SRSortOrdering::sortOrderingWithKey(*"name"_s, true).get()}); }

// Finds the first column whose identifier equals the name; columns with an identifier that is no
// string are passed over. The pointer is borrowed from the table.
TableColumn* columnNamed(TableView& table, const char* identifier)
{
    for (const Ref<TableColumn>& column : table.tableColumns())
        if (auto* name = as<String>(column->identifier()); name && name->utf8() == identifier)
            return column.get();
    return nullptr;
}

// A detail group of the master for the relationship, showing the document's members; nil when
// the document's entity has no such relationship.
Ref<OVDisplayGroup> detailGroupOfDocument(OVDisplayGroup& master, const char* key, OVObject& root)
{
    Ref<OVDisplayGroup> group = OVDisplayGroup::createDisplayGroupForParentDisplayGroup(&master, *String::withUTF8(key));
    // Ties the detail group to the given document; the rows themselves come with the fetch that
    // the binding methods do last.
    if (group && group->dataSource())
        group->dataSource()->qualifyWithObject(&root);
    return group;
}

} // namespace

bool SDMDocumentController::isContextEditable()
{
    // Called for its side effect: section() refreshes documentEditable_ from the access rights of
    // the selected document. Without the call the flag could still describe the document shown
    // before.
    section();
    // A document file holds no identifiers or categories: what is added there would be lost.
    return documentEditable_ && !as<SDMReadOnlyContext>(documentContext());
}

void SDMDocumentController::showContext(Object* sender)
{
    // Creation is tried again on each call as long as it has not succeeded, since
    // createContextDrawer leaves contextDrawer_ null when it gives up; the user then hears a beep.
    if (!contextDrawer_)
        createContextDrawer();
    if (contextDrawer_)
        toggleDrawer(*contextDrawer_, sender);
    else
        Application::beep();
}

void SDMDocumentController::createContextDrawer()
{
    OVObject* root = section();
    if (!root || !documentDisplayGroup_)
        return;
    // The form is a resource of this library's bundle.
    projectResourcesBundle(*"DocuvaneDesktop"_s);
    // Loading with this controller as owner fills the outlets through the key setters registered
    // in DEFINE_CLASS, which is why the table views and the combo box can be tested right after
    // it.
    contextMarkupCarrier_ = loadSmibNamed(*"ContextDrawer"_s, this);
    Window* mainWin = contextMarkupCarrier_ ? as<Window>(contextMarkupCarrier_->rootWindow()) : nullptr;
    if (!mainWin || !identifierTableView_ || !categoryTableView_ || !categoryComboBox_) {
        SRLog("The form ContextDrawer could not be loaded: the document has no context drawer");
        return;
    }
    bindIdentifierTable(*root);
    bindCategoryTables(*root);
    // The form's content moves into the drawer.
    Ref<View> content(mainWin->contentView());
    // The reference in content keeps the view alive while the window gives it up. An empty view of
    // the same size takes its place, so the view can become the drawer's content.
    mainWin->setContentView(make<View>(content->frame()).get());
    contextDrawer_ = makeDrawer(*content, MaxXEdge, drawerWidth("contextDrawerSize", SDMLeastDrawerWidth));
    // Names of identifiers are typed into its table.
    contextDrawer_->window().setTakesKeyboard(true);
}

void SDMDocumentController::bindIdentifierTable(OVObject& root)
{
    identifierDisplayGroup_ = detailGroupOfDocument(*documentDisplayGroup_, "identifiers", root);
    if (!identifierDisplayGroup_)
        return;
    // A second group, independent of the document, that supplies the identifier classes to choose
    // from in the combo column.
    identifierClassesDisplayGroup_ = OVDisplayGroup::createDisplayGroupForEntityNamed(*"SDM_IdentifierClass"_s, documentContext());
    TableView& table = *identifierTableView_.get();
    if (TableColumn* name = columnNamed(table, "name")) {
        // Editability is read when the table is bound, whereas addIdentifier and addCategory ask
        // for it anew on each call.
        name->setEditable(isContextEditable());
        auto association = FBAssociation::associationWithObject<FBColumnAssociation>(name);
        // The aspect is bound before the connection is established. The association is then kept
        // in contextAssociations_, so that releaseContextBindings can break it.
        association->bindAspect(&"value"_key, identifierDisplayGroup_.get(), "name"_s.get());
        association->establishConnection();
        contextAssociations_.push_back(association);
    }
    // The column stays unbound when the model offers no group of identifier classes; the name
    // column works without it.
    if (TableColumn* identifierClass = columnNamed(table, "identifierClass.name"); identifierClass && identifierClassesDisplayGroup_) {
        auto cell = make<ComboBoxCell>(*""_s);
        cell->setEditable(isContextEditable());
        // The combo cell is in place before the association is made for the column, so the
        // association meets the cell it is to serve.
        identifierClass->setDataCell(cell.get());
        identifierClass->setEditable(isContextEditable());
        auto association = FBAssociation::associationWithObject<FBComboColumnAssociation>(identifierClass);
        // Two groups meet in this column: the value is the class name of the row's identifier,
        // read through the key path, and the items are the records of the class group.
        association->bindAspect(&"value"_key, identifierDisplayGroup_.get(), "identifierClass.name"_s.get());
        association->bindAspect(&"items"_key, identifierClassesDisplayGroup_.get(), nullptr);
        association->establishConnection();
        contextAssociations_.push_back(association);
        identifierClassesDisplayGroup_->fetch();
    }
    // Fetched last, when the columns are connected, so the rows arrive in a table that is ready to
    // show them.
    identifierDisplayGroup_->fetch();
}

void SDMDocumentController::bindCategoryTables(OVObject& root)
{
    categoryDisplayGroup_ = detailGroupOfDocument(*documentDisplayGroup_, "categories", root);
    if (categoryDisplayGroup_) {
        categoryDisplayGroup_->setSortOrderings(byName().get());
        // A table without a "name" column is left unbound, yet still gets its selection, deletion
        // and drop settings below.
        if (TableColumn* name = columnNamed(*categoryTableView_.get(), "name")) {
            auto association = FBAssociation::associationWithObject<FBColumnAssociation>(name);
            association->bindAspect(&"value"_key, categoryDisplayGroup_.get(), "name"_s.get());
            association->establishConnection();
            contextAssociations_.push_back(association);
        }
        categoryTableView_->setAllowsMultipleSelection(true);
        // Deleting rows takes the categories out of the document; the category records stay.
        if (auto* table = as<FBTableView>(categoryTableView_.get())) {
            // Deletion follows the editability at binding time. Dropping is switched on
            // regardless, because acceptCategoryDrop checks the editability itself when something
            // is dropped.
            table->setAllowsDeletion(isContextEditable());
            // Categories dragged from this process's lists join the document.
            table->setDroppingEnabled(true);
            table->setDropHandler(this);
            // Both forms of record drags are accepted: the string list of the outline and the
            // archived identities of form tables. The first name has to match ObjectsPboardType in
            // the table of contents code.
            table->registerForDraggedTypes(*Array::withObjects({"OVObjectsPboardType"_s.get(), String::withUTF8(OVObjectIDPboardType).get()}));
        }
        categoryDisplayGroup_->fetch();
    }
    // The combo box offers the categories of the whole context, not just the document's, and is
    // set up even if the document has no "categories" relationship.
    allCategoriesDisplayGroup_ = OVDisplayGroup::createDisplayGroupForEntityNamed(*"SDM_DocumentCategory"_s, documentContext());
    if (!allCategoriesDisplayGroup_)
        return;
    // Without automatic selection nothing is chosen until the user picks a category, and
    // addCategory answers with a beep instead of adding the first one in the list.
    allCategoriesDisplayGroup_->setAutoSelect(false);
    allCategoriesDisplayGroup_->setSortOrderings(byName().get());
    auto association = FBAssociation::associationWithObject<FBComboAssociation>(categoryComboBox_.get());
    association->bindAspect(&"titles"_key, allCategoriesDisplayGroup_.get(), "name"_s.get());
    association->establishConnection();
    contextAssociations_.push_back(association);
    allCategoriesDisplayGroup_->fetch();
}

// Undoes the bindings of both tables and the combo box; the destructor calls it. It works without
// a drawer too: the list is then empty and the outlets are null.
void SDMDocumentController::releaseContextBindings()
{
    // Connections are broken before the list lets go of the associations, so that an association
    // someone else still holds no longer reacts to its display group.
    for (const Ref<FBAssociation>& association : contextAssociations_)
        association->breakConnection();
    contextAssociations_.clear();
    for (TableView* table : {identifierTableView_.get(), categoryTableView_.get()})
        if (table)
            destroyAssociations(*table);
}

void SDMDocumentController::addIdentifier()
{
    // The order of the tests matters: insert() stands last, so nothing is inserted when the
    // context may not be edited. The beep covers a missing group, missing rights and a failed
    // insertion alike.
    if (!identifierDisplayGroup_ || !isContextEditable() || !identifierDisplayGroup_->insert())
        Application::beep();
}

void SDMDocumentController::addCategory()
{
    OVObject* root = section();
    auto* chosen = allCategoriesDisplayGroup_ ? as<OVObject>(allCategoriesDisplayGroup_->selectedObject()) : nullptr;
    if (!root || !chosen || !isContextEditable()) {
        Application::beep();
        return;
    }
    addCategoryToDocument(*root, *chosen);
    // The relationship was changed directly on the record, past the detail group, so the group has
    // to fetch to show the new row.
    if (categoryDisplayGroup_)
        categoryDisplayGroup_->fetch();
}

void SDMDocumentController::addCategoryToDocument(OVObject& root, OVObject& category)
{
    // Adding is skipped for a category the document already has, so choosing or dropping it twice
    // leaves one entry. A relationship without a value counts as empty.
    auto* members = as<Array>(nilForNull(root.valueForKey(*"categories"_s)).get());
    if (!members || !members->containsObject(&category))
        root.addObjectToBothSidesOfRelationshipWithKey(&category, *"categories"_s);
}

bool SDMDocumentController::acceptCategoryDrop(DraggingInfo& info)
{
    OVObject* root = section();
    const std::vector<OVObject*> categories = droppedCategories(info);
    // The empty test comes before the rights are looked up; a refused drop leaves the document as
    // it was.
    if (!root || categories.empty() || !isContextEditable())
        return false;
    for (OVObject* category : categories)
        addCategoryToDocument(*root, *category);
    // One fetch after the loop covers the whole drop. A drop of categories the document already
    // has is accepted too, though it changes nothing.
    if (categoryDisplayGroup_)
        categoryDisplayGroup_->fetch();
    return true;
}

// A table naming the controller its data source: the identifiers of the text view's identifier
// context, never changed from the table.

Ref<Array> SDMDocumentController::contextIdentifiers()
{
    OVObject* root = section();
    // Documents inherit the relationship from sections.
    const bool hasContext = root && root->entity() && root->entity()->findRelationshipNamed(*"identifierContext"_s);
    auto* identifierContext = hasContext ? as<OVObject>(nilForNull(root->valueForKey(*"identifierContext"_s)).get()) : nullptr;
    auto* identifiers = identifierContext ? as<Array>(nilForNull(identifierContext->valueForKey(*"identifiers"_s)).get()) : nullptr;
    // The result is an array in every case, which lets the callers below count it without a null
    // test.
    return identifiers ? Ref<Array>(identifiers) : Array::array();
}

// The list is worked out anew on each call rather than cached, so the row count follows the
// records; tableViewObjectValueForTableColumnRow therefore checks its row against a fresh list.
long SDMDocumentController::numberOfRowsInTableView(TableView*) { return static_cast<long>(contextIdentifiers()->count()); }

Object* SDMDocumentController::tableViewObjectValueForTableColumnRow(TableView*, TableColumn* column, long row)
{
    Ref<Array> identifiers = contextIdentifiers();
    auto* identifier = row >= 0 && static_cast<size_t>(row) < identifiers->count() ? as<OVObject>(identifiers->objectAtIndex(static_cast<size_t>(row))) : nullptr;
    // The column's identifier serves as key path into the identifier record, so the form decides
    // what a column shows.
    auto* key = column ? as<String>(column->identifier()) : nullptr;
    if (!identifier || !key)
        return nullptr;
    // The table receives a plain pointer, while valueForKeyPath may hand over the last reference
    // to a value. Keeping it in lastTableValue_ holds the value alive until the next cell is asked
    // for.
    lastTableValue_ = nilForNull(identifier->valueForKeyPath(*key));
    return lastTableValue_.get();
}

// Left empty on purpose of the read-only table: a value typed into a cell is dropped.
void SDMDocumentController::tableViewSetObjectValueForTableColumnRow(TableView*, Object*, TableColumn*, long) {}
