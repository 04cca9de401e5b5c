/*
 * Records the reverse of each text change before making it, and merges a section into a neighbour
 * when its title is removed. The editing overrides open a bracket, register an undo record unless
 * suppressed, and then let MutableAttributedString do the change. Undo and redo send those records
 * back through the same overrides, which thereby register the records for the opposite direction.
 * One flag, `suppressed_`, switches off notification, records and undo grouping together.
 * Dissolving a section first moves its records, sub-sections and stored body, and then rebuilds
 * the parent's text from the changed records.
 */
#include "Docuvane/Documents/SDMTextStorage.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Undo/SRUndoManager.h"
#include "Baserik/Undo/SRUndoOperation.h"
#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Docuvane/Documents/SDMDocumentQueries.h"
#include "Docuvane/Documents/SDMDocumentStyling.h"
#include "Docuvane/Documents/SDMFormulaCarrier.h"
#include "Docuvane/Documents/SDMSection.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/Value.h"

DEFINE_NOTIFICATION_NAME(SDMTextStorageWillReplaceCharactersNotification);

// Undo records name their method by selector text, so the strings here must match those passed to
// registerUndoWithTarget.
DEFINE_CLASS(SDMTextStorage, TextStorage,
    c.method("replaceCharactersInRangeWithUndoDic:", &SDMTextStorage::replaceCharactersInRangeWithUndoDic);
    c.method("setAttributesWithUndoDic:", &SDMTextStorage::setAttributesWithUndoDic);
    c.method("removeAttributeWithUndoDic:", &SDMTextStorage::removeAttributeWithUndoDic);
    c.method("addAttributeWithUndoDic:", &SDMTextStorage::addAttributeWithUndoDic););

namespace {

// A record without a range gives the empty range at 0.
Range undoRange(Dictionary& undoDic)
{
    auto* range = as<Value>(undoDic.objectForKey("range"));
    return range ? range->rangeValue() : Range {0, 0};
}

// Nil for a section without a parent, such as the root; a stored Null counts as nil too.
OVObject* sectionParent(OVObject& section) { return as<OVObject>(nilForNull(section.valueForKey(*"backTo_Section_subsections"_s)).get()); }

// One change is one undo step, or a part of the step an open bracket makes.
class StorageEditingBracket {
public:
    explicit StorageEditingBracket(SDMTextStorage& storage) : storage_(storage) { storage_.beginEditing(); }
    // Runs at the end of the enclosing scope, after the base class has made the change, and also
    // when that throws, so begin and end stay paired.
    ~StorageEditingBracket() { storage_.endEditing(); }
    StorageEditingBracket(const StorageEditingBracket&) = delete;
    StorageEditingBracket& operator=(const StorageEditingBracket&) = delete;

private:
    SDMTextStorage& storage_;
};

// Turns plain pointers into owning references, so that the records outlive their removal from a
// relationship.
std::vector<Ref<OVObject>> recordsOf(const std::vector<OVObject*>& records) { return {records.begin(), records.end()}; }

} // namespace

// The manager holds its target weakly because the storage owns the manager; strong holds both ways
// would keep both alive for good.
SDMTextStorage::SDMTextStorage() : undoManager_(make<SRUndoManager>(SRUndoManager::TargetHold::Weak)) {}

SDMTextStorage::~SDMTextStorage()
{
    if (delegateObservation_)
        NotificationCenter::defaultCenter().removeObserver(delegateObservation_.get());
}

void SDMTextStorage::willReplaceCharacters(Range range)
{
    auto userInfo = Dictionary::withEntries({{"range"_s, Value::valueWithRange(range)}});
    NotificationCenter::defaultCenter().postNotificationName(SDMTextStorageWillReplaceCharactersNotification, this, userInfo.get());
}

// Must run before the change, as it reads the present attributes. It makes one record per
// attribute run, clipped to the range: for {2, 6} over runs {0, 5} and {5, 10} the records cover
// {2, 3} and {5, 3}. An empty range makes none. Each record keeps the run's full dictionary, so
// the same selector reverses setting, adding and removing alike.
void SDMTextStorage::registerAttributeUndoForRange(Range range)
{
    for (size_t index = range.location; index < range.end();) {
        Range run;
        Dictionary* attributes = attributesAtIndex(index, &run);
        const Range clipped {index, std::min(run.end(), range.end()) - index};
        auto undoDic = Dictionary::withEntries({{"range"_s, Value::valueWithRange(clipped)}, {"attributes"_s, Ref<Object>(attributes)}});
        undoManager_->registerUndoWithTarget(this, Selector("setAttributesWithUndoDic:"), undoDic.get());
        index = clipped.end();
    }
}

