#pragma once

#include "Docuvane/Desktop/SDMInspectorPanel.h"
#include "Docuvane/Documents/SDMFormulaCarrier.h"
#include "Docuvane/Documents/SDMDifferentialSimulationCarrier.h"
#include "Docuvane/Documents/SDMFunctionGraph2DCarrier.h"
#include "Docuvane/Documents/SDMImageCarrier.h"
#include "Docuvane/Documents/SDMPlugInCarrier.h"
#include "Docuvane/Documents/SDMSection.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Gui/Pasteboard/Dragging.h"
#include "Platform/Gui/Text/TextView.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Array;
class FBWindowController;
class FileWrapper;
class Number;
class OVEditingContext;
class Pasteboard;

// Posted when a formula is left; object the formula carrier.
DECLARE_NOTIFICATION_NAME(SDMLeftFormulaNotification);
// Posted when a schematic's text plug-in was made; user information "plugIn" and
// "schematicComponent".
DECLARE_NOTIFICATION_NAME(SDMTextPluginWasCreatedNotification);
class SDMDocumentTextView;
class SDMStrokeManager;
class SDMTextStorage;

// What the document text view asks the window controller showing it (its delegate, which adopts
// TextViewDelegate too): the root section shown and the attributes of a first character. Every
// answer has a default.
class SDMDocumentTextViewDelegate {
public:
    virtual ~SDMDocumentTextViewDelegate() = default;
    virtual OVObject* section() { return nullptr; }
    virtual Ref<Dictionary> attributesForFirstCharacter() { return nullptr; }
    // The scroll view's scale changed.
    virtual void setScaleFactorOnSubWindows(float factor) {}
    // The pasteboard types the attachment at the character index can be written as; nil for none.
    virtual Ref<Array> textViewWritablePasteboardTypesForCellAtIndex(SDMDocumentTextView& textView, SDMTextAttachment& attachment, size_t index)
    {
        return nullptr;
    }
    // Writes the attachment as one of those types; YES when written.
    virtual bool textViewWriteCellAtIndexToPasteboardType(
        SDMDocumentTextView& textView, SDMTextAttachment& attachment, size_t index, Pasteboard& pasteboard, const String& type)
    {
        return false;
    }
    // A double click on the attachment at the character index.
    virtual void textViewDoubleClickedOnCellAtIndex(SDMDocumentTextView& textView, SDMTextAttachment& attachment, size_t index) {}
};

