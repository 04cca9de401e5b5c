// The application model at log-on: the entities of an application's classes built from its meta
// rows, module by module, into the context's model; schema synchronisation to that model.

#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"

#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/MetaObjects/TXApplication.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/MetaObjects/TXColumnGroup.h"
#include "Entavo/MetaObjects/TXModule.h"
#include "Entavo/MetaObjects/TXProperty.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/Qualifiers/OVQualifierSupport.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>
#include <vector>

namespace {

// The project under which the error manager looks up this code's messages. The static keeps the
// string alive, so the returned reference stays valid.
const String& entavoProject()
{
    static const Ref<String> project = "Entavo"_s;
    return *project;
}

// Meta entities whose rows are not kept in memory at log-on: files and their shots, controllers,
// relations, states and submissions grow with the business data.
bool isPreloadableEntityName(const String& name)
{
    // Both tests are on prefixes, so any name that merely starts with TXObject is refused too. The
    // exclusions below compare whole names, which is why TXFile and TXFileShot each need an entry.
    if (!name.hasPrefix(*"TX"_s) || name.hasPrefix(*"TXObject"_s))
        return false;
    for (const char* excluded : {"TXFile", "TXFileShot", "TXController", "TXRelation", "TXState", "TXSubmission"})
        if (name.isEqualToASCII(excluded))
            return false;
    return true;
}

Ref<OVQualifier> equalsQualifier(const char* key, Object* value)
{
    return OVKeyValueQualifier::qualifierWithKey(*String::withUTF8(key), qualifier_detail::isEqualToSelector(), Ref<Object>(value));
}

// Modules in build order: each after every module it inherits from. Unrelated modules keep their
// order (the modules' comparison is no total order, so no general sort is used).
Ref<Array> modulesInBuildOrder(const Array& modules)
{
    std::vector<TXModule*> ordered;
    for (const auto& element : modules) {
        auto* module = as<TXModule>(element.get());
        if (!module)
            continue;
        // The module goes in front of the first one it is a parent of, otherwise at the end. With
        // rows B, A, P and P the parent of B, the list grows from B to B, A and then to P, B, A.
        auto position = ordered.end();
        for (auto it = ordered.begin(); it != ordered.end(); ++it)
            if (module->isParentModuleOf(**it)) {
                position = it;
                break;
            }
        ordered.insert(position, module);
    }
    Array::Elements elements;
    for (auto* module : ordered)
        elements.push_back(Ref<Object>(module));
    return Array::withElements(std::move(elements));
}

// The properties in the order they are added to their entities (TXProperty::compare). Their names
// are read once: most pairs differ by name, and reading a name through the row for every
// comparison of thousands of properties costs more than the rest of the sort.
std::vector<TXProperty*> propertiesInBuildOrder(const Array& rows)
{
    struct Named {
        TXProperty* property;
        Ref<String> name;
    };
    std::vector<Named> named;
    for (const auto& element : rows)
        if (auto* property = as<TXProperty>(element.get()))
            named.push_back({property, property->name()});
    // TXProperty::compare decides when the names are equal or one is missing. The sort is stable,
    // so properties that still tie keep the order of the rows, which the caller fetches sorted by
    // class.
    std::stable_sort(named.begin(), named.end(), [](const Named& left, const Named& right) {
        if (left.name && right.name)
            if (auto byName = left.name->compare(*right.name); byName != ComparisonResult::Same)
                return byName == ComparisonResult::Ascending;
        return left.property->compare(*right.property) == ComparisonResult::Ascending;
    });
    // The result holds plain pointers: the array of rows must stay alive for as long as they are
    // used.
    std::vector<TXProperty*> properties;
    properties.reserve(named.size());
    for (const auto& entry : named)
        properties.push_back(entry.property);
    return properties;
}

} // namespace