// The replaced characters are recorded with their attributes: records of the range's attribute
// runs beside them would restore nothing more, and undoing a long text would set its runs one by
// one.
void SDMTextStorage::registerReplacementUndo(Range range, size_t newLength)
{
    // The recorded range has the length of the new text, since that is what undo will find.
    // Replacing 4 characters at 10 by 7 records {10, 7} with the old 4; playing it back registers
    // {10, 4} with the 7 for redo.
    auto undoDic = Dictionary::withEntries(
        {{"range"_s, Value::valueWithRange(Range {range.location, newLength})}, {"replacement"_s, attributedSubstringFromRange(range)}});
    undoManager_->registerUndoWithTarget(this, Selector("replaceCharactersInRangeWithUndoDic:"), undoDic.get());
}

void SDMTextStorage::replaceCharactersInRange(Range range, const String& string)
{
    // Stands ahead of the bracket, the notification and the record, so a range is checked before
    // any of them happens.
    checkRange(range, "replaceCharactersInRange");
    StorageEditingBracket bracket(*this);
    if (!suppressed_) {
        // Posted while the old characters are still in place, so a listener can look up in the
        // text what the range is about to lose.
        willReplaceCharacters(range);
        registerReplacementUndo(range, string.length());
    }
    MutableAttributedString::replaceCharactersInRange(range, string);
}

void SDMTextStorage::replaceCharactersInRange(Range range, const AttributedString& attributedString)
{
    checkRange(range, "replaceCharactersInRange");
    // Copied first: the argument may be this text itself.
    const Ref<AttributedString> source = attributedString.attributedSubstringFromRange(Range {0, attributedString.length()});
    StorageEditingBracket bracket(*this);
    if (!suppressed_) {
        willReplaceCharacters(range);
        registerReplacementUndo(range, source->length());
    }
    MutableAttributedString::replaceCharactersInRange(range, *source);
}

void SDMTextStorage::setAttributes(const Dictionary* attributes, Range range)
{
    StorageEditingBracket bracket(*this);
    if (!suppressed_)
        registerAttributeUndoForRange(range);
    MutableAttributedString::setAttributes(attributes, range);
}

void SDMTextStorage::takeAttributesOfText(const AttributedString& sameCharacters)
{
    StorageEditingBracket bracket(*this);
    // Only the stretch whose attributes differ is recorded, and finding it makes sense only when
    // both texts have the same characters.
    if (!suppressed_ && string()->isEqualToString(sameCharacters.string().get()))
        registerAttributeUndoForRange(rangeOfDifferingAttributes(sameCharacters));
    MutableAttributedString::takeAttributesOfText(sameCharacters);
}

void SDMTextStorage::addAttribute(const String& name, Object* value, Range range)
{
    // Leaves before the bracket opens, so a nil value makes neither a record nor an editing group.
    if (!value)
        return;
    StorageEditingBracket bracket(*this);
    if (!suppressed_)
        registerAttributeUndoForRange(range);
    MutableAttributedString::addAttribute(name, value, range);
}

void SDMTextStorage::addAttributes(const Dictionary& attributes, Range range)
{
    StorageEditingBracket bracket(*this);
    if (!suppressed_)
        registerAttributeUndoForRange(range);
    MutableAttributedString::addAttributes(attributes, range);
}

void SDMTextStorage::removeAttribute(const String& name, Range range)
{
    StorageEditingBracket bracket(*this);
    if (!suppressed_)
        registerAttributeUndoForRange(range);
    MutableAttributedString::removeAttribute(name, range);
}

void SDMTextStorage::setAttributeValues(const String& name, Range range, const std::vector<Object*>& values)
{
    StorageEditingBracket bracket(*this);
    // The whole range is recorded once, ahead of the first value, so undo brings all the old
    // values back together.
    if (!suppressed_)
        registerAttributeUndoForRange(range);
    MutableAttributedString::setAttributeValues(name, range, values);
}

