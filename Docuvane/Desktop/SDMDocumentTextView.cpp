// The document text view: its context, editability, formulas entered and left, the relayout
// protocols, keys and typing attributes, attachments double-clicked and copied.
#include "Docuvane/Desktop/SDMDocumentTextView.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Desktop/SDMFormulaInspectorController.h"
#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Docuvane/Documents/SDMDocumentQueries.h"
#include "Docuvane/Documents/SDMSection.h"
#include "Docuvane/Documents/SDMTextStorage.h"
#include "Docuvane/Formulas/Entry/SDMStrokeManager.h"
#include "Docuvane/Formulas/Keyboard/SDMStroke.h"
#include "Docuvane/Formulas/Parts/SDMPart.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/RunLoop/DelayedPerforming.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Graphics/Text/ParagraphStyle.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Text/LayoutManager.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/FormWindows/FBMarkupController.h"

#include <algorithm>
#include <cmath>
#include <string_view>

// Lets a user edit rich text that has formulas and other attachments embedded in it. A key goes
// through the stroke manager, then to the formula being edited, and reaches the text only when no
// formula is current. Entering a formula makes it currentAttachment_, sets this view as its
// observer and hides the insertion point; leaving it reverses these steps and posts a
// notification. Edits first ask whether a change is allowed and report it with didChangeText at
// the end. Section, editing context and pasteboard types come from the delegate, so much of the
// view does nothing without one.
DEFINE_NOTIFICATION_NAME(SDMLeftFormulaNotification);

// Binds selector names to methods for menu items and for callers that work by name. Names can
// differ from the methods: "copy:" runs copyToGeneral and "paste:" runs pasteFromGeneral. The cast
// on leaveAttachment picks the overload without arguments. A command registered here also makes
// respondsToSelector true, which validateMenuItem relies on in its last step.
DEFINE_CLASS(SDMDocumentTextView, TextView,
    c.method("setEditable:", &SDMDocumentTextView::setEditable);
    c.method("activateCursor:", &SDMDocumentTextView::activateCursor);
    c.method("leaveAttachment", static_cast<void (SDMDocumentTextView::*)()>(&SDMDocumentTextView::leaveAttachment));
    c.method("invalidateSelectedRange", &SDMDocumentTextView::invalidateSelectedRange);
    c.method("identifierContext", &SDMDocumentTextView::identifierContext);
    c.method("createFormula:", &SDMDocumentTextView::createFormula);
    c.method("createFunctionGraph2D:", &SDMDocumentTextView::createFunctionGraph2D);
    c.method("createDifferentialSimulation:", &SDMDocumentTextView::createDifferentialSimulation);
    c.method("createTable:", &SDMDocumentTextView::createTable);
    c.method("createSchematic:", &SDMDocumentTextView::createSchematic);
    c.method("createSchematicTextPlugInForSchematicComponent:", &SDMDocumentTextView::createSchematicTextPlugInForSchematicComponent);
    c.method("zoomIn:", &SDMDocumentTextView::zoomIn);
    c.method("zoomOut:", &SDMDocumentTextView::zoomOut);
    c.method("undo:", &SDMDocumentTextView::undo);
    c.method("redo:", &SDMDocumentTextView::redo);
    c.method("showAttrString:", &SDMDocumentTextView::showAttrString);
    c.method("generateHTML", &SDMDocumentTextView::generateHTML);
    c.method("printLaTeX", &SDMDocumentTextView::printLaTeX);
    c.method("showFinder", &SDMDocumentTextView::showFinder);
    c.method("findNext", &SDMDocumentTextView::findNext);
    c.method("findPrevious", &SDMDocumentTextView::findPrevious);
    c.method("showTOC:", &SDMDocumentTextView::showTOC);
    c.method("showContext:", &SDMDocumentTextView::showContext);
    c.method("showAbstract:", &SDMDocumentTextView::showAbstract);
    c.method("showClone:", &SDMDocumentTextView::showClone);
    c.method("populateAffectedSectionsToEditingContext", &SDMDocumentTextView::populateAffectedSectionsToEditingContext);
    c.method("save:", &SDMDocumentTextView::save);
    c.method("saveToFile:", &SDMDocumentTextView::saveToFile);
    c.method("saveLink:", &SDMDocumentTextView::saveLink);
    c.method("saveAs:", &SDMDocumentTextView::saveAs);
    c.method("revert:", &SDMDocumentTextView::revert);
    c.method("createSection:", &SDMDocumentTextView::createSection);
    c.method("upSection:", &SDMDocumentTextView::upSection);
    c.method("downSection:", &SDMDocumentTextView::downSection);
    c.method("copy:", &SDMDocumentTextView::copyToGeneral);
    c.method("copyA:", &SDMDocumentTextView::copyA);
    c.method("copyB:", &SDMDocumentTextView::copyB);
    c.method("copyC:", &SDMDocumentTextView::copyC);
    c.method("cut:", &SDMDocumentTextView::cut);
    c.method("paste:", &SDMDocumentTextView::pasteFromGeneral);
    c.method("pasteA:", &SDMDocumentTextView::pasteA);
    c.method("pasteB:", &SDMDocumentTextView::pasteB);
    c.method("pasteC:", &SDMDocumentTextView::pasteC);
    c.method("markSource:", &SDMDocumentTextView::markSource);
    c.method("createLink:", &SDMDocumentTextView::createLink);
    c.method("emphasize:", &SDMDocumentTextView::emphasize);
    c.method("puretex:", &SDMDocumentTextView::puretex);
    c.method("removeProperty:", &SDMDocumentTextView::removeProperty);
    c.method("mouseDoubleClicked:", &SDMDocumentTextView::mouseDoubleClicked);
    c.adopts<DraggingDestination>(););

