// What the rest of the system asks the database context about the loaded application's meta
// model: the forms, boxes and classes a user may see, meta rows by name and id, a user's pages;
// and the creation of meta rows (applications, modules, classes, roles, attributes).

#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/MetaModel/TXBaseTypes.h"
#include "Entavo/MetaObjects/TXApplication.h"
#include "Entavo/MetaObjects/TXCategory.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/MetaObjects/TXModule.h"
#include "Entavo/MetaObjects/TXProperty.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/Qualifiers/OVQualifierSupport.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

namespace {

// The raw value is wrapped in a Ref before it is handed on, so a caller may pass the pointer of a
// temporary, as the lookups below do with module and class ids.
Ref<OVQualifier> keyEqualTo(const char* key, Object* value)
{
    return OVKeyValueQualifier::qualifierWithKey(*String::withUTF8(key), qualifier_detail::isEqualToSelector(), Ref<Object>(value));
}

Ref<OVQualifier> keyIn(const char* key, Ref<Array> values) { return OVInQualifier::qualifierWithKey(*String::withUTF8(key), std::move(values)); }

// Joins two conditions with "and". Only the left one may be missing, in which case the right one
// is returned by itself; callers therefore put the optional restriction on the left.
Ref<OVQualifier> both(Ref<OVQualifier> left, Ref<OVQualifier> right)
{
    if (!left)
        return right;
    return OVAndQualifier::qualifierWithQualifierArray(*Array::withObjects({left, right}));
}

// Union of two id lists that keeps their order: [3, 1] and [1, 7] give [3, 1, 7]. Either list may
// be null and is then skipped, and the result is a new array, so neither input is changed.
Ref<Array> joined(const Array* first, const Array* second)
{
    auto all = MutableArray::array();
    for (const Array* list : {first, second})
        if (list)
            for (const auto& element : *list)
                if (!all->containsObject(element.get()))
                    all->addObject(element.get());
    return all;
}

// Fetches the text for the code from the "Entavo" messages, uses it as a format for the two
// objects and throws the result. It never returns, so code after a call may rely on the tested
// condition being false. The second object is passed on even when it is null.
[[noreturn]] void raiseMessage(int code, Object* first, Object* second = nullptr)
{
    auto format = SRErrorManager::messageForErrorCode(code, *"Entavo"_s);
    throw InternalInconsistencyException(String::format(format->utf8(), first, second));
}

bool isRoot(const String* userName) { return userName && userName->isEqualToASCII("ROOT"); }

// The value as an integer number: numbers as they are, texts by their integer value.
Ref<Number> integerNumber(Object* value)
{
    if (auto* number = as<Number>(value))
        return Ref<Number>(number);
    if (auto* text = as<String>(value))
        return Number::numberWithInt(text->intValue());
    // Anything else, null included, gives no number; classForClassId then answers null without
    // searching.
    return nullptr;
}

} // namespace

// Accessible rows.

Ref<Array> OVDatabaseEditingContext::moduleIdsOfApplication(OVObject* application)
{
    // Gathers the ids of each module of the application and of its parent modules, since forms and
    // boxes of a parent module count as the application's own too. Modules may share a parent,
    // hence the check for ids already taken. A null application gives an empty list, not null, so
    // callers can put the result straight into a keyIn condition.
    auto ids = MutableArray::array();
    if (!application)
        return ids;
    for (const auto& element : *static_cast<TXBase*>(application)->rows("modules"_key))
        if (auto* module = as<TXModule>(element.get()))
            for (const Ref<Array> idList = module->parentmoduleIdsIncludingSelf(true); const auto& id : *idList)
                if (!ids->containsObject(id.get()))
                    ids->addObject(id.get());
    return ids;
}

// ROOT gets the forms of all these modules directly. Anyone else gets only the forms that a
// TXForm_users row links to their user name, so a form without such a row stays hidden from them.
Ref<Array> OVDatabaseEditingContext::accessibleForms()
{
    auto moduleIds = moduleIdsOfApplication(loadedApplication().get());
    auto userName = currentUserName();
    if (isRoot(userName.get()))
        return TXBase::fetchRows(*this, "TXForm", keyIn("backToTXModuleformsId", moduleIds));
    auto forms = MutableArray::array();
    // The links of all users are fetched for these modules, and the user is picked out here
    // because names are compared without regard to case. The loop's initialiser names the array to
    // keep it alive until the loop ends.
    for (const Ref<Array> elementList = TXBase::fetchRows(*this, "TXForm_users", keyIn("txform.backToTXModuleformsId", moduleIds));
         const auto& element : *elementList) {
        auto* link = static_cast<OVObject*>(element.get());
        auto name = as<String>(link->valueForKeyPath(*"_user_.username"_s).get());
        auto form = link->valueForKey("txform"_key);
        // A missing name on either side never matches, and a form linked twice is listed once.
        if (name && userName && name->caseInsensitiveCompare(*userName) == ComparisonResult::Same && form && !forms->containsObject(form.get()))
            forms->addObject(form.get());
    }
    return forms;
}

