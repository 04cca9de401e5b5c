#include "TessarineBundle/Contacts/Logic/Contacts_Company.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Objects/OVChangePropertyRule.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Objects/OVSaveObjectRule.h"
#include "Entavo/Qualifiers/OVComparisonMethods.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Number.h"

#include <atomic>

DEFINE_CLASS(Contacts_Company, Contacts_Contact,
    c.derivedKey("documentName", &Contacts_Company::documentName);
    c.derivedKey("shortDescription", &Contacts_Company::shortDescription);
    c.derivedKey("pefcCertificationString", &Contacts_Company::pefcCertificationString););
DEFINE_CLASS(Contacts_Business, Contacts_Company);

namespace {

// The default business's pattern ("Nord*"), nil when the setting is empty.
Ref<String> defaultBusinessPattern()
{
    Ref<String> setting = as<String>(UserDefaults::standardUserDefaults().objectForKey(*"Default_Business"_s));
    return setting && setting->length() > 0 ? String::format("%@*", setting.get()) : nullptr;
}

Object* lastNamedLike(const Array& objects, const String& pattern)
{
    Object* last = nullptr;
    for (const auto& element : objects.elements()) {
        auto name = element->valueForKey(*"name"_s);
        if (name && isLikeString(*name, const_cast<String*>(&pattern)))
            last = element.get();
    }
    return last;
}

} // namespace

Ref<Object> Contacts_Company::documentName(OVObject& company)
{
    auto name = company.valueForKey(*"name"_s);
    auto* text = as<String>(name.get());
    if (!text)
        return nullptr;
    Ref<Number> suppress = as<Number>(company.valueForKey(*"suppressNameReversal"_s));
    Range comma = text->rangeOfString(*", "_s);
    if ((suppress && suppress->intValue() != 0) || !comma.found())
        return name;
    return String::format("%@ %@", text->substringFromIndex(comma.end()).get(), text->substringToIndex(comma.location).get());
}

Ref<Object> Contacts_Company::shortDescription(OVObject& company)
{
    return String::format("%@ %@", company.valueForKey(*"name"_s).get(), company.valueForKeyPath(*"location.city"_s).get());
}

Ref<Object> Contacts_Company::pefcCertificationString(OVObject& company)
{
    Ref<Number> state = as<Number>(company.valueForKey(*"pefcCertification"_s));
    static const char* const texts[] = {"Nicht PEFC zertifiziert", "Teilweise PEFC zertifiziert", "Komplett PEFC zertifiziert"};
    int value = state ? state->intValue() : 0;
    return value >= 0 && value <= 2 ? String::withUTF8(texts[value]) : nullptr;
}

Ref<Array> Contacts_Company::changePropertyRules()
{
    static const Ref<Array> rules = [] {
        auto alwaysChangeable = Array::withObjects({"responsibleemployeeId"_s, "responsibleEmployee"_s, "dispoRemark"_s,
            "openingHoursRemark"_s, "fscCWCertIdent"_s});
        return Array::withObjects({OVChangePropertyRule::ruleWithPropertyNames(alwaysChangeable.get(), nullptr, nullptr, true),
            qualifiedContactLock()});
    }();
    return rules;
}

Ref<Array> Contacts_Company::saveObjectRules()
{
    static const Ref<Array> rules = Array::withObjects({OVSaveObjectRule::ruleWithIsNotSet(Array::withObjects({"name"_s}).get(), nullptr, false)});
    return rules;
}

Ref<OVObject> Contacts_Business::defaultBusinessWithEditingContext(OVEditingContext& context)
{
    auto pattern = defaultBusinessPattern();
    if (!pattern)
        return nullptr;
    auto like = OVKeyValueQualifier::qualifierWithKey(*"name"_s, Selector("isLike:"), pattern);
    auto businesses = context.objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(&*"Contacts_Business"_s, like, nullptr));
    return businesses && businesses->count() > 0 ? Ref<OVObject>(as<OVObject>(businesses->lastObject())) : nullptr;
}

Ref<OVObject> Contacts_Business::forceDefaultBusinessOnDisplayGroup(OVDisplayGroup& businesses)
{
    businesses.fetch();
    auto pattern = defaultBusinessPattern();
    Object* chosen = pattern ? lastNamedLike(businesses.displayedObjects(), *pattern) : nullptr;
    if (chosen)
        businesses.selectObject(chosen);
    return Ref<OVObject>(as<OVObject>(chosen));
}

Ref<OVObject> Contacts_Business::currentEmployeeWithEditingContext(OVEditingContext& context)
{
    static std::atomic<bool> logged {false};
    // The employees' logic answers the operation on an instance of its class.
    const Class* employees = Class::named("Contacts_Employee");
    static const Selector current("currentEmployeeWithEditingContext:");
    auto logic = employees ? employees->createInstance() : nullptr;
    if (!logic || !logic->respondsToSelector(current)) {
        if (!logged.exchange(true))
            SRLog("The employees' logic (Contacts_Employee) is not in this program: no current employee");
        return nullptr;
    }
    return Ref<OVObject>(as<OVObject>(logic->perform(current, {Ref<Object>(&context)}).get()));
}
