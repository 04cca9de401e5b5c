#pragma once

#include "Docuvane/Desktop/SDMExportForm.h"
#include "Docuvane/Documents/SDMTextStorage.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Lists/OutlineViewDataSource.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

#include <vector>

class Drawer;
class Notification;
class OVDisplayGroup;
class OVEditingContext;
class OVObject;
class OutlineView;
class TableView;
class TextView;
class Window;

// The owner of a book's form: the selected book of its display group as an outline of chapters,
// their entries (each standing for a document) and the documents' subsections. Chapters and
// entries are added, renamed, removed and reordered by the form's buttons and by dragging rows
// within this process; a double click renames a chapter or opens the document, at the clicked
// subsection. The abstract is edited in a drawer (the form "AbstractDrawer") and stored as the
// book's `abstract`.
//
// Removing an entry never deletes its document; removing a chapter deletes it with its entries.
// Drops are read only from this process's own drags.
//
// Ownership: the controller owns the abstract's storage, drawer and carrier; the display group and
// the outline are the form's (outlets), the form window controller a back link. Main thread only.
class SDMBookController : public NativeSuperController, public OutlineViewDataSource, public SDMTextStorageDelegate {
    OBJECT_CLASS(SDMBookController)
public:
    SDMBookController();
    ~SDMBookController() override;

    // Outlets of the book's form and of the form "AbstractDrawer".
    void setBookDisplayGroup(OVDisplayGroup* group) { books_ = group; }
    OVDisplayGroup* bookDisplayGroup() const { return books_.get(); }
    // The outline, or a scroll view holding it.
    void setOutlineView(Object* view);
    OutlineView* outlineView() const { return outlineView_.get(); }
    void setMainWin(Object* window);
    void setAbstractTextView(Object* view);
    void setAppendixTableView(Object* view);
    TextView* abstractTextView() const { return abstractTextView_.get(); }
    SDMTextStorage* abstractTextStorage() const { return abstractTextStorage_.get(); }
    Drawer* abstractDrawer() const { return abstractDrawer_.get(); }

    void awakeFromSleep() override;
    void shutdown() override;
    void windowDidBecomeKey(Notification* notification);
    void displayGroupDidChangeSelection(Notification* notification);

    OVObject* book() const;
    void updateTitle();

    // Actions.
    void save(Object* sender);
    void revert(Object* sender);
    // The LaTeX print form on the book; unsaved changes are reported (message 18) instead.
    void printLaTeX();
    // The owner of the print form once it is loaded.
    Object* printFormOwner() const { return latexForm_.owner(); }
    void rename(Object* sender);
    void addChapter();
    void createSection();
    void deleteSelection(Object* sender);
    void remove();
    void itemDoubleClicked();
    void bookmarkObject(Object* object);
    void showAbstract(Object* sender);
    static Ref<Array> sisterObjectsForObjects(const Array& objects);

    // The outline's data source.
    long outlineViewNumberOfChildrenOfItem(OutlineView* outlineView, Object* item) override;
    Object* outlineViewChildOfItem(OutlineView* outlineView, long index, Object* item) override;
    bool outlineViewIsItemExpandable(OutlineView* outlineView, Object* item) override;
    Object* outlineViewObjectValueForTableColumnByItem(OutlineView* outlineView, TableColumn* column, Object* item) override;
    bool outlineViewWriteItemsToPasteboard(OutlineView* outlineView, Array* items, Pasteboard* pasteboard) override;
    unsigned outlineViewValidateDropProposedItemProposedChildIndex(OutlineView* outlineView, DraggingInfo* info, Object* item, long index) override;
    bool outlineViewAcceptDropItemChildIndex(OutlineView* outlineView, DraggingInfo* info, Object* item, long index) override;
    // The drop of the records (chapters, entries or sections, in their order) on the item at the
    // child index (negative: on the item itself); what a drop from this process does.
    bool acceptDroppedRecords(const std::vector<OVObject*>& records, OVObject* target, long index);

    // The abstract's storage hears its edits.
    void textStorageDidProcessEditing(TextStorage& storage) override;

private:
    OVEditingContext* bookContext() const;
    FBMarkupController* windowController() const;
    Window* window() const;
    // The shared input panel: YES when confirmed, the title nil for an empty field.
    bool askTitle(const char* panelTitle, Object* value, Ref<String>& title);
    Ref<OVObject> createRecord(const char* entityName);
    void reloadOutline();
    void reloadWithChildren(OVObject* item);
    OVObject* selectedItem() const;
    void selectItem(OVObject* item);
    void moveEntryToChapter(OVObject& entry, OVObject& chapter);
    void openDocumentOf(OVObject* item);
    void reportMessage(int number);
    void createAbstractDrawer();

    Ref<SDMTextStorage> abstractTextStorage_;
    Ref<Drawer> abstractDrawer_;
    Ref<MutableDictionary> presentationInfoDic_ = MutableDictionary::dictionary();
    WeakRef<OVDisplayGroup> books_;
    WeakRef<OutlineView> outlineView_;
    WeakRef<FBMarkupController> markupController_;
    Ref<GSMarkupCarrier> abstractMarkupCarrier_;
    WeakRef<Window> mainWin_;
    WeakRef<TextView> abstractTextView_;
    WeakRef<TableView> appendixTableView_;
    WeakRef<Window> observedWindow_;
    SDMExportForm latexForm_;
    // The item whose children the outline counted last, and those children in order.
    bool counted_ = false;
    Ref<Object> countedItem_;
    std::vector<Ref<OVObject>> countedChildren_;
};