// Maps a form's identifier to the access level on the user's link to it. ROOT gets null instead of
// a dictionary, because accessibleForms doesn't consult links for ROOT either; callers have to
// tell null from an empty dictionary, which means a user without usable links.
Ref<Dictionary> OVDatabaseEditingContext::accesslevelDicForAccessibleForms()
{
    auto userName = currentUserName();
    if (isRoot(userName.get()))
        return nullptr;
    auto levels = MutableDictionary::dictionary();
    auto moduleIds = moduleIdsOfApplication(loadedApplication().get());
    for (const Ref<Array> elementList = TXBase::fetchRows(*this, "TXForm_users", keyIn("txform.backToTXModuleformsId", moduleIds));
         const auto& element : *elementList) {
        auto* link = static_cast<OVObject*>(element.get());
        auto name = as<String>(link->valueForKeyPath(*"_user_.username"_s).get());
        auto identifier = as<String>(link->valueForKeyPath(*"txform.identifier"_s).get());
        auto level = link->valueForKey("accesslevel"_key);
        // A link lacking an identifier or a level is left out. If two links of the user lead to
        // the same identifier, the one fetched later replaces the level of the earlier, whereas
        // pageListForDatabaseUser keeps the highest.
        if (name && userName && identifier && level && name->caseInsensitiveCompare(*userName) == ComparisonResult::Same)
            levels->setObjectForKey(level.get(), *identifier);
    }
    return levels;
}

// Boxes are limited by the application's modules alone; unlike forms, they aren't filtered by
// user.
Ref<Array> OVDatabaseEditingContext::accessibleBoxes()
{
    return TXBase::fetchRows(*this, "TXBox", keyIn("backToTXModuleboxesId", moduleIdsOfApplication(loadedApplication().get())));
}

Ref<Array> OVDatabaseEditingContext::accessibleClasses()
{
    // The application itself supplies the condition. When nothing is loaded, or the loaded object
    // is no TXApplication, the answer is an empty array and no fetch is made.
    auto* application = as<TXApplication>(loadedApplication().get());
    return application ? TXBase::fetchRows(*this, "TXClass", application->accessibleClassesQualifier()) : Array::array();
}

// Lookups by name: the last matching row, inserted ones included.

namespace {

// Common base of the named lookups. The restriction narrows the search to certain modules or
// classes; without one the name alone decides, over all rows of the entity. No match gives null.
// The const_cast is there only because a qualifier value is a non-const Object.
Ref<OVObject> lastRowNamed(OVEditingContext& context, const char* entityName, const String& name, Ref<OVQualifier> restriction = nullptr)
{
    auto rows = TXBase::fetchRows(context, entityName, both(std::move(restriction), keyEqualTo("name", const_cast<String*>(&name))));
    return rows->count() ? Ref<OVObject>(as<OVObject>(rows->lastObject())) : nullptr;
}

} // namespace

Ref<OVObject> OVDatabaseEditingContext::applicationNamed(const String& name) { return lastRowNamed(*this, "TXApplication", name); }
Ref<OVObject> OVDatabaseEditingContext::moduleNamed(const String& name) { return lastRowNamed(*this, "TXModule", name); }

// Looks only at classes that belong directly to the module, not at those of its parents or
// submodules. A null module lifts the restriction and searches the classes of all modules.
Ref<TXClass> OVDatabaseEditingContext::classNamedModule(const String& name, TXModule* module)
{
    auto restriction = module ? keyEqualTo("backToTXModuleclassesId", module->value("txmoduleId"_key).get()) : nullptr;
    return Ref<TXClass>(as<TXClass>(lastRowNamed(*this, "TXClass", name, restriction).get()));
}

TXClassDescription* OVDatabaseEditingContext::classNamed(const String& name, const String* moduleName)
{
    Ref<OVObject> module = moduleName ? moduleNamed(*moduleName) : nullptr;
    // A module name that was given but not found must end here: passing the null module on would
    // search all modules and could return a class of the same name from another one.
    if (moduleName && !module)
        return nullptr;
    // The row stays registered in this context, which keeps it.
    return classNamedModule(name, as<TXModule>(module.get())).get();
}

