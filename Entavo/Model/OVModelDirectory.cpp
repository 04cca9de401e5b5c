// Model directories ("<Name>.eomodeld"): an index file "index.eomodeld" naming the entities and
// holding the connection dictionary, and one property list "<Entity>.plist" per entity. The
// writer produces OpenStep text in UTF-8, written atomically; the reader takes any property-list
// form.

#include "Entavo/Model/OVModel.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Entavo/Framework/EntavoResources.h"
#include "Entavo/Model/OVJoin.h"
#include "Entavo/Model/OVPropertyListValues.h"
#include "Entavo/Model/OVRelationship.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Data.h"

namespace {

// Kept without a dot, because the resource lookups take the extension as a separate argument. The
// index file inside the directory repeats it as its own extension.
constexpr const char* modelDirectoryExtension = "eomodeld";

Ref<String> indexFilePath(const String& directory) { return String::format("%@/index.eomodeld", &directory); }

Ref<String> entityFilePath(const String& directory, const String& entityName)
{
    return String::format("%@/%@.plist", &directory, &entityName);
}

// The dictionary stored in the file; nil when the file is missing, malformed or holds no
// dictionary.
Ref<Dictionary> readDictionaryFile(const String& path)
{
    // A missing file and a malformed one both come out as nil, so callers need a single check. A
    // property list whose top level is an array or a text also gives nil, through the cast.
    auto data = FileManager::defaultManager().contentsAtPath(path);
    if (!data)
        return nullptr;
    try {
        return as<Dictionary>(PropertyList::propertyListFromData(*data));
    } catch (const ParseErrorException&) {
        return nullptr;
    }
}

bool writeDictionaryFile(const Dictionary& contents, const String& path)
{
    // The text is built completely before anything is written. A failure is reported to the error
    // manager with the path and returned as false, so callers only have to stop.
    auto data = PropertyList::openStepText(&contents)->dataUsingEncoding(StringEncoding::UTF8);
    if (data && data->writeToFile(path, true))
        return true;
    SRErrorManager::addMessage(*String::format("%@ could not be created!", &path));
    return false;
}

// An entry of another class reads like a missing one. Callers therefore test for nil alone, and a
// wrongly typed entry in a file is passed over rather than raising.
template <class Value>
Ref<Value> directoryEntry(const Dictionary& dictionary, std::string_view key)
{
    return as<Value>(Ref<Object>(dictionary.objectForKey(key)));
}

// Returns a list that can be appended to and that is already stored in the dictionary. A mutable
// list is handed out as it is; a fixed one is replaced under the key by a mutable copy, and a
// missing one by an empty list. Without storing the copy, what the caller appends would be lost.
Ref<MutableArray> mutableArrayEntry(MutableDictionary& dictionary, std::string_view key)
{
    if (auto list = directoryEntry<MutableArray>(dictionary, key))
        return list;
    auto list = directoryEntry<Array>(dictionary, key);
    auto copy = list ? MutableArray::withArray(*list) : MutableArray::array();
    dictionary.setObjectForKey(copy.get(), key);
    return copy;
}

// A super model's entity file and a model's file of the same name make one entity: the later
// file's attributes and relationships go after the earlier ones.
void mergeEntityFile(MutableDictionary& recorded, const Dictionary& file)
{
    // Only these two lists are joined. For every other key, such as "parent" or "externalName",
    // the entry of the file read first stays. With three attributes recorded and two in the later
    // file, the entity ends up with five, the recorded three in front.
    for (const char* key : {"attributes", "relationships"}) {
        if (auto more = directoryEntry<Array>(file, key))
            mutableArrayEntry(recorded, key)->addObjectsFromArray(*more);
    }
}

// The position of the name in the table; -1 when it is not there.
int32_t indexOfName(const Array& names, const String* name)
{
    if (!name)
        return -1;
    // A name that is not found gives an index outside the table, which the comparison turns into
    // -1. In a table of four names, the third gives 2.
    size_t index = names.indexOfObject(name);
    return index < names.count() ? static_cast<int32_t>(index) : -1;
}

// The number of a delete rule is its position in the table of names, so the order of that table
// carries meaning. A missing or unknown name leaves the rule the relationship was created with.
void setRuleFromName(OVRelationship& relationship, const Dictionary& entry)
{
    int32_t rule = indexOfName(OVModel::deleteRuleStrings(), stringForKey(entry, "deleteRule").get());
    if (rule >= 0)
        relationship.setDeleteRule(rule);
}

// Each flag is set even when the entry lacks it, and a missing one then counts as NO. For
// flattened relationships this has to run before setDefinition, which may still turn to-many on
// but never turns it off.
void setCommonFlags(OVRelationship& relationship, const Dictionary& entry)
{
    relationship.setIsMandatory(truthValueForKey(entry, "isMandatory"));
    relationship.setToMany(truthValueForKey(entry, "isToMany"));
    relationship.setIsProtocolRelationship(truthValueForKey(entry, "isProtocolRelationship"));
    relationship.setOwnsDestination(truthValueForKey(entry, "ownsDestination"));
    relationship.setToHelpRelationshipName(stringForKey(entry, "toHelpRelationshipName").get());
}

// The elements of the list that are of the class; none for nil.
template <class Element>
std::vector<Ref<Element>> elementsOf(const Array* list)
{
    std::vector<Ref<Element>> elements;
    if (!list)
        return elements;
    for (const auto& element : *list) {
        if (auto typed = as<Element>(element))
            elements.push_back(typed);
    }
    return elements;
}

std::vector<Ref<Dictionary>> dictionariesOf(const Array* list) { return elementsOf<Dictionary>(list); }

// Builds the relationship on its own and adds it to the entity only after all joins have been
// resolved. Both attribute lookups need the entities, their attributes and their parents in place,
// which is why initializeFromPropertyList calls this in a later pass.
void addJoinedRelationship(OVModel& model, OVEntity& entity, const Dictionary& entry)
{
    auto relationship = make<OVRelationship>();
    relationship->setName(stringForKey(entry, "name").get());
    auto destinationName = stringForKey(entry, "destination");
    auto destination = destinationName ? model.entityNamed(*destinationName) : nullptr;
    // A missing destination is only logged here. The relationship is given up in the loop below,
    // where the first join finds no target attribute.
    if (!destination) {
        SRLog("Oh oh destinationEntity %@", destinationName);
        SRLog("dic %@", &entry);
        SRLog("entityNames %@", model.entityNames());
    }
    setRuleFromName(*relationship, entry);
    int32_t semantic = indexOfName(OVModel::joinSemanticStrings(), stringForKey(entry, "joinSemantic").get());
    if (semantic >= 0)
        relationship->setJoinSemantic(semantic);
    setCommonFlags(*relationship, entry);
    for (const auto& joinEntry : dictionariesOf(directoryEntry<Array>(entry, "joins").get())) {
        auto sourceName = stringForKey(*joinEntry, "sourceAttribute");
        auto destinationAttributeName = stringForKey(*joinEntry, "destinationAttribute");
        auto source = sourceName ? entity.findAttributeNamed(*sourceName) : nullptr;
        auto target = destination && destinationAttributeName ? destination->findAttributeNamed(*destinationAttributeName)
                                                              : nullptr;
        if (!source || !target) {
            SRLog("entity %@ %@", entity.name(), sourceName);
            SRLog("destinationEntity %@ %@ %@", destination ? destination->name() : nullptr, destinationAttributeName,
                destination && destination->parentEntity() ? destination->parentEntity()->name() : nullptr);
            // Without all its joins the relationship would join other rows, or be written as a
            // flattened one without definition: it is not read.
            SRLog("Error while creating relationship %@::%@: not read\n%@", entity.name(), relationship->name(), &entry);
            return;
        }
        // Adding the join also sets the destination entity, taken from the target attribute. The
        // "destination" entry itself serves only to find that attribute.
        relationship->addJoin(OVJoin::joinWithSourceAttribute(source.get(), target.get()).get());
    }
    entity.addRelationship(relationship.get());
}

void addFlattenedRelationship(OVEntity& entity, const Dictionary& entry, const String& definition)
{
    auto relationship = make<OVRelationship>();
    relationship->setName(stringForKey(entry, "name").get());
    setRuleFromName(*relationship, entry);
    setCommonFlags(*relationship, entry);
    relationship->setIsBackRelationship(truthValueForKey(entry, "isBackRelationship"));
    relationship->setIsHistoryRelationship(truthValueForKey(entry, "isHistoryRelationship"));
    // The relationship has to belong to the entity before it gets its definition: setDefinition
    // looks up the first step of the path in that entity and throws when there is none.
    entity.addRelationship(relationship.get());
    relationship->setDefinition(definition);
}

// Pass 2 for one entity dictionary: the entity itself (created when the model lacks it) and what
// does not depend on other entities.
void readEntityProperties(OVModel& model, const Dictionary& entry)
{
    auto name = stringForKey(entry, "name");
    if (!name)
        return;
    // The entity exists already when the model holds one of this name, for instance from an
    // earlier entry of the same list. The entry then adds to it instead of creating a second
    // entity under one name.
    auto entity = model.entityNamed(*name);
    if (!entity) {
        // The flags and attributes of a single entity are read the same way everywhere.
        entity = OVEntity::entityWithPropertyList(entry);
        model.addEntity(entity.get());
    } else {
        entity->addAttributesFromPropertyList(entry);
        // For an entity that exists, only texts present in the entry replace the current ones. An
        // entry without them leaves the earlier values standing.
        if (auto externalName = stringForKey(entry, "externalName"))
            entity->setExternalName(externalName.get());
        if (auto care = stringForKey(entry, "careRelationshipName"))
            entity->setCareRelationshipName(care.get());
        if (auto inverseCare = stringForKey(entry, "inverseCareRelationshipName"))
            entity->setInverseCareRelationshipName(inverseCare.get());
    }
    auto userInfo = directoryEntry<Dictionary>(entry, "userInfo");
    if (userInfo)
        entity->setUserInfo(userInfo);
    // The care relationship may also be named in the user info. That is used only when the entry
    // itself does not name one, so the direct entry wins.
    if (!stringForKey(entry, "careRelationshipName") && userInfo) {
        if (auto care = stringForKey(*userInfo, "careRelationshipName"))
            entity->setCareRelationshipName(care.get());
    }
    // Each element of these lists is itself a list and makes one group: (("a", "b"), ("c")) gives
    // a group of two and a group of one. Elements that are not lists are skipped.
    for (const auto& group : elementsOf<Array>(directoryEntry<Array>(entry, "uniqueConstraints").get()))
        entity->addUniqueConstraintAttributes(group.get());
    for (const auto& group : elementsOf<Array>(directoryEntry<Array>(entry, "explicitIndexes").get()))
        entity->addExplicitIndexAttributes(group.get());
}

} // namespace