namespace {

// Both codes are compared with the event's keyCode, not with its characters, so a modifier that
// changes the character typed does not matter.
constexpr uint16_t deleteKeyCode = 51;
constexpr uint16_t letterKKeyCode = 40;

// The bounds test comes first, so an index at or past the end gives false instead of reading
// outside the string.
bool isLineFeedAt(const AttributedString& text, size_t index) { return index < text.length() && text.string()->characters()[index] == u'\n'; }

} // namespace

// Walks outwards from the index to the line feeds on both sides. In "ab\ncd", index 1 gives {0, 3}
// and index 3 gives {3, 2}. An index past the end is clamped to the length, so index 9 also gives
// {3, 2}; behind a final line feed the result is empty.
Range SDMDocumentTextView::lineRangeAtIndex(const std::u16string& characters, size_t index)
{
    size_t start = std::min(index, characters.size());
    while (start > 0 && characters[start - 1] != u'\n')
        --start;
    size_t end = std::min(index, characters.size());
    while (end < characters.size() && characters[end] != u'\n')
        ++end;
    // A line feed belongs to the line it ends. The last line may have none, and then the range
    // stops at the end of the text.
    if (end < characters.size())
        ++end;
    return Range {start, end - start};
}

SDMDocumentTextView::SDMDocumentTextView() : TextView() { initialize(); }

SDMDocumentTextView::SDMDocumentTextView(Rect frame) : TextView(frame) { initialize(); }

SDMDocumentTextView::SDMDocumentTextView(Rect frame, TextContainer& container) : TextView(frame, container) { initialize(); }

SDMDocumentTextView::~SDMDocumentTextView()
{
    // Delayed requests and address loads still under way would otherwise call back into a
    // destroyed view.
    cancelPreviousPerformRequestsWithTarget(*this);
    cancelAddressLoads();
    SDMSection::unsetMarkedTextView(this);
    // The formula can outlive the view in its storage, so it must not go on reporting to this
    // observer.
    if (auto* formula = currentFormula())
        formula->setObserver(nullptr);
}

// Shared by the three constructors, so each way of making the view gives it a stroke manager, the
// drop types and the formula observation.
void SDMDocumentTextView::initialize()
{
    strokeManager_ = make<SDMStrokeManager>();
    registerForDraggedTypes(*Array::withObjects({"SDMFormulaPboardType"_s, "OVObjectsPboardType"_s, String::withUTF8(PasteboardType::Filenames),
        String::withUTF8(PasteboardType::URL), String::withUTF8(PasteboardType::PNG), "public.jpg"_s, String::withUTF8(PasteboardType::TIFF)}));
    // The handler captures this view, so the observation is held in a member and has to end with
    // the view.
    formulasChangedInRecords_ = NotificationCenter::defaultCenter().observe(&SDMFormulaChangedInRecordNotification, nullptr, [this](Notification& notification) {
        auto* formula = as<SDMFormulaCarrier>(notification.object().get());
        // The observation names no particular formula, so those that are not in this view's
        // storage are dropped here. If changes are not allowed, the formula is still laid out
        // again, but nothing is reported or encoded as an edit.
        if (formula && rangeOfTextAttachment(textStorage(), *formula).location != SDMNotFound)
            relayoutFormula(*formula, changeAllowed(Range {SDMNotFound, 0}));
    });
}