// Builds the model for one application. A null or empty name is ignored and an unknown one only
// logged; loading on top of a set application throws, so unloadApplication has to come first. Meta
// rows are preloaded before the modules are built.
void OVDatabaseEditingContext::loadApplication(const String* name)
{
    if (!name || name->length() == 0)
        return;
    setCouldUseUnreliableReadChannel(true);
    // Runs on every way out, the throw and the early return included. It sets the flag to false
    // rather than to its earlier value.
    ScopeGuard reliableAgain([&] { setCouldUseUnreliableReadChannel(false); });
    if (applicationID_) {
        auto loaded = loadedApplication();
        auto format = SRErrorManager::messageForErrorCode(16, entavoProject());
        throw InternalInconsistencyException(String::format(format->utf8(), loaded ? loaded->valueForKey("name"_key).get() : static_cast<Object*>(nullptr)));
    }
    auto application = applicationNamed(*name);
    if (!application) {
        SRLog("loadApplication: no application named %@", name);
        return;
    }
    auto modules = modulesInBuildOrder(*static_cast<TXBase*>(application.get())->rows("modules"_key));

    // Done before the modules extend the model, so the loop sees only the entities that are there
    // before this application's own. The list of names is stored once all of them are read, and
    // isPreloadedEntityNamed answers from it.
    if (preloadMetaObjects_) {
        auto preloaded = MutableArray::array();
        for (const auto& entity : model()->entities()) {
            if (!entity->name() || !isPreloadableEntityName(*entity->name()))
                continue;
            auto all = OVFetchSpecification::fetchSpecificationWithEntityName(entity->name().get(), nullptr, nullptr);
            // The array is named in the loop's init statement so that it lives as long as the
            // loop. Dereferencing the call's result directly in the range could leave the loop on
            // a released array.
            for (const Ref<Array> rowList = objectsWithFetchSpecification(*all); const auto& row : *rowList)
                static_cast<OVObject*>(row.get())->setPreloadedObject();
            preloaded->addObject(entity->name().get());
        }
        preloadedEntities_ = preloaded;
    }
    commit();

    // Modules already built as the parent of an earlier one return at once from
    // extendModelWithModule.
    for (const auto& module : *modules)
        extendModelWithModule(*static_cast<TXModule*>(module.get()), application.get());
    // This and the custom instances wait until all modules are in, because both walk every entity
    // of the finished model.
    generatesUDPBroadcastBlackList();
    for (const auto& entity : model()->entities())
        entity->createCustomInstance();
    // Set only after the model is built: until here loadedApplication() answers null.
    applicationID_ = application->objectID();
    buildInvalidationListForDerivedProperties();
}

// Undoes a load so that another can follow. The loaded modules must be forgotten as well, since
// extendModelWithModule skips any module still listed and the next load would get no entities from
// it.
void OVDatabaseEditingContext::unloadApplication()
{
    applicationID_ = nullptr;
    loadedModules_->removeAllObjects();
    if (auto* txobject = model()->entityNamed(*"TXObject"_s).get()) {
        // TXObject stays in the model, so its links to the user entities are cut before those are
        // removed. The loop runs over a copy of the list because removeSubEntity changes the
        // original.
        for (const auto& sub : OVEntityList(txobject->subEntities()))
            if (!sub->isMetaEntity())
                txobject->removeSubEntity(sub.get());
    }
    model()->removeUserEntities();
}

Ref<OVObject> OVDatabaseEditingContext::loadedApplication()
{
    return applicationID_ ? objectForObjectID(*applicationID_) : nullptr;
}

// Only records which application is set and builds no entities. An unknown name clears the
// setting, and after a known one loadApplication throws as it does for a loaded application.
void OVDatabaseEditingContext::setApplicationNamed(const String& name)
{
    auto application = applicationNamed(name);
    applicationID_ = application ? application->objectID() : nullptr;
}

bool OVDatabaseEditingContext::isPreloadedEntityNamed(const String& entityName) const
{
    return preloadMetaObjects_ && preloadedEntities_ && preloadedEntities_->containsObject(&entityName);
}