// Finds the directory among the resources and reads it into the collector. It and
// readModelWithPath call each other, so a chain of super models is followed through one shared
// collector.
bool OVModel::readModelNamed(const String& name, MutableDictionary& collector)
{
    // The result is not used; the call is made for its effect, ahead of the resource lookup below.
    entavoResourcesBundle();
    auto extension = String::withUTF8(modelDirectoryExtension);
    auto path = pathForResource(name, extension.get());
    SRLog("modelPath %@ modelName %@", path, &name);
    return path && readModelWithPath(*path, collector);
}

// Gathers the files into the collector without creating model objects. The collector ends up with
// "entityDic" (entity dictionaries by name), "path", "adaptorName" and "connectionDictionary". On
// false it may be partly filled, so callers drop it.
bool OVModel::readModelWithPath(const String& path, MutableDictionary& collector)
{
    auto index = readDictionaryFile(*indexFilePath(path));
    auto entityDic = directoryEntry<MutableDictionary>(collector, "entityDic");
    if (!entityDic) {
        entityDic = MutableDictionary::dictionary();
        collector.setObjectForKey(entityDic.get(), "entityDic");
    }
    if (!index || index->isEmpty())
        return false;
    // The super model is read first so that this model's own entries come later: its path, adaptor
    // name and connection dictionary replace those of the super model, and its attributes go after
    // the inherited ones. A super model that cannot be read fails the whole reading.
    if (auto superModel = stringForKey(*index, "superModel")) {
        if (!readModelNamed(*superModel, collector))
            return false;
    }
    collector.setObjectForKey(path.copy().get(), "path");
    if (auto adaptorName = stringForKey(*index, "adaptorName"))
        collector.setObjectForKey(adaptorName.get(), "adaptorName");
    // Stored as a mutable dictionary because propertyListFromCollector adds the adaptor name to
    // it. It replaces the super model's dictionary as a whole; the two are not merged key by key.
    if (auto connection = directoryEntry<Dictionary>(*index, "connectionDictionary"))
        collector.setObjectForKey(MutableDictionary::withDictionary(*connection).get(), "connectionDictionary");

    for (const auto& indexEntry : dictionariesOf(directoryEntry<Array>(*index, "entities").get())) {
        auto name = stringForKey(*indexEntry, "name");
        auto filePath = entityFilePath(path, name ? *name : *String::withUTF8(""));
        // An index entry without a name is treated like an entity file that cannot be read. Either
        // one ends the reading, so no model is built with some of its entities left out.
        auto file = name ? readDictionaryFile(*filePath) : nullptr;
        if (!file) {
            SRLog("%@ could not be opened!", filePath);
            return false;
        }
        // The name is already recorded when a super model has an entity of the same name. The
        // first file is stored as a mutable dictionary below so that a later one can be merged
        // into it.
        if (auto recorded = directoryEntry<MutableDictionary>(*entityDic, name->utf8()))
            mergeEntityFile(*recorded, *file);
        else
            entityDic->setObjectForKey(MutableDictionary::withDictionary(*file).get(), *name);
    }
    return true;
}

