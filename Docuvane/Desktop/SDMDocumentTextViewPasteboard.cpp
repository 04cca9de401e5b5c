// The document text view's copy, cut and paste: plain text, RTF, RTFD and stored body text, through
// the general pasteboard or the named slots A, B and C. The pasteboard of the last copy or paste is
// the formula engine's current pasteboard, so a formula being edited copies and pastes there too.
#include "Docuvane/Desktop/SDMDocumentTextView.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Strings/SpecialExtension.h"
#include "Docuvane/Desktop/SDMPlatformPasteboard.h"
#include "Docuvane/Desktop/SDMPastedBodyText.h"
#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Docuvane/Documents/SDMDocumentQueries.h"
#include "Docuvane/Documents/SDMSection.h"
#include "Docuvane/Documents/SDMTextStorage.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Graphics/Text/RTF.h"
#include "Platform/Graphics/Text/RTFD.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"

#include <exception>

namespace {

// A slot is known only by its name, so the copy and paste commands of one slot must spell it
// alike.
Ref<Pasteboard> namedPasteboard(const char* name) { return Pasteboard::pasteboardWithName(*String::withUTF8(name)); }

// The attributes plain text takes from its neighbour: never an attachment's or a mark's.
Ref<MutableDictionary> attributesForPlainText(const Dictionary& neighbour)
{
    // Works on a copy, so the neighbour's own attributes stay unchanged.
    auto attributes = as<MutableDictionary>(neighbour.mutableCopy());
    attributes->removeObjectForKey(*String::withUTF8(AttachmentAttributeName));
    attributes->removeObjectForKey(SDMFormulaAttributeName());
    attributes->removeObjectForKey(SDMMarkAttributeName());
    return attributes;
}

} // namespace

// Visits each attachment character of the pasted text and creates a record for a formula carrier
// that has none, in the section named by the pasted text's own attributes. Carriers that already
// have a formula, or lie in no section, are left alone. It runs before the text is inserted, so
// the formulas enter the storage with their records.
void SDMDocumentTextView::giveFormulasRecords(const AttributedString& pasted)
{
    const std::u16string& characters = pasted.string()->characters();
    for (size_t index = characters.find(SDMAttachmentCharacter); index != std::u16string::npos; index = characters.find(SDMAttachmentCharacter, index + 1)) {
        auto* formula = as<SDMFormulaCarrier>(formulaCarrierAtIndex(pasted, index));
        if (OVObject* section = formula && !formula->formula() ? sectionAtIndex(pasted, index) : nullptr)
            formula->createFormulaInSection(section, this);
    }
}

void SDMDocumentTextView::copyToGeneral(Object*) { copyWithPastboard(Pasteboard::generalPasteboard()); }

void SDMDocumentTextView::copyA(Object*) { copyWithPastboard(*namedPasteboard("PasteBoardA")); }

void SDMDocumentTextView::copyB(Object*) { copyWithPastboard(*namedPasteboard("PasteBoardB")); }

void SDMDocumentTextView::copyC(Object*) { copyWithPastboard(*namedPasteboard("PasteBoardC")); }

void SDMDocumentTextView::pasteFromGeneral(Object*) { pasteWithPastboard(Pasteboard::generalPasteboard()); }

void SDMDocumentTextView::pasteA(Object*) { pasteWithPastboard(*namedPasteboard("PasteBoardA")); }

void SDMDocumentTextView::pasteB(Object*) { pasteWithPastboard(*namedPasteboard("PasteBoardB")); }

void SDMDocumentTextView::pasteC(Object*) { pasteWithPastboard(*namedPasteboard("PasteBoardC")); }

