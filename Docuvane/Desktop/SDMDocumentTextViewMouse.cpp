// The document text view's clicks: a click on a formula enters it at the clicked point, a click
// elsewhere leaves the formula being edited; a double click follows links (into the clone drawer
// or another document's window), edits address links, opens titles, inspectors and viewers and
// derives formulas. The view also scrolls to a record and selects it.
#include "Docuvane/Desktop/SDMDocumentTextView.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Desktop/SDMDocumentController.h"
#include "Docuvane/Desktop/SDMFigureInspectorController.h"
#include "Docuvane/Desktop/SDMFormulaInspectorController.h"
#include "Docuvane/Desktop/SDMTableInspectorController.h"
#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Docuvane/Documents/SDMDocumentQueries.h"
#include "Docuvane/Documents/SDMFigureCarrier.h"
#include "Docuvane/Documents/SDMTableCarrier.h"
#include "Docuvane/Documents/SDMTextStorage.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/RunLoop/DelayedPerforming.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/Panels/GetObjectNameController.h"

namespace {

// Bit masks tested against the event's modifier flags, one bit each: shift and command held
// together read as 0x120000.
constexpr uint64_t shiftFlag = 0x20000, optionFlag = 0x80000, commandFlag = 0x100000;

// Answers nullptr when the value is missing, is the null object or is not an OVObject. The result
// is a bare pointer that owns nothing, so something else, such as the record, must keep the value
// alive while it is used.
OVObject* objectForKey(OVObject& record, const char* key) { return as<OVObject>(nilForNull(record.valueForKey(*String::withUTF8(key))).get()); }

} // namespace

// Sorts a click by what lies under it, then leaves the formula being edited if the click was not
// on an attachment, and last queues the double click. With command held the first step is skipped:
// neither the attachment nor the inherited text handling sees the press, but a command double
// click still reaches mouseDoubleClicked.
void SDMDocumentTextView::mouseDown(Event* event)
{
    if (!event)
        return;
    // Holds the view until the method returns, since the delegate or the inherited handling may
    // let go of it on the way.
    Ref<SDMDocumentTextView> keep(this);
    // Kept in a field, in the view's own coordinates, because clickedOnCell and the delayed
    // mouseDoubleClicked read it later.
    clickedMousePosition_ = convertPointFromView(event->locationInWindow(), nullptr);
    // Both press fields start afresh with each click, so the state of an earlier click cannot
    // decide this one.
    clickedOnAttachment_ = false;
    pressedAttachmentIndex_.reset();
    const uint64_t flags = event->modifierFlags();
    if (!(flags & commandFlag)) {
        size_t index = 0;
        Ref<SDMTextAttachment> attachment = attachmentAtPoint(clickedMousePosition_, index);
        if (!attachment) {
            TextView::mouseDown(event);
        } else if (SDMDocumentTextViewDelegate* delegate = documentDelegate(); delegate && event->clickCount() == 2) {
            // This path does not go through clickedOnCell, so the flag is set here; otherwise the
            // check below would leave the current attachment right after the delegate handled the
            // double click.
            clickedOnAttachment_ = true;
            delegate->textViewDoubleClickedOnCellAtIndex(*this, *attachment, index);
        } else {
            clickedOnCell(*attachment, index);
            // Only the first click of a series records a press, with its place in window
            // coordinates, unlike clickedMousePosition_.
            if (event->clickCount() == 1) {
                pressedAttachmentIndex_ = index;
                pressLocation_ = event->locationInWindow();
            }
        }
    }
    if (!clickedOnAttachment_ && currentAttachment_)
        leaveAttachment();
    // With delay 0 the call runs from the run loop after this method has returned. The event is
    // not passed along, so its flags travel boxed in a Number. It is queued for double clicks on
    // attachments too, in addition to the delegate's call.
    if (event->clickCount() == 2)
        performSelector(*this, Selector("mouseDoubleClicked:"), Number::numberWithLongLong(static_cast<long long>(flags)).get(), 0);
}