void SDMTextStorage::beginEditing()
{
    MutableAttributedString::beginEditing();
    // The flag must have the same value here and at the matching endEditing; if it changed in
    // between, the undo manager's brackets would no longer pair. Code that silences the storage
    // therefore does so around whole brackets.
    if (!suppressed_)
        undoManager_->beginEditing();
}

void SDMTextStorage::endEditing()
{
    MutableAttributedString::endEditing();
    if (!suppressed_)
        undoManager_->endEditing();
}

// Plays one direction back. It should not run while the storage is suppressed: the overrides would
// then change the text without registering the records for the way back.
bool SDMTextStorage::playBack(bool undoing)
{
    // More than a test: on success the manager has entered undoing or redoing, which the matching
    // end call below must close.
    if (undoing ? !undoManager_->beginUndoing() : !undoManager_->beginRedoing())
        return false;
    // The text's own bracket only: the records played back form the other direction's group.
    MutableAttributedString::beginEditing();
    // The records call the methods ending in UndoDic, and these go through the ordinary overrides.
    undoing ? undoManager_->undo() : undoManager_->redo();
    MutableAttributedString::endEditing();
    undoing ? undoManager_->endUndoing() : undoManager_->endRedoing();
    return true;
}

bool SDMTextStorage::undo() { return playBack(true); }

bool SDMTextStorage::redo() { return playBack(false); }

void SDMTextStorage::forgetAllUndoOperations() { undoManager_->forgetAll(); }

void SDMTextStorage::replaceCharactersInRangeWithUndoDic(Dictionary* undoDic)
{
    // A record with no attributed string under "replacement" is ignored.
    auto* replacement = undoDic ? as<AttributedString>(undoDic->objectForKey("replacement")) : nullptr;
    if (replacement)
        replaceCharactersInRange(undoRange(*undoDic), *replacement);
}

void SDMTextStorage::setAttributesWithUndoDic(Dictionary* undoDic)
{
    if (undoDic)
        setAttributes(as<Dictionary>(undoDic->objectForKey("attributes")), undoRange(*undoDic));
}

void SDMTextStorage::removeAttributeWithUndoDic(Dictionary* undoDic)
{
    if (auto* name = undoDic ? as<String>(undoDic->objectForKey("attributeName")) : nullptr)
        removeAttribute(*name, undoRange(*undoDic));
}

void SDMTextStorage::addAttributeWithUndoDic(Dictionary* undoDic)
{
    // A missing name is ignored here, and a missing value by addAttribute.
    if (auto* name = undoDic ? as<String>(undoDic->objectForKey("attributeName")) : nullptr)
        addAttribute(*name, undoDic->objectForKey("value"), undoRange(*undoDic));
}

void SDMTextStorage::setDelegate(Object* delegate)
{
    if (delegateObservation_) {
        NotificationCenter::defaultCenter().removeObserver(delegateObservation_.get());
        delegateObservation_ = nullptr;
    }
    // The observer block below uses the result of the same cast without testing it, so no other
    // object may get past this point.
    if (delegate && !dynamic_cast<SDMTextStorageDelegate*>(delegate)) {
        SRLog("%@ does not adopt SDMTextStorageDelegate and is not the text storage's delegate", delegate);
        delegate = nullptr;
    }
    delegate_ = delegate;
    setTextStorageDelegate(delegate);
    if (!delegate)
        return;
    // The notification centre keeps the block, and the block keeps only this weak reference, so
    // observing does not prolong the delegate's life. During a call the block holds a strong one.
    WeakRef<Object> weakDelegate(delegate);
    // Registered for this storage as sender, so changes in another document's text do not reach
    // this delegate.
    delegateObservation_ = NotificationCenter::defaultCenter().addObserverForName(
        &SDMTextStorageWillReplaceCharactersNotification, this, [weakDelegate](Notification& notification) {
            if (Ref<Object> listener = weakDelegate.get())
                dynamic_cast<SDMTextStorageDelegate*>(listener.get())->textStorageWillReplaceCharacters(notification);
        });
}

void SDMTextStorage::replaceCharactersInRangeDisableDelegate(Range range, const AttributedString& attributedString, bool disableDelegate)
{
    // Held strongly while detached: `delegate_` is weak and cleared meanwhile, so it could not
    // keep the object for the return below. Unlike `suppressed_`, this leaves undo recording on,
    // and other observers still get the notification.
    Ref<Object> previous = disableDelegate ? delegate_.get() : nullptr;
    if (disableDelegate)
        setDelegate(nullptr);
    replaceCharactersInRange(range, attributedString);
    if (disableDelegate)
        setDelegate(previous.get());
}

