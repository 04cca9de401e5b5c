/*
 * Shows a folder tree in a column browser and lets the user create, rename and remove folders in
 * it. The browser asks for a column's row count first; that call computes the column's sorted
 * folders and stores them in shownColumns_, where the cells, the drag objects and the selected
 * folder are then looked up by row. Changes go to the folder objects and the folder list, after
 * which the columns are loaded anew. A selection is carried across a reload as a chain of object
 * identities, because rows and object pointers may not last.
 */
#include "TessarineBundle/ContactsForms/Contacts_FileFolderBrowserController.h"

#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/Errors/SRAlertPanel.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/Panels/GetObjectNameController.h"
#include "TessarineBundle/Contacts/Logic/ContactsDisplayGroups.h"
#include "TessarineBundle/Contacts/Logic/ContactsMessages.h"

#include <algorithm>

DEFINE_CLASS(Contacts_FileFolderBrowserController, NativeSuperController,
    BrowserDelegate::registerSelectors(c);
    DORazuzeDadeverMatrixDelegate::registerSelectors(c);
    c.adopts<BrowserDelegate>();
    c.adopts<DORazuzeDadeverMatrixDelegate>();
    c.method("browserDoubleClicked:", &Contacts_FileFolderBrowserController::browserDoubleClicked);
    c.method("createSubfolder:", &Contacts_FileFolderBrowserController::createSubfolder);
    c.method("createSibling:", &Contacts_FileFolderBrowserController::createSibling);
    c.method("renameFolder:", &Contacts_FileFolderBrowserController::renameFolder);
    c.method("removeFolder:", &Contacts_FileFolderBrowserController::removeFolder);
    c.keySetter("setFolderDisplayGroup:", &Contacts_FileFolderBrowserController::setFolderDisplayGroup);
    c.keySetter("setBrowser:", &Contacts_FileFolderBrowserController::setBrowser););

namespace {

// Two ends of one relation: parentKey leads from a folder up to its parent, subFoldersKey down to
// its children. A folder whose parentKey gives nothing is a top folder.
const auto parentKey = "backTo_FileFolder_subFolders"_s;
const auto subFoldersKey = "subFolders"_s;

OVObject* parentOf(OVObject& folder) { return as<OVObject>(nilForNull(folder.valueForKey(*parentKey).get())); }

Ref<String> nameOf(OVObject& folder)
{
    Ref<String> name = as<String>(nilForNull(folder.valueForKey(*"name"_s).get()));
    return name ? name : String::string();
}

Ref<String> translated(const char* key) { return SRInfoCenter::infoCenter().translationForKey(String::withUTF8(key).get()); }

// Row numbers are positions in this order, so the columns shown and the rows worked out in
// selectChain must both come through here.
Ref<Array> byName(const Array& folders)
{
    return sortedArrayUsingSortOrderings(folders, Array::withObjects({SRSortOrdering::sortOrderingWithKey(*"name"_s, true)}).get());
}

} // namespace

void Contacts_FileFolderBrowserController::awakeFromSleep()
{
    Browser* browser = browser_.get();
    if (!browser)
        return;
    // The delegate and the matrix class are in place before reloadFirstColumn at the end, because
    // loading a column asks the delegate for its rows and cells.
    browser->setMatrixClass(DORazuzeDadeverMatrix::staticClass());
    browser->setDelegate(this);
    browser->setTarget(this);
    browser->setDoubleAction(Selector("browserDoubleClicked:"));
    // Three columns of a useful width, whatever the markup's default gave.
    browser->setMaxVisibleColumns(3);
    browser->setMinColumnWidth(190);
    browser->sizeToFit();
    browser->setPathSeparator(*"#"_s);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    if (OVDisplayGroup* folders = folderDisplayGroup_.get())
        subjectChanged_ = center.observe(&OVDisplayGroupSubjectChangedNotification, folders, [this](Notification&) { reloadFirstColumn(); });
    // A refetch forgets the objects: the selection is remembered before, by identity, and shown
    // again once the objects are invalidated and once the list has them anew.
    if (OVEditingContext* context = editingContext()) {
        willRefetch_ = center.observe(&OVEditingContextWillRefetchNotification, context, [this](Notification&) { rememberedChain_ = chainOf(selectedFolder()); });
        // The call is virtual, so a subclass that overrides editingContextInvalidated refreshes
        // its own lists here and after the refetch too.
        storeInvalidated_ = center.observe(&OVInvalidatedAllObjectsInStoreNotification, context, [this](Notification&) { editingContextInvalidated(); });
        didRefetch_ = center.observe(&OVEditingContextDidRefetchNotification, context, [this](Notification&) {
            editingContextInvalidated();
            rememberedChain_.clear();
        });
    }
    reloadFirstColumn();
}

