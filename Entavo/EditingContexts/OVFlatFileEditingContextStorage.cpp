// The object file of the flat-file context: reading, writing, saving, refetching, discarding
// and shutting down.

#include "Entavo/EditingContexts/OVFlatFileEditingContext.h"

#include "Baserik/Archiving/SRArchiveException.h"
#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Objects/OVRuleConditions.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"

namespace {

const String& entityNameKey()
{
    static const Ref<String> key = "entityName"_s;
    return *key;
}

// Answers the table under that name, adding an empty one when there is none. The reference points
// into tables, which holds the new table, so it must not be kept longer than tables itself.
MutableDictionary& tableNamed(MutableDictionary& tables, const String& tableName)
{
    if (auto* table = as<MutableDictionary>(tables.objectForKey(tableName)))
        return *table;
    auto table = MutableDictionary::dictionary();
    tables.setObjectForKey(table.get(), tableName);
    return *table;
}

// The dictionary of the object file, nil for a missing or empty file.
Ref<Dictionary> objectFileContents(const String& path)
{
    // A missing or empty file gives nil, so a new context starts without objects. A file that
    // exists but cannot be read or decoded to a dictionary throws instead: taken as empty, it
    // would be overwritten by the next save.
    if (!FileManager::defaultManager().fileExistsAtPath(path))
        return nullptr;
    auto data = Data::withContentsOfFile(path);
    if (!data)
        throw SRArchiveException(String::format("The object file %@ cannot be read", &path));
    if (data->length() == 0)
        return nullptr;
    auto contents = as<Dictionary>(SRDeserializer::deserializedObjectFromData(*data));
    if (!contents)
        throw SRArchiveException(String::format("The object file %@ holds no object tables", &path));
    return contents;
}

// The file's dictionary: per table the value dictionaries of its objects, each naming the
// object's own entity.
Ref<Dictionary> objectFileDictionary(const Dictionary& tables)
{
    auto file = MutableDictionary::dictionary();
    for (const auto& [tableName, table] : tables) {
        // A table is written as a plain list without its keys. readFromFile() gets each key back
        // from the object's own primaryKey(), so the key has to be among the values.
        auto values = MutableArray::array();
        for (const auto& [key, element] : *static_cast<Dictionary*>(table.get())) {
            auto* object = static_cast<OVObject*>(element.get());
            auto value = object->valueDic().dictionary();
            // The table's name need not be the object's entity. A Person held in the Contact table
            // is written with entityName = Person, so that readFromFile() creates a Person again.
            if (object->entity() && object->entity()->name())
                value->setObjectForKey(object->entity()->name().get(), entityNameKey());
            values->addObject(value.get());
        }
        file->setObjectForKey(values.get(), *tableName);
    }
    return file;
}

} // namespace

// A nil path is allowed and gives a context that lives in memory. An unreadable file makes the
// call answer false, whereas a missing one just starts empty.
bool OVFlatFileEditingContext::initWithModel(OVModel* model, const String* path)
{
    if (!model)
        return false;
    OVEditingContext::initWithModel(model, path);
    path_ = path ? as<String>(path->copy()) : nullptr;
    try {
        readFromFile();
    } catch (const Exception& exception) {
        SRLog("No flat-file context: %@", &exception.reason());
        return false;
    }
    return true;
}