// Null when there is no delegate or when it does not implement the document interface; callers
// have to test for it.
SDMDocumentTextViewDelegate* SDMDocumentTextView::documentDelegate() const { return dynamic_cast<SDMDocumentTextViewDelegate*>(delegate()); }

// A context set explicitly wins over that of the section. The result is null when neither exists.
OVEditingContext* SDMDocumentTextView::editingContext() const
{
    if (editingContext_)
        return editingContext_.get();
    OVObject* root = section();
    return root ? root->editingContext() : nullptr;
}

void SDMDocumentTextView::setEditingContext(OVEditingContext* context) { editingContext_ = context; }

OVObject* SDMDocumentTextView::section() const
{
    SDMDocumentTextViewDelegate* delegate = documentDelegate();
    return delegate ? delegate->section() : nullptr;
}

// Returns the section's identifier context record and creates it on first request, so a plain
// look-up can change the editing context. Null when the section, its context or the entity is
// absent, or when the insertion fails.
OVObject* SDMDocumentTextView::identifierContext()
{
    OVObject* root = section();
    if (!root)
        return nullptr;
    // An unset relationship may arrive as a Null object, which nilForNull turns into nil before
    // the cast.
    if (auto* existing = as<OVObject>(nilForNull(root->valueForKey(*"identifierContext"_s)).get()))
        return existing;
    OVEditingContext* context = root->editingContext();
    auto entity = context ? context->entityNamed(*"SDM_IdentifierContext"_s, false) : nullptr;
    auto record = entity ? context->createObjectForEntity(entity.get()) : nullptr;
    if (!record || !context->insertObject(*record))
        return nullptr;
    // Linked only after the insertion has succeeded, so the section never refers to a record its
    // context refused.
    root->takeValueForKey(record.get(), "identifierContext"_s.get());
    return record.get();
}

SDMTextStorage* SDMDocumentTextView::documentStorage() const { return as<SDMTextStorage>(&textStorage()); }

// Sets only this view's own flag and does not call TextView. With the flag set,
// shouldChangeTextInRange refuses every change and handleKeyDown consumes keys pressed without
// Command.
void SDMDocumentTextView::setEditable(bool editable) { suppressModification_ = !editable; }

bool SDMDocumentTextView::shouldChangeTextInRange(Range range, const String* replacement)
{
    return !suppressModification_ && TextView::shouldChangeTextInRange(range, replacement);
}

// The flag is stored inverted, and the insertion point is updated at once so that the change shows
// without waiting for the next event.
void SDMDocumentTextView::activateCursor(bool activate)
{
    hideCursor_ = !activate;
    updateInsertionPointStateAndRestartTimer(true);
}

// The order of the tests decides the answer: edits in a document that is not editable, then
// TextView, then the delegate, then the forwarded commands, and last the view's own selectors.
bool SDMDocumentTextView::validateMenuItem(MenuItem* item)
{
    static const std::string_view edits[] = {"cut:", "paste:", "pasteA:", "pasteB:", "pasteC:"};
    // Must come before TextView is asked, because a yes from there returns at once and would
    // enable cutting or pasting in a document that is not editable.
    if (const std::optional<Selector> edit = item ? item->action() : std::nullopt;
        edit && !isDocumentEditable() && std::find(std::begin(edits), std::end(edits), edit->name()) != std::end(edits))
        return false;
    if (TextView::validateMenuItem(item))
        return true;
    const std::optional<Selector> action = item ? item->action() : std::nullopt;
    if (!action)
        return false;
    if (Object* delegateObject = delegate(); delegateObject && delegateObject->respondsToSelector(*action))
        return true;
    // The commands passed on to the window's controller wait for it; the view's own are there.
    static const std::string_view forwarded[] = {"generateHTML", "printLaTeX", "showFinder", "findNext", "findPrevious", "showTOC:", "showContext:", "showAbstract:", "showClone:"};
    // These selectors are registered in DEFINE_CLASS, so without this test the last line would
    // enable them even when the delegate does not answer them.
    if (std::find(std::begin(forwarded), std::end(forwarded), action->name()) != std::end(forwarded))
        return false;
    return action->name() == "copy:" || respondsToSelector(*action);
}