// Leaves the search to the module itself. newClass relies on this lookup to decide whether a name
// is taken.
Ref<TXClass> OVDatabaseEditingContext::findClassNamedModule(const String& name, TXModule& module)
{
    return Ref<TXClass>(as<TXClass>(module.findClassNamed(name).get()));
}

Ref<TXClass> OVDatabaseEditingContext::lookupClassNamedModule(const String& name, TXModule& module)
{
    // The module counts once, in the parent list, which is why the submodule list is asked for
    // without it. The order of the ids doesn't rank the matches; the last row fetched wins,
    // wherever it belongs.
    auto ids = joined(module.parentmoduleIdsIncludingSelf(true).get(), module.submoduleIdsIncludingSelf(false).get());
    return Ref<TXClass>(as<TXClass>(lastRowNamed(*this, "TXClass", name, keyIn("backToTXModuleclassesId", ids)).get()));
}

// The three property lookups widen step by step: this one sees the class's own properties,
// findPropertyNamedClass adds those of its parent classes, and lookupPropertyNamedClass adds those
// of its subclasses as well.
Ref<TXProperty> OVDatabaseEditingContext::propertyNamedClass(const String& name, TXClass& txclass)
{
    return Ref<TXProperty>(as<TXProperty>(lastRowNamed(*this, "TXProperty", name, keyEqualTo("backToTXClasspropertiesId", txclass.value("txclassId"_key).get())).get()));
}

Ref<TXProperty> OVDatabaseEditingContext::findPropertyNamedClass(const String& name, TXClass& txclass)
{
    return Ref<TXProperty>(as<TXProperty>(lastRowNamed(*this, "TXProperty", name, keyIn("backToTXClasspropertiesId", txclass.parentclassIdsIncludingSelf(true))).get()));
}

Ref<TXProperty> OVDatabaseEditingContext::lookupPropertyNamedClass(const String& name, TXClass& txclass)
{
    auto ids = joined(txclass.parentclassIdsIncludingSelf(true).get(), txclass.subclassIdsIncludingSelf(false).get());
    return Ref<TXProperty>(as<TXProperty>(lastRowNamed(*this, "TXProperty", name, keyIn("backToTXClasspropertiesId", ids)).get()));
}

// Lookups by identifier.

Ref<TXClass> OVDatabaseEditingContext::classForClassId(Object* classId)
{
    auto key = integerNumber(classId);
    if (!key)
        return nullptr;
    // The first lookup is enough when the class row is already at hand. Otherwise all TXClass rows
    // are fetched at once, with no condition, and the same lookup is repeated. An id that belongs
    // to no class thus costs a full fetch on each call and then gives null.
    if (auto registered = objectWithPrimaryKeyFetchMode(key.get(), *"TXClass"_s, true, true, 0))
        return Ref<TXClass>(as<TXClass>(registered.get()));
    TXBase::fetchRows(*this, "TXClass", nullptr);
    return Ref<TXClass>(as<TXClass>(objectWithPrimaryKeyFetchMode(key.get(), *"TXClass"_s, true, true, 0).get()));
}

// The entity name depends on the application loaded at the time of the call, so it shouldn't be
// kept across a change of application. An unknown id gives null. The const_cast is needed because
// the lookups are non-const members.
Ref<String> OVDatabaseEditingContext::entityNameForClassId(const Number& classId) const
{
    auto* self = const_cast<OVDatabaseEditingContext*>(this);
    auto txclass = self->objectWithPrimaryKey(const_cast<Number*>(&classId), *"TXClass"_s);
    auto* metaClass = as<TXClass>(txclass.get());
    return metaClass ? metaClass->entityNameForApplication(self->loadedApplication().get()) : nullptr;
}

Ref<String> OVDatabaseEditingContext::entityNameForClassIdentification(const String& identification) const
{
    auto* self = const_cast<OVDatabaseEditingContext*>(this);
    auto txclass = self->objectForEntityName(*"TXClass"_s, *"identification"_s, const_cast<String*>(&identification));
    auto* metaClass = as<TXClass>(txclass.get());
    auto name = metaClass ? metaClass->entityNameForApplication(self->loadedApplication().get()) : nullptr;
    // The two log lines tell the causes apart: a null txclass means the identification is unknown,
    // while a row means the class has no entity name for the loaded application.
    if (!name) {
        SRLog("%@ entityNameForClassIdentification %@", this, &identification);
        SRLog("txclass %@", txclass.get());
    }
    return name;
}

