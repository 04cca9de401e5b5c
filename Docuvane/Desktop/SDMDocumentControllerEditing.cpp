// The document controller as delegate of its text storage and text view: every edit keeps the
// section records in step with the text.
#include "Docuvane/Desktop/SDMDocumentController.h"

#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Docuvane/Documents/SDMDocumentQueries.h"
#include "Docuvane/Documents/SDMSection.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Value.h"

bool SDMDocumentController::textShouldBeginEditing(TextView*)
{
    section();
    return documentEditable_;
}

void SDMDocumentController::textStorageWillReplaceCharacters(Notification& notification)
{
    if (textStorage_->suppressModificationNotification())
        return;
    titleRangesToClear_.clear();
    if (notification.object().get() != textStorage_.get())
        return;
    const Dictionary* info = notification.userInfo().get();
    auto* rangeValue = info ? as<Value>(info->objectForKey("range")) : nullptr;
    if (!rangeValue)
        return;
    const Range range = rangeValue->rangeValue();
    SDMDocumentTextView* view = textView();
    if (range.length > 0 && view) {
        view->leaveAttachment();
        view->addAffectedSections(SDMSection::removeDatabaseObjectsInAttributedString(*textStorage_, range));
    }
    const std::u16string& characters = textStorage_->string()->characters();
    if (range.location > 0 && range.location <= characters.size() && characters[range.location - 1] == u'\n'
        && textStorage_->attributeAtIndex(SDMSectionTitleAttributeName(), range.location - 1, nullptr))
        titleRangesToClear_.push_back(range);
}

void SDMDocumentController::textStorageDidProcessEditing(TextStorage& storage)
{
    // The fixes below edit the storage again; they become part of the edit that caused them.
    if (abstractTextStorage_ && &storage == abstractTextStorage_.get()) {
        if (const Range edited = abstractTextStorage_->editedRange(); !abstractTextStorage_->suppressModificationNotification()) {
            if (edited.length == 1)
                abstractTextStorage_->fixAttributesAfterInsertingSingleCharacterInRange(edited);
            styleEditedLines(*abstractTextStorage_, edited);
        }
        storeAbstract();
        return;
    }
    if (&storage != textStorage_.get() || textStorage_->suppressModificationNotification())
        return;
    const Range edited = textStorage_->editedRange();
    const size_t length = textStorage_->length();
    if (edited.length == 1)
        textStorage_->fixAttributesAfterInsertingSingleCharacterInRange(edited);
    // Text typed right after a title's line feed is body text, not title.
    for (const Range& pending : titleRangesToClear_)
        if (pending.location == edited.location && edited.location + edited.length <= length)
            textStorage_->removeAttribute(SDMSectionTitleAttributeName(), edited);
    titleRangesToClear_.clear();
    styleEditedLines(*textStorage_, edited);

    OVObject* root = section();
    if (!root)
        return;
    // Text without a section belongs to the section before it, at the start to the document.
    if (edited.length > 0 && edited.location < length && !textStorage_->attributeAtIndex(SDMSectionAttributeName(), edited.location, nullptr)) {
        Object* owner = edited.location > 0 ? textStorage_->attributeAtIndex(SDMSectionAttributeName(), edited.location - 1, nullptr) : root;
        if (owner)
            textStorage_->addAttribute(SDMSectionAttributeName(), owner, edited);
    }
    if (length == 0 || (edited.location == 0 && textStorage_->attributeAtIndex(SDMSectionAttributeName(), 0, nullptr) != root)) {
        root->takeValueForKey(nullptr, &*"body"_s);
        return;
    }
    if (SDMDocumentTextView* view = textView())
        view->addAffectedSections(sectionsInEditedRange(*textStorage_, edited));
    // The first edit shows the document as changed; the text is written into the records later.
    OVEditingContext* context = documentContext();
    if (context && !context->hasChanges()) {
        root->willChangeProperty(&*"body"_s);
        root->didChangeProperty(&*"body"_s);
    }
}
