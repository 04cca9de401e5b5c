/*
 * Couples the selected record's "mathml" text to a formula in a text view, in both directions. A
 * selection change runs fillFromSelectedRecord(), which replaces the whole text storage; edits
 * come back through the storage's and the view's delegate calls, which both end in writeBack().
 * The flag populatingFromDisplayGroupToTextStorage_ separates the two directions, so that filling
 * the text does not count as typing. shownMathML_ remembers what the formula read as right after
 * filling, so that a mere difference in notation is not stored as an edit.
 */
#include "Docuvane/Desktop/SDMMathContextIdentitiesController.h"

#include "Docuvane/Desktop/SDMDocumentScrollView.h"
#include "Docuvane/Desktop/SDMDocumentTextView.h"
#include "Docuvane/Documents/SDMDocumentQueries.h"
#include "Docuvane/Documents/SDMFormulaCarrier.h"
#include "Docuvane/Documents/SDMSection.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Core/Values/Value.h"

DEFINE_CLASS(SDMMathContextIdentitiesController, Object,
    c.adopts<TextViewDelegate>();
    c.adopts<GSMarkupMadeObject>();
    GSMarkupMadeObject::registerSelectors(c);
    OUTLET_SETTER(SDMMathContextIdentitiesController, DocumentView, documentView);
    OUTLET_SETTER(SDMMathContextIdentitiesController, IdentityDisplayGroup, identityDisplayGroup););

namespace {

// Any start of a formula element counts as wrapped: "<formula>" and "<formula isNumbered=1>".
bool isFormulaElement(const String& mathml)
{
    // The character after the eight of "<formula" decides: "<formula>" and "<formula a=1>" pass,
    // while "<formulas>" and a bare "<formula" do not. A text shorter than eight characters simply
    // compares unequal.
    const std::u16string& characters = mathml.characters();
    constexpr std::u16string_view start = u"<formula";
    return characters.compare(0, start.size(), start) == 0 && characters.size() > start.size()
        && (characters[start.size()] == u'>' || characters[start.size()] == u' ');
}

} // namespace

SDMMathContextIdentitiesController::SDMMathContextIdentitiesController() : textStorage_(make<SDMTextStorage>())
{
    textStorage_->setDelegate(this);
}

// The storage is reference counted and was handed to the scroll view, so it may outlive the
// controller; it must not keep a pointer to a destroyed delegate.
SDMMathContextIdentitiesController::~SDMMathContextIdentitiesController() { textStorage_->setDelegate(nullptr); }

SDMDocumentTextView* SDMMathContextIdentitiesController::textView() const
{
    SDMDocumentScrollView* scrollView = documentView();
    return scrollView ? &scrollView->textView() : nullptr;
}

void SDMMathContextIdentitiesController::awakeFromSleep()
{
    OVDisplayGroup* group = identityDisplayGroup();
    if (group) {
        // The observer block holds the controller weakly: the controller owns the observation, and
        // a strong reference in the block would keep both alive.
        WeakRef<SDMMathContextIdentitiesController> weakThis(this);
        selectionObservation_ = NotificationCenter::defaultCenter().observe(&OVDisplayGroupSelectionDidChangeNotification, group, [weakThis](Notification& notification) {
            if (Ref<SDMMathContextIdentitiesController> controller = weakThis.get())
                controller->displayGroupDidChangeSelection(notification);
        });
    }
    if (SDMDocumentScrollView* scrollView = documentView())
        scrollView->setTextStorage(*textStorage_);
    if (SDMDocumentTextView* view = textView()) {
        view->setDelegate(this);
        OVDataSource* source = group ? group->dataSource() : nullptr;
        view->setEditingContext(source ? source->editingContext() : nullptr);
    }
    // The notification tells only of later changes, so a record already selected at this point has
    // to be shown here.
    fillFromSelectedRecord();
}

void SDMMathContextIdentitiesController::shutdown()
{
    selectionObservation_ = ObserverToken();
    SDMDocumentTextView* view = textView();
    // The delegate is cleared only while it is still this controller, so another one set in the
    // meantime stays.
    if (view && view->delegate() == this)
        view->setDelegate(nullptr);
}

void SDMMathContextIdentitiesController::displayGroupDidChangeSelection(Notification& notification)
{
    if (notification.object().get() == identityDisplayGroup())
        fillFromSelectedRecord();
}