OVEditingContext* Contacts_FileFolderBrowserController::editingContext() const
{
    return contactsContextOf(folderDisplayGroup_.get());
}

void Contacts_FileFolderBrowserController::reloadFirstColumn()
{
    if (Browser* browser = browser_.get())
        browser->loadColumnZero();
}

Ref<Array> Contacts_FileFolderBrowserController::foldersForFolder(OVObject* folder) const
{
    if (folder) {
        auto* subFolders = as<Array>(nilForNull(folder->valueForKey(*subFoldersKey).get()));
        return subFolders ? byName(*subFolders) : Array::array();
    }
    // Folders that have a parent may stand in the list as well; they are left out here and appear
    // in the column after their parent.
    auto tops = MutableArray::array();
    if (OVDisplayGroup* folders = folderDisplayGroup_.get())
        for (const Ref<Object>& each : folders->displayedObjects())
            if (auto* shown = as<OVObject>(each.get()); shown && !parentOf(*shown))
                tops->addObject(shown);
    return byName(*tops);
}

Ref<Array> Contacts_FileFolderBrowserController::foldersInColumn(long column) const
{
    Browser* browser = browser_.get();
    // The stored column is used only while the browser still has it: entries past its last column
    // may be left from an earlier selection, and a nil entry is a gap left by resize.
    if (browser && column <= browser->lastColumn() && static_cast<size_t>(column) < shownColumns_.size() && shownColumns_[static_cast<size_t>(column)])
        return shownColumns_[static_cast<size_t>(column)];
    // Otherwise the parent is found from the first column on: for column 2, the row selected in
    // column 0 gives a folder, and the row selected in column 1 among its sub-folders gives the
    // parent. An earlier column without a valid selection means there is nothing to show. Column 0
    // skips the loop and gets the top folders.
    OVObject* parent = nullptr;
    for (long before = 0; before < column; ++before) {
        const long selected = browser ? browser->selectedRowInColumn(before) : -1;
        Ref<Array> folders = foldersInColumn(before);
        if (selected < 0 || static_cast<size_t>(selected) >= folders->count())
            return Array::array();
        parent = as<OVObject>(folders->objectAtIndex(static_cast<size_t>(selected)));
    }
    return foldersForFolder(parent);
}

OVObject* Contacts_FileFolderBrowserController::folderAt(long column, long row) const
{
    Ref<Array> folders = foldersInColumn(column);
    return row >= 0 && static_cast<size_t>(row) < folders->count() ? as<OVObject>(folders->objectAtIndex(static_cast<size_t>(row))) : nullptr;
}

long Contacts_FileFolderBrowserController::browserNumberOfRowsInColumn(Browser*, long column)
{
    if (column < 0)
        return 0;
    // The column is computed anew; its cells and the columns after it read what it shows.
    shownColumns_.resize(static_cast<size_t>(column));
    // Reads the stored column before this one. With columns 0 to 2 loaded and column 1 asked for
    // again, the resize keeps only column 0, whose selected row gives the parent, and the new
    // column 1 is added behind it.
    OVObject* parent = column > 0 ? folderAt(column - 1, browser_ ? browser_->selectedRowInColumn(column - 1) : -1) : nullptr;
    // Without a selection the column must be empty: foldersForFolder takes nil as a request for
    // the top folders, which would repeat the first column.
    Ref<Array> folders = column > 0 && !parent ? Array::array() : foldersForFolder(parent);
    shownColumns_.push_back(folders);
    return static_cast<long>(folders->count());
}