void SDMTextStorage::setAttributedStringDisableDelegate(const AttributedString& attributedString, bool disableDelegate)
{
    // The outer bracket makes exchanging the whole text one undo step.
    beginEditing();
    replaceCharactersInRangeDisableDelegate(Range {0, length()}, attributedString, disableDelegate);
    endEditing();
}

void SDMTextStorage::setIdentifierClassesWithIdentifierDic(Dictionary* identifierDic, Object* textView)
{
    // Kept as well for removeSectionTitleAtIndex, which passes it on when it rebuilds the parent's
    // text.
    identifierDic_ = identifierDic;
    const std::u16string& characters = string()->characters();
    for (size_t index = characters.find(SDMAttachmentCharacter); index != std::u16string::npos; index = characters.find(SDMAttachmentCharacter, index + 1)) {
        // Other kinds of attachment use the same character; they lack the formula attribute and
        // are skipped.
        Ref<SDMFormulaCarrier> carrier(as<SDMFormulaCarrier>(attributeAtIndex(SDMFormulaAttributeName(), index, nullptr)));
        if (!carrier)
            continue;
        // Observer, update mode and part observers must be in place before the dictionary arrives,
        // so that its effect reaches the text view. They are taken down in reverse order, and the
        // carrier ends with no observer, whatever it had before.
        carrier->setObserver(textView);
        carrier->setImmedieateUpdateMode(true);
        carrier->addObserversInParts();
        carrier->setIdentifierClassesWithIdentifierDic(identifierDic);
        carrier->removeObserversInParts();
        carrier->setImmedieateUpdateMode(false);
        carrier->setObserver(nullptr);
    }
}

void SDMTextStorage::fixAttributesAfterInsertingSingleCharacterInRange(Range range)
{
    if (range.location >= length() || string()->characters()[range.location] != u'\n')
        return;
    Range title;
    // Nothing is left to convert when the line feed is the last character of the title.
    if (!sectionLevelAtIndex(*this, range.location, title) || title.end() == range.end() || title.end() < range.end())
        return;
    // With a title at {10, 8} and a line feed typed at 13, the rest is {14, 4}: the title keeps 10
    // to 13, and 14 to 17 become body text.
    const Range rest {range.end(), title.end() - range.end()};
    removeAttribute(SDMSectionTitleAttributeName(), rest);
    // The removal above has already recorded the full attributes of the rest, so restyling that
    // range needs no record of its own.
    TemporaryChange quiet(suppressed_, true);
    fixPropertyAttributesInRange(*this, rest);
}

std::vector<OVObject*> SDMTextStorage::removeSectionTitlesInRange(Range range)
{
    std::vector<OVObject*> targets;
    // The length is read again at each turn because dissolving a section rebuilds the text; the
    // range's own end stays as given.
    for (size_t index = range.location; index < std::min(range.end(), length());) {
        Range title;
        if (!sectionLevelAtIndex(*this, index, title) || title.length == 0) {
            // Taking at least one step keeps the loop moving when no title, or an empty one, was
            // found.
            index = std::max(index + 1, title.end());
            continue;
        }
        if (range.length < title.length) {
            index = std::max(index + 1, title.end());
            continue;
        }
        OVObject* target = removeSectionTitleAtIndex(title.location);
        if (target)
            targets.push_back(target);
        // Continues near the title's old start, not behind its old end, because its characters are
        // gone: after a title at {20, 6} found from 20, the next index is 21, so a title that
        // moved up is not jumped over.
        index = std::max(index + 1, title.location);
    }
    return targets;
}

