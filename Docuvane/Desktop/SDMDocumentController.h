#pragma once

#include "Docuvane/Desktop/SDMDocumentScrollView.h"
#include "Docuvane/Desktop/SDMDocumentTextView.h"
#include "Docuvane/Documents/SDMTextStorage.h"
#include "Facetta/Markup/GSMarkupMadeObject.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Lists/OutlineViewDataSource.h"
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

class Drawer;
class Menu;
class OVDisplayGroup;
class OutlineView;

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
// Ownership: the controller owns the main text storage; the display group and the scroll view are
// the form's (outlets); the form window controller is a back link. Main thread only.
class SDMDocumentController : public Object,
                              public GSMarkupMadeObject,
                              public FBFormOwner,
                              public TextViewDelegate,
                              public SDMDocumentTextViewDelegate,
                              public SDMTextStorageDelegate,
                              public OutlineViewDataSource {
    OBJECT_CLASS(SDMDocumentController)
public:
    SDMDocumentController();
    ~SDMDocumentController() override;

    // Outlets.
    OVDisplayGroup* documentDisplayGroup() const { return documentDisplayGroup_.get(); }
    void setDocumentDisplayGroup(OVDisplayGroup* group);
    SDMDocumentScrollView* documentView() const { return documentView_.get(); }
    void setDocumentView(SDMDocumentScrollView* view) { documentView_ = view; }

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
    // A database document is titled with its display text; a file document keeps its file name.
    void updateTitle();

    // The "PlugIn" menu of a document window, its items in order; the schematic item only when the
    // model has schematics.
    static Ref<Menu> plugInMenu(bool withSchematics);

    // The table of contents (SDMDocumentContents.cpp): a drawer at the window's left edge, made
    // on first use, opened and closed in turn; its outline lists the sections by their titles.
    void showTOC(Object* sender);
    Drawer* tocDrawer() const { return tocDrawer_.get(); }
    OutlineView* outlineView() const { return outlineView_.get(); }
    // The caret to the start of the section double-clicked in the outline.
    void outlineViewDoubleClicked();
    // The dragged sections that share the parent of the highest of them, in their order; that
    // parent in `parent`.
    static std::vector<OVObject*> sisterSectionsForSections(const std::vector<OVObject*>& sections, OVObject*& parent);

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

    // Observed notifications.
    void displayGroupDidChangeSelection(Notification* notification);
    void contextDidInvalidateChanges(Notification* notification);
    void identifierClassChanged(Notification* notification);
    void jumpToSection(Notification* notification);
    void windowDidBecomeKey(Notification* notification);
    void windowWillClose(Notification* notification);

    // Text view delegate (SDMDocumentControllerEditing.cpp).
    bool textShouldBeginEditing(TextView* textView) override;
    // Storage delegate (SDMDocumentControllerEditing.cpp).
    void textStorageWillReplaceCharacters(Notification& notification) override;
    void textStorageDidProcessEditing(TextStorage& storage) override;

private:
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
    void reloadOutline();
    const std::vector<Ref<OVObject>>& outlineChildrenOf(Object* item);
    std::vector<OVObject*> droppedSections(DraggingInfo& info);
    // The whole text made again from the section records, quietly.
    void rebuildTextFromRecords();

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
    Ref<OutlineView> outlineView_;
    // Section → its subsections in order, for the outline until its next reload.
    std::map<const Object*, std::vector<Ref<OVObject>>> outlineChildren_;
};
