#pragma once

// The contacts module on a real SQLite file: the program's resources imported as at its first
// start, log-ons whose contexts know the module, and its objects made and read.

#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/TimeZone.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Entavo/MetaObjects/TXSourceRows.h"
#include "TessarineBundle/Contacts/Logic/ContactsCompanySearch.h"
#include "Tessarine/tests/TessarineTestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

// A new object of the entity in the context, inserted, with the values.
// The expected iCalendar text with "<zone>" standing for the name of the zone the stamps are in,
// the current one.
inline std::string inCurrentZone(std::string expected)
{
    const std::string zone = TimeZone::defaultTimeZone()->name()->utf8();
    for (size_t at = expected.find("<zone>"); at != std::string::npos; at = expected.find("<zone>", at + zone.size()))
        expected.replace(at, 6, zone);
    return expected;
}

inline Ref<OVObject> insertRow(OVEditingContext& context, const char* entityName, std::initializer_list<std::pair<const char*, Ref<Object>>> values)
{
    auto row = context.createObjectForEntity(context.entityNamed(*text(entityName), false).get());
    if (!row)
        return nullptr;
    context.insertObject(*row);
    for (const auto& [key, value] : values)
        row->takeValueForKey(value.get(), *text(key));
    return row;
}

// The value at the key path as text; "no object" without an object.
inline std::string valueText(OVObject* object, const char* keyPath)
{
    return object ? textOfValue(object->valueForKeyPath(*text(keyPath)).get()) : "no object";
}

class ContactsModule : public TessarineDatabaseTest {
protected:
    // The program's first start on a fresh file: both bundles imported as ROOT.
    void importBothBundles()
    {
        UserDefaults::standardUserDefaults().setObjectForKey(Number::numberWithInt(1).get(), *text("forceUpdate"));
        auto result = importAsRoot(programResourcePaths());
        ASSERT_TRUE(result.applicationImported);
    }

    // A log-on whose context has the application's entities, as a form's has.
    Ref<OVDatabaseConnection> logOnWithModule()
    {
        auto connection = logOn("ROOT");
        if (connection)
            connection->editingContext()->loadAllAvailableModules();
        return connection;
    }

    // A log-on whose context has loaded the application and its English texts, as the program's:
    // the module's custom logic answers for its entities.
    Ref<OVDatabaseConnection> logOnWithApplication(const char* user = "ROOT", const char* password = "")
    {
        auto connection = logOnToFile(*file, user, false, password);
        if (!connection)
            return connection;
        auto& context = *connection->editingContext();
        context.loadApplication(text("Tessarine").get());
        SRInfoCenter::infoCenter().setLanguageDic(TXTranslation::translationDicForLanguage(*text("English"), context).get());
        return connection;
    }

    // A company stored through the module's model, with its location.
    void storeCompany(OVEditingContext& context, const char* name, const char* city, const char* debitorIdent = nullptr)
    {
        auto company = context.createObjectForEntity(context.entityNamed(*text("Contacts_Company"), false).get());
        ASSERT_TRUE(company) << "the model has no company";
        context.insertObject(*company);
        company->takeValueForKey(text(name).get(), text("name").get());
        if (debitorIdent)
            company->takeValueForKey(text(debitorIdent).get(), text("debitorIdent").get());
        auto location = context.createObjectForEntity(context.entityNamed(*text("Contacts_Location"), false).get());
        context.insertObject(*location);
        location->takeValueForKey(text(city).get(), text("city").get());
        company->addObjectToBothSidesOfRelationshipWithKey(location.get(), *text("location"));
    }

    std::vector<std::string> namesFound(OVEditingContext& context, const CompanyQuickSearch& search)
    {
        auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(text("Contacts_Company").get(), search.qualifier(), nullptr);
        auto companies = context.objectsWithFetchSpecification(*specification);
        std::vector<std::string> names;
        // As the list does, a case-sensitive search checks the fetched companies in memory too:
        // SQLite's LIKE ignores the case of ASCII letters.
        for (const auto& company : companies->elements())
            if (!search.caseSensitive || search.qualifier()->evaluateWithObject(company.get()))
                names.push_back(textOfValue(static_cast<OVObject&>(*company).valueForKey(*text("name")).get()));
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The module imported as at the first start, and a log-on whose context has loaded the
// application: the context the module's logic is tested in.
class ContactsLoggedOnTest : public ContactsModule {
protected:
    void SetUp() override
    {
        ContactsModule::SetUp();
        // The module's messages and translations, as the program's launch loads them.
        ASSERT_TRUE(loadBundleNamed(*String::withUTF8("TessarineBundle")));
        importBothBundles();
        connection = logOnWithApplication();
        ASSERT_TRUE(connection);
        context = connection->editingContext();
    }

    Ref<OVDatabaseConnection> connection;
    OVEditingContext* context = nullptr;
};