namespace {

// Each pass looks its entity up again by name. The result is nil for an entry without a name,
// which the first pass has skipped as well.
Ref<OVEntity> entityOfEntry(const OVModel& model, const Dictionary& entry)
{
    auto name = stringForKey(entry, "name");
    return name ? model.entityNamed(*name) : nullptr;
}

// The relationship entries of an entity dictionary; none when the entry names no entity.
std::vector<Ref<Dictionary>> relationshipEntries(const OVEntity* entity, const Dictionary& entry)
{
    // The passes use the entity inside their loops without testing it. They can do so because this
    // list is empty whenever the entity is nil.
    return entity ? dictionariesOf(directoryEntry<Array>(entry, "relationships").get()) : std::vector<Ref<Dictionary>>{};
}

// The property list that initializeFromPropertyList: takes, from what the reading steps gathered.
Ref<Dictionary> propertyListFromCollector(const Dictionary& collector)
{
    auto entities = MutableArray::array();
    if (auto entityDic = directoryEntry<Dictionary>(collector, "entityDic")) {
        // The entities come in the order of the dictionary, not in that of the index file. A child
        // may therefore stand before its parent, and initializeFromPropertyList must not depend on
        // the order.
        for (const auto& [name, entry] : *entityDic)
            entities->addObject(entry.get());
    }
    auto list = MutableDictionary::dictionary();
    list->setObjectForKey(entities.get(), "entities");
    // The property list has no place of its own for the adaptor name, so it travels inside the
    // connection dictionary and replaces a name found there. Without a connection dictionary it is
    // not passed on.
    if (auto connection = directoryEntry<MutableDictionary>(collector, "connectionDictionary")) {
        if (auto adaptorName = directoryEntry<String>(collector, "adaptorName"))
            connection->setObjectForKey(adaptorName.get(), "adaptorName");
        list->setObjectForKey(connection.get(), "connectionDictionary");
    }
    return list;
}

} // namespace

