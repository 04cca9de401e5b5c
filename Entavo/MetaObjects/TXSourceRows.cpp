/*
 * Reads translations by language and looks after the state of source files. A file builds its
 * index and undo manager when they are first asked for; saving drops the index and has it built
 * anew. Edits to a file stamp its date, except during an import.
 */
#include "Entavo/MetaObjects/TXSourceRows.h"

#include "Baserik/Undo/SRUndoManager.h"
#include "Baserik/Undo/SRUndoOperation.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVValueClass.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

DEFINE_CLASS(TXTranslation, TXBase);
DEFINE_CLASS(TXFile, TXBase);

Ref<Dictionary> TXTranslation::translationDicForLanguage(const String& language, OVEditingContext& context)
{
    // The language is lower-cased to give the column name, so "German" reads the column "german".
    // The entity is checked for it before the fetch uses it in a qualifier.
    auto column = language.lowercaseString();
    auto entity = context.entityNamed(*"TXTranslation"_s, false);
    if (!entity || !entity->attributeNamed(*column))
        return nullptr;
    auto translations = MutableDictionary::dictionary();
    auto rows = fetchRows(context, "TXTranslation", OVKeyIsNotNullQualifier::qualifierWithKey(*column));
    for (const auto& row : *rows) {
        auto translated = as<String>(nilForNull(row->valueForKey(*column)));
        auto key = as<String>(nilForNull(row->valueForKey("key"_key)));
        // Rows without a key or with an empty text are left out; if a key occurs twice, the later
        // row replaces the earlier.
        if (key && translated && translated->length() > 0)
            translations->setObjectForKey(translated.get(), *key);
    }
    return translations;
}

Ref<Object> TXTranslation::correctedValueForAttribute(const OVAttribute& attribute, Object* value) const
{
    auto* text = as<String>(value);
    // Only attributes of the string class turn an empty text into nil here; other values go on to
    // TXBase.
    if (text && text->length() == 0 && valueClassNamed(attribute.valueClassName().get()) == OVValueClass::String)
        return nullptr;
    return TXBase::correctedValueForAttribute(attribute, value);
}

// Defined here, where SRUndoManager is a complete type; the header only declares it.
TXFile::~TXFile() = default;

bool TXFile::shouldChangeMetaProperty(const String& key)
{
    static const Ref<Array> sourceExtensions = Array::withObjects({"m"_s, "h"_s, "tiff"_s});
    if (!key.isEqualToString(&"executable"_key))
        return true;
    auto name = text("name"_key);
    // The extension is compared as written, and a file without a name may be changed.
    return !name || !sourceExtensions->containsObject(name->pathExtension().get());
}

void TXFile::didChangeMetaProperty(const String& key)
{
    auto* context = editingContext();
    // Returning for "modified" keeps the stamp below from causing another stamp.
    if (key.isEqualToString(&"modified"_key) || (context && context->importingXML()))
        return;
    takeValueForKey(Date::date().get(), &"modified"_key);
    setIVarObject(Number::numberWithInt(1).get(), "hasChanges"_key);
}

std::shared_ptr<Exception> TXFile::validateMetaForSave()
{
    // The old index must go first, so that createIndex fills a new dictionary and no stale entries
    // survive.
    indexDic_ = nullptr;
    createIndex();
    return nullptr;
}

MutableDictionary& TXFile::indexDic()
{
    if (!indexDic_)
        indexDic_ = MutableDictionary::dictionary();
    return *indexDic_;
}

Ref<Object> TXFile::fileIndex()
{
    // createIndex runs only while there is no dictionary. The call to indexDic below then makes
    // one if the hook did not, so later calls skip the hook until a save drops the index.
    if (!indexDic_)
        createIndex();
    return Ref<Object>(indexDic().objectForKey(*"functionIndex"_s));
}

SRUndoManager& TXFile::undoManager()
{
    if (!undoManager_)
        undoManager_ = make<SRUndoManager>();
    return *undoManager_;
}