// The one text view of a scientific document: it shows the document text of a section tree and
// hosts its attachments. The caret enters a formula by the arrow keys or when a formula is made;
// keys then go to the formula as strokes of the view's stroke manager, and what the formula
// refuses leaves it or moves past it. Attachments call the view back when their size or content
// changed; edited text is written back into its section records (at once, or before the next
// save when the context holds other changes). Commands make attachments, save and restructure
// sections.
//
// Every edit of the view asks the change check first (shouldChangeTextInRange): a view that is
// not editable (setEditable: NO; the platform's own flag stays) refuses them all and swallows
// every key without the Command modifier.
//
// Ownership: the view owns its stroke manager, the attachment being edited, the sections to be
// written back and the editing context set on it; the delegate is the window controller (a back
// link). Main thread only.
class SDMDocumentTextView : public TextView,
                            public SDMFormulaRelayoutProtocol,
                            public SDMImageRelayoutProtocol,
                            public SDMPlugInRelayoutProtocol,
                            public SDMFunctionGraphRelayoutProtocol,
                            public SDMDifferentialSimulationRelayoutProtocol,
                            public SDMAttachmentChangeApproval,
                            public SDMLinkCreationView,
                            public DraggingDestination {
    OBJECT_CLASS(SDMDocumentTextView)
public:
    SDMDocumentTextView();
    explicit SDMDocumentTextView(Rect frame);
    SDMDocumentTextView(Rect frame, TextContainer& container);
    ~SDMDocumentTextView() override;

    // Life cycle and context (SDMDocumentTextView.cpp) -----------------------------------------------
    // The one set, else the section's.
    OVEditingContext* editingContext() const;
    void setEditingContext(OVEditingContext* context);
    // The delegate's root section, or nil.
    OVObject* section() const;
    // The section's identifier context record, made when it has none.
    OVObject* identifierContext();
    SDMTextStorage* documentStorage() const;

    // Hides the platform's: only the view's own flag changes.
    void setEditable(bool editable);
    bool isDocumentEditable() const { return !suppressModification_; }
    bool shouldChangeTextInRange(Range range, const String* replacement) override;
    void activateCursor(bool activate);
    bool shouldDrawInsertionPoint() const override { return !hideCursor_ && TextView::shouldDrawInsertionPoint(); }
    bool validateMenuItem(MenuItem* item) override;

    // Attachments ------------------------------------------------------------------------------------
    // YES for a formula, which is entered; NO for any other attachment.
    bool enterAttachment(SDMTextAttachment& attachment, bool fromLeft);
    void enterFormula(SDMFormulaCarrier& formula, bool fromLeft);
    void leaveFormula(SDMFormulaCarrier* formula);
    // Leaves the attachment being edited, to the right.
    void leaveAttachment();
    void leaveAttachment(SDMTextAttachment& attachment, bool toLeft) override;
    SDMFormulaCarrier* currentFormula() const;

    // Relayout protocols -----------------------------------------------------------------------------
    MutableAttributedString* formulaText() override;
    void relayoutFormula(SDMFormulaCarrier& formula) { relayoutFormula(formula, false); }
    void relayoutFormula(SDMFormulaCarrier& formula, bool edited) override;
    void relayoutRange(Range range, bool edited) override;
    void relayoutTextAttachment(SDMTextAttachment& attachment) override;
    void relayoutFunctionGraph(SDMTextAttachment& attachment) override { relayoutTextAttachment(attachment); }
    void relayoutDifferentialSimulation(SDMTextAttachment& attachment) override { relayoutTextAttachment(attachment); }
    // The derivative equation f'(v) = d/dv (right side), simplified, on a line of its own after the
    // formula's line (SDMDocumentTextViewDerived.cpp). An empty variable takes a mapping's
    // arguments; without a name or right side: a beep.
    void derivateFormulaCarrier(SDMFormulaCarrier& carrier, const String& variable, Dictionary* identifierDic) override;
    // A copy of the formula (simplified, with dissolveAll its value computed) on the line below it.
    void insertCopyBelowFormula(SDMFormulaCarrier& carrier, bool simplified, bool dissolveAll);
    // The graph of a mapping formula after it; a beep and message 2 of "Docuvane" for another
    // formula, a beep while graphs are not part of the program.
    void graphOfMappingFormula(SDMFormulaCarrier& carrier, size_t index);
    bool shouldChangeTextOfAttachment(SDMTextAttachment& attachment) override;
    // Halves the shown size of the attachment at the selection's start.
    void invalidateSelectedRange();
    // The attachment whose picture lies under the point (view coordinates), its character index in
    // `index`; nil when the point is over text.
    SDMTextAttachment* attachmentAtPoint(Point point, size_t& index) const;
    // Copy, cut and paste are the view's own (below).
    void performTextCommand(TextCommand command) override;
    // Clicks (SDMDocumentTextViewMouse.cpp): with the command key the selection stays; a click on
    // an attachment is the view's (clickedOnCell), a double click on one goes to the delegate too;
    // a click elsewhere leaves the formula being edited; every double click then runs
    // mouseDoubleClicked: with the modifier flags. A press on an attachment followed by a drag of a
    // few points drags the attachment out, written to the drag pasteboard as the delegate writes it
    // (copied, the text stays as it is).
    void mouseDown(Event* event) override;
    void mouseDragged(Event* event) override;
    void mouseUp(Event* event) override;
    // A formula is entered with its caret at the clicked point; another attachment is selected.
    void clickedOnCell(SDMTextAttachment& attachment, size_t index);
    // Shift on a title opens its section; a link is followed; a formula is copied below,
    // simplified (option), graphed (shift) or inspected (shift and command); figures and tables
    // are inspected (shift and command), a schematic plug-in opens its component.
    void mouseDoubleClicked(Number* flags);
    // The root section of the document holding the section or text object, or nil.
    OVObject* documentForTarget(OVObject& target);
    // Selects the section's start, the formula or the figure and shows it; NO when not found.
    bool scrollToTarget(OVObject& target);
    bool scrollToAndSelectSection(OVObject& section);
    bool scrollToAndSelectFormula(OVObject& formula);
    bool scrollToAndSelectFigure(OVObject& figure);
    // The delegate's types of the attachment at the index, declared on the pasteboard and written;
    // NO (nothing declared) when the delegate has none.
    bool writeAttachmentAtIndexToPasteboard(size_t index, Pasteboard& pasteboard);
    // Opens the record in its viewer form, whose owner learns the document's identifier classes.
    void openViewerForRecord(OVObject& record);

    // Keys -------------------------------------------------------------------------------------------
    void keyDown(Event* event) override;
    // YES when the event was used.
    bool handleKeyDown(Event& event);
    Ref<Dictionary> typingAttributes() const override;

    // Creation and forwarded commands (SDMDocumentTextViewCommands.cpp) ------------------------------
    void createFormula(Object* sender);
    void createFunctionGraph2D(Object* sender);
    // A graph after the formula, drawing it as its one curve, and the graph window opened.
    void createFunctionGraphForFormula(SDMFormulaCarrier& formula, size_t index);
    void createDifferentialSimulation(Object* sender);
    void createTable(Object* sender);
    void createSchematic(Object* sender);
    // The new plug-in record, or nil.
    OVObject* createSchematicTextPlugInForSchematicComponent(OVObject* component);
    void zoomIn(Object* sender);
    void zoomOut(Object* sender);
    void undo(Object* sender);
    void redo(Object* sender);
    void showAttrString(Object* sender);
    // Performed by the delegate when it answers them.
    void generateHTML();
    void printLaTeX();
    void showFinder();
    void findNext();
    void findPrevious();
    void showTOC(Object* sender);
    void showContext(Object* sender);
    void showAbstract(Object* sender);
    void showClone(Object* sender);

    // Copy, cut and paste (SDMDocumentTextViewPasteboard.cpp) -----------------------------------------
    // The general pasteboard, and the named slots "PasteBoardA", "PasteBoardB" and "PasteBoardC".
    void copyToGeneral(Object* sender);
    void copyA(Object* sender);
    void copyB(Object* sender);
    void copyC(Object* sender);
    void pasteFromGeneral(Object* sender);
    void pasteA(Object* sender);
    void pasteB(Object* sender);
    void pasteC(Object* sender);
    // The selection onto the general pasteboard, then out of the text (through the change check).
    void cut(Object* sender);
    // The pasteboard becomes the current one; a formula being edited copies its own selection.
    // Otherwise the selection as plain text, RTF, RTFD and stored body text (with its origin);
    // a selection of one attachment also as what the delegate writes it as.
    void copyWithPastboard(Pasteboard& pasteboard);
    // The pasteboard becomes the current one; a formula being edited pastes into itself. Otherwise
    // stored body text (new copies of its records) or plain text replaces the selection; a title,
    // a neighbour without section (but at the start) or nothing usable beeps.
    void pasteWithPastboard(Pasteboard& pasteboard);

    // Drops (SDMDocumentTextViewDrops.cpp, SDMDocumentTextViewFileDrops.cpp) -----------------------
    // Every operation is offered: copy, link, generic and private.
    unsigned draggingEntered(DraggingInfo* info) override;
    unsigned draggingUpdated(DraggingInfo* info) override;
    // YES for the drop types; formulas and records only when dragged in this process.
    bool performDragOperation(DraggingInfo* info) override;
    // The first of: a formula substituted into the formula dropped upon (in place when the source
    // allows the generic operation, else into a copy below it); records as measurement points
    // (fitted into one formula at the drop), schematic plug-ins or record references; files as
    // pictures, as files of the picture dropped upon, or stored and referenced; image data; an
    // http or https address read in the background into the selection of the drop. The window
    // then comes to the front.
    void concludeDragOperation(DraggingInfo* info) override;
    // One file (dropped image data, a read address) placed at the selection as a dropped file is.
    void receiveFileWrapper(FileWrapper* wrapper, const String& filename, Point dropLocation, Pasteboard* pasteboard);
    // "EPS", "PDF", "JPG", "JPEG", "GIF", "PNG", "TIFF", "TIF".
    static const std::vector<std::string>& figureExtensions();
    // Whether a dropped address is still being read.
    bool isLoadingDroppedAddress() const { return addressLoadsUnderWay_ > 0; }

    // Marks, links and properties (SDMDocumentTextViewLinks.cpp) -------------------------------------
    // The selection (or "MARK" put at the caret) marked as a link's source in this view.
    void markSource(Object* sender);
    // The attachment at the caret (a formula, numbered first; a picture, graph or simulation) is
    // the target, else a selection outside titles asks for an address, else the section at the
    // caret is the target; the link is made in the view that marked its source.
    void createLink(Object* sender);
    // The first mark of the text becomes a link to the address or record; nothing without mark,
    // for a target of another database (a beep) or when the change check refuses.
    void completeLinkCreationWithURL(const String& url) override;
    void completeLinkCreationForTargetWithObjectID(OVGlobalID& objectID) override;
    void emphasize(Object* sender);
    void puretex(Object* sender);
    // At the caret: the properties of its run, then its link (with the link record) or its title.
    void removeProperty(Object* sender);

    // Write-back and saving (SDMDocumentTextViewSaving.cpp) -----------------------------------------
    void addAffectedSection(OVObject* section);
    void addAffectedSections(const std::vector<OVObject*>& sections) override;
    const std::vector<Ref<OVObject>>& sectionsToBePopulated() const { return sectionsToBePopulated_; }
    // The edits are being reverted: nothing is left to write back.
    void discardAffectedSections() { sectionsToBePopulated_.clear(); }
    void populateAffectedSectionsToEditingContext();
    void save(Object* sender);
    void saveToFile(Object* sender);
    void saveLink(Object* sender);
    void saveAs(Object* sender);
    void revert(Object* sender);

    // Section structure (SDMDocumentTextViewSections.cpp) -------------------------------------------
    void createSection(Object* sender);
    void upSection(Object* sender);
    void downSection(Object* sender);
    // The line of the index: from after the line feed before it to after the line feed ending it.
    static Range lineRangeAtIndex(const std::u16string& characters, size_t index);

private:
    void initialize();
    SDMDocumentTextViewDelegate* documentDelegate() const;
    bool changeAllowed(Range range) { return shouldChangeTextInRange(range, nullptr); }
    void tellLayoutManagersEdited(Range range);
    void deleteRange(Range range);
    // The new attachment in place of the selection.
    void placeAttachment(SDMTextAttachment& attachment, Range selection);
    // The record and its attachment placed at the selection; nil when refused.
    Ref<OVObject> placeFigure(const char* entityName, const char* carrierClassName, const char* elementName);
    void writeAndSaveDocumentFile(const String& path);
    void replaceSelectionByPastedText(Range selection, const AttributedString& pasted);
    // Every pasted formula is a record of its own: a copy, never the copied record.
    void giveFormulasRecords(const AttributedString& pasted);
    void replaceMarkByLink(Range marked, OVObject* target, const String* url);
    void setPropertyOverSelection(const char* property);
    // The character under the point (not the insertion point nearest to it).
    size_t characterIndexAtPoint(Point point) const;
    FBWindowController* openViewerOfDocument(OVObject& record);
    void followLink(OVObject& link, Range linkRange);
    void selectAndShow(Range range);
    // A new formula of the MathML (else of the source's) on a line of its own at the index.
    Ref<SDMFormulaCarrier> placeNewFormula(size_t at, const String& mathml, SDMFormulaCarrier& source);
    // The same after the source's whole line, ending that line first when it has no line feed.
    Ref<SDMFormulaCarrier> placeNewFormulaAfterLineOf(SDMFormulaCarrier& source, const String& mathml);
    void insertLineFeed(size_t at);
    bool writeDocumentFileReporting(const String& path);
    // NO when the delegate offers no types for the attachment.
    bool dragAttachmentAtIndex(size_t index, Event& event);
    // Where a drop goes: the selection when it began and the character under the pointer.
    struct DropPlace {
        Range selection;
        size_t dropIndex = 0;
    };
    DropPlace dropPlaceOf(DraggingInfo& info) const;
    void dropFormula(const String& identityText, DraggingInfo& info, size_t dropIndex);
    void dropRecords(DraggingInfo& info, const DropPlace& place);
    // The record reference in place of the range; the range after it, empty, or nil when refused.
    std::optional<Range> placeRecordReference(OVObject& record, Range range);
    // The fitted formula of the points pasted at the index.
    void pasteCurveFit(const Array& points, size_t index);
    // A dropped file's contents, its path (nil for dropped data) and its name.
    struct DroppedFile {
        Ref<FileWrapper> contents;
        Ref<String> path;
        Ref<String> name;
    };
    void dropFiles(const Array& paths, const DropPlace& place);
    void loadDroppedAddress(const String& address, const DropPlace& place);
    // The dropped files placed on the next pass of the run loop.
    void dropFilesLater(const Array& paths, const DropPlace& place);
    void cancelDropsWhenTheWindowCloses();
    // Address loads end, waiting drops are forgotten.
    void cancelAddressLoads();
    // Pictures one after another in place of the selection (the first in place of a picture
    // dropped upon); other files attached to a picture dropped upon, else stored and referenced
    // after the pictures.
    void placeDroppedFiles(const std::vector<DroppedFile>& files, const DropPlace& place);

    Ref<SDMTextAttachment> currentAttachment_;
    bool hideCursor_ = false;
    Ref<SDMStrokeManager> strokeManager_;
    Ref<OVEditingContext> editingContext_;
    std::vector<Ref<OVObject>> sectionsToBePopulated_;
    bool suppressModification_ = false;
    Point clickedMousePosition_ {};
    bool clickedOnAttachment_ = false;
    // The attachment a press landed on, while the mouse is down; and where the press was.
    std::optional<size_t> pressedAttachmentIndex_;
    Point pressLocation_ {};
    // Dropped files wait for the next pass (the drag has ended then, and panels may ask), dropped
    // addresses are read on threads: the loads end when the flag is set (the window closed, the
    // view went), and both are placed only while the token lives.
    std::shared_ptr<std::atomic<bool>> addressLoadsCancelled_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<int> pendingDropsToken_ = std::make_shared<int>(0);
    int addressLoadsUnderWay_ = 0;
    ObserverToken windowClosing_;
    // Formulas of this text that took new MathML from their records are laid out again and, where
    // the text may change, stored with it.
    ObserverToken formulasChangedInRecords_;
};
