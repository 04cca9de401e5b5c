/*
 * Edits a single formula in a document text view by keeping a small text storage whose content is
 * one formula carrier. A scroll view is attached first and takes over this storage; after that,
 * showing a formula leaves the current one, replaces the whole text and enters the new carrier.
 * The delegate given at construction serves both the storage and the view. Helpers resolve dragged
 * identities to formula records and tell whether a formula that was left belongs to this storage.
 */
#include "Docuvane/Desktop/SDMEmbeddedFormulaEditor.h"

#include "Docuvane/Desktop/SDMDocumentScrollView.h"
#include "Docuvane/Desktop/SDMDocumentTextView.h"
#include "Docuvane/Documents/SDMDocumentQueries.h"
#include "Docuvane/Documents/SDMFormulaCarrier.h"
#include "Docuvane/Documents/SDMSection.h"
#include "Docuvane/Documents/SDMTextStorage.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Values/AttributedString.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Value.h"

namespace {

// A missing formula, a null value and an empty text all give null, so callers treat them alike as
// "no content".
String* mathmlOf(OVObject* formula)
{
    auto* mathml = formula ? as<String>(nilForNull(formula->valueForKey(*"mathxml"_s)).get()) : nullptr;
    return mathml && mathml->length() > 0 ? mathml : nullptr;
}

// Takes an identity either as an object or in its text form. Anything else gives null.
Ref<OVObjectID> objectIDOf(Object* identifier)
{
    if (auto* objectID = as<OVObjectID>(identifier))
        return Ref<OVObjectID>(objectID);
    auto* text = as<String>(identifier);
    return text ? OVObjectID::objectIDWithStringRepresentation(text) : nullptr;
}

} // namespace

// The delegate is kept by reference, so it must live at least as long as this editor.
SDMEmbeddedFormulaEditor::SDMEmbeddedFormulaEditor(Object& delegate)
    : delegate_(delegate)
    , textStorage_(make<SDMTextStorage>())
{
    textStorage_->setDelegate(&delegate_);
}

SDMEmbeddedFormulaEditor::~SDMEmbeddedFormulaEditor()
{
    // Storage and view may be held elsewhere and outlive the editor, so they must not keep the
    // delegate. The view's is cleared only if it is still this one, since another owner may have
    // set its own meanwhile.
    textStorage_->setDelegate(nullptr);
    if (SDMDocumentTextView* view = textView(); view && view->delegate() == &delegate_)
        view->setDelegate(nullptr);
}

SDMDocumentTextView* SDMEmbeddedFormulaEditor::textView() const { return scrollView_ ? &scrollView_->textView() : nullptr; }

// With a null scroll view the editor just forgets the old one, and textView() returns null from
// then on.
void SDMEmbeddedFormulaEditor::attach(SDMDocumentScrollView* scrollView, OVEditingContext* context)
{
    scrollView_ = scrollView;
    if (!scrollView)
        return;
    scrollView->setTextStorage(*textStorage_);
    SDMDocumentTextView& view = scrollView->textView();
    view.setDelegate(&delegate_);
    view.setEditingContext(context);
}

void SDMEmbeddedFormulaEditor::setIdentifierClassesWithIdentifierDic(Dictionary* identifierDic)
{
    textStorage_->setIdentifierClassesWithIdentifierDic(identifierDic, textView());
}

Dictionary* SDMEmbeddedFormulaEditor::identifierDic() const { return textStorage_->identifierDic(); }

void SDMEmbeddedFormulaEditor::leaveFormula()
{
    if (SDMDocumentTextView* view = textView())
        view->leaveFormula(view->currentFormula());
}

// The notification's object is the carrier that was left. It counts as this editor's only if it is
// attached somewhere in this storage, so formulas left in other texts are ignored.
bool SDMEmbeddedFormulaEditor::leftHere(const Notification* left) const
{
    auto* carrier = left ? as<SDMFormulaCarrier>(left->object().get()) : nullptr;
    return carrier && rangeOfTextAttachment(*textStorage_, *carrier).location != SDMNotFound;
}

OVObject* SDMEmbeddedFormulaEditor::formulaOfRow(Object* row)
{
    auto* record = as<OVObject>(row);
    return record ? as<OVObject>(nilForNull(record->valueForKey(*"formula"_s)).get()) : nullptr;
}