// Goes from the property row to its description, and from there to the name of the help entity
// built for it. An unknown property, or one without a description, gives null.
// entityNameForPropertyId does the same starting from the id.
Ref<String> OVDatabaseEditingContext::entityNameForPropertyIdentification(const String& identification) const
{
    auto* self = const_cast<OVDatabaseEditingContext*>(this);
    auto property = TXProperty::propertyForPropertyIdentification(identification, *self);
    auto* description = propertyDescriptionOf(property.get());
    return description ? helpEntityNameForProperty(*description, self->loadedApplication().get()) : nullptr;
}

Ref<String> OVDatabaseEditingContext::entityNameForPropertyId(const Number& propertyId) const
{
    auto* self = const_cast<OVDatabaseEditingContext*>(this);
    auto property = TXProperty::propertyForPropertyId(const_cast<Number*>(&propertyId), *self);
    auto* description = propertyDescriptionOf(property.get());
    return description ? helpEntityNameForProperty(*description, self->loadedApplication().get()) : nullptr;
}

// Pages.

Ref<Array> OVDatabaseEditingContext::pageListForDatabaseUser(OVObject* user)
{
    // Pages reach a user in two ways, through the groups they belong to and through links of their
    // own. Both sets of links are fetched first and merged below. A null user gets an empty list.
    auto pages = MutableArray::array();
    if (!user)
        return pages;
    const bool root = isRoot(as<String>(user->valueForKey("username"_key).get()));
    // Group links count only for pages of kind 1 exactly, whereas the user's own links, further
    // down, count for kind 1 and above.
    auto groupPage = keyEqualTo("txpage.kind", Number::numberWithInt(1).get());
    Ref<Array> groupLinks = Array::array();
    if (root) {
        groupLinks = TXBase::fetchRows(*this, "TXGroup_pages", groupPage);
    } else {
        auto groupIds = MutableArray::array();
        if (auto memberships = as<Array>(user->valueForKey("backTo_TXGroup_users_txgroup_users"_key).get()))
            for (const auto& membership : *memberships)
                if (auto id = static_cast<Object*>(membership.get())->valueForKey("txgroupId"_key); id && !groupIds->containsObject(id.get()))
                    groupIds->addObject(id.get());
        // Without any group there is nothing to ask for, and groupLinks stays the empty array, so
        // the merge below needs no null check.
        if (groupIds->count())
            groupLinks = TXBase::fetchRows(*this, "TXGroup_pages", both(keyIn("txgroupId", groupIds), groupPage));
    }
    auto userPage = OVKeyValueQualifier::qualifierWithKey(*"txpage.kind"_s, Selector("isGreaterThanOrEqualTo:"), Number::numberWithInt(1));
    // For ROOT the user condition is dropped, so the links of all users contribute pages and
    // levels.
    auto userLinks = TXBase::fetchRows(*this, "TXPage_users", root ? userPage : both(keyEqualTo("user_Id", user->valueForKey("userId"_key).get()), userPage));

    // A page listed through several links carries the highest access level among them.
    auto levels = MutableDictionary::dictionary();
    for (const Array* links : {groupLinks.get(), userLinks.get()}) {
        for (const auto& element : *links) {
            auto* link = static_cast<OVObject*>(element.get());
            auto page = as<OVObject>(link->valueForKey("txpage"_key));
            if (!page)
                continue;
            if (!pages->containsObject(page.get()))
                pages->addObject(page.get());
            // Say three links to one page carry the levels 2, 5 and 3: 2 is stored as the first, 5
            // replaces it, and 3 is ignored. A link without a level still lists its page but
            // doesn't touch the stored level.
            auto level = as<Number>(link->valueForKey("accesslevel"_key));
            auto* best = as<Number>(levels->objectForKey(*page->objectID()));
            if (level && (!best || level->intValue() > best->intValue()))
                levels->setObjectForKey(level.get(), *page->objectID());
        }
    }
    // The level is stored on the page object itself, so callers read it from there. It describes
    // the user asked about last, and a page whose links all lack a level is handed null.
    for (const auto& element : *pages) {
        auto* page = static_cast<OVObject*>(element.get());
        page->setIVarObject(levels->objectForKey(*page->objectID()), *"accesslevel"_s);
    }
    return pages;
}

// Creation.

namespace {

// A new row of the entity named so, unless a row of that name exists (raised with the message).
Ref<OVObject> newNamedRow(OVEditingContext& context, const char* entityName, const String& name, bool taken, int message)
{
    // The caller works out "taken" before the call, and it has to be before the insert: the name
    // lookups also find inserted rows and would otherwise find the new row itself. When the name
    // is taken, nothing has been inserted.
    if (taken)
        raiseMessage(message, const_cast<String*>(&name));
    auto row = TXBase::insertRow(context, entityName);
    row->takeValueForKey(const_cast<String*>(&name), &"name"_key);
    return row;
}

} // namespace

