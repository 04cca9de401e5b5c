#pragma once

#include "Appterra/Desktop/Associations/FBAssociation.h"
#include "Docuvane/Desktop/SDMDocumentScrollView.h"
#include "Docuvane/Desktop/SDMDocumentTextView.h"
#include "Docuvane/Desktop/SDMExportForm.h"
#include "Docuvane/Documents/SDMTextStorage.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Markup/GSMarkupMadeObject.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Controls/ComboBox.h"
#include "Platform/Gui/Lists/OutlineViewDataSource.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Lists/TableViewDataSource.h"
#include "Platform/Gui/Panels/DrawerDelegate.h"
#include "Platform/Gui/Text/TextViewDelegate.h"
#include "Quarivo/FormWindows/FBFormOwner.h"
#include "Quarivo/FormWindows/FBMarkupController.h"

#include <map>
#include <vector>

// An identifier's class changed: the document's formulas learn their identifiers' classes again.
DECLARE_NOTIFICATION_NAME(SDMIdentifierClassChangedNotificationName);
// User information "sectionID", the object ID of a section: a window showing its document puts
// the caret at the section's start.
DECLARE_NOTIFICATION_NAME(SDMJumpToSectionNotificationName);

class Data;
class Drawer;
class Menu;
class OVDisplayGroup;
class OutlineView;
class SDMFileFinder;

// Pasteboard types of a document's picture and formula: the record's identity text.
inline constexpr const char* SDMImagePboardType = "SDMImagePboardType";
inline constexpr const char* SDMFormulaPboardType = "SDMFormulaPboardType";

// A drawer's content is never narrower; its height when made.
inline constexpr double SDMLeastDrawerWidth = 180;
inline constexpr double SDMDrawerHeightAtCreation = 100;

