// The meta controller's class model, classes bundles and translations, kept in the meta tables.

#include "Appterra/Meta/FBMetaController.h"

#include "Appterra/Framework/AppterraResources.h"
#include "Appterra/Meta/FBMetaRows.h"
#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Objekto/ClassModel/OBModel.h"
#include "Objekto/Converter/OVDatabaseChannelObjektoExtension.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Files/FileWrapper.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"

namespace {

// Only inserts the row into the context; it reaches the database with the caller's saveChanges. A
// missing entity throws, so the callers make their rows inside a try block whose handler rolls
// back.
Ref<OVObject> newRow(OVEditingContext& editingContext, const char* entityName)
{
    auto row = editingContext.createObjectForEntity(editingContext.entityNamed(*String::withUTF8(entityName), true).get());
    if (!row)
        throw InternalInconsistencyException(std::string("the meta model has no entity ") + entityName);
    editingContext.insertObject(*row);
    return row;
}

} // namespace

// Runs the synchronisation in access mode 4 and sets the mode back to 0 once it has answered or
// thrown. A refusal is simply the answer false and is passed on; only an exception leads to the
// rollback and the report.
bool FBMetaController::setOBModel(OBModel& model, bool allowDestruction)
{
    if (!editingContext_)
        return false;
    try {
        editingContext_->setAccessMode(4);
        editingContext_->selectChannel();
        auto* channel = editingContext_->databaseChannel();
        if (!channel)
            return false;
        const bool synchronized = synchronizeSchemaForModel(*channel, model, editingContext_.get(), allowDestruction);
        editingContext_->setAccessMode(0);
        return synchronized;
    } catch (const Exception& exception) {
        // The mode goes back before the rollback and the report, so a failed synchronisation does
        // not leave the context in mode 4.
        editingContext_->setAccessMode(0);
        editingContext_->rollback();
        SRErrorManager::reportException(exception);
        return false;
    }
}

bool FBMetaController::setOBModelPropertyList(const Object& propertyList, bool allowDestruction)
{
    // The top level of the property list must be an array. Anything else gives no model and ends
    // in the same message as an array that OBModel cannot read.
    auto* classes = dynamic_cast<const Array*>(&propertyList);
    auto model = classes ? OBModel::modelWithPropertyList(*classes) : nullptr;
    if (!model) {
        SRErrorManager::inputMessage(*"The class model cannot be read from its property list"_s);
        return false;
    }
    return setOBModel(*model, allowDestruction);
}

Ref<Object> FBMetaController::obmodelPropertyList() { return obmodelPropertyListFromSchema(*"ROOT"_s); }

Ref<Object> FBMetaController::obmodelPropertyListFromSchema(const String& name)
{
    if (!editingContext_)
        return nullptr;
    auto row = firstMetaRow(*editingContext_, "_Model_", keyEquals("name", Ref<Object>(const_cast<String*>(&name))));
    auto stored = row ? row->valueForKey(*"propertyList"_s) : nullptr;
    // The value is held by its own reference, so the read transaction can end before the decoding
    // starts.
    endRead();
    auto* data = as<Data>(stored.get());
    // No row, no value in the row and a value that is not Data all arrive here as null. The caller
    // gets null for these as for a failed decoding below; only the log line differs.
    if (!data) {
        SRLog("deserializeIntAtCursor failed");
        return nullptr;
    }
    try {
        return SRDeserializer::deserializedObjectFromData(*data);
    } catch (const Exception& exception) {
        SRLog("Falling back to FBDeserializer... (%@)", &exception.reason());
        return nullptr;
    }
}

Ref<Date> FBMetaController::propertyListDate()
{
    if (!editingContext_)
        return nullptr;
    // With false the row may be missing, hence the null check; setClassesBundle passes true and
    // uses the row unchecked.
    auto row = rootModelRow(*editingContext_, false);
    auto date = row ? as<Date>(row->valueForKey(*"date"_s)) : nullptr;
    endRead();
    return date;
}

// Updates the platform's row under the root model row, or makes one, and stamps it with the
// current date. Lookup, change and save share one try block, so an exception at any step rolls the
// whole change back.
bool FBMetaController::setClassesBundle(Data* bundle, int32_t platform)
{
    if (!editingContext_)
        return false;
    try {
        auto root = rootModelRow(*editingContext_, true);
        auto platforms = as<Array>(root->valueForKey(*"platforms"_s));
        Ref<OVObject> row;
        // There is no break, so the last match wins, just as platformValue takes the last row of
        // its fetch: with idents 1, 2, 2 and platform 2, the third row is updated. Rows without a
        // numeric ident are passed over.
        for (const auto& element : platforms ? platforms->elements() : Array::Elements {}) {
            auto* candidate = as<OVObject>(element.get());
            auto* ident = candidate ? as<Number>(candidate->valueForKey(*"platformIdent"_s).get()) : nullptr;
            if (ident && ident->intValue() == platform)
                row = candidate;
        }
        if (!row) {
            row = newRow(*editingContext_, "_Platform_");
            row->takeValueForKey(Number::numberWithInt(platform).get(), *"platformIdent"_s);
            // A new row needs both its ident and the link to the root row, because platformValue
            // searches by "platformIdent" and "model.name". Without either it would be saved but
            // not found again.
            root->addObjectToBothSidesOfRelationshipWithKey(row.get(), *"platforms"_s, false, false);
        }
        row->takeValueForKey(bundle, *"classesBundle"_s);
        row->takeValueForKey(Date::date().get(), *"date"_s);
        // Read back from the row, not from the argument. When it is null, error 2 is set and the
        // answer is false, but saveChanges still runs.
        const bool stored = row->valueForKey(*"classesBundle"_s) != nullptr;
        if (!stored)
            SRErrorManager::errorCode(2, appterraProjectKey());
        editingContext_->saveChanges();
        return stored;
    } catch (const Exception& exception) {
        editingContext_->rollback();
        SRErrorManager::reportException(exception);
        return false;
    }
}