// Works in two stages: the files are gathered into a collector, then the model is built from the
// resulting property list. The marks (a) and (b) in the log tell which stage failed.
Ref<OVModel> OVModel::modelWithPath(const String& path)
{
    auto collector = MutableDictionary::dictionary();
    if (!readModelWithPath(path, *collector)) {
        SRLog("Model could not be created from file (a) %@!", &path);
        return nullptr;
    }
    auto model = make<OVModel>();
    if (!model->initializeFromPropertyList(*propertyListFromCollector(*collector))) {
        SRLog("Model could not be created from file (b) %@!", &path);
        return nullptr;
    }
    // A session name stored with the connection is not taken over into the loaded model. The
    // dictionary can be used without a test because initializeFromPropertyList has set one, empty
    // if need be.
    model->connectionDic_->removeObjectForKey("sessionName"_key);
    return model;
}

Ref<OVModel> OVModel::modelWithModelName(const String& name)
{
    auto collector = MutableDictionary::dictionary();
    auto model = make<OVModel>();
    if (!readModelNamed(name, *collector) || !model->initializeFromPropertyList(*propertyListFromCollector(*collector))) {
        SRLog("Model %@ could not be created from file!", &name);
        return nullptr;
    }
    return model;
}

// Takes the form that propertyList() produces, with "entities" and "connectionDictionary", and
// touches no files. The super model and the adaptor name of an index file play no part here.
Ref<OVModel> OVModel::modelWithPropertyList(const Dictionary& propertyList)
{
    auto model = make<OVModel>();
    if (!model->initializeFromPropertyList(propertyList)) {
        SRLog("Model could not be created from propertyList!");
        return nullptr;
    }
    return model;
}

