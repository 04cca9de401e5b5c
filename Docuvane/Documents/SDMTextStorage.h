#pragma once

#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Graphics/Text/TextStorage.h"

#include <vector>

class Dictionary;
class Notification;
class OVObject;
class SRUndoManager;

// Posted before characters are replaced (not while suppressed); object the storage, user
// information "range", the range about to be replaced.
DECLARE_NOTIFICATION_NAME(SDMTextStorageWillReplaceCharactersNotification);

// What a document text storage tells its delegate besides the platform's messages: characters
// are about to be replaced (the document controller removes the records of what goes). Nothing
// unless overridden.
class SDMTextStorageDelegate : public TextStorageDelegate {
public:
    virtual void textStorageWillReplaceCharacters(Notification& notification) {}
};

// The text of a document window: document text (SDMDocumentAttributes.h) that records every
// change of characters and attributes in its own undo manager, one group per outermost editing
// bracket, posts a notification before characters are replaced, and dissolves sections whose
// titles are removed. The editor silences notification and undo for the changes it makes itself.
//
// Ownership: the storage owns its undo manager and identifier dictionary; the delegate is not
// retained and never hears after it was replaced or freed. Main thread only.
class SDMTextStorage : public TextStorage {
    OBJECT_CLASS(SDMTextStorage)
public:
    SDMTextStorage();
    ~SDMTextStorage() override;

    using MutableAttributedString::replaceCharactersInRange;
    void replaceCharactersInRange(Range range, const String& string) override;
    void replaceCharactersInRange(Range range, const AttributedString& attributedString) override;
    void setAttributes(const Dictionary* attributes, Range range) override;
    void addAttribute(const String& name, Object* value, Range range) override;
    void addAttributes(const Dictionary& attributes, Range range) override;
    void removeAttribute(const String& name, Range range) override;
    void setAttributeValues(const String& name, Range range, const std::vector<Object*>& values) override;
    void takeAttributesOfText(const AttributedString& sameCharacters) override;
    void beginEditing() override;
    void endEditing() override;

    SRUndoManager& undoManager() const { return *undoManager_; }
    // NO when there is nothing to undo (redo).
    bool undo();
    bool redo();
    void forgetAllUndoOperations();

    void setSuppressModificationNotification(bool suppress) { suppressed_ = suppress; }
    bool suppressModificationNotification() const { return suppressed_; }

    // An object adopting SDMTextStorageDelegate, or nil; another object is refused with a log
    // line. The earlier delegate's registration ends whatever the new one is. The delegate is the
    // platform storage's delegate too.
    void setDelegate(Object* delegate);
    Object* delegate() const { return delegate_.get(); }
    // The change without the delegate hearing of it.
    void replaceCharactersInRangeDisableDelegate(Range range, const AttributedString& attributedString, bool disableDelegate);
    void setAttributedStringDisableDelegate(const AttributedString& attributedString, bool disableDelegate);

    // The document's identifier dictionary (SDMSection::buildIdentifierDicForSection), kept and
    // handed to every formula of the text, each redrawn at once for the text view (nil: none).
    void setIdentifierClassesWithIdentifierDic(Dictionary* identifierDic, Object* textView);
    Dictionary* identifierDic() const { return identifierDic_.get(); }

    // After a one-character edit: a line feed typed inside a title makes the rest of the title
    // body text.
    void fixAttributesAfterInsertingSingleCharacterInRange(Range range);
    // Dissolves the sections whose titles the range covers whole; answers the sections that took
    // their content over.
    std::vector<OVObject*> removeSectionTitlesInRange(Range range);
    // Dissolves the section whose title holds the index into its preceding sibling, else its
    // parent; answers that section, nil when no title holds the index.
    OVObject* removeSectionTitleAtIndex(size_t index);

    // The undo records, applied: each change registers its own record for the other direction.
    void replaceCharactersInRangeWithUndoDic(Dictionary* undoDic);
    void setAttributesWithUndoDic(Dictionary* undoDic);
    void removeAttributeWithUndoDic(Dictionary* undoDic);
    void addAttributeWithUndoDic(Dictionary* undoDic);

private:
    void willReplaceCharacters(Range range);
    void registerAttributeUndoForRange(Range range);
    void registerReplacementUndo(Range range, size_t newLength);
    bool playBack(bool undoing);

    Ref<SRUndoManager> undoManager_;
    Ref<Dictionary> identifierDic_;
    WeakRef<Object> delegate_;
    Ref<Object> delegateObservation_;
    bool suppressed_ = false;
};