OVObject* SDMTextStorage::removeSectionTitleAtIndex(size_t index)
{
    Range title;
    std::optional<int> level = sectionLevelAtIndex(*this, index, title);
    Range run;
    OVObject* section = level ? sectionAtIndexLongestEffectiveRange(*this, index, run) : nullptr;
    OVObject* parent = section ? sectionParent(*section) : nullptr;
    OVObject* target = section ? SDMSection::targetSectionForDismantlingSection(*section) : nullptr;
    // The last exit, and it comes before anything is altered: a section without parent or target
    // keeps its records and its text.
    if (!parent || !target)
        return nullptr;
    // Held: leaving their relationships may release the last references.
    const Ref<OVObject> dissolved(section);
    // Records, links, parent range and stored body are all taken from the text now, while it still
    // agrees with the section's relationships.
    const auto textObjects = recordsOf(textObjectsInRange(*this, run));
    const auto links = recordsOf(linksInRange(*this, run));
    const Range parentRange = SDMSection::rangeOfSection(parent, true, *this);
    const Ref<String> stored = SDMSection::xmlForAttributedString(*this, run, false);

    for (const auto& textObject : textObjects) {
        section->removeObjectFromBothSidesOfRelationshipWithKey(textObject.get(), *"textObjects"_s, true, false, false);
        target->addObjectToBothSidesOfRelationshipWithKey(textObject.get(), *"textObjects"_s);
    }
    for (const auto& link : links) {
        section->removeObjectFromBothSidesOfRelationshipWithKey(link.get(), *"links"_s, true, false, false);
        target->addObjectToBothSidesOfRelationshipWithKey(link.get(), *"links"_s);
    }
    // The moved sub-sections keep their place in the text: at the dissolved section's place
    // among the parent's, after the preceding sibling's own.
    const auto moved = recordsOf(SDMSection::sortedSubsections(*section));
    for (const auto& subsection : moved)
        section->removeObjectFromBothSidesOfRelationshipWithKey(subsection.get(), *"subsections"_s, true, false, false);
    // Worked out after the moved sub-sections left the old section and before they join the
    // target, where their old sort indexes would mix with those already there. If the target is
    // the parent with S and B, and S holds x and y, the order is x, y, B. If it is the preceding
    // sibling with a1, the order is a1, x, y.
    std::vector<OVObject*> order;
    for (OVObject* sibling : SDMSection::sortedSubsections(*target)) {
        // Met only when the target is the parent, since the dissolved section is one of the
        // parent's sub-sections.
        if (sibling == section)
            for (const auto& subsection : moved)
                order.push_back(subsection.get());
        else
            order.push_back(sibling);
    }
    if (target != parent)
        for (const auto& subsection : moved)
            order.push_back(subsection.get());
    for (const auto& subsection : moved)
        target->addObjectToBothSidesOfRelationshipWithKey(subsection.get(), *"subsections"_s);
    // Numbers the new order from 0 without gaps; the dissolved section is not in it.
    long long sortIndex = 0;
    for (OVObject* subsection : order)
        subsection->takeValueForKey(Number::numberWithLongLong(sortIndex++).get(), &*"sortIndex"_s);

    // Left until now because the section's place among its siblings decided where its sub-sections
    // go.
    parent->removeObjectFromBothSidesOfRelationshipWithKey(section, *"subsections"_s, true, false, false);
    SDMSection::updateSortIndexesForSubsectionsOfSection(*parent);
    // A missing body counts as empty. The dissolved section's text goes behind the target's own,
    // as it did in the document.
    auto* body = as<String>(nilForNull(target->valueForKey(*"body"_s)).get());
    target->takeValueForKey(String::withCharacters((body ? body->characters() : std::u16string()) + stored->characters()).get(), &*"body"_s);

    // The document's root shows no title, whatever its entity.
    const bool parentHasTitle = sectionParent(*parent) && !parent->isKindOfEntityNamed(*"SDM_Document"_s);
    // Needs the records in their final state, as the text is made from them. The parent stands one
    // level above the removed title, so level 2 gives 1, and level 0 stays 0.
    auto rebuilt = SDMSection::attributedStringForLevel(static_cast<unsigned>(std::max(*level - 1, 0)), parentHasTitle, *parent, identifierDic_.get());
    {
        // Silent because the records have already moved: a delegate told that the parent's whole
        // range goes could remove them as deleted. The flag spans both beginEditing and
        // endEditing, which keeps the undo brackets paired.
        TemporaryChange quiet(suppressed_, true);
        beginEditing();
        replaceCharactersInRange(parentRange, *rebuilt);
        // Uses the length of the rebuilt text, since the old parent range still counts the removed
        // title.
        fixPropertyAttributesInRange(*this, Range {parentRange.location, rebuilt->length()});
        endEditing();
    }
    return target;
}
