// The document text view's marks, links and inline properties: a source marked in one view
// becomes a link to a target chosen in the same or another view (or to an address), and
// "emphasize" and "puretex" are set and removed again, as are links and titles.
#include "Docuvane/Desktop/SDMDocumentTextView.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Documents/SDMBodyTextRecords.h"
#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Docuvane/Documents/SDMDocumentQueries.h"
#include "Docuvane/Documents/SDMDocumentStyling.h"
#include "Docuvane/Documents/SDMFigureCarrier.h"
#include "Docuvane/Documents/SDMLink.h"
#include "Docuvane/Documents/SDMSection.h"
#include "Docuvane/Documents/SDMTextStorage.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVGlobalID.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/Panels/GetObjectNameController.h"

namespace {

// The first marked run of the text, searched from its start; (SDMNotFound, 0) when none.
Range firstMarkedRange(const AttributedString& text, bool logRuns)
{
    size_t index = 0;
    while (index < text.length()) {
        Range run;
        // Each step yields a whole run, marked or not, so the search jumps from run to run. With a
        // mark at {6, 4}, index 0 gives the unmarked run {0, 6} and index 6 gives the mark.
        Object* mark = attributeAtIndexLongestEffectiveRange(text, SDMMarkAttributeName(), index, run);
        if (logRuns)
            SRLog("foundMarker %d range {%d, %d}", mark ? 1 : 0, static_cast<int>(run.location), static_cast<int>(run.length));
        if (mark)
            return run;
        // A run that does not reach beyond the index would keep the loop in place for ever.
        if (run.end() <= index)
            break;
        index = run.end();
    }
    if (logRuns)
        SRLog("foundMarker %d", 0);
    return Range {SDMNotFound, 0};
}

// The record a link made at the attachment points to: a formula's (numbered first), a picture's,
// a graph's or a simulation's.
OVObject* targetOfAttachmentAt(SDMDocumentTextView& view, const AttributedString& text, size_t index)
{
    // The index may lie at the end of the text, and only an attachment character is asked for its
    // attachment; ordinary text gives no target.
    SDMTextAttachment* attachment = index < text.length() && text.string()->characters()[index] == SDMAttachmentCharacter ? textAttachementAtIndex(text, index) : nullptr;
    if (auto* formula = as<SDMFormulaCarrier>(attachment)) {
        // A document that may not change keeps its formula as it is: only a record it has is a target.
        if (!view.shouldChangeTextOfAttachment(*formula))
            return formula->formula();
        formula->setNumbered(true);
        OVObject* section = sectionAtIndex(text, index);
        // A formula that has its record keeps it; one without gets it now, because a link needs a
        // record to point to.
        if (!formula->formula() && section)
            formula->createFormulaInSection(section, &view);
        return formula->formula();
    }
    auto* figure = as<SDMFigureCarrier>(attachment);
    // A figure carrier that is a plug-in carrier as well gives no target, and createLink then goes
    // on to an address or the section.
    return figure && !as<SDMPlugInCarrier>(figure) ? figure->textObject() : nullptr;
}

} // namespace

// First half of making a link: marks the selected text and registers this view as the one holding
// the source. createLink, called in this or another view, supplies the target.
void SDMDocumentTextView::markSource(Object*)
{
    TextStorage& storage = textStorage();
    const Range selection = selectedRange();
    Range marked = selection;
    // With nothing selected there is no text to carry the mark, so the word MARK is inserted. If
    // that is not allowed, the length stays 0 and no attribute is set.
    if (selection.length == 0 && changeAllowed(selection)) {
        auto attributes = as<MutableDictionary>(SDMSection::attributesForText()->mutableCopy());
        Range run;
        // Gives the inserted word the section of its surroundings; the plain text attributes name
        // none.
        if (OVObject* section = sectionAtIndexLongestEffectiveRange(storage, selection.location, run, true))
            attributes->setObjectForKey(section, SDMSectionAttributeName());
        storage.beginEditing();
        storage.replaceCharactersInRange(selection, *make<AttributedString>("MARK"_s, attributes.get()));
        storage.endEditing();
        didChangeText();
        // The length of "MARK", so that the attribute covers exactly the inserted word.
        marked.length = 4;
    }
    // A fresh string each time keeps two neighbouring marks apart: with equal values they would be
    // found as a single run.
    if (marked.length > 0)
        storage.addAttribute(SDMMarkAttributeName(), ProcessInfo::processInfo().globallyUniqueString().get(), marked);
    SDMSection::setMarkedTextView(this);
}