void Contacts_FileFolderBrowserController::browserWillDisplayCellAtRowColumn(Browser*, Cell* cell, long row, long column)
{
    OVObject* folder = folderAt(column, row);
    if (!folder || !cell)
        return;
    Ref<String> title = nameOf(*folder);
    // A folder Plans in the profit center North is shown as "Plans [North]"; the addition is for
    // display only, the name itself is unchanged.
    if (auto* center = as<OVObject>(nilForNull(folder->valueForKey(*"profitCenter"_s).get())))
        title = String::format("%@ [%@]", title.get(), nameOf(*center).get());
    cell->setStringValue(*title);
    if (auto* browserCell = dynamic_cast<BrowserCell*>(cell)) {
        auto* subFolders = as<Array>(nilForNull(folder->valueForKey(*subFoldersKey).get()));
        browserCell->setLeaf(!subFolders || subFolders->count() == 0);
    }
}

Ref<Object> Contacts_FileFolderBrowserController::objectForColumnRow(long column, long row) { return folderAt(column, row); }

OVObject* Contacts_FileFolderBrowserController::selectedFolder() const
{
    Browser* browser = browser_.get();
    const long column = browser ? browser->selectedColumn() : -1;
    return column < 0 ? nullptr : folderAt(column, browser->selectedRowInColumn(column));
}

Ref<String> Contacts_FileFolderBrowserController::pathToFolder(OVObject* folder)
{
    if (!folder)
        return nullptr;
    std::vector<Ref<String>> names;
    std::vector<OVObject*> seen;
    // The list of visited folders ends the walk if a parent turns up twice, which would otherwise
    // loop for ever. Names go in at the front, so climbing from C over B to A gives A#B#C.
    for (OVObject* step = folder; step && std::find(seen.begin(), seen.end(), step) == seen.end(); step = parentOf(*step)) {
        seen.push_back(step);
        names.insert(names.begin(), nameOf(*step));
    }
    auto path = MutableArray::array();
    for (const Ref<String>& name : names)
        path->addObject(name.get());
    return path->componentsJoinedByString(*"#"_s);
}

void Contacts_FileFolderBrowserController::selectFolder(OVObject* folder) { selectChain(chainOf(folder)); }

std::vector<Ref<OVObjectID>> Contacts_FileFolderBrowserController::chainOf(OVObject* folder)
{
    std::vector<OVObject*> seen;
    std::vector<Ref<OVObjectID>> chain;
    for (OVObject* step = folder; step && std::find(seen.begin(), seen.end(), step) == seen.end(); step = parentOf(*step)) {
        seen.push_back(step);
        if (OVObjectID* objectID = step->objectID())
            chain.insert(chain.begin(), Ref<OVObjectID>(objectID));
    }
    return chain;
}

void Contacts_FileFolderBrowserController::selectChain(const std::vector<Ref<OVObjectID>>& chain)
{
    Browser* browser = browser_.get();
    if (!browser)
        return;
    reloadFirstColumn();
    OVObject* parent = nullptr;
    for (size_t column = 0; column < chain.size(); ++column) {
        Ref<Array> folders = foldersForFolder(parent);
        OVObject* found = nullptr;
        size_t row = 0;
        for (; row < folders->count() && !found; ++row)
            if (auto* folder = as<OVObject>(folders->objectAtIndex(row)); folder && folder->objectID() && folder->objectID()->isEqual(chain[column].get()))
                found = folder;
        if (!found)
            return;
        // The loop raises row once more after the match before it stops: a folder found at index 2
        // leaves row at 3, hence the minus one. Columns are selected from left to right, as each
        // selection decides what the next one holds.
        browser->selectRowInColumn(static_cast<long>(row - 1), static_cast<long>(column));
        parent = found;
    }
}

void Contacts_FileFolderBrowserController::editingContextInvalidated()
{
    // A chain noted before a refetch is kept, since by now the selected row may stand for nothing;
    // only an empty one is filled from the present selection.
    if (rememberedChain_.empty())
        rememberedChain_ = chainOf(selectedFolder());
    selectChain(rememberedChain_);
}

void Contacts_FileFolderBrowserController::browserDoubleClicked(Object*)
{
    FBMarkupController* form = formController();
    if (OVObject* folder = selectedFolder(); folder && form)
        form->openViewerForObject(folder);
}