// Makes the attachment the target of the click: a formula is entered, or stays entered, and gets
// the click in its own coordinates; anything else is selected as a single character. It relies on
// clickedMousePosition_, so mouseDown must have set that first.
void SDMDocumentTextView::clickedOnCell(SDMTextAttachment& attachment, size_t index)
{
    // Keeps the attachment alive while the calls below leave one attachment and enter another.
    Ref<SDMTextAttachment> keep(&attachment);
    clickedOnAttachment_ = true;
    auto* formula = as<SDMFormulaCarrier>(&attachment);
    if (!formula) {
        leaveAttachment();
        setSelectedRange(Range {index, 1});
        return;
    }
    // A formula already being edited is not entered again; the click then only moves within it.
    // Otherwise the old attachment is left before the selection moves and the new formula is
    // entered.
    if (currentFormula() != formula) {
        leaveAttachment();
        setSelectedRange(Range {index, 0});
        enterFormula(*formula, true);
    }
    // The formula's origin is that of the insertion point before its character: a click at (130,
    // 48) with an origin of (100, 40) is passed on as (30, 8). It is read after entering, so a
    // layout change made by entering is already included.
    const Rect before = insertionPointRectForCharacterIndex(index);
    formula->clickedOnPoint(Point {clickedMousePosition_.x - before.origin.x, clickedMousePosition_.y - before.origin.y});
}

// Turns the nearest gap between characters into the character under the point. A click on the
// right half of character 4 gives gap 5, which lies to the right of the point, so the answer is 4;
// on the left half gap 4 is itself the answer. Past the end of 10 characters, gap 10 becomes 9.
// Empty text answers 0, which is no valid character, so callers check the length.
size_t SDMDocumentTextView::characterIndexAtPoint(Point point) const
{
    const size_t insertion = characterIndexForInsertionAtPoint(point);
    if (insertion > 0 && (insertion >= textStorage().length() || insertionPointRectForCharacterIndex(insertion).origin.x > point.x))
        return insertion - 1;
    return insertion;
}