// False for an attachment that is not a formula, which tells the key handling that nothing was
// entered.
bool SDMDocumentTextView::enterAttachment(SDMTextAttachment& attachment, bool fromLeft)
{
    auto* formula = as<SDMFormulaCarrier>(&attachment);
    if (!formula)
        return false;
    enterFormula(*formula, fromLeft);
    return true;
}

// Sets up everything leaveFormula later takes down, so the two have to be changed together. The
// side comes from the arrow key: the right arrow enters from the left, the left arrow from the
// right.
void SDMDocumentTextView::enterFormula(SDMFormulaCarrier& formula, bool fromLeft)
{
    Ref<SDMFormulaCarrier> keep(&formula);
    formula.setObserver(this);
    formula.setStatus(fromLeft ? SDMPart::FocusedFromLeft : SDMPart::FocusedFromRight);
    currentAttachment_ = &formula;
    SDMFormulaInspectorController::controller().setFormulaCarrier(&formula, editingContext());
    // Only an SDMTextStorage has an identifier dictionary; with another storage the formula keeps
    // the classes it has.
    if (SDMTextStorage* storage = documentStorage())
        formula.setIdentifierClassesWithIdentifierDic(storage->identifierDic());
    formula.addObserversInParts();
    activateCursor(false);
    // Redrawn last, when status and identifier classes are already in place.
    formula.redrawFormula();
}

void SDMDocumentTextView::leaveFormula(SDMFormulaCarrier* formula)
{
    if (!formula)
        return;
    // currentAttachment_ may hold the last reference and is cleared below, while the formula is
    // still needed for the notification.
    Ref<SDMFormulaCarrier> keep(formula);
    // Passing false renews the layout only: leaving a formula does not count as a change of the
    // text, so no permission is asked and nothing is encoded.
    relayoutFormula(*formula, false);
    formula->setStatus(SDMPart::Inactive);
    formula->removeObserversInParts();
    formula->setObserver(nullptr);
    currentAttachment_ = nullptr;
    SDMFormulaInspectorController::controller().setFormulaCarrier(nullptr, nullptr);
    activateCursor(true);
    // Posted when the state is fully reset, so an observer finds no current formula and may enter
    // another one.
    NotificationCenter::defaultCenter().postNotificationName(SDMLeftFormulaNotification, formula, nullptr);
}

// Puts the insertion point beside the attachment: for one at index 7, location 7 to the left and 8
// to the right. If the attachment is no longer in the storage, the formula is still left but the
// selection stays.
void SDMDocumentTextView::leaveAttachment(SDMTextAttachment& attachment, bool toLeft)
{
    Ref<SDMTextAttachment> keep(&attachment);
    if (auto* formula = as<SDMFormulaCarrier>(&attachment))
        leaveFormula(formula);
    const Range range = rangeOfTextAttachment(textStorage(), attachment);
    if (range.location == SDMNotFound)
        return;
    setSelectedRange(Range {toLeft ? range.location : range.location + 1, 0});
}

void SDMDocumentTextView::leaveAttachment()
{
    // The local reference keeps the attachment alive while leaveFormula clears the member. The
    // insertion point lands behind the attachment.
    if (Ref<SDMTextAttachment> current = currentAttachment_)
        leaveAttachment(*current, false);
}

SDMFormulaCarrier* SDMDocumentTextView::currentFormula() const { return as<SDMFormulaCarrier>(currentAttachment_.get()); }

MutableAttributedString* SDMDocumentTextView::formulaText() { return &textStorage(); }

// Reports an attribute edit with a length change of 0, so the layout managers lay the range out
// again although no character has changed.
void SDMDocumentTextView::tellLayoutManagersEdited(Range range)
{
    TextStorage& storage = textStorage();
    for (Object* each : storage.layoutManagers()) {
        if (auto* manager = dynamic_cast<TextLayoutManager*>(each))
            manager->textStorageEdited(storage, MutableAttributedString::EditedAttributes, range, 0, range);
    }
}