// Adds a module in the order its parts depend on each other: parent modules, protocol classes, the
// other classes with parents first, properties, unique constraints. The application takes part in
// choosing entity names and may be null, as in loadModule.
void OVDatabaseEditingContext::extendModelWithModule(TXModule& module, OVObject* application)
{
    if (auto* parent = module.parentModule())
        extendModelWithModule(*parent, application);
    if (loadedModules_->containsObject(&module))
        return;
    // Listed before any entity is built, so a parent shared by several modules is built once and
    // repeated calls do nothing.
    loadedModules_->addObject(&module);

    // Classes that are a role of another class are left out here; they reach the model through
    // addRole on the entity of the class that owns them.
    std::vector<Ref<TXClass>> classes;
    for (const Ref<Array> elementList = module.rows("classes"_key); const auto& element : *elementList)
        if (auto* txclass = as<TXClass>(element.get()); txclass && !txclass->value("backToTXClassrolesId"_key))
            classes.emplace_back(txclass);

    OVModel& model = *this->model();
    // Finds or makes the entity by name, so two classes with the same entity name share one
    // entity. Without a name the result is null and the flag is left untouched, which is why
    // callers start it at false.
    auto entityOfClass = [&](TXClass& txclass, bool* created) -> Ref<OVEntity> {
        auto entityName = txclass.entityNameForApplication(application);
        if (!entityName)
            return nullptr;
        if (auto existing = model.entityNamed(*entityName)) {
            *created = false;
            return existing;
        }
        auto entity = OVEntity::entityWithTXClass(txclass);
        entity->setName(entityName.get());
        model.addEntity(entity.get());
        *created = true;
        return entity;
    };
    // Roles and protocols are added once per entity, however often a class is visited.
    auto addRolesAndProtocols = [&](TXClass& txclass, OVEntity& entity, bool withProtocols) {
        for (const Ref<Array> elementList = txclass.rows("roles"_key); const auto& element : *elementList) {
            auto* role = as<TXClass>(element.get());
            auto roleEntityName = role ? role->entityNameForApplication(application) : nullptr;
            if (roleEntityName && !model.entityNamed(*roleEntityName))
                entity.addRole(*role, application);
        }
        if (!withProtocols)
            return;
        for (const Ref<Array> elementList = txclass.rows("protocols"_key); const auto& element : *elementList) {
            auto* protocol = as<TXClass>(element.get());
            if (protocol && !entity.relationshipNamed(*protocol->protocolRelationshipName()))
                entity.addProtocol(*protocol, application);
        }
    };

    // Protocol classes come first, so their entities exist before the classes below add protocols.
    // For a protocol class itself only the roles are added.
    for (const auto& txclass : classes) {
        if (!txclass->isProtocolClass())
            continue;
        bool created = false;
        if (auto entity = entityOfClass(*txclass, &created))
            addRolesAndProtocols(*txclass, *entity, false);
    }

    std::vector<Ref<TXClass>> pending;
    for (const auto& txclass : classes)
        if (!txclass->isProtocolClass())
            pending.push_back(txclass);
    auto txobjectEntity = model.entityNamed(*"TXObject"_s);
    // Each round builds the classes whose parent entity exists and sets the others aside. For A,
    // its subclass B and B's subclass C listed as C, B, A, the first round builds A, the second B
    // and the third C; listed as A, B, C they take one round.
    while (!pending.empty()) {
        std::vector<Ref<TXClass>> setAside;
        bool createdAny = false;
        for (const auto& txclass : pending) {
            Ref<OVEntity> parentEntity = txobjectEntity;
            if (auto* parentClass = txclass->parentClass()) {
                auto parentName = parentClass->entityNameForApplication(application);
                parentEntity = parentName ? model.entityNamed(*parentName) : nullptr;
                if (!parentEntity) {
                    setAside.push_back(txclass);
                    continue;
                }
            }
            bool created = false;
            auto entity = entityOfClass(*txclass, &created);
            // A class without an entity name is dropped here, not set aside, so it is not tried
            // again.
            if (!entity)
                continue;
            // Set for a reused entity too: progress means that a class has left the list, so each
            // further round has fewer classes and the loop ends.
            createdAny = true;
            // Only a new entity is linked, so one that was already in the model is not put under a
            // parent a second time.
            if (created && parentEntity && txclass->shouldBeSubclassOfTXObject())
                parentEntity->addSubEntity(entity.get());
            addRolesAndProtocols(*txclass, *entity, true);
        }
        // A parent class in a module that is not built never gets its entity: without progress
        // the classes left are skipped rather than set aside for ever.
        if (!createdAny) {
            for (const auto& txclass : setAside)
                SRLog("Warning: %@ skipped: the entity of its parent class %@ is not in the model", txclass->name(),
                    txclass->parentClass()->name());
            break;
        }
        pending = std::move(setAside);
    }

    auto byClass = Array::withObjects({SRSortOrdering::sortOrderingWithKey(*"backToTXClasspropertiesId"_s, true)});
    // Fetched by the property's own module and not through the classes above, so a module can add
    // properties to a class of a module built earlier. A property whose class has no entity in the
    // model is passed over silently.
    auto fetched = TXBase::fetchRows(*this, "TXProperty", equalsQualifier("backToTXModulepropertiesId", module.value("txmoduleId"_key).get()),
        byClass.get());
    for (auto* property : propertiesInBuildOrder(*fetched)) {
        auto* owner = property->owningClass();
        auto entityName = owner ? owner->entityNameForApplication(application) : nullptr;
        if (auto entity = entityName ? model.entityNamed(*entityName) : nullptr)
            addPropertyToEntity(*property, *entity, application);
    }

    // Comes after the properties because the constraint's attribute names are worked out against
    // the entity, which gets these attributes only in the loop above.
    for (const auto& txclass : classes) {
        auto entityName = txclass->entityNameForApplication(application);
        auto entity = entityName ? model.entityNamed(*entityName) : nullptr;
        if (!entity)
            continue;
        for (const Ref<Array> elementList = txclass->rows("uniqueConstraints"_key); const auto& element : *elementList) {
            auto* constraint = as<TXUniqueConstraint>(element.get());
            auto names = constraint ? constraint->constraintAttributeNamesForEntity(*entity) : nullptr;
            if (names && names->count())
                entity->addUniqueConstraintAttributes(names.get());
            else
                SRLog("Warning: No constraintAttributeNames for %@", element.get());
        }
    }
}

