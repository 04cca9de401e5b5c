#pragma once

#include "Facetta/Browser/DORazuzeDadeverMatrix.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Lists/Browser.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

#include <vector>

class OVDisplayGroup;
class OVEditingContext;
class OVObject;
class OVObjectID;

// The folder tree in the form's column browser: the first column the top folders of the folder
// list, each further column the sub-folders of the folder selected before it, by name. Folders are
// made through the input panel (a top folder or below the selected one), renamed, removed after a
// question, opened by a double click, and dragged as objects. The browser keeps only the
// selection; every column is computed from the folder list when the browser asks, and the
// selected folder is found again by object after a revert or refetch, whatever its name holds.
class Contacts_FileFolderBrowserController : public NativeSuperController, public BrowserDelegate, public DORazuzeDadeverMatrixDelegate {
    OBJECT_CLASS(Contacts_FileFolderBrowserController)
public:
    void awakeFromSleep() override;

    long browserNumberOfRowsInColumn(Browser* browser, long column) override;
    void browserWillDisplayCellAtRowColumn(Browser* browser, Cell* cell, long row, long column) override;
    Ref<Object> objectForColumnRow(long column, long row) override;

    // The folder selected in the browser; nil when none.
    OVObject* selectedFolder() const;
    // The folder's sub-folders, or for nil the top folders of the folder list, by name.
    Ref<Array> foldersForFolder(OVObject* folder) const;
    // The names from the top folder down to the folder, joined by "#"; nil for nil.
    static Ref<String> pathToFolder(OVObject* folder);
    // Shows the folder selected (its parents opened); nil shows the first column alone.
    virtual void selectFolder(OVObject* folder);

    void browserDoubleClicked(Object* sender);
    void createSubfolder(Object* sender);
    void createSibling(Object* sender);
    void renameFolder(Object* sender);
    void removeFolder(Object* sender);
    // Asks for a name and makes a folder below the parent, or a top folder for nil.
    void addSubfolderToFolder(OVObject* parent);

    void setFolderDisplayGroup(OVDisplayGroup* group) { folderDisplayGroup_ = group; }
    void setBrowser(Object* browser) { browser_ = as<Browser>(browser); }
    Browser* browser() const { return browser_.get(); }

protected:
    OVEditingContext* editingContext() const;
    // Keeps the selected folder over the reload an invalidation of the context needs.
    virtual void editingContextInvalidated();

    WeakRef<OVDisplayGroup> folderDisplayGroup_;
    WeakRef<Browser> browser_;

private:
    void reloadFirstColumn();
    // Folders that lost their parent join the folder list, whose folders without parent are the
    // first column.
    void listAsTopFolders(const Array& folders);
    // The identities from the top folder down to the folder; empty for nil.
    static std::vector<Ref<OVObjectID>> chainOf(OVObject* folder);
    // Selects, column by column, the folders of these identities, as far as they are found.
    void selectChain(const std::vector<Ref<OVObjectID>>& chain);
    // The folders of the column as the browser shows them: as computed when it last loaded the
    // column, else following the selection of the columns before it.
    Ref<Array> foldersInColumn(long column) const;
    // The folder at the row of the column.
    OVObject* folderAt(long column, long row) const;

    ObserverToken subjectChanged_;
    ObserverToken willRefetch_;
    ObserverToken storeInvalidated_;
    ObserverToken didRefetch_;
    std::vector<Ref<OVObjectID>> rememberedChain_;
    // What each loaded column shows: a column's cells are filled once per load, not sorted anew
    // for every cell.
    std::vector<Ref<Array>> shownColumns_;
};

// The depot form: the browser above, the selected folder's files beside it, confined to the
// selected category; a file can be taken out of the folder or deleted with its contents.
class Contacts_FileFolderDepotController : public Contacts_FileFolderBrowserController {
    OBJECT_CLASS(Contacts_FileFolderDepotController)
public:
    void awakeFromSleep() override;
    void selectFolder(OVObject* folder) override;

    // The browser's click: the selected folder alone in the anchor list, its files read again.
    void browserClicked(Object* sender);
    void removeFile(Object* sender);
    void deleteFile(Object* sender);
    void openInspector(Object* sender);

    void setAnchorDisplayGroup(OVDisplayGroup* group) { anchorDisplayGroup_ = group; }
    void setFileDisplayGroup(OVDisplayGroup* group) { fileDisplayGroup_ = group; }
    void setCategoryDisplayGroup(OVDisplayGroup* group) { categoryDisplayGroup_ = group; }

protected:
    void editingContextInvalidated() override;

private:
    void categoryChanged();
    // The selected folder's files of the selected category.
    void fetchFolderFiles();

    WeakRef<OVDisplayGroup> anchorDisplayGroup_;
    WeakRef<OVDisplayGroup> fileDisplayGroup_;
    WeakRef<OVDisplayGroup> categoryDisplayGroup_;
    ObserverToken categorySelection_;
};