// With edited false it only renews the layout and works in a view that refuses changes. With
// edited true it needs permission, reports the change and sees to the encoding of the sections.
void SDMDocumentTextView::relayoutFormula(SDMFormulaCarrier& formula, bool edited)
{
    TextStorage& storage = textStorage();
    const Range range = rangeOfTextAttachment(storage, formula);
    if (range.location == SDMNotFound)
        return;
    // The location SDMNotFound asks whether changes are allowed without naming any characters.
    if (edited && !changeAllowed(Range {SDMNotFound, 0}))
        return;
    tellLayoutManagersEdited(range);
    if (!edited)
        return;
    didChangeText();
    OVEditingContext* context = editingContext();
    // While the context has unsaved changes, the sections touched are only noted as affected;
    // otherwise the range is encoded right away.
    if (context && context->hasChanges())
        addAffectedSections(sectionsInEditedRange(storage, range));
    else
        SDMSection::encodeAttributedString(storage, range);
}

// Unlike relayoutFormula it asks for permission in both cases; edited decides only whether the
// range is encoded. An empty range does nothing.
void SDMDocumentTextView::relayoutRange(Range range, bool edited)
{
    if (range.length == 0 || !changeAllowed(Range {SDMNotFound, 0}))
        return;
    tellLayoutManagersEdited(range);
    didChangeText();
    if (edited)
        SDMSection::encodeAttributedString(textStorage(), range);
}

// Renews the layout and reports the change, but encodes nothing. An attachment that is not in the
// storage is logged and skipped.
void SDMDocumentTextView::relayoutTextAttachment(SDMTextAttachment& attachment)
{
    TextStorage& storage = textStorage();
    const Range range = rangeOfTextAttachment(storage, attachment);
    if (range.location == SDMNotFound) {
        SRLog("Ups %@ not found in %@", &attachment, &storage);
        return;
    }
    if (!changeAllowed(range))
        return;
    tellLayoutManagersEdited(range);
    didChangeText();
}

// For an attachment outside the storage the question is asked without a range instead of being
// refused outright.
bool SDMDocumentTextView::shouldChangeTextOfAttachment(SDMTextAttachment& attachment)
{
    const Range range = rangeOfTextAttachment(textStorage(), attachment);
    return changeAllowed(range.location == SDMNotFound ? Range {SDMNotFound, 0} : range);
}

void SDMDocumentTextView::invalidateSelectedRange()
{
    if (!changeAllowed(Range {SDMNotFound, 0}))
        return;
    TextStorage& storage = textStorage();
    const Range selection = selectedRange();
    // Only the attachment at the start of the selection is looked at. At the end of the text there
    // is no character to ask, so the result is null.
    auto* attachment = selection.location < storage.length()
        ? as<TextAttachment>(storage.attributeAtIndex(*String::withUTF8(AttachmentAttributeName), selection.location, nullptr))
        : nullptr;
    for (Object* each : storage.layoutManagers()) {
        auto* manager = as<LayoutManager>(each);
        if (!manager || !attachment || !attachment->attachmentCell())
            continue;
        const Size shown = manager->attachmentSizeForGlyphAtIndex(selection.location).value_or(attachment->attachmentCell()->cellSize());
        manager->setAttachmentSize(Size {shown.width / 2, shown.height / 2}, Range {selection.location, 1});
    }
    tellLayoutManagersEdited(selection);
    didChangeText();
}