// Adds one module without an application. While it is built, role properties may be queued through
// postponeAdditionOfProperty; they are added at the end, once the module's entities exist. An
// unknown name does nothing.
void OVDatabaseEditingContext::loadModule(const String& name)
{
    auto module = moduleNamed(name);
    if (!module)
        return;
    // Entries left from earlier loads would otherwise be added along with this module's.
    postponedRoleProperties_.clear();
    extendModelWithModule(*static_cast<TXModule*>(module.get()), nullptr);
    auto qualifier = static_cast<TXModule*>(module.get())->propertiesQualifier();
    // Taken out of the member first, because a property queued while the loop runs would grow the
    // vector being walked. The clear that follows gives the moved-from vector a definite empty
    // state.
    auto queued = std::move(postponedRoleProperties_);
    postponedRoleProperties_.clear();
    for (auto& [property, entity] : queued) {
        // Without a qualifier no queued property is added; each is only logged.
        if (qualifier && qualifier->evaluateWithObject(property.get()))
            addPropertyToEntity(*static_cast<TXProperty*>(property.get()), *entity, nullptr);
        else
            SRLog("property %@ does not refer into module  %@", property.get(), module.get());
    }
}

// Needs no build order, since extendModelWithModule builds the parents of a module first. The last
// application fetched supplies the entity names, or null when there is none, and it is not
// recorded as the loaded one.
void OVDatabaseEditingContext::loadAllAvailableModules()
{
    auto applications = TXBase::fetchRows(*this, "TXApplication", nullptr);
    Ref<OVObject> application(applications->count() ? as<OVObject>(applications->lastObject()) : nullptr);
    for (const Ref<Array> moduleList = TXBase::fetchRows(*this, "TXModule", nullptr); const auto& module : *moduleList)
        extendModelWithModule(*static_cast<TXModule*>(module.get()), application.get());
    secureExistenceOfUniqueConstraintsAndExplicitIndexesWithApplication(application.get());
    buildInvalidationListForDerivedProperties();
}