// Tries the meanings of a double click in a fixed order, the first match winning: shift on a
// title, then a link, then the kind of attachment. It works from the position stored by mouseDown.
void SDMDocumentTextView::mouseDoubleClicked(Number* flagsNumber)
{
    TextStorage& storage = textStorage();
    if (storage.length() == 0)
        return;
    Ref<SDMDocumentTextView> keep(this);
    const uint64_t flags = flagsNumber ? static_cast<uint64_t>(flagsNumber->longLongValue()) : 0;
    size_t index = 0;
    Ref<SDMTextAttachment> attachment = attachmentAtPoint(clickedMousePosition_, index);
    if (!attachment)
        index = characterIndexAtPoint(clickedMousePosition_);
    // A shift double click on a title ends here even when no section is found, so a link inside
    // the title is not followed with shift held.
    if ((flags & shiftFlag) && sectionTitleAtIndex(storage, index)) {
        if (OVObject* section = sectionAtIndex(storage, index))
            openViewerOfDocument(*section);
        return;
    }
    Range linkRange;
    // Links come before attachments, so a formula or figure inside a link follows the link. The
    // range covers the whole run of the link, which followLink needs to replace it.
    if (auto* link = as<OVObject>(attributeAtIndexLongestEffectiveRange(storage, SDMLinkAttributeName(), index, linkRange))) {
        followLink(*link, linkRange);
        return;
    }
    if (!attachment)
        return;
    if (auto* formula = as<SDMFormulaCarrier>(attachment.get())) {
        // Shift with command opens the inspector, and shift without option or command asks for the
        // graph. Every other combination makes a copy, including shift with option, where only
        // option and command are passed on.
        const bool shift = flags & shiftFlag, option = flags & optionFlag, command = flags & commandFlag;
        if (shift && !option && command) {
            formula->setObserver(this);
            // A carrier without a formula record has no context of its own, so the view's is used.
            SDMFormulaInspectorController::controller().setFormulaCarrier(formula, formula->formula() ? formula->formula()->editingContext() : editingContext());
            SDMFormulaInspectorController::controller().showMainWin();
        } else if (shift && !option) {
            graphOfMappingFormula(*formula, index);
        } else {
            insertCopyBelowFormula(*formula, option, command);
        }
        return;
    }
    if (auto* figure = as<SDMFigureCarrier>(attachment.get())) {
        SRLog("We have an %@", figure);
        OVObject* record = figure->textObject();
        // Tested before the plug-in case, so command and shift open the inspector for plug-ins as
        // well. Without them a figure that is not a plug-in does nothing here.
        if ((flags & commandFlag) && (flags & shiftFlag)) {
            figure->setObserver(this);
            SDMFigureInspectorController::controller().setFigureCarrier(figure, record ? record->editingContext() : editingContext());
            SDMFigureInspectorController::controller().showMainWin();
        } else if (as<SDMPlugInCarrier>(figure)) {
            figure->setObserver(this);
            // The key is asked only of a record of this entity; for other records the component
            // stays null.
            OVObject* component = record && record->isKindOfEntityNamed(*"Schematics_SchematicTextPlugIn"_s) ? objectForKey(*record, "backTo_SchematicComponent_textPlugIns") : nullptr;
            if (component) {
                openViewerOfDocument(*component);
            } else {
                Application::beep();
                SRLog("Ouch, we have to do something here!");
            }
        }
        return;
    }
    // Tables open their inspector whatever modifiers are held.
    if (auto* table = as<SDMTableCarrier>(attachment.get())) {
        table->setObserver(this);
        OVObject* record = table->textObject();
        SDMTableInspectorController::controller().setTableCarrier(table, record ? record->editingContext() : editingContext());
        SDMTableInspectorController::controller().showMainWin();
    }
}

// Answers nullptr when the view has no window or the window's delegate is not an
// FBMarkupController, so callers that use the viewer must check it.
FBWindowController* SDMDocumentTextView::openViewerOfDocument(OVObject& record)
{
    auto* markupController = window() ? as<FBMarkupController>(window()->delegate()) : nullptr;
    return markupController ? markupController->openViewerForObject(&record, nullptr, true) : nullptr;
}

// Decides by the link's target: a place in this document is shown in the clone view, a place in
// another document in that document's viewer, and a bibliography record in a viewer of its own. A
// link that fits none of these is treated as an address to edit.
void SDMDocumentTextView::followLink(OVObject& link, Range linkRange)
{
    // Holds the link while windows open, the panel runs and the records of its range are removed.
    Ref<OVObject> keepLink(&link);
    OVObject* target = objectForKey(link, "target");
    OVObject* document = target ? documentForTarget(*target) : nullptr;
    if (document) {
        if (document == section()) {
            if (auto* controller = as<SDMDocumentController>(delegate()); !controller || !controller->presentTargetInCloneView(target))
                Application::beep();
            return;
        }
        FBWindowController* viewer = openViewerOfDocument(*document);
        // Each step of this chain may come out null, and all of them end in the same beep as a
        // target that is not found in the opened text.
        auto* owner = viewer ? as<SDMDocumentController>(as<FBMarkupController>(viewer)->filesOwner()) : nullptr;
        SDMDocumentTextView* shown = owner ? owner->textView() : nullptr;
        if (!shown || !shown->scrollToTarget(*target))
            Application::beep();
        return;
    }
    if (target && target->isKindOfEntityNamed(*"SDM_Bibliography"_s)) {
        openViewerOfDocument(*target);
        return;
    }
    auto* url = as<String>(nilForNull(link.valueForKey(*"url"_s)).get());
    if (!url || url->length() == 0) {
        SRLog("link has no target :-(");
        return;
    }
    const Ref<Object> answer = GetObjectNameController::controller().runWithTitle(&*"URL"_s, url, &*"URL"_s);
    auto* newURL = as<String>(answer.get());
    // Asked after the panel but before anything is touched, so a cancelled panel or a refused
    // change leaves the old link as it was.
    if (!newURL || !changeAllowed(linkRange))
        return;
    // The new link takes the text: the old record leaves its section.
    if (SDMTextStorage* document = documentStorage())
        SDMSection::removeDatabaseObjectsInAttributedString(*document, linkRange);
    // The closing call is given the address but no range, so the link's run is selected
    // beforehand.
    setSelectedRange(linkRange);
    markSource(nullptr);
    completeLinkCreationWithURL(*newURL);
}