// Offers the selection in several formats on one pasteboard, unless a formula is being edited:
// then the formula handles the copy itself and none of the text formats are written here.
void SDMDocumentTextView::copyWithPastboard(Pasteboard& pasteboard)
{
    // Has to come before the formula's command, which is not handed the pasteboard and finds it as
    // the current one.
    SDMPlatformPasteboard::makeCurrent(pasteboard);
    shareBodyTextPasteboardTypes();
    if (Ref<SDMFormulaCarrier> formula = currentFormula()) {
        formula->handleCommand(*"c"_s);
        return;
    }
    const Range selection = selectedRange();
    TextStorage& storage = textStorage();
    const Ref<AttributedString> copied = storage.attributedSubstringFromRange(selection);
    auto types = Array::withObjects({String::withUTF8(PasteboardType::String), String::withUTF8(PasteboardType::RTF),
        String::withUTF8(PasteboardType::RTFD), String::withUTF8(SDMXMLPboardType), String::withUTF8(SDMXMLPboardOriginType)});
    // Declaring the types replaces the pasteboard's earlier contents and must come before the data
    // is set.
    pasteboard.declareTypes(*types, nullptr);
    pasteboard.setString(*copied->string(), *String::withUTF8(PasteboardType::String));
    pasteboard.setData(rtfFromAttributedString(*copied).get(), *String::withUTF8(PasteboardType::RTF));
    pasteboard.setData(rtfdFromAttributedString(*copied).get(), *String::withUTF8(PasteboardType::RTFD));
    SRLog("selectedRange {%d, %d}", static_cast<int>(selection.location), static_cast<int>(selection.length));
    // The plain text, RTF and RTFD are already set at this point, so a failure in the body text is
    // logged and the copy still offers those three.
    try {
        Ref<String> xml = SDMSection::xmlForAttributedString(storage, selection, false);
        SRLog("SDMXMLPboardType: %@", xml.get());
        if (xml)
            pasteboard.setString(*xml, *String::withUTF8(SDMXMLPboardType));
        // Pasting compares this origin with its own context to decide whether the record
        // references in the body text may stay.
        pasteboard.setString(*pasteOriginOfContext(editingContext()), *String::withUTF8(SDMXMLPboardOriginType));
    } catch (const std::exception& error) {
        SRLog("The stored body text of the selection could not be written: %s", error.what());
    }
    // A selection of one attachment also carries what the window writes it as.
    if (selection.length == 1 && selection.location < storage.length() && storage.string()->characters()[selection.location] == SDMAttachmentCharacter)
        writeAttachmentAtIndexToPasteboard(selection.location, pasteboard);
}

// Inside a formula the inherited cut command does the work; elsewhere a cut is a copy to the
// general pasteboard followed by a deletion.
void SDMDocumentTextView::cut(Object*)
{
    const Range selection = selectedRange();
    if (currentFormula()) {
        if (changeAllowed(selection))
            TextView::performTextCommand(TextCommand::Cut);
        return;
    }
    // Checked before copying, because a copy would replace the pasteboard's contents even though
    // nothing is then cut.
    if (selection.length == 0 || !changeAllowed(selection))
        return;
    SRLog("cut {%d, %d}", static_cast<int>(selection.location), static_cast<int>(selection.length));
    // The copy reads the text from the storage, so it has to come before the deletion.
    copyToGeneral(nullptr);
    deleteRange(selection);
}