// True means the key is used up and keyDown must not pass it on. The formula comes first, then
// entering a neighbouring formula with an arrow, and the rest is left to the text.
bool SDMDocumentTextView::handleKeyDown(Event& event)
{
    Ref<String> characters = event.characters();
    const uint64_t flags = event.modifierFlags();
    // The stroke manager is given each key before any of the returns below, also those pressed
    // with Command, and is told whether an attachment is current.
    Ref<SDMStroke> stroke = strokeManager_->strokeForKeyDown(*characters, currentAttachment_ != nullptr, static_cast<uint32_t>(flags));
    // Held by a reference because handling the stroke can leave the formula, which clears
    // currentAttachment_; the pointer is compared again afterwards.
    Ref<SDMFormulaCarrier> formula(currentFormula());
    // Tested before the flag for changes, so Command shortcuts still work in a view that is not
    // editable. Without a formula they go on to TextView.
    if (flags & CommandKeyMask)
        return formula ? formula->handleCommand(*characters) : false;
    if (suppressModification_)
        return true;
    if (formula && formula->handleStroke(stroke.get()))
        return true;
    // A key may yield no stroke; the code is then 0.
    const char16_t code = stroke ? stroke->strokecode() : 0;
    // The formula may have been left by its Return or Escape.
    if (formula && currentFormula() == formula.get()) {
        // An arrow the formula did not use itself means the cursor is at its edge, so the formula
        // is left on that side. Other unused keys are swallowed.
        if (code == SDMStroke::LeftArrow)
            leaveAttachment(*formula, true);
        else if (code == SDMStroke::RightArrow)
            leaveAttachment(*formula, false);
        return true;
    }
    // No key reaches the text while a formula is current, also the one that left it.
    if (formula)
        return true;
    const Range selection = selectedRange();
    if (code == SDMStroke::LeftArrow) {
        if (selection.location > 0) {
            if (SDMTextAttachment* before = textAttachementAtIndex(textStorage(), selection.location - 1))
                enterAttachment(*before, false);
        }
        return false;
    }
    if (code == SDMStroke::RightArrow && selection.location < textStorage().length()) {
        // The character behind the insertion point has the index of the selection itself, hence
        // the test against the length. A formula there is entered from its left side.
        if (SDMTextAttachment* at = textAttachementAtIndex(textStorage(), selection.location))
            return enterAttachment(*at, true);
    }
    return false;
}

// Deletes through the same steps as a typed edit: permission first, then one bracketed edit of the
// storage, then the report. A refusal leaves text and selection as they were.
void SDMDocumentTextView::deleteRange(Range range)
{
    if (!changeAllowed(range))
        return;
    TextStorage& storage = textStorage();
    storage.beginEditing();
    storage.replaceCharactersInRange(range, *String::string());
    storage.endEditing();
    // The old selection may now reach past the end. Deleting {4, 6} from ten characters leaves
    // four, and the insertion point goes to 4.
    setSelectedRange(Range {range.location, 0});
    didChangeText();
}

void SDMDocumentTextView::keyDown(Event* event)
{
    if (!event)
        return;
    // Handling a key can run code that releases the view, so it is kept alive until the method
    // returns.
    Ref<SDMDocumentTextView> keep(this);
    if (handleKeyDown(*event))
        return;
    const Range selection = selectedRange();
    // Only a selection is deleted here; with an empty one the delete key goes on to TextView.
    if (selection.length > 0 && event->keyCode() == deleteKeyCode) {
        deleteRange(selection);
        return;
    }
    // Control-K deletes from the insertion point through the line feed, joining the next line. In
    // "ab\ncd" at 1 the line is {0, 3}, so {1, 2} goes and "acd" remains. At the very end of the
    // text nothing is deleted, but the key is still used up.
    if (selection.length == 0 && (event->modifierFlags() & ControlKeyMask) && event->keyCode() == letterKKeyCode) {
        const Range line = lineRangeAtIndex(textStorage().string()->characters(), selection.location);
        const size_t start = std::max(selection.location, line.location);
        if (line.end() > start)
            deleteRange(Range {start, line.end() - start});
        return;
    }
    TextView::keyDown(event);
}