bool FBMetaController::setClassesBundleFromPath(const String& path, int32_t platform)
{
    auto bundle = FileWrapper::fileWrapperWithPath(path);
    if (!bundle) {
        // The result is not used; the call has to stay ahead of the message lookup under the
        // project key.
        appterraResourcesBundle();
        SRErrorManager::outputMessage(*String::format(SRErrorManager::messageForErrorIdent(*"UnreadableBundle"_s, appterraProjectKey())->utf8(), &path));
        return false;
    }
    return setClassesBundle(bundle->serializedRepresentation().get(), platform);
}

Ref<Object> FBMetaController::platformValue(int32_t platform, const char* key)
{
    if (!editingContext_)
        return nullptr;
    // Both conditions must hold, since another model may have a row for the same platform.
    auto conditions = Array::withObjects({keyEquals("model.name", "ROOT"_s), keyEquals("platformIdent", Number::numberWithInt(platform))});
    auto row = lastMetaRow(*editingContext_, "_Platform_", OVAndQualifier::qualifierWithQualifierArray(*conditions));
    auto value = row ? row->valueForKey(*String::withUTF8(key)) : nullptr;
    endRead();
    return value;
}

// A stored value of another type comes back as null, the same as no row.
Ref<Data> FBMetaController::classesBundleForPlatform(int32_t platform) { return as<Data>(platformValue(platform, "classesBundle")); }

Ref<Date> FBMetaController::classesBundleDateForPlatform(int32_t platform) { return as<Date>(platformValue(platform, "date")); }

Ref<Dictionary> FBMetaController::translationDicForLanguage(const String* language)
{
    if (!editingContext_ || !language)
        return nullptr;
    // metaRows answers an empty array even when the entity is missing, so the count needs no null
    // check.
    auto rows = metaRows(*editingContext_, "_Translation_", keyEquals("language", Ref<Object>(const_cast<String*>(language))));
    endRead();
    if (!rows->count())
        return nullptr;
    auto translations = MutableDictionary::dictionary();
    for (const auto& element : *rows) {
        auto* row = as<OVObject>(element.get());
        auto key = row ? row->valueForKey(*"key"_s) : nullptr;
        auto value = row ? row->valueForKey(*"value"_s) : nullptr;
        // Rows lacking a key or a value are skipped, so the dictionary can be empty although rows
        // were found. If two rows share a key, the later one replaces the earlier.
        if (key && value)
            translations->setObjectForKey(value.get(), *as<String>(key.get()));
    }
    return translations;
}

bool FBMetaController::setTranslationDics(const Array& translations)
{
    if (!editingContext_)
        return false;
    try {
        // Existing rows are indexed by the text of their id, so ids are compared as text and not
        // by type.
        auto byIdent = MutableDictionary::dictionary();
        const auto rows = metaRows(*editingContext_, "_Translation_", nullptr);
        for (const auto& element : *rows)
            if (auto ident = static_cast<OVObject*>(element.get())->valueForKey(*"translationId"_s))
                byIdent->setObjectForKey(element.get(), *descriptionOf(ident.get()));
        for (const auto& element : translations) {
            auto* translation = as<Dictionary>(element.get());
            auto* ident = translation ? translation->objectForKey("translationId") : nullptr;
            // One dictionary without an id fails the whole call: if the second of three lacks it,
            // the first is rolled back too.
            if (!ident)
                throw InvalidArgumentException("a translation without translationId cannot be stored");
            Ref<OVObject> row(as<OVObject>(byIdent->objectForKey(*descriptionOf(ident))));
            if (!row) {
                row = newRow(*editingContext_, "_Translation_");
                row->takeValueForKey(ident, *"translationId"_s);
                // Indexing the new row at once lets a later dictionary with the same id update it
                // instead of inserting a second row.
                byIdent->setObjectForKey(row.get(), *descriptionOf(ident));
            }
            // All three are written each time. A key missing from the dictionary is passed on as
            // null and does not keep the row's old value, so callers give complete dictionaries.
            for (const char* key : {"language", "key", "value"})
                row->takeValueForKey(translation->objectForKey(key), *String::withUTF8(key));
        }
        editingContext_->saveChanges();
        return true;
    } catch (const Exception& exception) {
        editingContext_->rollback();
        SRErrorManager::reportException(exception);
        return false;
    }
}

void FBMetaController::setUniqueWithModel(OVModel*) { SRLog("Warning: %@ not implemented yet", "setUniqueWithModel:"_s); }
