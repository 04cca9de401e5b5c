/*
 * Answers what a module sees in the module tree and who may change it. Visibility rests on one
 * list, the ids of the module and its ancestors, which the qualifiers compare with a row's foreign
 * key to its module. The sorted lists are fetched with these qualifiers on first use and kept
 * until a change or an invalidation drops them. Changes to the module itself are allowed or
 * refused by the current user's privilege.
 */
#include "Entavo/MetaObjects/TXModule.h"

#include "Baserik/Collections/NSProcessInfoExtension.h"
#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/MetaObjects/TXCategory.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

DEFINE_CLASS(TXModule, TXBase,
    c.keyAccessor("isUpdateableByCurrentUser", &TXModule::isUpdateableByCurrentUser););

namespace {

const Array& byModuleName()
{
    static const Ref<Array> orderings = Array::withObjects({SRSortOrdering::sortOrderingWithKey(*"name"_s, true)});
    return *orderings;
}

Ref<OVQualifier> keyEquals(const char* key, Ref<Object> value)
{
    return OVKeyValueQualifier::qualifierWithKey(*String::withUTF8(key), Selector("isEqualTo:"), std::move(value));
}

} // namespace

// Nil for a top module, which is what ends the walks up the tree below.
TXModule* TXModule::parentModule() const { return as<TXModule>(value("backTo_TXModule_subModules"_key).get()); }

Ref<Array> TXModule::parentmoduleIdsIncludingSelf(bool includingSelf) const
{
    auto ids = MutableArray::array();
    // For a module with id 3 under 2 under 1 this gives 3, 2, 1, or 2, 1 without itself. A module
    // that has no id yet is left out, but the walk goes on to its parent.
    for (const TXModule* module = includingSelf ? this : parentModule(); module; module = module->parentModule()) {
        if (auto id = module->value("txmoduleId"_key))
            ids->addObject(id.get());
    }
    return ids;
}

Ref<Array> TXModule::submoduleIdsIncludingSelf(bool includingSelf) const
{
    auto ids = MutableArray::array();
    if (includingSelf) {
        if (auto id = value("txmoduleId"_key))
            ids->addObject(id.get());
    }
    for (const Ref<Array> list = rows("subModules"_key); const auto& element : *list) {
        // The recursion asks for the sub-module itself as well, so each one stands before its own
        // descendants: 1 with the children 2 and 4, and 3 below 2, gives 1, 2, 3, 4.
        if (auto* sub = as<TXModule>(element.get()))
            ids->addObjectsFromArray(*sub->submoduleIdsIncludingSelf(true));
    }
    return ids;
}

Ref<Array> TXModule::superModulesIncludingSelf() const
{
    auto modules = MutableArray::array();
    for (const TXModule* module = this; module; module = module->parentModule())
        modules->addObject(const_cast<TXModule*>(module));
    return modules;
}

bool TXModule::isParentModuleOf(const TXModule& module) const
{
    // The walk starts at the parent, so a module is not its own ancestor. Modules are compared as
    // objects, not by id.
    for (const TXModule* ancestor = module.parentModule(); ancestor; ancestor = ancestor->parentModule()) {
        if (ancestor == this)
            return true;
    }
    return false;
}

// Same means only that neither module inherits from the other, not that they are equal; two
// siblings compare as Same.
ComparisonResult TXModule::compare(const TXModule& module) const
{
    if (inheritsFrom(module))
        return ComparisonResult::Descending;
    if (module.inheritsFrom(*this))
        return ComparisonResult::Ascending;
    return ComparisonResult::Same;
}

// Matches rows whose foreign key is among the ids of this module and its ancestors. The ids are
// collected when the qualifier is built, so it must be built anew after the module has moved in
// the tree.
Ref<OVQualifier> TXModule::visibleQualifier(const char* foreignKey) const
{
    return OVInQualifier::qualifierWithKey(*String::withUTF8(foreignKey), parentmoduleIdsIncludingSelf(true));
}

Ref<OVQualifier> TXModule::classesQualifier() const { return visibleQualifier("backToTXModuleclassesId"); }

// Leaves out classes that hang below another class, either as subclass or as role, by asking for
// both foreign keys to be null.
Ref<OVQualifier> TXModule::sortedTableClassesQualifier() const
{
    return OVAndQualifier::qualifierWithQualifierArray(*Array::withObjects({
        OVKeyIsNullQualifier::qualifierWithKey(*"backToTXClasssubClassesId"_s),
        OVKeyIsNullQualifier::qualifierWithKey(*"backToTXClassrolesId"_s), classesQualifier()}));
}

Ref<OVQualifier> TXModule::protocolsQualifier() const
{
    return OVAndQualifier::qualifierWithQualifierArray(
        *Array::withObjects({classesQualifier(), keyEquals("protocol", Number::numberWithInt(1))}));
}

Ref<OVQualifier> TXModule::propertiesQualifier() const { return visibleQualifier("backToTXModulepropertiesId"); }

Ref<OVQualifier> TXModule::formsQualifier() const { return visibleQualifier("backToTXModuleformsId"); }

Ref<OVQualifier> TXModule::pagesQualifier() const { return visibleQualifier("backToTXModulepagesId"); }

Ref<OVQualifier> TXModule::boxesQualifier() const { return visibleQualifier("backToTXModuleboxesId"); }