// Starts from TextView's attributes and corrects those that must not simply carry over from a
// neighbouring character: formula, paragraph style and mark are dropped, while link, section,
// title and property depend on the position.
Ref<Dictionary> SDMDocumentTextView::typingAttributes() const
{
    auto attributes = as<MutableDictionary>(TextView::typingAttributes()->mutableCopy());
    attributes->removeObjectForKey(SDMFormulaAttributeName());
    attributes->removeObjectForKey(*String::withUTF8(ParagraphStyleAttributeName));
    attributes->removeObjectForKey(SDMMarkAttributeName());
    TextStorage& text = textStorage();
    const Range selection = selectedRange();
    const size_t location = selection.location;
    const size_t end = selection.end();
    if (text.length() == 0) {
        attributes->removeObjectForKey(SDMSectionAttributeName());
        attributes->removeObjectForKey(SDMSectionTitleAttributeName());
    } else {
        // Typing at the end of a link does not extend it.
        if (attributes->objectForKey(SDMLinkAttributeName()) && (end >= text.length() || !text.attributeAtIndex(SDMLinkAttributeName(), end, nullptr)))
            attributes->removeObjectForKey(SDMLinkAttributeName());
        // The character behind the insertion point gives the section, and the one before it serves
        // when there is none, as at the end of the text.
        OVObject* section = location < text.length() ? sectionAtIndex(text, location) : nullptr;
        if (!section && location > 0)
            section = sectionAtIndex(text, location - 1);
        const bool beforeInTitle = location > 0 && sectionTitleAtIndex(text, location - 1);
        // Text typed directly before a title belongs to what precedes it, not to the section the
        // title opens. With a title "Intro\n" at 10 to 15, location 10 takes the section of
        // character 9, and location 12 that of character 11, inside the title. At the start of the
        // document the delegate's section is used.
        if (location == 0 && sectionTitleAtIndex(text, 0))
            section = this->section();
        else if (location > 0 && ((location < text.length() && sectionTitleAtIndex(text, location)) || (beforeInTitle && !isLineFeedAt(text, location - 1))))
            section = sectionAtIndex(text, location - 1);
        if (section && attributes->objectForKey(SDMSectionAttributeName()) != section)
            attributes->setObjectForKey(section, SDMSectionAttributeName());
        // A title grows only when typing inside it or at its end before the line feed. Behind the
        // line feed a new line begins, and it is ordinary text.
        if (beforeInTitle && !isLineFeedAt(text, location - 1))
            attributes->setObjectForKey(text.attributeAtIndex(SDMSectionTitleAttributeName(), location - 1, nullptr), SDMSectionTitleAttributeName());
        else
            attributes->removeObjectForKey(SDMSectionTitleAttributeName());
    }
    // As with links, a property is kept only if the character behind the selection has it too, so
    // typing at its end does not extend it.
    if (end >= text.length() || !text.attributeAtIndex(SDMPropertyAttributeName(), end, nullptr))
        attributes->removeObjectForKey(SDMPropertyAttributeName());
    return attributes;
}

// Attachments under the mouse and on the pasteboard -----------------------------------------------

SDMTextAttachment* SDMDocumentTextView::attachmentAtPoint(Point point, size_t& index) const
{
    TextStorage& storage = textStorage();
    const std::u16string& characters = storage.string()->characters();
    const Ref<String> key = String::withUTF8(AttachmentAttributeName);
    // A click on an attachment's left half is nearest the insertion point before it, on its right
    // half the one after it; half its width further towards its other side lands behind (or
    // before) it only when the point lies inside it.
    const size_t nearest = characterIndexForInsertionAtPoint(point);
    // Take an attachment 40 wide at index 5. A click 10 from its left edge is nearest 5, and the
    // probe at 30 gives 6, so it is hit. A click 10 before the edge is also nearest 5, but its
    // probe at 10 gives 5 again and is rejected. The second pass mirrors this for the right half.
    for (const bool leftHalf : {true, false}) {
        if (!leftHalf && nearest == 0)
            continue;
        const size_t candidate = leftHalf ? nearest : nearest - 1;
        if (candidate >= characters.size() || characters[candidate] != AttachmentCharacter)
            continue;
        auto* attachment = as<SDMTextAttachment>(storage.attributeAtIndex(*key, candidate, nullptr));
        if (!attachment)
            continue;
        // The size as shown is used, not the attachment's own, because the point is measured in
        // the laid-out text.
        const double half = shownAttachmentSize(*attachment, candidate).width / 2;
        const Point probe {leftHalf ? point.x + half : point.x - half, point.y};
        if (characterIndexForInsertionAtPoint(probe) == (leftHalf ? candidate + 1 : candidate)) {
            index = candidate;
            return attachment;
        }
    }
    return nullptr;
}

// Sends these three commands to the methods behind "copy:", "cut:" and "paste:", so both routes
// behave alike.
void SDMDocumentTextView::performTextCommand(TextCommand command)
{
    switch (command) {
    case TextCommand::Copy:
        copyToGeneral(nullptr);
        return;
    case TextCommand::Cut:
        cut(nullptr);
        return;
    case TextCommand::Paste:
        pasteFromGeneral(nullptr);
        return;
    default:
        TextView::performTextCommand(command);
    }
}