void SDMEmbeddedFormulaEditor::showFormulaOfRow(Object* row) { showFormula(formulaOfRow(row)); }

// Has three outcomes: a formula with MathML is parsed and entered, one without gets an empty
// carrier to type into, and null leaves a text of a single line break.
void SDMEmbeddedFormulaEditor::showFormula(OVObject* formula)
{
    SDMDocumentTextView* view = textView();
    if (!view)
        return;
    Ref<OVObject> keep(formula);
    // The current formula sits in the text about to be replaced, so it is left first, while its
    // carrier is still there.
    view->leaveFormula(view->currentFormula());
    SDMTextStorage& storage = *textStorage_;
    const Range whole {0, storage.length()};
    if (String* mathml = mathmlOf(formula)) {
        // Content such as "<mi>x</mi>" is wrapped to "<formula><mi>x</mi></formula>", while text
        // that already starts with the tag is taken as it is.
        Ref<String> wrapped = mathml->hasPrefix(*"<formula>"_s) ? Ref<String>(mathml) : String::format("<formula>%@</formula>", mathml);
        auto text = SDMSection::attributedStringFromXMLRepresentation(wrapped.get(), nullptr, storage.identifierDic());
        Ref<SDMFormulaCarrier> carrier(firstFormulaCarrier(*text));
        // If parsing yields no carrier, or the view refuses the change, the old text stays.
        if (!carrier || !view->shouldChangeTextInRange(whole, nullptr))
            return;
        // The carrier was built from XML alone, so it is tied to its record here, before editing
        // starts in it.
        carrier->setFormula(formula);
        storage.beginEditing();
        storage.replaceCharactersInRange(whole, *text);
        view->setSelectedRange(Range {storage.length(), 0});
        view->enterFormula(*carrier, true);
        storage.endEditing();
        return;
    }
    if (!view->shouldChangeTextInRange(whole, nullptr))
        return;
    storage.replaceCharactersInRange(whole, *"\n"_s);
    if (!formula)
        return;
    auto carrier = SDMFormulaCarrier::carrierWithSection(nullptr, formula, false, nullptr, nullptr, storage.identifierDic());
    storage.beginEditing();
    // The text is now a space and a line break. The space is the one character the carrier
    // occupies, and it must exist before the carrier is awakened in the range of location 0 and
    // length 1.
    storage.replaceCharactersInRange(Range {0, 0}, *" "_s);
    size_t length = 0;
    carrier->awakeInRange(Range {0, 1}, storage, length, storage.identifierDic());
    storage.endEditing();
    view->setSelectedRange(Range {storage.length(), 0});
    view->enterFormula(*carrier, true);
}

void SDMEmbeddedFormulaEditor::storageWillReplaceCharacters(const Notification& notification)
{
    const Dictionary* info = notification.userInfo().get();
    auto* range = info ? as<Value>(info->objectForKey("range")) : nullptr;
    // Only a replacement that removes characters can take an attachment away. Plain insertions,
    // with length 0, leave the current one open.
    if (range && range->rangeValue().length > 0)
        if (SDMDocumentTextView* view = textView())
            view->leaveAttachment();
}

Ref<SDMFormulaCarrier> SDMEmbeddedFormulaEditor::carrierOfFormula(OVObject& formula) const
{
    String* mathml = mathmlOf(&formula);
    return mathml ? SDMFormulaCarrier::formulaCarrierForMathML(*mathml, textStorage_->identifierDic()) : nullptr;
}

// The identity is looked up in the given context, and the record is accepted only if its entity is
// "SDM_Formula". Other dragged records, unknown identities and a missing context give null.
Ref<OVObject> SDMEmbeddedFormulaEditor::droppedFormula(Object* identifier, OVEditingContext* context)
{
    Ref<OVObjectID> objectID = objectIDOf(identifier);
    Ref<OVObject> formula = objectID && context ? context->objectForObjectID(*objectID) : nullptr;
    if (!formula || !formula->entity() || !formula->entity()->name()->isEqualToASCII("SDM_Formula"))
        return nullptr;
    return formula;
}
