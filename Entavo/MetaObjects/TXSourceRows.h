#pragma once

#include "Entavo/MetaObjects/TXBase.h"

#include <cstdint>

class SRUndoManager;

// One translatable key with one text column per language, named by the language folder key in
// lower case.
class TXTranslation : public TXBase {
    OBJECT_CLASS(TXTranslation)
public:
    // Key → text in the language, for the rows whose text in that language is not empty; nil when
    // the entity has no column for the language.
    static Ref<Dictionary> translationDicForLanguage(const String& language, OVEditingContext& context);
    // An empty text of a string attribute is stored as nil.
    Ref<Object> correctedValueForAttribute(const OVAttribute& attribute, Object* value) const override;
};

// A source file of a module. Keeps its index, insertion point and undo manager in memory only.
class TXFile : public TXBase {
    OBJECT_CLASS(TXFile)
public:
    ~TXFile() override;

    // Files of the extensions "m", "h" and "tiff" are never executable.
    bool shouldChangeMetaProperty(const String& key) override;
    // Stamps "modified" and the transient "hasChanges" (not while importing).
    void didChangeMetaProperty(const String& key) override;
    // Rebuilds the index.
    std::shared_ptr<Exception> validateMetaForSave() override;

    // The index's "functionIndex", building the index first when there is none.
    Ref<Object> fileIndex();
    // The hook that fills the index; this class leaves it empty.
    virtual void createIndex() {}
    MutableDictionary& indexDic();

    uint32_t insertationPoint() const noexcept { return insertationPoint_; }
    void setInsertationPoint(uint32_t point) { insertationPoint_ = point; }
    // Made on first use, kept for the row's lifetime.
    SRUndoManager& undoManager();

private:
    Ref<MutableDictionary> indexDic_;
    uint32_t insertationPoint_ = 0;
    Ref<SRUndoManager> undoManager_;
};