// Builds the model in four passes over the same entries: entities with their attributes, parents,
// relationships with joins, and flattened relationships. Each pass relies on the ones before it,
// so their order must stay. An exception in any of them is logged and gives false, and the callers
// then discard the half-built model.
bool OVModel::initializeFromPropertyList(const Dictionary& propertyList)
{
    auto entries = dictionariesOf(directoryEntry<Array>(propertyList, "entities").get());
    auto connection = directoryEntry<Dictionary>(propertyList, "connectionDictionary");
    setConnectionDictionary(connection ? *connection : *Dictionary::dictionary());

    try {
        // Every entity exists before parents are linked, and every entity is linked before
        // relationships look up attributes, which may be inherited.
        for (const auto& entry : entries)
            readEntityProperties(*this, *entry);

        for (const auto& entry : entries) {
            auto parentName = stringForKey(*entry, "parent");
            auto entity = entityOfEntry(*this, *entry);
            auto parent = parentName ? entityNamed(*parentName) : nullptr;
            // An entity that has a parent keeps it. When two entries of one entity name different
            // parents, the first that could be resolved holds. A parent name the model does not
            // know is passed over, and the entity stays without one.
            if (entity && parent && !entity->parentEntity())
                parent->addSubEntity(entity.get());
        }

        for (const auto& entry : entries) {
            auto entity = entityOfEntry(*this, *entry);
            for (const auto& relationship : relationshipEntries(entity.get(), *entry)) {
                auto name = stringForKey(*relationship, "name");
                auto joins = directoryEntry<Array>(*relationship, "joins");
                // The test by name keeps a relationship from being added twice: when merged files
                // both declare it, the first entry that could be read counts. Entries without
                // joins are left to the next pass.
                if (name && joins && !joins->isEmpty() && !entity->relationshipNamed(*name))
                    addJoinedRelationship(*this, *entity, *relationship);
            }
        }

        // Flattened relationships come last because their definitions are paths through other
        // relationships. With "employer.address" on a person, "employer" must exist and know its
        // destination before "address" can be looked up there. An entry whose name was already
        // read with joins is skipped.
        for (const auto& entry : entries) {
            auto entity = entityOfEntry(*this, *entry);
            for (const auto& relationship : relationshipEntries(entity.get(), *entry)) {
                auto name = stringForKey(*relationship, "name");
                auto definition = stringForKey(*relationship, "definition");
                if (name && definition && !entity->relationshipNamed(*name))
                    addFlattenedRelationship(*entity, *relationship, *definition);
            }
        }
    } catch (const Exception& exception) {
        SRLog("%@", String::withUTF8(exception.what()));
        return false;
    }
    return true;
}

// Writing.

Ref<Array> OVModel::entitiesForIndexFile()
{
    auto list = MutableArray::array();
    for (const auto& entity : entities())
        list->addObject(Dictionary::withEntries({{"className"_s, entity->className()}, {"name"_s, entity->name()}}).get());
    return list;
}

// No super model is named here. Every entity the model lists is entered in the index and gets a
// file of its own, so a written directory can be read without the directory of a super model.
Ref<Dictionary> OVModel::indexFileProperties()
{
    auto index = MutableDictionary::dictionary();
    index->setObjectForKey("2.1"_s.get(), "EOModelVersion");
    // The model's own adaptor, so that a model of an SQLite database reads back as one.
    if (auto adaptor = adaptorName())
        index->setObjectForKey(adaptor.get(), "adaptorName");
    index->setObjectForKey(entitiesForIndexFile().get(), "entities");
    index->setObjectForKey(connectionDic_.get(), "connectionDictionary");
    return index;
}