// Without an editing context the caller gets an empty array that is not kept, so a later call with
// a context still fetches. The array handed out is the kept one itself, so callers must not change
// it.
Ref<Array> TXModule::sortedTableClasses()
{
    if (!sortedTableClasses_ && editingContext())
        sortedTableClasses_ = fetchRows(*editingContext(), "TXClass", sortedTableClassesQualifier(), &byModuleName());
    return sortedTableClasses_ ? sortedTableClasses_ : Array::array();
}

Ref<Array> TXModule::sortedForms()
{
    if (!sortedForms_ && editingContext())
        sortedForms_ = fetchRows(*editingContext(), "TXForm", formsQualifier(), &byModuleName());
    return sortedForms_ ? sortedForms_ : Array::array();
}

// Fetched anew on each call, which matters for callers that loop.
Ref<Array> TXModule::allClasses() const
{
    auto* context = editingContext();
    return context ? fetchRows(*context, "TXClass", classesQualifier(), &byModuleName()) : Array::array();
}

// Looks at the module's own rows without a fetch of classes by name. The loop runs to the end, so
// that the last of several classes with the same name wins.
Ref<OVObject> TXModule::classNamed(const String& name) const
{
    Ref<OVObject> found;
    for (const Ref<Array> list = rows("classes"_key); const auto& element : *list) {
        auto* txclass = as<OVObject>(element.get());
        if (txclass && ::isEqual(txclass->valueForKey("name"_key).get(), &name))
            found = txclass;
    }
    return found;
}

// Searches the ancestors too, unlike classNamed, and needs an editing context. The name and the
// visibility must both match.
Ref<OVObject> TXModule::findClassNamed(const String& name) const
{
    auto* context = editingContext();
    if (!context)
        return nullptr;
    auto named = OVKeyValueQualifier::qualifierWithKey(*"name"_s, Selector("isEqualTo:"), Ref<Object>(const_cast<String*>(&name)));
    auto visible = OVInQualifier::qualifierWithKey(*"backToTXModuleclassesId"_s, parentmoduleIdsIncludingSelf(true));
    auto rows = fetchRows(*context, "TXClass", OVAndQualifier::qualifierWithQualifierArray(*Array::withObjects({named, visible})));
    return rows->count() ? Ref<OVObject>(as<OVObject>(rows->lastObject())) : nullptr;
}

Ref<Array> TXModule::virtualClasses() const
{
    auto found = MutableArray::array();
    for (const Ref<Array> list = rows("classes"_key); const auto& element : *list) {
        if (auto* txclass = as<TXBase>(element.get()); txclass && txclass->integer("virtual"_key) == 1)
            found->addObject(txclass);
    }
    return found;
}

// Walks the properties of each visible class and stops at the first hit. The role is compared as
// an object, so the class passed in must be the same instance that the property refers to.
Ref<OVObject> TXModule::propertyForVirtualClass(const OVObject& txclass) const
{
    for (const Ref<Array> list = allClasses(); const auto& element : *list) {
        auto* candidate = as<TXBase>(element.get());
        for (const Ref<Array> properties = candidate ? candidate->rows("properties"_key) : Array::array(); const auto& propertyElement : *properties) {
            auto* property = as<TXBase>(propertyElement.get());
            if (property && property->integer("category.kind"_key) == TXCategory::ManyToMany
                && property->value("role"_key).get() == &txclass)
                return Ref<OVObject>(property);
        }
    }
    return nullptr;
}

bool TXModule::isUpdateableByCurrentUser() const
{
    auto* context = editingContext();
    // The checks run from the general to the particular: no context refuses, then a missing user
    // is judged by the process, then "ROOT" passes, and last the user's privilege row decides.
    if (!context)
        return false;
    static const Ref<String> root = "ROOT"_s;
    auto user = context->currentUser();
    if (!user) {
        auto userName = context->currentUserName();
        return isTool() && userName && userName->isEqualToString(root.get());
    }
    if (::isEqual(user->valueForKey("username"_key).get(), root.get()))
        return true;
    Ref<OVObject> privilege;
    // Only rows of this module are read, so a privilege on a parent module does not count here. If
    // a user has several rows, the last one decides.
    for (const Ref<Array> list = rows("modulePrivileges"_key); const auto& element : *list) {
        auto* row = as<OVObject>(element.get());
        if (row && row->valueForKey("user"_key).get() == user.get())
            privilege = row;
    }
    // A missing row, a missing level and level 0 all refuse the change; level 1 is enough to allow
    // it.
    auto level = privilege ? as<Number>(nilForNull(privilege->valueForKey("accesslevel"_key))) : nullptr;
    if (level && level->intValue() > 0)
        return true;
    SRLog("privilege %@ accesslevel %d", privilege.get(), level ? level->intValue() : 0);
    return false;
}

// The key does not matter: TXMetaLogic asks here before a change, and the right to change the
// module covers all its properties.
bool TXModule::shouldChangeMetaProperty(const String&) { return isUpdateableByCurrentUser(); }

void TXModule::didChangeMetaProperty(const String& key)
{
    if (key.isEqualToString(&"classes"_key))
        dropSortedTableClasses();
    else if (key.isEqualToString(&"forms"_key))
        dropSortedForms();
}

void TXModule::invalidate()
{
    TXBase::invalidate();
    dropSortedTableClasses();
    dropSortedForms();
}

// Descendants see this module's classes, so their kept lists would be out of date as well. A class
// added to the top module drops the lists of the whole tree.
void TXModule::dropSortedTableClasses()
{
    sortedTableClasses_ = nullptr;
    for (const Ref<Array> list = rows("subModules"_key); const auto& element : *list) {
        if (auto* sub = as<TXModule>(element.get()))
            sub->dropSortedTableClasses();
    }
}