// Finds the root section of the document that holds the target: directly for a section, through
// the owning section for the listed text objects. Other entities answer nullptr, which sends
// followLink on to its remaining cases.
OVObject* SDMDocumentTextView::documentForTarget(OVObject& target)
{
    if (target.isKindOfEntityNamed(*"SDM_Section"_s))
        return SDMSection::rootSectionForSection(&target);
    for (const char* kind : {"SDM_Formula", "SDM_Image", "SDM_FunctionGraph2D", "SDM_DifferentialSimulation"})
        if (target.isKindOfEntityNamed(*String::withUTF8(kind)))
            return SDMSection::rootSectionForSection(objectForKey(target, "backTo_Section_textObjects"));
    return nullptr;
}

// Covers the same entities as documentForTarget, and a kind added to one needs adding to the
// other. False means nothing was selected, and followLink beeps.
bool SDMDocumentTextView::scrollToTarget(OVObject& target)
{
    if (target.isKindOfEntityNamed(*"SDM_Section"_s))
        return scrollToAndSelectSection(target);
    if (target.isKindOfEntityNamed(*"SDM_Formula"_s))
        return scrollToAndSelectFormula(target);
    for (const char* kind : {"SDM_Image", "SDM_FunctionGraph2D", "SDM_DifferentialSimulation"})
        if (target.isKindOfEntityNamed(*String::withUTF8(kind)))
            return scrollToAndSelectFigure(target);
    return false;
}

bool SDMDocumentTextView::scrollToAndSelectSection(OVObject& section)
{
    const Range range = SDMSection::rangeOfSection(&section, false, textStorage());
    if (range.length == 0)
        return false;
    // Only the start is used, so a section at {40, 25} gets the cursor at 40 and none of its text
    // is selected.
    selectAndShow(Range {range.location, 0});
    return true;
}

bool SDMDocumentTextView::scrollToAndSelectFormula(OVObject& formula)
{
    SRLog("scrollToAndSelectFormula %@", &formula);
    auto* carrier = as<SDMTextAttachment>(formulaCarrierForFormula(textStorage(), formula));
    // A missing carrier is turned into the not-found range, so one test covers both a formula
    // without a carrier and a carrier that is not in the text.
    const Range range = carrier ? rangeOfTextAttachment(textStorage(), *carrier) : Range {SDMNotFound, 0};
    if (range.location == SDMNotFound)
        return false;
    selectAndShow(range);
    return true;
}

bool SDMDocumentTextView::scrollToAndSelectFigure(OVObject& figure)
{
    SDMFigureCarrier* carrier = figureCarrierForFigure(textStorage(), figure);
    const Range range = carrier ? rangeOfTextAttachment(textStorage(), *carrier) : Range {SDMNotFound, 0};
    if (range.location == SDMNotFound)
        return false;
    selectAndShow(range);
    return true;
}

void SDMDocumentTextView::selectAndShow(Range range)
{
    // Without a window there is no focus to take, but the selection is still set.
    if (Window* shownIn = window())
        shownIn->makeFirstResponder(this);
    // Setting the editor's cursor scrolls it into view.
    setSelectedRange(range);
}