void SDMMathContextIdentitiesController::fillFromSelectedRecord()
{
    SDMDocumentTextView* view = textView();
    OVDisplayGroup* group = identityDisplayGroup();
    if (!view || !group)
        return;
    // Keeps the view alive through the calls below, since the outlet is only weak.
    Ref<SDMDocumentTextView> keep(view);
    auto* record = as<OVObject>(group->selectedObject());
    Ref<String> mathml(record ? as<String>(nilForNull(record->valueForKey("mathml"_key)).get()) : nullptr);
    // From here to the end of the method writeBack() and textStorageWillReplaceCharacters() do
    // nothing, so replacing the text does not write into the record that was just selected.
    populatingFromDisplayGroupToTextStorage_ = true;
    // The formula being edited is left before its characters go. The storage's delegate call,
    // which otherwise does this, is silenced by the flag set above.
    if (SDMFormulaCarrier* current = view->currentFormula())
        view->leaveFormula(current);
    const Range whole {0, textStorage_->length()};
    if (mathml && mathml->length() > 0) {
        // The parser is given a formula element in either case: "<mi>x</mi>" becomes
        // "<formula><mi>x</mi></formula>", while text that already starts with the element is
        // passed on as it is.
        Ref<String> wrapped = isFormulaElement(*mathml) ? mathml : String::format("<formula>%@</formula>", mathml.get());
        Ref<MutableAttributedString> text = SDMSection::attributedStringFromXMLRepresentation(wrapped.get(), nullptr, textStorage_->identifierDic());
        if (text && view->shouldChangeTextInRange(whole, text->string().get())) {
            textStorage_->replaceCharactersInRange(whole, *text);
            view->setSelectedRange(Range {0, text->length()});
            view->didChangeText();
        }
    } else if (view->shouldChangeTextInRange(whole, "\n"_s.get())) {
        // Groups the replacement and the new carrier into one edit, so the storage processes them
        // together and not with the bare blank in between.
        textStorage_->beginEditing();
        // A character at the start for the new empty formula to take the place of.
        textStorage_->replaceCharactersInRange(whole, *" \n"_s);
        auto carrier = SDMFormulaCarrier::carrierWithSection(nullptr, nullptr, false, nullptr, nullptr, textStorage_->identifierDic());
        size_t length = 0;
        // The range covers only the blank at index 0; the line break at index 1 stays behind the
        // formula.
        carrier->awakeInRange(Range {0, 1}, *textStorage_, length, textStorage_->identifierDic());
        textStorage_->endEditing();
        view->setSelectedRange(Range {0, textStorage_->length()});
        view->didChangeText();
    }
    // The text is read back from the formula and not taken from the record, because a formula may
    // write its MathML differently from the text it was read from. writeBack() compares against
    // this form.
    SDMFormulaCarrier* shown = firstFormulaCarrier(*textStorage_);
    shownMathML_ = shown ? shown->mathml() : nullptr;
    populatingFromDisplayGroupToTextStorage_ = false;
}

void SDMMathContextIdentitiesController::textStorageWillReplaceCharacters(Notification& notification)
{
    const Dictionary* info = notification.userInfo().get();
    auto* range = info ? as<Value>(info->objectForKey("range")) : nullptr;
    // Only a replacement that removes characters can take away the attachment being edited; a pure
    // insertion has length 0 and leaves it open.
    if (range && range->rangeValue().length > 0 && !populatingFromDisplayGroupToTextStorage_) {
        if (SDMDocumentTextView* view = textView())
            view->leaveAttachment();
    }
}

void SDMMathContextIdentitiesController::textStorageDidProcessEditing(TextStorage&) { writeBack(); }

// An edit inside the formula changes no characters: the view tells of it as a change of its text.
void SDMMathContextIdentitiesController::textDidChange(Notification*) { writeBack(); }

void SDMMathContextIdentitiesController::writeBack()
{
    if (populatingFromDisplayGroupToTextStorage_)
        return;
    OVDisplayGroup* group = identityDisplayGroup();
    SDMFormulaCarrier* formula = firstFormulaCarrier(*textStorage_);
    auto* record = group ? as<OVObject>(group->selectedObject()) : nullptr;
    if (!formula || !record)
        return;
    Ref<String> mathml = formula->mathml();
    auto* stored = as<String>(nilForNull(record->valueForKey("mathml"_key)).get());
    // Nothing is written if the record already holds this text, or if the formula still reads as
    // it did when shown. The second test keeps a record with differently written but equal MathML
    // unchanged when an event arrives without a real edit.
    if (!mathml || (stored && stored->isEqualToString(mathml.get())) || (shownMathML_ && shownMathML_->isEqualToString(mathml.get())))
        return;
    // From now on the record holds what was typed; only the record's MathML counts.
    shownMathML_ = nullptr;
    // With shownMathML_ cleared, going back to the first state is stored as well: shown A, typed
    // B, typed A again writes B and then A. Had it been kept, the return to A would be skipped and
    // the record would stay at B.
    group->setSelectedObjectValue(mathml.get(), *"mathml"_s);
}
