// The graph window's formula editor: the selected curve's formula in the window's own text, the
// formulas left there, and formula records dropped on it.
#include "Docuvane/Desktop/SDMDocumentScrollView.h"
#include "Docuvane/Desktop/SDMFunctionGraph2DViewController.h"
#include "Docuvane/Documents/SDMDocumentQueries.h"
#include "Docuvane/Documents/SDMFormulaCarrier.h"
#include "Docuvane/Documents/SDMSection.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Values/AttributedString.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/Value.h"

namespace {

OVObject* formulaOfRow(OVObject* row) { return row ? as<OVObject>(nilForNull(row->valueForKey(*"formula"_s)).get()) : nullptr; }

String* mathmlOf(OVObject* formula)
{
    auto* mathml = formula ? as<String>(nilForNull(formula->valueForKey(*"mathxml"_s)).get()) : nullptr;
    return mathml && mathml->length() > 0 ? mathml : nullptr;
}

Ref<OVObjectID> objectIDOf(Object* identifier)
{
    if (auto* objectID = as<OVObjectID>(identifier))
        return Ref<OVObjectID>(objectID);
    auto* text = as<String>(identifier);
    return text ? OVObjectID::objectIDWithStringRepresentation(text) : nullptr;
}

} // namespace

SDMDocumentTextView* SDMFunctionGraph2DViewController::editorView() const { return documentView_ ? &documentView_->textView() : nullptr; }

Ref<Dictionary> SDMFunctionGraph2DViewController::attributesForFirstCharacter() { return Dictionary::dictionary(); }

void SDMFunctionGraph2DViewController::populateSelectedFormulaToTextStorageAndRedraw()
{
    SDMDocumentTextView* view = editorView();
    if (!view)
        return;
    OVObject* formula = formulaOfRow(intermediateDisplayGroup_ ? as<OVObject>(intermediateDisplayGroup_->selectedObject()) : nullptr);
    Ref<OVObject> keep(formula);
    view->leaveFormula(view->currentFormula());
    SDMTextStorage& storage = *textStorage_;
    const Range whole {0, storage.length()};
    if (String* mathml = mathmlOf(formula)) {
        Ref<String> wrapped = mathml->hasPrefix(*"<formula>"_s) ? Ref<String>(mathml) : String::format("<formula>%@</formula>", mathml);
        auto text = SDMSection::attributedStringFromXMLRepresentation(wrapped.get(), nullptr, storage.identifierDic());
        Ref<SDMFormulaCarrier> carrier(firstFormulaCarrier(*text));
        if (!carrier || !view->shouldChangeTextInRange(whole, nullptr))
            return;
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
    storage.replaceCharactersInRange(Range {0, 0}, *" "_s);
    size_t length = 0;
    carrier->awakeInRange(Range {0, 1}, storage, length, storage.identifierDic());
    storage.endEditing();
    view->setSelectedRange(Range {storage.length(), 0});
    view->enterFormula(*carrier, true);
}

void SDMFunctionGraph2DViewController::leftFormula(Notification* notification)
{
    auto* carrier = notification ? as<SDMFormulaCarrier>(notification->object().get()) : nullptr;
    // Formulas left in document windows are theirs.
    if (!carrier || rangeOfTextAttachment(*textStorage_, *carrier).location == SDMNotFound)
        return;
    setupCoefficientDics();
    encodeCoefficientsAndDrawGraph();
}

void SDMFunctionGraph2DViewController::textStorageWillReplaceCharacters(Notification& notification)
{
    const Dictionary* info = notification.userInfo().get();
    auto* range = info ? as<Value>(info->objectForKey("range")) : nullptr;
    if (range && range->rangeValue().length > 0)
        if (SDMDocumentTextView* view = editorView())
            view->leaveAttachment();
}

void SDMFunctionGraph2DViewController::textViewDoubleClickedOnCellAtIndex(SDMDocumentTextView&, SDMTextAttachment&, size_t) { setupCoefficientDics(); }

void SDMFunctionGraph2DViewController::droppedFormulaWithObjectID(Object* identifier)
{
    OVDisplayGroup* group = intermediateDisplayGroup_.get();
    OVDataSource* source = group ? group->dataSource() : nullptr;
    OVEditingContext* context = source ? source->editingContext() : nullptr;
    Ref<OVObjectID> objectID = objectIDOf(identifier);
    Ref<OVObject> formula = objectID && context ? context->objectForObjectID(*objectID) : nullptr;
    // Only a formula record becomes a curve.
    if (!formula || !formula->entity() || !formula->entity()->name()->isEqualToASCII("SDM_Formula"))
        return;
    for (const Ref<Object>& each : curveRows())
        if (formulaOfRow(as<OVObject>(each.get())) == formula.get())
            return;
    Ref<OVObject> row = source->createObject();
    if (!row || !context->insertObject(*row))
        return;
    String* mathml = mathmlOf(formula.get());
    Ref<SDMFormulaCarrier> carrier = mathml ? SDMFormulaCarrier::formulaCarrierForMathML(*mathml, textStorage_->identifierDic()) : nullptr;
    row->takeValueForKey(formula.get(), "formula"_s.get());
    row->takeValueForKey(carrier ? carrier->assignmentIdentifier().get() : nullptr, "label"_s.get());
    row->takeValueForKey(carrier && carrier->hasMappingPart() ? Number::numberWithInt(1).get() : nullptr, "draw"_s.get());
    group->insertObject(row.get());
}