// Picks the target in order: the record of an attachment at the selection, then an address asked
// for when body text is selected, and otherwise the section. A bare cursor or a selected section
// title therefore links to the section.
void SDMDocumentTextView::createLink(Object*)
{
    TextStorage& storage = textStorage();
    const Range selection = selectedRange();
    OVObject* target = targetOfAttachmentAt(*this, storage, selection.location);
    if (!target && selection.length > 0 && !sectionTitleAtIndex(storage, selection.location)) {
        const Ref<Object> answer = GetObjectNameController::controller().runWithTitle(&*"URL"_s, &*"URL"_s, &*"URL"_s);
        auto* url = as<String>(answer.get());
        // An empty or missing answer makes no link, and the marked source stays marked for another
        // try.
        if (!url || url->length() == 0)
            return;
        SRLog("url %@", url);
        SDMSection::createLinkWithURL(*url);
        return;
    }
    if (!target)
        target = sectionAtIndex(storage, selection.location);
    // The identity is passed on instead of the object, because the marked view may work in another
    // editing context and looks the record up there.
    Ref<OVGlobalID> identity = target ? target->globalID() : nullptr;
    if (!identity)
        return;
    SRLog("target %@", target);
    SDMSection::createLinkForTargetWithObjectID(*identity);
}

// The marked range is searched for anew, as the text may have been edited since it was marked.
// With several marks the first one in the text is used.
void SDMDocumentTextView::completeLinkCreationWithURL(const String& url)
{
    const Range marked = firstMarkedRange(textStorage(), false);
    if (marked.location == SDMNotFound)
        return;
    replaceMarkByLink(marked, nullptr, &url);
}

void SDMDocumentTextView::completeLinkCreationForTargetWithObjectID(OVGlobalID& objectID)
{
    SRLog("completeLinkCreationForTargetWithObjectID %@", &objectID);
    const Range marked = firstMarkedRange(textStorage(), true);
    if (marked.location == SDMNotFound)
        return;
    OVEditingContext* context = editingContext();
    // A key names a record of one database only.
    Ref<String> database = OVGlobalID::databaseIdentOfContext(context);
    // A database identity missing on either side counts as different, so the key is not looked up
    // and the beep below follows.
    const bool sameDatabase = database && objectID.uniqueDatabaseIdent() && database->isEqual(objectID.uniqueDatabaseIdent().get());
    Ref<OVObject> target = sameDatabase && objectID.entityName() ? context->objectWithPrimaryKey(objectID.primaryKey().get(), *objectID.entityName()) : nullptr;
    if (!target) {
        SRLog("The link's target %@ is not a record of this document's database: no link", &objectID);
        Application::beep();
        return;
    }
    SRLog("target %@", target.get());
    replaceMarkByLink(marked, target.get(), nullptr);
}