// The delegate chooses the types and writes the data. False, with the pasteboard untouched, when
// there is no delegate, no attachment at the index or no type offered.
bool SDMDocumentTextView::writeAttachmentAtIndexToPasteboard(size_t index, Pasteboard& pasteboard)
{
    SDMDocumentTextViewDelegate* delegate = documentDelegate();
    auto* attachment = index < textStorage().length()
        ? as<SDMTextAttachment>(textStorage().attributeAtIndex(*String::withUTF8(AttachmentAttributeName), index, nullptr))
        : nullptr;
    Ref<Array> types = delegate && attachment ? delegate->textViewWritablePasteboardTypesForCellAtIndex(*this, *attachment, index) : nullptr;
    if (!types || types->count() == 0)
        return false;
    Ref<SDMTextAttachment> keep(attachment);
    // The types are announced before the delegate writes the data for each of them.
    pasteboard.addTypes(*types, nullptr);
    for (const Ref<Object>& type : *types)
        if (auto* name = as<String>(type.get()))
            delegate->textViewWriteCellAtIndexToPasteboardType(*this, *attachment, index, pasteboard, *name);
    return true;
}

void SDMDocumentTextView::mouseDragged(Event* event)
{
    // How far the pointer goes before a press on an attachment becomes its drag.
    constexpr double dragDistance = 4;
    // Both points are in window coordinates. From a press at (100, 100), the pointer at (102, 102)
    // has gone about 2.8 and still selects text; at (103, 103) it has gone about 4.2 and starts
    // the drag.
    if (!event || !pressedAttachmentIndex_
        || std::hypot(event->locationInWindow().x - pressLocation_.x, event->locationInWindow().y - pressLocation_.y) < dragDistance) {
        TextView::mouseDragged(event);
        return;
    }
    const size_t index = *pressedAttachmentIndex_;
    // Cleared before the drag begins, so later events of the same press do not start a second one.
    // If the attachment cannot be dragged, the event selects text as usual.
    pressedAttachmentIndex_.reset();
    if (!dragAttachmentAtIndex(index, *event))
        TextView::mouseDragged(event);
}

void SDMDocumentTextView::mouseUp(Event* event)
{
    // A press that ended without a drag must not leave its index behind for the next movement.
    pressedAttachmentIndex_.reset();
    TextView::mouseUp(event);
}

bool SDMDocumentTextView::dragAttachmentAtIndex(size_t index, Event& event)
{
    Ref<Pasteboard> pasteboard = Pasteboard::pasteboardWithName(*String::withUTF8(PasteboardName::Drag));
    auto* attachment = index < textStorage().length()
        ? as<SDMTextAttachment>(textStorage().attributeAtIndex(*String::withUTF8(AttachmentAttributeName), index, nullptr))
        : nullptr;
    if (!attachment || !writeAttachmentAtIndexToPasteboard(index, *pasteboard))
        return false;
    Ref<SDMTextAttachment> keep(attachment);
    Ref<Image> image = attachment->image();
    // An attachment without an image still needs a size for the drag, so a 32 by 32 image takes
    // its place.
    if (!image)
        image = Image::imageWithSize(Size {32, 32});
    const Size size = image->size();
    // Converts from window coordinates. With the pointer at (100, 100) and a 32 by 32 image, the
    // corner passed on is (84, 116).
    const Point pointer = convertPointFromView(event.locationInWindow(), nullptr);
    // The picture centred under the pointer; its bottom-left corner in this flipped view. The view
    // is the source: destinations take record identities only from drags of this process.
    dragImage(*image, Point {pointer.x - size.width / 2, pointer.y + size.height / 2}, Size {}, &event, *pasteboard, this, true);
    return true;
}

// Does nothing unless the window's delegate is a markup controller. The new viewer receives this
// document's identifier dictionary only if it answers the selector, since not every window
// controller has to.
void SDMDocumentTextView::openViewerForRecord(OVObject& record)
{
    auto* markupController = window() ? as<FBMarkupController>(window()->delegate()) : nullptr;
    FBWindowController* viewer = markupController ? markupController->openViewerForObject(&record, nullptr, false) : nullptr;
    SDMTextStorage* document = documentStorage();
    if (viewer && document && viewer->respondsToSelector(Selector("setIdentifierClassesWithIdentifierDic:")))
        viewer->perform(Selector("setIdentifierClassesWithIdentifierDic:"), {Ref<Object>(document->identifierDic())});
}