void OVDatabaseEditingContext::secureExistenceOfUniqueConstraintsAndExplicitIndexesWithApplication(OVObject* application)
{
    // Limits both fetches below to classes that have an entity in the model; entities without a
    // class contribute nothing.
    auto classIds = MutableArray::array();
    for (const auto& entity : model()->entities())
        if (auto* txclass = entity->txclass())
            if (auto classId = txclass->row().valueForKey("txclassId"_key))
                classIds->addObject(classId.get());
    auto entityOf = [&](OVObject* txclass) -> Ref<OVEntity> {
        auto* metaClass = as<TXClass>(txclass);
        if (!metaClass)
            return nullptr;
        // The name must be formed the way it was when the entity was built, or the lookup finds
        // nothing and the constraint or index is skipped.
        auto name = application ? metaClass->entityNameForApplication(application) : metaClass->entityNameWithModulePrefix();
        return name ? model()->entityNamed(*name) : nullptr;
    };
    for (const Ref<Array> elementList = TXBase::fetchRows(*this, "TXUniqueConstraint", OVInQualifier::qualifierWithKey(*"backToTXClassuniqueConstraintsId"_s, classIds));
         const auto& element : *elementList) {
        auto* constraint = static_cast<TXUniqueConstraint*>(element.get());
        auto entity = entityOf(as<OVObject>(constraint->value("backTo_TXClass_uniqueConstraints"_key).get()));
        auto names = entity ? constraint->constraintAttributeNamesForEntity(*entity) : nullptr;
        if (names && names->count())
            entity->addUniqueConstraintAttributes(names.get());
    }
    for (const Ref<Array> elementList = TXBase::fetchRows(*this, "TXExplicitIndex", OVInQualifier::qualifierWithKey(*"backToTXClassexplicitIndexesId"_s, classIds));
         const auto& element : *elementList) {
        auto* index = static_cast<TXExplicitIndex*>(element.get());
        auto entity = entityOf(as<OVObject>(index->value("backTo_TXClass_explicitIndexes"_key).get()));
        auto names = entity ? index->indexAttributeNamesForEntity(*entity) : nullptr;
        if (names && names->count())
            entity->addExplicitIndexAttributes(names.get());
    }
}

// Collects one string per attribute in the form entity::attribute, so an entity Order that lists
// note gives Order::note. The list is built afresh and replaces the old one, so it has to run
// again after entities are added.
void OVDatabaseEditingContext::generatesUDPBroadcastBlackList()
{
    auto list = MutableArray::array();
    for (const auto& entity : model()->entities())
        for (const auto& attribute : entity->udpBlackList() ? entity->udpBlackList()->elements() : Array::Elements {})
            list->addObject(String::format("%@::%@", entity->name(), attribute.get()).get());
    udpBroadcastBlackList_ = list;
}

bool OVDatabaseEditingContext::synchronizeSchema()
{
    // Only a default stored as the string YES permits destruction. A missing value, another
    // spelling or a value of another type, such as a number, leaves it off.
    auto destruction = as<String>(UserDefaults::standardUserDefaults().objectForKey(*"AllowDestruction"_s));
    const bool allowDestruction = destruction && destruction->isEqualToASCII("YES");
    return runSchemaOperation([&](OVDatabaseChannel& channel) { return channel.updateSchemaForModel(*model(), allowDestruction); });
}

bool OVDatabaseEditingContext::removeIndexes()
{
    return runSchemaOperation([&](OVDatabaseChannel& channel) { return channel.removeIndexesForModel(*model()); });
}

// Runs a schema change on the selected channel, and only when the context has no unsaved changes;
// otherwise it reports error 14 and answers false. The operation is called before this returns, so
// passing a temporary lambda by FunctionRef is enough.
bool OVDatabaseEditingContext::runSchemaOperation(FunctionRef<bool(OVDatabaseChannel&)> operation)
{
    if (hasChanges()) {
        SRErrorManager::errorCode(14, entavoProject());
        return false;
    }
    // The mode is set before the channel is selected. The guard puts it back to 0 on every way
    // out, also when the operation throws or there is no channel.
    setAccessMode(4);
    selectChannel();
    ScopeGuard reading([&] { setAccessMode(0); });
    return currentChannel_ && operation(*currentChannel_);
}

// Holds a reference to both objects, so they stay alive until loadModule works through the queue.
// A null property or entity is ignored, which lets that loop use the entries unchecked.
void OVDatabaseEditingContext::postponeAdditionOfProperty(TXProperty* property, OVEntity* entity)
{
    if (property && entity)
        postponedRoleProperties_.emplace_back(Ref<Object>(property), Ref<OVEntity>(entity));
}