// Builds the new tables and counters in locals and puts them in place once all rows are read, so
// an exception from the file leaves the present tables as they were. Unsaved insertions and
// updates are dropped, but deletedObjects_ is not touched here, which is why refetch() resets it.
void OVFlatFileEditingContext::readFromFile()
{
    auto contents = path_ ? objectFileContents(*path_) : nullptr;
    auto tables = MutableDictionary::dictionary();
    auto counters = MutableDictionary::dictionary();
    for (const auto& [tableKey, values] : contents ? contents->entries() : std::vector<Dictionary::Entry> {}) {
        auto* tableName = as<String>(tableKey.get());
        auto tableEntity = tableName ? entityNamed(*tableName, false) : nullptr;
        auto* rows = as<Array>(values.get());
        if (!tableEntity || !rows)
            continue;
        auto& table = tableNamed(*tables, *tableName);
        for (const auto& row : *rows) {
            auto* valueDic = as<Dictionary>(row.get());
            if (!valueDic)
                continue;
            auto* ownEntityName = as<String>(valueDic->objectForKey(entityNameKey()));
            // A row without an entity name, or with one the model lacks, becomes an object of the
            // table's entity.
            auto entity = ownEntityName ? entityNamed(*ownEntityName, false) : nullptr;
            auto object = createObjectForEntity(entity ? entity.get() : tableEntity.get());
            // The object gets a copy without the entity name, which objectFileDictionary() added
            // and which is no value of the object.
            auto stored = MutableDictionary::withDictionary(*valueDic);
            stored->removeObjectForKey(entityNameKey());
            object->setEditingContext(this);
            object->setValueDic(*stored);
            auto key = as<Number>(object->primaryKey());
            if (!key) {
                SRLog("An object of %@ in %@ has no primary key: left out", tableName, path_.get());
                continue;
            }
            table.setObjectForKey(object.get(), *key);
            // Keeps the highest key per table, compared as unsigned: rows with the keys 3, 7 and 5
            // leave the counter at 7.
            auto* counter = as<Number>(counters->objectForKey(*tableName));
            if (!counter || key->unsignedIntValue() > counter->unsignedIntValue())
                counters->setObjectForKey(key.get(), *tableName);
        }
    }
    objectDic_ = tables;
    primKeyDic_ = counters;
    insertedObjects_ = MutableDictionary::dictionary();
    updatedObjects_ = MutableSet::set();
    // Objects awake in a second pass, after the new tables are in place, so one that looks up
    // others in the context finds all tables filled.
    for (const auto& [tableName, table] : *objectDic_)
        for (const auto& [key, object] : *static_cast<Dictionary*>(table.get()))
            static_cast<OVObject*>(object.get())->awakeFromFetchInEditingContextCall(*this);
}

// Without a path there is nothing to write and the answer is true, so saveChanges() also works for
// a context in memory. A failed write is reported here and answered with false; saveChanges()
// turns that into an exception.
bool OVFlatFileEditingContext::writeTables(const Dictionary& tables)
{
    if (!path_)
        return true;
    auto data = SRSerializer::serializedObject(objectFileDictionary(tables).get());
    if (data && data->writeToFile(*path_, true))
        return true;
    SRErrorManager::inputMessage(*ruleMessage(6, {path_.get()}));
    return false;
}

// Writes objectDic_ as it stands. Unlike saveChanges(), it neither merges in the inserted objects
// nor takes out the deleted ones.
bool OVFlatFileEditingContext::writeToFile() { return writeTables(*objectDic_); }

// Works out the tables as the save will leave them without touching objectDic_: the tables are
// copied, the objects in them are shared. Insertions go in first, then deletions come out.
Ref<MutableDictionary> OVFlatFileEditingContext::projectedTables() const
{
    auto tables = MutableDictionary::dictionary();
    for (const auto& [tableName, table] : *objectDic_)
        tables->setObjectForKey(MutableDictionary::withDictionary(*static_cast<Dictionary*>(table.get())).get(), *tableName);
    for (const auto& [objectID, element] : *insertedObjects_) {
        auto* object = static_cast<OVObject*>(element.get());
        auto tableName = static_cast<OVObjectID*>(objectID.get())->entityName();
        if (auto key = object->primaryKey(); tableName && key)
            tableNamed(*tables, *tableName).setObjectForKey(object, *key);
    }
    for (const auto& element : *deletedObjects_) {
        auto* object = static_cast<OVObject*>(element.get());
        auto* objectID = object->objectID();
        auto tableName = objectID ? objectID->entityName() : nullptr;
        auto* table = tableName ? as<MutableDictionary>(tables->objectForKey(*tableName)) : nullptr;
        // Removes the entry only if it is this very object. If a deleted object had key 5 and a
        // new one was inserted with key 5, the insertion has already replaced the entry, and going
        // by the key alone would drop the new object.
        if (auto key = object->primaryKey(); table && key && table->objectForKey(*key) == object)
            table->removeObjectForKey(*key);
    }
    return tables;
}