// The owner of a document form: it shows the selected root section of its document display group
// (or the section tree of a document file) as document text in the form's document scroll view,
// keeps the section records in step with what is typed, writes the edited sections back before the
// form saves, fills the "PlugIn" menu with the document commands while its window is key, and
// passes the text view's save commands on.
//
// Typed text is never dropped silently: before the text is rebuilt from the records (another
// selection, an invalidated context) the edited sections are written back; only revert: discards
// them.
//
// Ownership: the controller owns the main text storage, its drawers with their views, storages,
// display groups and the context form's carrier; the display group and the scroll view are the
// form's (outlets), as are the context form's tables and box; the form window controller is a
// back link. Main thread only.
class SDMDocumentController : public Object,
                              public GSMarkupMadeObject,
                              public FBFormOwner,
                              public TextViewDelegate,
                              public SDMDocumentTextViewDelegate,
                              public SDMTextStorageDelegate,
                              public OutlineViewDataSource,
                              public TableViewDataSource,
                              public DrawerDelegate {
    OBJECT_CLASS(SDMDocumentController)
public:
    SDMDocumentController();
    ~SDMDocumentController() override;

    // Outlets.
    OVDisplayGroup* documentDisplayGroup() const { return documentDisplayGroup_.get(); }
    void setDocumentDisplayGroup(OVDisplayGroup* group);
    SDMDocumentScrollView* documentView() const { return documentView_.get(); }
    void setDocumentView(SDMDocumentScrollView* view) { documentView_ = view; }

    // The styling pass over the lines of an edit (also of the book window's abstract).
    static void styleEditedLines(SDMTextStorage& storage, Range edited);

    // Form hooks.
    void awakeFromSleep() override;
    void shutdown() override;
    void prepareForSave() override;
    void preparePlugInMenuForWindowController(FBMarkupController* controller) override;
    FBMarkupController* markupController() const { return markupController_.get(); }

    // A document file's text: its section tree is read into the formula realm's flat-file context
    // and shown; a text no section tree can be read from leaves the window empty.
    void setFileXML(const String* text);

    // The shown root section; asking also decides whether the current user may edit it.
    OVObject* section() override;
    SDMDocumentTextView* textView() const;
    SDMTextStorage& textStorage() const { return *textStorage_; }
    bool isDocumentEditable() const { return documentEditable_; }
    Ref<Dictionary> buildIdentifierDic();
    Ref<Dictionary> attributesForFirstCharacter() override;

    // Commands.
    void save(Object* sender);
    void saveToFile(Object* sender);
    void saveLink(Object* sender);
    // The edits of the text are dropped and the records fetched again.
    void revert(Object* sender);
    void zoomIn(Object* sender);
    void zoomOut(Object* sender);
    // The export forms (SDMDocumentExports.cpp), one of each per window, opened on the shown
    // document: printing through LaTeX refuses a document with unsaved changes (message 18).
    void printLaTeX();
    void generateHTML();
    // The owner of the open export form ("LaTeXPrint", "GenerateHTML"), or nil.
    Object* exportFormOwner(const char* formName) const;
    // A database document is titled with its display text; a file document keeps its file name.
    void updateTitle();
    // The document's find panel (SDMFileFinder) searches this window's text view: showFinder
    // brings it to the front, findNext and findPrevious search on from the selection.
    void showFinder();
    void findNext();
    void findPrevious();
    // Asks for the document's title with the shared input panel; a confirmed answer (nil for an
    // empty field) becomes the title, cancelling changes nothing.
    void rename(Object* sender);

    // The "PlugIn" menu of a document window, its items in order; the schematic item only when the
    // model has schematics.
    static Ref<Menu> plugInMenu(bool withSchematics);

    // The table of contents (SDMDocumentContents.cpp): a drawer at the window's left edge, made
    // on first use, opened and closed in turn; its outline lists the sections by their titles.
    void showTOC(Object* sender);
    Drawer* tocDrawer() const { return tocDrawer_.get(); }
    OutlineView* outlineView() const { return outlineView_.get(); }
    // The outline asks for the sections again, each section's children sorted once.
    void reloadOutline();
    // The caret to the start of the section double-clicked in the outline.
    void outlineViewDoubleClicked();
    // The dragged sections that share the parent of the highest of them, in their order; that
    // parent in `parent`.
    static std::vector<OVObject*> sisterSectionsForSections(const std::vector<OVObject*>& sections, OVObject*& parent);

    // The abstract and the clone (SDMDocumentDrawers.cpp): drawers at the window's right edge,
    // made on first use, opened and closed in turn. The abstract edits the document's abstract;
    // the clone shows a copy of the document text, read-only, taken at every opening.
    void showAbstract(Object* sender);
    void showClone(Object* sender);
    Drawer* abstractDrawer() const { return abstractDrawer_.get(); }
    Drawer* cloneDrawer() const { return cloneDrawer_.get(); }
    SDMDocumentScrollView* abstractView() const { return abstractView_.get(); }
    SDMDocumentScrollView* cloneView() const { return cloneView_.get(); }
    SDMTextStorage* abstractTextStorage() const { return abstractTextStorage_.get(); }
    SDMTextStorage* cloneTextStorage() const { return cloneTextStorage_.get(); }
    void populateTextToClone();
    // Opens the clone when it is not open and selects the target record there (a section's start,
    // a formula or a figure); NO when the clone does not hold it.
    bool presentTargetInCloneView(OVObject* target);
    void setScaleFactorOnSubWindows(float factor) override;

    // The context (SDMDocumentContext.cpp): a drawer at the window's right edge holding the form
    // "ContextDrawer", made on first use, opened and closed in turn: the document's identifiers
    // with their classes, and its categories with a box of all categories to add from.
    void showContext(Object* sender);
    Drawer* contextDrawer() const { return contextDrawer_.get(); }
    // Outlets of the context form.
    TableView* identifierTableView() const { return identifierTableView_.get(); }
    TableView* categoryTableView() const { return categoryTableView_.get(); }
    ComboBox* categoryComboBox() const { return categoryComboBox_.get(); }
    OVDisplayGroup* identifierDisplayGroup() const { return identifierDisplayGroup_.get(); }
    OVDisplayGroup* categoryDisplayGroup() const { return categoryDisplayGroup_.get(); }
    OVDisplayGroup* allCategoriesDisplayGroup() const { return allCategoriesDisplayGroup_.get(); }
    // A new identifier of the document; a beep when the document may not be changed or is a
    // document file's, which holds no identifiers.
    void addIdentifier();
    // The category chosen in the box joins the document's categories; a beep when none is chosen,
    // or as for identifiers.
    void addCategory();
    bool isContextEditable();
    // The categories a drag from this process brings (SDMCategoryTableView); dropping adds them to
    // the document, NO when there are none or the context may not be changed.
    std::vector<OVObject*> droppedCategories(DraggingInfo& info) { return droppedRecords(info, "SDM_DocumentCategory"); }
    bool acceptCategoryDrop(DraggingInfo& info);

    // A table showing the identifiers of the document's identifier context; read-only.
    long numberOfRowsInTableView(TableView* tableView) override;
    Object* tableViewObjectValueForTableColumnRow(TableView* tableView, TableColumn* column, long row) override;
    void tableViewSetObjectValueForTableColumnRow(TableView* tableView, Object* value, TableColumn* column, long row) override;

    // The outline's data source: the shown document's subsections below the top, sorted by their
    // sortIndex once per reload. A drop (only from this process) moves the dragged sister sections
    // into the target at the index, or behind its subsections; a drop into a dragged section's own
    // subtree, or by a user who may not change the document or the sections' parent, answers NO
    // and changes nothing.
    long outlineViewNumberOfChildrenOfItem(OutlineView* outlineView, Object* item) override;
    Object* outlineViewChildOfItem(OutlineView* outlineView, long index, Object* item) override;
    bool outlineViewIsItemExpandable(OutlineView* outlineView, Object* item) override;
    Object* outlineViewObjectValueForTableColumnByItem(OutlineView* outlineView, TableColumn* column, Object* item) override;
    bool outlineViewWriteItemsToPasteboard(OutlineView* outlineView, Array* items, Pasteboard* pasteboard) override;
    unsigned outlineViewValidateDropProposedItemProposedChildIndex(OutlineView* outlineView, DraggingInfo* info, Object* item, long index) override;
    bool outlineViewAcceptDropItemChildIndex(OutlineView* outlineView, DraggingInfo* info, Object* item, long index) override;
    // Only logs.
    void outlineViewUpdateDraggingItemsForDrag(OutlineView* outlineView, DraggingInfo* info) override;

    // The presentation info (SDMDocumentPresentation.cpp): the window frame and the drawers' widths,
    // stored in the document's presentationInfo on every resize after the first activation, which
    // restores the frame fitted onto the screen. A document file keeps none.
    void savePresentationInfo();
    void windowDidResize(Notification* notification);
    // A drawer dragged wider keeps the proposed size; the info is stored right after it took it.
    Size drawerWillResizeContentsToSize(Drawer* drawer, Size proposedSize) override;
    Dictionary* presentationInfo() const { return presentationInfo_.get(); }
    // The stored width of the drawer's key, else the fallback; never below the least width.
    double drawerWidth(const char* key, double fallback) const;
    // The stored data read with a size bound: a dictionary of the five keys ("frame" four numbers,
    // the drawer sizes two), else empty.
    static Ref<Dictionary> presentationInfoFromData(const Data* data);
    static Rect frameFittedOnScreen(Rect frame, Rect visible);

    // Observed notifications.
    void displayGroupDidChangeSelection(Notification* notification);
    void contextDidInvalidateChanges(Notification* notification);
    void identifierClassChanged(Notification* notification);
    void jumpToSection(Notification* notification);
    void windowDidBecomeKey(Notification* notification);
    // The caret into the text: a new window takes typing there.
    void takeTypingInText();
    void windowWillClose(Notification* notification);

    // Text view delegate (SDMDocumentControllerEditing.cpp).
    bool textShouldBeginEditing(TextView* textView) override;
    // Attachments (SDMDocumentAttachments.cpp): a picture is written as its record and PNG, a
    // formula as its record (made when missing, not in a document the user may not change) and
    // PNG, another figure as PNG; a picture type the data is not in is converted in a private
    // folder, whose file is named too. A double click opens a record reference's record, an
    // image's file record, a graph's or simulation's viewer; a stored file through the blob
    // manager, else in its viewer.
    Ref<Array> textViewWritablePasteboardTypesForCellAtIndex(SDMDocumentTextView& textView, SDMTextAttachment& attachment, size_t index) override;
    bool textViewWriteCellAtIndexToPasteboardType(
        SDMDocumentTextView& textView, SDMTextAttachment& attachment, size_t index, Pasteboard& pasteboard, const String& type) override;
    void textViewDoubleClickedOnCellAtIndex(SDMDocumentTextView& textView, SDMTextAttachment& attachment, size_t index) override;
    // Storage delegate (SDMDocumentControllerEditing.cpp).
    void textStorageWillReplaceCharacters(Notification& notification) override;
    void textStorageDidProcessEditing(TextStorage& storage) override;

private:
    // The document's find panel, set on this window's text view.
    SDMFileFinder& finder() const;
    bool keepsPresentationInfo();
    void restorePresentationInfo(Window& window);
    void populateFromDisplayGroup();
    // The edited sections into their records, before the text is rebuilt from them.
    void writeBackEditedSections();
    void observeDocumentDisplayGroup();
    void observeWindow();
    OVEditingContext* documentContext() const;
    // Puts an empty selection at the section's start and scrolls it into view; NO when the text
    // does not hold the section.
    bool showSectionStart(OVObject* shownSection);
    void createTOCDrawer();
    // A drawer of the window holding the view, at least as wide as the least width.
    Ref<Drawer> makeDrawer(View& content, int edge, double width);
    // Closes an open (or opening) drawer, opens a closed one.
    static void toggleDrawer(Drawer& drawer, Object* sender);
    // A scroll view for a drawer, showing the storage with the document's identifiers and scale.
    Ref<SDMDocumentScrollView> makeSubScrollView(SDMTextStorage& storage);
    void createAbstractDrawer();
    void createCloneDrawer();
    // The abstract storage gets the document's abstract, quietly.
    void populateAbstract();
    // The abstract's text, as stored body text, into the document's abstract.
    void storeAbstract();
    void createContextDrawer();
    void bindIdentifierTable(OVObject& root);
    void bindCategoryTables(OVObject& root);
    void releaseContextBindings();
    // The identifiers of the document's identifier context record, when it has one.
    Ref<Array> contextIdentifiers();
    const std::vector<Ref<OVObject>>& outlineChildrenOf(Object* item);
    // The records of the entity (or one derived from it) a drag from this process brings, as
    // identity texts or as a form table's archive of identities, each once.
    std::vector<OVObject*> droppedRecords(DraggingInfo& info, const char* entityName);
    void addCategoryToDocument(OVObject& root, OVObject& category);
    // The picture data as a file of the other type in the controller's private folder; nil when
    // it cannot be converted.
    Ref<String> convertedPictureFile(const Data& data, const String& fromExtension, const String& toExtension);
    // The whole text made again from the section records, quietly.
    void rebuildTextFromRecords();
    // The export form opened on the shown document; a beep without one.
    void showExportForm(SDMExportForm& form, const char* formName, Ref<Object> newOwner);

    Ref<OVDisplayGroup> documentDisplayGroup_;
    WeakRef<SDMDocumentScrollView> documentView_;
    Ref<SDMTextStorage> textStorage_;
    WeakRef<FBMarkupController> markupController_;
    WeakRef<Window> observedWindow_;
    WeakRef<OVEditingContext> observedContext_;
    // Attributes to remove from the range of one edit: text typed after a title's line feed.
    std::vector<Range> titleRangesToClear_;
    bool documentEditable_ = true;
    Ref<Drawer> tocDrawer_;
    Ref<Drawer> abstractDrawer_;
    Ref<Drawer> cloneDrawer_;
    Ref<SDMDocumentScrollView> abstractView_;
    Ref<SDMDocumentScrollView> cloneView_;
    Ref<SDMTextStorage> abstractTextStorage_;
    Ref<SDMTextStorage> cloneTextStorage_;
    Ref<Drawer> contextDrawer_;
    Ref<GSMarkupCarrier> contextMarkupCarrier_;
    WeakRef<TableView> identifierTableView_;
    WeakRef<TableView> categoryTableView_;
    WeakRef<ComboBox> categoryComboBox_;
    Ref<OVDisplayGroup> identifierDisplayGroup_;
    Ref<OVDisplayGroup> identifierClassesDisplayGroup_;
    Ref<OVDisplayGroup> categoryDisplayGroup_;
    Ref<OVDisplayGroup> allCategoriesDisplayGroup_;
    std::vector<Ref<FBAssociation>> contextAssociations_;
    // The last value answered to a table: the table takes its own reference at once.
    Ref<Object> lastTableValue_;
    Ref<OutlineView> outlineView_;
    // Section → its subsections in order, for the outline until its next reload.
    std::map<const Object*, std::vector<Ref<OVObject>>> outlineChildren_;
    Ref<MutableDictionary> presentationInfo_;
    bool initialFrameMoveDone_ = false;
    // Made at the first picture conversion, removed with the controller.
    Ref<String> conversionFolder_;
    SDMExportForm latexForm_;
    SDMExportForm htmlForm_;
};