void Contacts_FileFolderBrowserController::createSubfolder(Object*) { addSubfolderToFolder(selectedFolder()); }

void Contacts_FileFolderBrowserController::createSibling(Object*)
{
    OVObject* selected = selectedFolder();
    addSubfolderToFolder(selected ? parentOf(*selected) : nullptr);
}

void Contacts_FileFolderBrowserController::addSubfolderToFolder(OVObject* parent)
{
    // Holds the parent while the name panel runs, when a reload could otherwise let it go.
    Ref<OVObject> keepParent(parent);
    Ref<String> name = as<String>(GetObjectNameController::controller().runWithTitle(contactsMessage("Contacts_14").get(), String::string().get()).get());
    OVEditingContext* context = editingContext();
    OVDisplayGroup* folders = folderDisplayGroup_.get();
    if (!name || name->length() == 0 || !context || !folders)
        return;
    Ref<OVObject> folder = context->createObjectForEntity(context->entityNamed(*"Contacts_FileFolder"_s, false).get());
    if (!folder)
        return;
    bool placed = false;
    if (parent && parent->editingContext() && parent->editingContext()->insertObject(*folder))
        placed = parent->addObjectToBothSidesOfRelationshipWithKey(folder.get(), *subFoldersKey);
    // A folder that cannot be put below its parent is not given up: the message names the parent,
    // and the folder joins the list as a top folder instead. A nil parent takes the same way
    // without a message.
    if (parent && !placed)
        reportContactsMessage("Contacts_49", {nameOf(*parent).get()});
    if (!placed && !folders->insertObject(folder.get()))
        return;
    folder->takeValueForKey(name.get(), *"name"_s);
    selectFolder(folder.get());
}

void Contacts_FileFolderBrowserController::renameFolder(Object*)
{
    Ref<OVObject> folder(selectedFolder());
    if (!folder)
        return;
    auto title = SRErrorManager::messageForErrorIdent(*"Tovarel_4"_s, *"CRMBundle"_s);
    Ref<String> name = as<String>(GetObjectNameController::controller().runWithTitle(title.get(), nameOf(*folder).get()).get());
    if (!name)
        return;
    folder->takeValueForKey(name.get(), *"name"_s);
    selectFolder(folder.get());
}

void Contacts_FileFolderBrowserController::removeFolder(Object*)
{
    Ref<OVObject> folder(selectedFolder());
    OVEditingContext* context = editingContext();
    if (!folder || !context)
        return;
    const auto answer = SRAlertPanel::runAlertPanel(*ProcessInfo::processInfo().processName(), *contactsMessage("Contacts_15", {nameOf(*folder).get()}),
        *translated("No"), *translated("Yes"));
    // The second button, Yes, is the alternate one; every other answer, No included, leaves the
    // folder alone.
    if (answer != SRAlertPanel::Answer::AlternateButton)
        return;
    if (Ref<OVObject> parent(parentOf(*folder)); parent) {
        // A sub-folder is taken from its parent and becomes a top folder; deleteObject is called
        // only for a folder without a parent. The removal must come first, because
        // listAsTopFolders skips a folder that still has one.
        parent->removeObjectFromBothSidesOfRelationshipWithKey(folder.get(), *subFoldersKey);
        listAsTopFolders(*Array::withObjects({Ref<Object>(folder.get())}));
        selectFolder(parent.get());
        return;
    }
    // Read before the deletion, while the folder still leads to its sub-folders; they are listed
    // as top folders only if the deletion succeeds.
    Ref<Array> subFolders = foldersForFolder(folder.get());
    if (context->deleteObject(*folder))
        listAsTopFolders(*subFolders);
    reloadFirstColumn();
}

void Contacts_FileFolderBrowserController::listAsTopFolders(const Array& folders)
{
    OVDisplayGroup* list = folderDisplayGroup_.get();
    if (!list)
        return;
    auto shown = MutableArray::withArray(list->displayedObjects());
    // Folders that still have a parent or are listed already are passed over, so none is entered
    // twice or shown both at the top and below its parent.
    for (const Ref<Object>& folder : folders)
        if (auto* each = as<OVObject>(folder.get()); each && !parentOf(*each) && !shown->containsObject(each))
            shown->addObject(each);
    list->setObjectArray(shown.get());
}