// Prefers the stored body text, which brings formulas and sections with it, and falls back to
// plain text. RTF and RTFD are written by copying but not read here. A formula being edited takes
// the paste itself.
void SDMDocumentTextView::pasteWithPastboard(Pasteboard& pasteboard)
{
    SDMPlatformPasteboard::makeCurrent(pasteboard);
    if (Ref<SDMFormulaCarrier> formula = currentFormula()) {
        formula->handleCommand(*"v"_s);
        return;
    }
    TextStorage& storage = textStorage();
    const Range selection = selectedRange();
    const size_t location = selection.location;
    // At the end of the text there is no character to ask, so that position does not count as a
    // title.
    const bool onTitle = location < storage.length() && sectionTitleAtIndex(storage, location);
    Range run;
    OVObject* section = sectionAtIndexLongestEffectiveRange(storage, location, run);
    // A location without a section takes that of the character before it, and the start of the
    // text takes the view's own. The explicit this is needed because the local variable hides the
    // method.
    if (!section)
        section = location > 0 ? sectionAtIndex(storage, location - 1) : this->section();
    if (section)
        SRLog("We now have %@", section);
    // The neighbour whose attributes the pasted text takes: the character at the location, the
    // last one at the end.
    Dictionary* neighbour = storage.length() > 0 ? storage.attributesAtIndex(std::min(location, storage.length() - 1), nullptr) : nullptr;
    // False for empty text too, where there is no neighbour. The checks below then allow a paste
    // only at location 0 if a section was found.
    const bool neighbourHasSection = neighbour && neighbour->objectForKey(SDMSectionAttributeName());
    if (onTitle) {
        Application::beep();
        return;
    }
    if (Ref<String> xml = pasteboard.stringForType(*String::withUTF8(SDMXMLPboardType))) {
        if (section && !neighbourHasSection && location > 0) {
            Application::beep();
            return;
        }
        // The copies are made only once the change may happen, so a refused paste leaves no records.
        if (!changeAllowed(selection))
            return;
        // Body text from another context has its record references removed, as they name records
        // this context did not supply.
        if (!pastedFromContext(pasteboard.stringForType(*String::withUTF8(SDMXMLPboardOriginType)).get(), editingContext()))
            xml = bodyTextWithoutRecordReferences(*xml);
        SDMTextStorage* document = documentStorage();
        Ref<MutableAttributedString> pasted =
            SDMSection::attributedStringFromXMLRepresentation(xml.get(), section, document ? document->identifierDic() : nullptr, true);
        // Body text that yields nothing ends the paste before the selection is replaced.
        if (!pasted || pasted->length() == 0)
            return;
        giveFormulasRecords(*pasted);
        replaceSelectionByPastedText(selection, *pasted);
        return;
    }
    Ref<String> plain = pasteboard.stringForType(*String::withUTF8(PasteboardType::String));
    if (!plain) {
        Application::beep();
        return;
    }
    std::u16string characters = stringAfterReplacingKnownNonPrintables(*plain)->characters();
    // Plain text brings no attachments, so their placeholder characters are dropped: an a and a b
    // with one between them become ab.
    std::erase(characters, SDMAttachmentCharacter);
    Ref<Dictionary> attributes = neighbour;
    // At the start of the text, with no neighbour that carries a section, the attributes come from
    // the delegate instead.
    if (section && !neighbourHasSection) {
        if (location > 0) {
            Application::beep();
            return;
        }
        SDMDocumentTextViewDelegate* delegate = documentDelegate();
        attributes = delegate ? delegate->attributesForFirstCharacter() : nullptr;
    }
    // The text may have become empty through the erasing above; an empty paste leaves the
    // selection in place.
    if (characters.empty() || !changeAllowed(selection))
        return;
    // Without any attributes to take over, the section's standard text attributes are used.
    auto pasted = make<MutableAttributedString>(*String::withCharacters(std::move(characters)),
        attributes ? attributesForPlainText(*attributes).get() : SDMSection::attributesForText().get());
    replaceSelectionByPastedText(selection, *pasted);
}

// The shared last step of both kinds of paste; callers have already asked changeAllowed.
void SDMDocumentTextView::replaceSelectionByPastedText(Range selection, const AttributedString& pasted)
{
    TextStorage& storage = textStorage();
    storage.beginEditing();
    storage.replaceCharactersInRange(selection, pasted);
    storage.endEditing();
    // The cursor goes behind the new text: 7 characters pasted over {10, 4} put it at 17. It is
    // set after endEditing, when the storage has its new length.
    setSelectedRange(Range {selection.location + pasted.length(), 0});
    // The storage was changed directly, not through a typing command, so the view has to announce
    // the change itself.
    didChangeText();
}
