// Class dictionaries of the class-model property list.

#include "Objekto/ClassModel/OBClass.h"

#include "Baserik/Collections/ScalarValues.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/Model/OVPropertyListValues.h"

namespace {

Ref<Array> classDictionaries(const OBClassList& classes)
{
    auto list = MutableArray::array();
    for (const auto& child : classes)
        list->addObject(child->propertyList().get());
    return list;
}

// A missing key or a value that is no array visits nothing, and entries that are no dictionaries
// are skipped, so a malformed list yields a smaller class instead of a failure.
template <class Visit>
void forEachDictionary(const Dictionary& propertyList, std::string_view key, Visit visit)
{
    auto* entries = as<Array>(propertyList.objectForKey(key));
    if (!entries)
        return;
    for (const auto& entry : *entries)
        if (auto* dictionary = as<Dictionary>(entry.get()))
            visit(*dictionary);
}

} // namespace

// Builds depth first: the class's own attributes, then its sub-classes and roles through this same
// function. Each level appends to the one postponed list, so the caller gets the entries of the
// whole tree together.
Ref<OBClass> OBClass::classWithPropertyList(const Dictionary& propertyList, std::vector<OBPostponedAttribute>& postponed,
    const OBModel* model)
{
    auto built = make<OBClass>();
    built->setName(stringForKey(propertyList, "name").get());
    // Without a usable number the mode is SingleRole. Classes that are no roles get it too, as
    // propertyList() writes the key for roles only.
    built->roleMode_ = intValueOf(propertyList.objectForKey("roleMode")).value_or(SingleRole);
    forEachDictionary(propertyList, "attributes", [&](const Dictionary& entry) {
        // A category the system does not know gives the attribute no meaning (an empty one is
        // what an attribute without category writes).
        auto category = stringForKey(entry, "category");
        if (category && category->length() > 0 && OBAttribute::categoryForString(*category) == OBAttribute::NotFound) {
            SRLog("The attribute %@ of class %@ has the unknown category \"%@\": not read", stringForKey(entry, "name"), built->name(), category);
            return;
        }
        // A null result means that the attribute cannot be built yet. The entry holds its class by
        // a strong reference and is resolved after the sort below, so such an attribute ends up
        // behind the sorted ones.
        if (auto attribute = OBAttribute::attributeWithPropertyList(entry, model))
            built->addAttribute(attribute.get());
        else
            postponed.push_back({Ref<Dictionary>(const_cast<Dictionary*>(&entry)), built});
    });
    forEachDictionary(propertyList, "subClasses",
        [&](const Dictionary& entry) { built->addSubClass(classWithPropertyList(entry, postponed, model).get()); });
    forEachDictionary(propertyList, "roles",
        [&](const Dictionary& entry) { built->addRole(classWithPropertyList(entry, postponed, model).get()); });
    built->sortAttributesByName();
    return built;
}

Ref<Dictionary> OBClass::propertyList() const
{
    auto list = MutableDictionary::dictionary();
    // A class without a name writes an empty one, so the key is present in each class dictionary.
    list->setObjectForKey(name_ ? name_.get() : String::string().get(), "name");
    auto attributes = MutableArray::array();
    for (const auto& attribute : attributes_)
        attributes->addObject(attribute->propertyList().get());
    list->setObjectForKey(attributes.get(), "attributes");
    list->setObjectForKey(classDictionaries(subClasses()).get(), "subClasses");
    list->setObjectForKey(classDictionaries(roles()).get(), "roles");
    // Only a role has a parent class; a RoleOverTime role writes "1" here.
    if (parentClass())
        list->setObjectForKey(String::format("%d", roleMode_).get(), "roleMode");
    if (moduleName_)
        list->setObjectForKey(moduleName_.get(), "moduleName");
    return list;
}