// Makes the link record first and changes the marked text only once there is one. Callers pass
// either a target or an address and leave the other null.
void SDMDocumentTextView::replaceMarkByLink(Range marked, OVObject* target, const String* url)
{
    // Without the change allowed no link record is made and the mark stays.
    if (!changeAllowed(marked))
        return;
    TextStorage& storage = textStorage();
    // An earlier link on the marked text goes first, so that the attributes copied below do not
    // bring it back.
    storage.removeAttribute(SDMLinkAttributeName(), marked);
    didChangeText();
    Ref<String> markedString = storage.string()->substringWithRange(marked);
    // The inserted word is no text worth keeping: for a target, the record is then made without a
    // text of its own. With an address the marked text is always kept.
    const bool automaticText = target && markedString->utf8() == "MARK";
    SRLog("autoText %d markedString %@", automaticText ? 1 : 0, markedString.get());
    // Taken from the first marked character before the text is replaced, then laid over the whole
    // replacement so that it looks like its surroundings.
    Ref<Dictionary> attributes = storage.attributesAtIndex(marked.location, nullptr);
    OVObject* section = sectionAtIndex(storage, marked.location);
    SDMBodyTextRecords records;
    Ref<String> address = url ? String::withCharacters(url->characters()) : nullptr;
    Ref<OVObject> link = section ? records.newLinkInSection(*section, target, address.get(), automaticText ? nullptr : markedString.get()) : nullptr;
    if (!link)
        return;
    auto representation = make<MutableAttributedString>(*SDMLink::attributedLinkRepresentationForLink(*link));
    // The new text can differ in length from the marked one. MARK at {10, 4} replaced by seven
    // characters gives {10, 7}, and the attributes have to cover that range.
    const Range replaced {marked.location, representation->length()};
    storage.beginEditing();
    storage.replaceCharactersInRange(marked, *representation);
    // The order counts. The copied attributes include the mark, which is why it is removed after
    // them, and the link is added after them so that no copied value can replace it.
    storage.addAttributes(*attributes, replaced);
    storage.addAttribute(SDMLinkAttributeName(), link.get(), replaced);
    storage.removeAttribute(SDMMarkAttributeName(), replaced);
    storage.endEditing();
    didChangeText();
}

void SDMDocumentTextView::emphasize(Object*) { setPropertyOverSelection("emphasize"); }

void SDMDocumentTextView::puretex(Object*) { setPropertyOverSelection("puretex"); }

// Adds one property to the selection; an empty selection or a refused change leaves everything as
// it is.
void SDMDocumentTextView::setPropertyOverSelection(const char* property)
{
    const Range selection = selectedRange();
    if (selection.length == 0 || !changeAllowed(selection))
        return;
    TextStorage& storage = textStorage();
    SRLog("%s {%d, %d}", property, static_cast<int>(selection.location), static_cast<int>(selection.length));
    Dictionary* existing = propertyDictionaryAtIndex(storage, selection.location);
    // Works on a copy, so the dictionary already in the text is not altered. Its other properties
    // are kept: text with "emphasize" has both after "puretex". The first character's properties
    // count for the whole selection.
    Ref<MutableDictionary> properties = existing ? as<MutableDictionary>(existing->mutableCopy()) : MutableDictionary::dictionary();
    properties->setObjectForKey(Number::numberWithInt(1).get(), *String::withUTF8(property));
    storage.beginEditing();
    storage.addAttribute(SDMPropertyAttributeName(), properties.get(), selection);
    fixPropertyAttributesInRange(storage, selection);
    storage.endEditing();
    didChangeText();
}

// Uses only the start of the selection and clears whole runs around it, so a cursor anywhere in an
// emphasized passage removes all of it. A link at that place is removed as well; a section title
// only when there is no link.
void SDMDocumentTextView::removeProperty(Object*)
{
    TextStorage& storage = textStorage();
    const size_t location = selectedRange().location;
    if (location >= storage.length() || !changeAllowed(Range {location, 0}))
        return;
    storage.beginEditing();
    Range run;
    if (attributeAtIndexLongestEffectiveRange(storage, SDMPropertyAttributeName(), location, run)) {
        storage.removeAttribute(SDMPropertyAttributeName(), run);
        fixPropertyAttributesInRange(storage, run);
    }
    if (attributeAtIndexLongestEffectiveRange(storage, SDMLinkAttributeName(), location, run)) {
        // Has to come before the attribute is removed, since afterwards the run no longer carries
        // its link record.
        if (SDMTextStorage* document = documentStorage())
            SDMSection::removeDatabaseObjectsInAttributedString(*document, run);
        storage.removeAttribute(SDMLinkAttributeName(), run);
        fixPropertyAttributesInRange(storage, run);
    } else if (sectionTitleAtIndex(storage, location)) {
        if (SDMTextStorage* document = documentStorage())
            document->removeSectionTitleAtIndex(location);
        // Taking the title away can shorten the text, so the old selection is replaced by an empty
        // one at the same place, and typing is directed back to this view.
        setSelectedRange(Range {location, 0});
        if (Window* shownIn = window())
            shownIn->makeFirstResponder(this);
    }
    // Reached on every path after beginEditing, so the two stay paired even when nothing was found
    // to remove.
    storage.endEditing();
    didChangeText();
}