// The whole model as one property list, in the form modelWithPropertyList takes. Unlike the index
// file, it holds each entity in full.
Ref<Dictionary> OVModel::propertyList()
{
    auto entityLists = MutableArray::array();
    for (const auto& entity : entities())
        entityLists->addObject(entity->propertyList().get());
    return Dictionary::withEntries({{"entities"_s, entityLists}, {"connectionDictionary"_s, connectionDic_}});
}

// Fails in two ways: a directory that cannot be created raises, while a file that cannot be
// written gives false. Writing stops at the first such file, and those written before it stay.
// Each file is replaced atomically, the directory as a whole is not.
bool OVModel::writeToFile(const String& path)
{
    auto& files = FileManager::defaultManager();
    if (!files.fileExistsAtPath(path) && !files.createDirectoryAtPath(path, true)) {
        auto message = String::format("%@ could not be created!", &path);
        SRErrorManager::addMessage(*message);
        throw InternalInconsistencyException(message);
    }
    if (!writeDictionaryFile(*indexFileProperties(), *indexFilePath(path)))
        return false;
    for (const auto& entity : entities()) {
        if (!writeDictionaryFile(*entity->propertyList(), *entityFilePath(path, *entity->name())))
            return false;
    }
    return true;
}

// The object-store model.

Ref<OVModel> OVModel::createObjectStoreModel()
{
    auto path = entavoResourcesBundle()->pathForResource(*"ObjectStore"_s, String::withUTF8(modelDirectoryExtension).get());
    auto model = path ? modelWithPath(*path) : nullptr;
    if (!model)
        return nullptr;
    // Rows of meta-model classes take their change and save checks from the meta logic, which
    // lives in a layer above the model and is therefore found by name.
    const Class* metaLogicClass = classNamed("TXMetaLogic");
    // One instance serves all entities that get it. When no class of that name is present, the
    // entities go without custom logic and the model is still returned.
    Ref<Object> metaLogic = metaLogicClass ? metaLogicClass->createInstance() : nullptr;
    const auto plainObjectClass = "OVObject"_s;
    for (const auto& entity : model->entities()) {
        entity->setIsMetaEntity(true);
        if (importExportExclusionList().containsObject(entity->name().get()))
            entity->setSuppressImportExport(true);
        // Entities of the plain object class, and those without a class name, get no custom
        // instance.
        if (auto className = entity->className(); metaLogic && className && !className->isEqualToString(plainObjectClass.get()))
            entity->setCustomInstance(metaLogic.get());
    }
    // Adds the keys as one group, either a unique constraint or an index. An entity the model does
    // not have is passed over silently, so a misspelled entity name here has no visible effect.
    auto addGroup = [&](const char* entityName, std::initializer_list<const char*> keys, bool unique) {
        auto entity = model->entityNamed(*String::withUTF8(entityName));
        if (!entity)
            return;
        Array::Elements names;
        for (const char* key : keys)
            names.emplace_back(String::withUTF8(key));
        auto group = Array::withElements(std::move(names));
        if (unique)
            entity->addUniqueConstraintAttributes(group.get());
        else
            entity->addExplicitIndexAttributes(group.get());
    };
    // The pair is unique, not each key: rows (1, 2) and (1, 3) can stand together, a second (1, 2)
    // cannot.
    addGroup("TXRelation", {"backToTXObjectdestinationsId", "backToTXObjectsourcesId"}, true);
    addGroup("TXObjectCounting", {"classname", "hint"}, true);
    // Taking an object lock relies on it: a second lock row of the same object cannot be stored.
    addGroup("ObjectLocking", {"entityName", "primkey"}, true);
    addGroup("TXObject", {"creation"}, false);
    // Two calls give two indexes of one key each. Naming both keys in one call would make a single
    // combined index instead.
    addGroup("TXClass", {"name"}, false);
    addGroup("TXClass", {"identification"}, false);
    addGroup("TXProperty", {"identification"}, false);
    return model;
}