Ref<OVObject> OVDatabaseEditingContext::createApplication(const String& name)
{
    return newNamedRow(*this, "TXApplication", name, applicationNamed(name) != nullptr, 13);
}

Ref<TXModule> OVDatabaseEditingContext::createModule(const String& name)
{
    return Ref<TXModule>(as<TXModule>(newNamedRow(*this, "TXModule", name, moduleNamed(name) != nullptr, 9).get()));
}

namespace {

Ref<TXClass> newClass(OVDatabaseEditingContext& context, const String& name, TXModule& module)
{
    // The check is made here because message 10 needs the module's name as a second value. That is
    // why newNamedRow is then told that the name is free.
    if (context.findClassNamedModule(name, module))
        raiseMessage(10, const_cast<String*>(&name), module.text("name"_key).get());
    auto txclass = newNamedRow(context, "TXClass", name, false, 10);
    module.addObjectToBothSidesOfRelationshipWithKey(txclass.get(), *"classes"_s);
    return Ref<TXClass>(as<TXClass>(txclass.get()));
}

} // namespace

Ref<TXClass> OVDatabaseEditingContext::createClass(const String& name, TXModule& module) { return newClass(*this, name, module); }

// The name is checked in the given module and the class is filed there; the parent's own module
// isn't consulted. The checks come first, so a refused name leaves the parent unchanged.
Ref<TXClass> OVDatabaseEditingContext::createSubclass(const String& name, TXClass& parent, TXModule& module)
{
    auto txclass = newClass(*this, name, module);
    parent.addObjectToBothSidesOfRelationshipWithKey(txclass.get(), *"subClasses"_s);
    return txclass;
}

// A role is an ordinary class row that also hangs in its owner's "roles", so its name must be free
// among the classes of the module too.
Ref<TXClass> OVDatabaseEditingContext::createRole(const String& name, TXClass& owner, TXModule& module)
{
    auto txclass = newClass(*this, name, module);
    owner.addObjectToBothSidesOfRelationshipWithKey(txclass.get(), *"roles"_s);
    return txclass;
}

Ref<TXProperty> OVDatabaseEditingContext::addAttribute(const String& name, const String& type, TXClass& txclass, TXModule& module)
{
    // Both checks come before the insert, so a refused type or name leaves no half-filled row in
    // the context.
    if (!TXBaseTypes::baseTypes()->containsObject(&type))
        raiseMessage(12, const_cast<String*>(&type));
    // The name must be free among the class, its parents and its subclasses. If B and C are
    // subclasses of A, adding "size" to B fails when A has it, but not when only C has it.
    if (auto taken = lookupPropertyNamedClass(name, txclass))
        raiseMessage(11, const_cast<String*>(&name), taken->owningClass() ? taken->owningClass()->name().get() : nullptr);
    // A null classId singles out the types that stand for no class, so a class type with the same
    // name as the base type isn't picked.
    auto typeRows = TXBase::fetchRows(*this, "TXType", both(OVKeyIsNullQualifier::qualifierWithKey(*"classId"_s), keyEqualTo("name", const_cast<String*>(&type))));
    auto property = TXBase::insertRow(*this, "TXProperty");
    property->takeValueForKey(const_cast<String*>(&name), &"name"_key);
    if (typeRows->count())
        property->takeValueForKey(typeRows->lastObject(), &"type"_key);
    // Its kind makes it an attribute that a duplicated object copies, as the model editor's
    // attributes are.
    property->takeValueForKey(TXCategory::categoryForKind(TXCategory::Attribute, *this).get(), &"category"_key);
    // The property is linked to its class and to the module, which are separate relationships; the
    // module passed in need not be the one that holds the class.
    txclass.addObjectToBothSidesOfRelationshipWithKey(property.get(), *"properties"_s);
    module.addObjectToBothSidesOfRelationshipWithKey(property.get(), *"properties"_s);
    return Ref<TXProperty>(as<TXProperty>(property.get()));
}

// moduleIdsOfApplication reads this relationship, so the module's forms and boxes become
// accessible through the link made here.
void OVDatabaseEditingContext::addModuleToApplication(TXModule& module, OVObject& application)
{
    application.addObjectToBothSidesOfRelationshipWithKey(&module, *"modules"_s);
}

void OVDatabaseEditingContext::removeModule(const String& name)
{
    // An unknown name is ignored. If several modules bear the name, only the last one found is
    // deleted.
    if (auto module = moduleNamed(name))
        deleteObject(*module);
}