// Runs in stages: collect, announce, validate, write, and only then change the context. A refusal
// or a failed write throws before objectDic_ and the lists of changes are replaced.
void OVFlatFileEditingContext::saveChanges()
{
    assertMainThread();
    auto toValidate = MutableArray::array();
    for (const auto& [objectID, object] : *insertedObjects_)
        toValidate->addObject(object.get());
    // An object that is both inserted and updated is validated once; the search goes by identity,
    // not equality.
    for (const auto& object : *updatedObjects_)
        if (toValidate->indexOfObjectIdenticalTo(object.get()) == NotFound)
            toValidate->addObject(object.get());
    NotificationCenter::defaultCenter().postNotificationName(OVEditingContextWillSaveChangesNotification, this);
    tellEditors(&OVEditingContextEditor::editingContextWillSave);
    for (const auto& element : *toValidate) {
        auto* object = static_cast<OVObject*>(element.get());
        // Tested after the notification and the editors have run, so an object deleted by one of
        // them is not validated either.
        if (isDeletedObject(*object))
            continue;
        if (auto refusal = object->validateForSave())
            throw *refusal;
    }

    // The file is written from the tables as the save leaves them; only a written file changes
    // the context, so a failed write leaves every table and list as it was.
    auto tables = projectedTables();
    if (!writeTables(*tables))
        throw InternalInconsistencyException("Writing to persistence file failed!");
    objectDic_ = tables;
    // Saved deletions leave the context for good: each object lets go of its context and of the
    // objects it related to, which would otherwise keep one another alive.
    for (const auto& element : *deletedObjects_)
        static_cast<OVObject*>(element.get())->releaseEditingContext();
    for (const auto& element : *toValidate)
        static_cast<OVObject*>(element.get())->transactionDidCommitOrFail();
    insertedObjects_ = MutableDictionary::dictionary();
    deletedObjects_ = MutableArray::array();
    updatedObjects_ = MutableSet::set();
    // Observers and editors are told last, when objectDic_ holds the saved state and the lists of
    // changes are empty.
    notifyObserversAboutSave();
    tellEditors(&OVEditingContextEditor::editingContextDidSave);
}

// Replaces the context's objects with new ones read from the file; without a path the context ends
// up empty.
void OVFlatFileEditingContext::refetch()
{
    readFromFile();
    // The deletions were of objects the file gives anew; left listed, the next save would
    // remove their fresh copies.
    deletedObjects_ = MutableArray::array();
    forgetUnsavedBookkeeping();
    NotificationCenter::defaultCenter().postNotificationName(OVInvalidatedAllObjectsInStoreNotification, this);
}

// Inserted objects are not in objectDic_ until a save puts them there, so both places are walked.
// The containers keep their entries, and the callers replace them afterwards.
void OVFlatFileEditingContext::releaseObjects()
{
    for (const auto& [tableName, table] : *objectDic_)
        for (const auto& [key, object] : *static_cast<Dictionary*>(table.get()))
            static_cast<OVObject*>(object.get())->releaseEditingContext();
    for (const auto& [objectID, object] : *insertedObjects_)
        static_cast<OVObject*>(object.get())->releaseEditingContext();
}

// Empties the context without reading the file. Releasing comes first because it walks the very
// tables that the next lines replace.
void OVFlatFileEditingContext::discardFetchedObjects()
{
    releaseObjects();
    objectDic_ = MutableDictionary::dictionary();
    primKeyDic_ = MutableDictionary::dictionary();
    insertedObjects_ = MutableDictionary::dictionary();
    updatedObjects_ = MutableSet::set();
    deletedObjects_ = MutableArray::array();
    forgetUnsavedBookkeeping();
    forgetKeyValueLookups();
    NotificationCenter::defaultCenter().postNotificationName(OVInvalidatedAllObjectsInStoreNotification, this);
}

// Saves nothing, so unsaved changes are lost. The objects let go of the context before the tables
// are dropped and the base class shuts down.
void OVFlatFileEditingContext::shutdown()
{
    releaseObjects();
    objectDic_ = MutableDictionary::dictionary();
    insertedObjects_ = MutableDictionary::dictionary();
    updatedObjects_ = MutableSet::set();
    OVEditingContext::shutdown();
}
