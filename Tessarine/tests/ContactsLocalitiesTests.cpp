// Localities and locations of the contacts module on a real SQLite file: their descriptions, the
// coordinate operations, the owners told of a moved location, the import of a locality file, and
// the locations of logistics items (their veto and their map windows).

#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/DatabaseContexts/OVModuleRows.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/MetaObjects/TXBase.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/MetaObjects/TXModule.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Gui/Application/Application.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Quarivo/FormViews/Quarivo.h"
#include "Quarivo/MapViewer/FBMapView.h"
#include "Quarivo/MapViewer/SRMapViewController.h"
#include "Quarivo/MapViewer/StandardMapViewController.h"
#include "Baserik/Maps/SRMapRequest.h"
#include "Mapestra/tests/MapServerTestSupport.h"
#include "Platform/Core/Geometry/RectFunctions.h"
#include "Baserik/Locating/SRLocateResponseAddress.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "TessarineBundle/Contacts/Logic/ContactsFoundAddresses.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Locality.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Location.h"
#include "TessarineBundle/Contacts/Logic/LocalityImport.h"
#include "Tessarine/tests/ContactsLocalityMapWindow.h"
#include "Tessarine/tests/ContactsModuleTestSupport.h"
#include "Tessarine/tests/ControllerTestSupport.h"
#include "Tessarine/tests/TwoTownsServed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Coordinates enter the rows as doubles, so a rounding to single precision that a test sees, such
// as 13.4 read back as 13.4F, comes from the code under test and not from the input.
Ref<Number> degrees(double value) { return Number::numberWithDouble(value); }

} // namespace

// The helpers here look at the data from two sides: through the objects of the editing context,
// and through SQL on the file itself. The second side shows only what a saveChanges() has written,
// which is how the import test tells unsaved localities from stored ones.
class ContactsLocalities : public ContactsLoggedOnTest {
protected:
    Ref<OVObject> locality(const char* name, Ref<OVObject> owner = nullptr)
    {
        // A null name is passed on as a null value and an empty one as an empty text, because the
        // descriptions have to treat both as "no name" and each needs a case of its own.
        auto made = insertRow(*context, "Contacts_Locality", {{"name", name ? text(name) : nullptr}});
        // Linked from both sides, so the locality knows its owner and the owner lists the
        // locality. A failed insert skips this and comes back as null, which the caller asserts.
        if (made && owner)
            owner->addObjectToBothSidesOfRelationshipWithKey(made.get(), *text("localities"));
        return made;
    }

    Ref<OVObject> locationOf(OVObject& object) { return as<OVObject>(object.valueForKey(*text("location"))); }

    // The coordinates of the stored localities of the file, by name, read with SQLite directly.
    std::vector<std::vector<std::string>> storedLocalities()
    {
        // Tables and columns in the file are named after ids: the property with id 12 is column
        // A12, the class with id 7 is table C7. The ids are looked up in the file's own meta
        // tables instead of being fixed here. The identification has to exist, since the first row
        // of the result is taken as it is.
        auto column = [&](const char* identification) {
            return rowsInFile(*file, (std::string("SELECT 'A' || TXPROPERTYID FROM TXPROPERTY WHERE IDENTIFICATION = '") + identification + "'").c_str())[0][0];
        };
        auto table = [&](const char* name) {
            return rowsInFile(*file, (std::string("SELECT 'C' || TXCLASSID FROM TXCLASS WHERE NAME = '") + name + "'").c_str())[0][0];
        };
        // The location column of a locality holds the TXOBJECTID of its location, hence the join;
        // a locality without a stored location yields no row. Two decimals make the text
        // independent of how the number was stored (13.4 reads "13.40"), and the order is by name,
        // so expected rows must be listed that way.
        return rowsInFile(*file, ("SELECT L." + column("Contacts.Locality.name") + ", printf('%.2f %.2f', P." + column("Contacts.Location.x") + ", P."
                                  + column("Contacts.Location.y") + ") FROM " + table("Locality") + " L JOIN " + table("Location") + " P ON P.TXOBJECTID = L."
                                  + column("Contacts.Locality.location") + " ORDER BY 1")
                                     .c_str());
    }
};

TEST_F(ContactsLocalities, LocalitiesAreDescribedByNameOwnerOrPosition)
{
    auto company = insertRow(*context, "Contacts_Company", {{"name", text("Müller GmbH")}});
    struct Case {
        const char* name;
        bool owned;
        const char* zip;
        const char* city;
        const char* street;
        const char* shortDescription;
        const char* timeTableDescription;
    };
    // An owner is added in brackets to a name or stands alone without one; only with neither does
    // the position step in. The time table text appends " - " with zip and city, then the street
    // on an indented line of its own. A missing part takes its separator with it: zip "10115"
    // without a city gives "Yard - 10115", not a trailing blank.
    const Case cases[] = {
        {nullptr, false, nullptr, nullptr, nullptr, "Variable Transfer Location (13.4, 52.5)", "Variable Transfer Location (13.4, 52.5)"},
        {"Depot", true, "10115", "Berlin", "Hafenweg 2", "Depot (Müller GmbH)", "Depot (Müller GmbH) - 10115 Berlin\n  Hafenweg 2"},
        {nullptr, true, nullptr, "Berlin", nullptr, "(Müller GmbH)", "(Müller GmbH) - Berlin"},
        {"Yard", false, "10115", nullptr, "Hafenweg 2", "Yard", "Yard - 10115\n  Hafenweg 2"},
        {"", false, nullptr, nullptr, nullptr, "Variable Transfer Location (13.4, 52.5)", "Variable Transfer Location (13.4, 52.5)"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.shortDescription);
        auto place = locality(each.name, each.owned ? company : nullptr);
        ASSERT_TRUE(place);
        auto location = locationOf(*place);
        ASSERT_TRUE(location) << "a new locality has its location at once";
        // Only the first element spells out std::pair: it gives the list its type, which the two
        // plain braces then follow.
        for (auto [key, value] : {std::pair {"zip", each.zip}, {"city", each.city}, {"street", each.street}})
            location->takeValueForKey(value ? text(value).get() : nullptr, *text(key));
        // Each case gets the position, the named and owned ones too, so their expected texts also
        // prove that a name or an owner takes precedence over the coordinates.
        location->takeValueForKey(degrees(13.4).get(), *text("x"));
        location->takeValueForKey(degrees(52.5).get(), *text("y"));
        EXPECT_EQ(valueText(place.get(), "shortDescription"), each.shortDescription);
        EXPECT_EQ(valueText(place.get(), "timeTableDescription"), each.timeTableDescription);
    }
}

TEST_F(ContactsLocalities, LocationsGiveZipCityTheirPointAndCopyTheirValues)
{
    struct ZipCityCase {
        const char* zip;
        const char* city;
        const char* zipCity;
    };
    // An empty city counts as a missing one, so "10115" with "" gives "10115" without a trailing
    // blank. With neither part the value is null, which valueText writes as "(nil)", and not an
    // empty text.
    for (const ZipCityCase& each : {ZipCityCase {nullptr, "Berlin", "Berlin"}, {"10115", "Berlin", "10115 Berlin"}, {"10115", "", "10115"},
             {nullptr, nullptr, "(nil)"}}) {
        auto location = insertRow(*context, "Contacts_Location", {{"zip", each.zip ? text(each.zip) : nullptr}, {"city", each.city ? text(each.city) : nullptr}});
        EXPECT_EQ(valueText(location.get(), "zipCity"), each.zipCity) << each.zipCity;
    }

    struct PointCase {
        double x;
        double y;
        bool valid;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The bounds are exclusive: x must lie strictly between -180 and 180, y strictly between -80
    // and 80. So 179.9 and 79.9 pass while 180 and 80 themselves fail. NaN is tried in each
    // coordinate, as it compares false with any bound and needs to be refused all the same.
    const PointCase points[] = {{13.4, 52.5, true}, {179.9, 79.9, true}, {-179.9, -79.9, true}, {180, 0, false}, {-180, 0, false},
        {0, 80, false}, {0, -80, false}, {nan, 52.5, false}, {13.4, nan, false}};
    for (const PointCase& each : points) {
        auto location = insertRow(*context, "Contacts_Location", {{"x", degrees(each.x)}, {"y", degrees(each.y)}});
        EXPECT_EQ(Contacts_Location::validLocation(location.get()), each.valid) << each.x << " " << each.y;
    }
    // Half a position counts as none. With x = 13.4 and no y the point is (0, 0), not (13.4, 0),
    // so a caller can't take the one known coordinate for a place.
    auto withoutY = insertRow(*context, "Contacts_Location", {{"x", degrees(13.4)}});
    EXPECT_FALSE(Contacts_Location::validLocation(withoutY.get()));
    const Point zero = Contacts_Location::pointForLocation(withoutY.get());
    EXPECT_EQ(zero.x, 0);
    EXPECT_EQ(zero.y, 0);
    auto located = insertRow(*context, "Contacts_Location", {{"x", degrees(13.4)}, {"y", degrees(52.5)}});
    const Point point = Contacts_Location::pointForLocation(located.get());
    // 13.4 has no exact binary form, and as a float widened to double it differs from the double
    // 13.4, so the expectation takes the same detour. 52.5 is exact in both precisions and can be
    // compared directly.
    EXPECT_EQ(point.x, static_cast<double>(13.4F)) << "single precision";
    EXPECT_EQ(point.y, 52.5);
    // The string forms are for display: five decimals and a decimal comma, unlike the descriptions
    // above, which write 13.4 with a point and no padding.
    EXPECT_EQ(valueText(located.get(), "xString"), "13,40000");
    EXPECT_EQ(valueText(located.get(), "yString"), "52,50000");

    auto company = insertRow(*context, "Contacts_Company", {{"name", text("Hafen AG")}});
    // The company takes over the location made above, so the point found through the company has
    // to equal the one read from the location itself.
    company->addObjectToBothSidesOfRelationshipWithKey(located.get(), *text("location"));
    const Point locatable = Contacts_Location::pointForLocatable(*company);
    EXPECT_EQ(locatable.x, point.x);
    EXPECT_EQ(locatable.y, point.y);
    auto unlocated = insertRow(*context, "Contacts_Company", {{"name", text("Ohne Ort")}});
    EXPECT_EQ(Contacts_Location::pointForLocatable(*unlocated).x, 0) << "no location and no withdrawal orders";

    auto country = insertRow(*context, "Contacts_Country", {{"name", text("Deutschland")}, {"countryCode", text("DE")}});
    auto source = insertRow(*context, "Contacts_Location",
        {{"street", text("Hafenweg 2")}, {"zip", text("10115")}, {"city", text("Berlin")}, {"state", text("BE")}, {"country", country},
            {"x", degrees(13.4)}, {"y", degrees(52.5)}});
    // The target starts with a street that has to be overwritten and an addition that the source
    // lacks, so the test sees both that values are replaced and that other keys are left alone.
    auto target = insertRow(*context, "Contacts_Location", {{"street", text("Alt")}, {"addition", text("Hinterhaus")}});
    Contacts_Location::copyLocationValuesFrom(*source, *target);
    // "country.name" follows the copied relationship, and "zipCity" is derived from the copied zip
    // and city; neither is a plain value of the row.
    for (const char* key : {"street", "zip", "city", "state", "country.name", "x", "y", "zipCity"})
        EXPECT_EQ(valueText(target.get(), key), valueText(source.get(), key)) << key;
    EXPECT_EQ(valueText(target.get(), "addition"), "Hinterhaus") << "not one of the copied keys";
}

// A stored contact is told when its location moves, so that what it derives from it follows;
// the move is saved with the location.
TEST_F(ContactsLocalities, TheOwnerOfAStoredLocationIsToldOfItsNewPlace)
{
    storeCompany(*context, "Hafen AG", "Berlin");
    // The company has to be in the file before the second log-on, whose context then works on a
    // fetched object and not on one it has just inserted.
    context->saveChanges();
    auto other = logOnWithApplication();
    OVEditingContext& reading = *other->editingContext();
    auto companies = reading.objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(text("Contacts_Company").get(), nullptr, nullptr));
    ASSERT_EQ(companies->count(), 1u);
    auto* company = static_cast<OVObject*>(companies->objectAtIndex(0));
    auto location = locationOf(*company);
    ASSERT_TRUE(location);
    std::vector<std::string> told;
    // Observed for this company alone, as the sender, so changes announced by the location itself
    // don't end up in the list. What is kept is the property name the notification carries.
    auto observation = NotificationCenter::defaultCenter().observe(&OVObjectDidChangeNotification, company, [&](Notification& notification) {
        told.push_back(textOfValue(notification.userInfo() ? notification.userInfo()->objectForKey("propertyName") : nullptr));
    });
    location->takeValueForKey(degrees(13.4).get(), *text("x"));
    location->takeValueForKey(text("Potsdam").get(), *text("city"));
    location->takeValueForKey(text("Nebenan").get(), *text("addition"));
    // Three keys were changed but two are reported, as key paths seen from the owner: the addition
    // is not passed on. The exact comparison also fixes the order and rules out a second notice
    // for the same change.
    EXPECT_EQ(told, (std::vector<std::string> {"location.x", "location.city"}));
    // The derived text is read through the owner, which shows that it no longer gives the "Berlin"
    // it was stored with.
    EXPECT_EQ(valueText(company, "location.zipCity"), "Potsdam");
    reading.saveChanges();
    // Table and column names are put together from the ids in the meta tables, as in
    // storedLocalities(). No condition is needed: the one company brings the one location row that
    // is expected.
    auto stored = rowsInFile(*file, ("SELECT A" + rowsInFile(*file, "SELECT TXPROPERTYID FROM TXPROPERTY WHERE IDENTIFICATION = 'Contacts.Location.city'")[0][0]
                                      + " FROM C" + rowsInFile(*file, "SELECT TXCLASSID FROM TXCLASS WHERE NAME = 'Location'")[0][0])
                                         .c_str());
    EXPECT_EQ(stored, (std::vector<std::vector<std::string>> {{"Potsdam"}}));
}

// Every object is of the kind "TXObject_Location", which each log-on makes in memory only: a
// group over it, fetched after another log-on, holds a company and a locality, each at its own
// location (the foreign key of its own row, not its primary key), and that log-on leaves the
// file's schema as it was.
TEST_F(ContactsLocalities, AGroupOfLocatedObjectsHoldsObjectsOfAnyEntityAtTheirOwnLocations)
{
    storeCompany(*context, "Hafen AG", "Berlin");
    // The two objects get different cities, so a location fetched for the wrong owner would show
    // in the result.
    auto place = locality("Rampe");
    locationOf(*place)->takeValueForKey(text("Potsdam").get(), *text("city"));
    context->saveChanges();
    auto companies = context->objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(text("Contacts_Company").get(), nullptr, nullptr));
    ASSERT_EQ(companies->count(), 1u);
    auto keys = MutableArray::array();
    // The primary keys of both entities go into one list, which later serves as the qualifier of a
    // single fetch across entities.
    for (OVObject* located : {static_cast<OVObject*>(companies->objectAtIndex(0)), place.get()}) {
        ASSERT_NE(valueText(located, "txobjectId"), valueText(located, "location.txobjectId")) << "a location keyed as its owner proves nothing";
        keys->addObject(located->primaryKey().get());
    }
    const char* schemaQuery = "SELECT type, name, sql FROM sqlite_master ORDER BY name";
    // Taken after the save and before the next log-on, so a difference found later can only stem
    // from that log-on. The order by name makes the two results comparable row by row.
    const auto schema = rowsInFile(*file, schemaQuery);

    auto other = logOnWithApplication();
    ASSERT_TRUE(other);
    EXPECT_EQ(rowsInFile(*file, schemaQuery), schema);
    OVEditingContext& reading = *other->editingContext();
    Ref<OVEntity> located = reading.entityNamed(*text("TXObject_Location"), false);
    ASSERT_TRUE(located);
    // An entity that exists in memory only must not be asked to create or alter tables; this is
    // the flag behind the unchanged schema checked above.
    EXPECT_FALSE(located->isResponsibleForSchemaModifications());
    auto group = OVDisplayGroup::createDisplayGroupForEntityNamed(*text("TXObject_Location"), &reading);
    ASSERT_TRUE(group && group->dataSource());
    // Set before fetch(), since it narrows what is fetched. The kind covers all objects, so
    // without the two keys the group would also hold rows this test doesn't expect.
    group->dataSource()->setAuxiliaryQualifier(OVInQualifier::qualifierWithKey(*text("txobjectId"), keys).get());
    group->fetch();
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto& element : group->allObjects().elements()) {
        auto* object = static_cast<OVObject*>(element.get());
        EXPECT_TRUE(object->isKindOfEntity(located.get()));
        // The object reports its own entity, Contacts_Company or Contacts_Locality, although it
        // was fetched through the common kind.
        found.emplace_back(object->entity()->name()->utf8(), valueText(object, "location.city"));
    }
    // The fetch is given no sort order, so the pairs are sorted here before they are compared.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::pair<std::string, std::string>> {{"Contacts_Company", "Berlin"}, {"Contacts_Locality", "Potsdam"}}));
}

TEST_F(ContactsLocalities, TheVehicleKindsAreListedByName)
{
    auto place = locality("Rampe");
    for (const char* name : {"Truck", "Trailer"})
        place->addObjectToBothSidesOfRelationshipWithKey(insertRow(*context, "Contacts_VehicleKind", {{"name", text(name)}}).get(), *text("vehicleKinds"));
    // The names are joined with a comma and a blank. Truck stands before Trailer, which is the
    // order of attaching them here and not the alphabetical one.
    EXPECT_EQ(valueText(place.get(), "vehicleKindsString"), "Truck, Trailer");
}

// Addresses a locate service found are outside input: only those at a valid map position are
// taken; a location takes one with the one country of its code.
TEST_F(ContactsLocalities, FoundAddressesAtAValidPlaceAreTakenWithTheCountryOfTheirCode)
{
    // Three situations for a country code: DE belongs to one country, CH to two, and FR to none.
    // Only the first gives a country; an ambiguous code is left open just as an unknown one is.
    insertRow(*context, "Contacts_Country", {{"name", text("Deutschland")}, {"countryCode", text("DE")}});
    insertRow(*context, "Contacts_Country", {{"name", text("Schweiz")}, {"countryCode", text("CH")}});
    insertRow(*context, "Contacts_Country", {{"name", text("Suisse")}, {"countryCode", text("CH")}});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        Point place;
        const char* code;
        bool taken;
        const char* country;
    };
    // Refused are NaN, infinity, x = 200 and y = 85, which is beyond the limit of 80 although it
    // is a real latitude. A missing code doesn't refuse an address, it only leaves the country
    // empty. The country of a refused case is not looked at.
    const Case cases[] = {{{13.4, 52.5}, "DE", true, "Deutschland"}, {{8.5, 47.4}, "CH", true, "(nil)"}, {{2.3, 48.9}, "FR", true, "(nil)"},
        {{13.4, 52.5}, nullptr, true, "(nil)"}, {{nan, 52.5}, "DE", false, ""}, {{13.4, infinity}, "DE", false, ""}, {{200, 52.5}, "DE", false, ""},
        {{13.4, 85}, "DE", false, ""}};
    auto found = MutableArray::array();
    for (const Case& each : cases) {
        auto address = make<SRLocateResponseAddress>();
        address->setZip(text("10115").get());
        address->setCity(text("Berlin").get());
        address->setStreet(text("Hafenweg 2").get());
        address->setCountryCode(each.code ? text(each.code).get() : nullptr);
        address->setLocation(each.place);
        found->addObject(address.get());
    }
    auto taken = contactsMappableAddresses(found.get());
    // The filtered list is shorter than the cases but keeps their order, so this index moves on
    // only for cases that are expected to be taken. At the end it must equal the count, which
    // catches an address that got through unexpectedly.
    size_t next = 0;
    for (const Case& each : cases) {
        SCOPED_TRACE(std::to_string(each.place.x) + " " + std::to_string(each.place.y) + " " + (each.code ? each.code : "no code"));
        if (!each.taken)
            continue;
        // Has to end the test here, because the next element is fetched by this index just below.
        ASSERT_LT(next, taken->count());
        auto location = insertRow(*context, "Contacts_Location", {});
        contactsTakeFoundAddress(*location, *taken->objectAtIndex(next++), *context);
        EXPECT_EQ(valueText(location.get(), "country.name"), each.country);
        EXPECT_EQ(valueText(location.get(), "zipCity"), "10115 Berlin");
        EXPECT_EQ(valueText(location.get(), "street"), "Hafenweg 2");
        EXPECT_EQ(Contacts_Location::pointForLocation(location.get()).x, static_cast<double>(static_cast<float>(each.place.x)));
    }
    EXPECT_EQ(next, taken->count()) << "only the addresses at a valid place";
}

// Found addresses carry their position in single precision: a location that takes one keeps its
// digits as the service gave them, in the file and read back after another log-on, not the
// float's binary expansion (8.00314 rather than 8.003140449523926).
TEST_F(ContactsLocalities, ATakenPositionIsStoredAndReadBackWithItsOwnDigits)
{
    // The positions are written as text, which serves both as input, through std::stod, and as the
    // expected digits. The values include negatives and ones close to the limits of 180 and 80.
    const std::pair<const char*, const char*> positions[] = {{"8.00314", "49.01237"}, {"-0.1", "-47.5"}, {"179.9999", "79.99999"}, {"13.4", "52.52"}};
    std::vector<Ref<OVObject>> locations;
    for (const auto& [x, y] : positions) {
        auto address = make<SRLocateResponseAddress>();
        address->setLocation(Point {std::stod(x), std::stod(y)});
        // The rows are kept, as their keys and object ids are needed again once the second log-on
        // has been made.
        locations.push_back(insertRow(*context, "Contacts_Location", {}));
        contactsTakeFoundAddress(*locations.back(), *address, *context);
    }
    // Both checks below read the file, one with SQL and one through a new context, so the rows
    // have to be written first.
    context->saveChanges();
    const auto column = [&](const char* identification) {
        return rowsInFile(*file, (std::string("SELECT 'A' || TXPROPERTYID FROM TXPROPERTY WHERE IDENTIFICATION = '") + identification + "'").c_str())[0][0];
    };
    const auto table = rowsInFile(*file, "SELECT 'C' || TXCLASSID FROM TXCLASS WHERE NAME = 'Location'")[0][0];
    auto other = logOnWithApplication();
    ASSERT_TRUE(other);
    for (size_t index = 0; index < locations.size(); ++index) {
        const auto& [x, y] = positions[index];
        SCOPED_TRACE(std::string(x) + " " + y);
        const std::string key = valueText(locations[index].get(), "txobjectId");
        // The columns are selected without printf, unlike in storedLocalities(): here the stored
        // digits themselves are under test, and rounding them to two decimals would hide the very
        // difference.
        EXPECT_EQ(rowsInFile(*file, ("SELECT " + column("Contacts.Location.x") + ", " + column("Contacts.Location.y") + " FROM " + table
                                        + " WHERE TXOBJECTID = " + key).c_str()),
            (std::vector<std::vector<std::string>> {{x, y}}));
        // Found by the object id but through the other log-on's context, so the values come from
        // the file and not from the object that took the address.
        Ref<OVObject> read = other->editingContext()->objectForObjectID(*locations[index]->objectID());
        ASSERT_TRUE(read);
        EXPECT_EQ(valueText(read.get(), "x"), x);
        EXPECT_EQ(valueText(read.get(), "y"), y);
    }
}

// Imports go into a display group over the fixture's context. The new localities are therefore
// pending in that context, and saving it is what brings them into the file.
class ContactsLocalityImport : public ContactsLocalities {
protected:
    void SetUp() override
    {
        ContactsLocalities::SetUp();
        localities = OVDisplayGroup::createDisplayGroupForEntityNamed(*text("Contacts_Locality"), context);
        ASSERT_TRUE(localities);
    }

    // Gives either the number of imported localities or "refused: " with the reason, so one string
    // comparison covers both outcomes. The bytes are written unchanged and with their length,
    // which lets a test hand in a byte order mark or invalid UTF-8. Each call overwrites the same
    // file.
    std::string importedFrom(const std::string& bytes)
    {
        auto path = (folder / "localities.csv")->utf8();
        Data::withBytes(bytes.data(), bytes.size())->writeToFile(*text(path.c_str()), true);
        auto imported = LocalityImport::importFile(*text(path.c_str()), *localities);
        if (imported.refusal)
            return "refused: " + imported.refusal->utf8();
        return std::to_string(imported.imported);
    }

    Ref<OVDisplayGroup> localities;
};

TEST_F(ContactsLocalityImport, LinesWithANameAndAValidPositionBecomeLocalitiesAndNothingIsSaved)
{
    // Three of nine lines qualify. The byte order mark must not become part of "Hafen", and a
    // decimal comma is read like a point. Refused are y = 85, a line of two fields, nan, inf, a
    // word, and "13.4x" with its unread rest. A quoted name may span lines and keeps its quotes, a
    // fourth field is ignored, and both line endings work.
    const std::string lines = "\xEF\xBB\xBF"
                              "Hafen\t13,40\t52,52\n"
                              "Zu weit\t13.4\t85\n"
                              "Zwei Felder\t13.4\n"
                              "Nicht\tnan\t52.5\n"
                              "Unendlich\t13.4\tinf\n"
                              "Text\tOst\t52.5\n"
                              "Rest\t13.4x\t52.5\n"
                              "\"Lager\nNord\"\t9.5\t50.25\tmore\r\n"
                              "Rand\t-179.5\t-79.5\n";
    EXPECT_EQ(importedFrom(lines), "3");
    std::vector<std::string> made;
    // The group shows the new localities in the order of the file's lines, each with its position
    // at the location and not at the locality.
    for (const auto& each : localities->displayedObjects().elements()) {
        auto* place = static_cast<OVObject*>(each.get());
        made.push_back(valueText(place, "name") + " " + valueText(place, "location.x") + " " + valueText(place, "location.y"));
    }
    EXPECT_EQ(made, (std::vector<std::string> {"Hafen 13.4 52.52", "\"Lager\nNord\" 9.5 50.25", "Rand -179.5 -79.5"}));
    EXPECT_TRUE(storedLocalities().empty()) << "nothing is saved by the import";
    context->saveChanges();
    // Sorted by name in the file: "#" comes before the letters, so the quoted name, last but one
    // in the import, is the first row here.
    EXPECT_EQ(storedLocalities(), (std::vector<std::vector<std::string>> {{"#34;Lager\nNord#34;", "9.50 50.25"}, {"Hafen", "13.40 52.52"}, {"Rand", "-179.50 -79.50"}}))
        << "the adaptor stores a double quote as \"#34;\"";
}

TEST_F(ContactsLocalityImport, AFileAbove16MiBOrNotUTF8ImportsNothing)
{
    // The first line alone would be imported; it is only padded with blanks to 17 MiB. A refusal
    // can thus be put down to the size and not to the content.
    std::string large = "Hafen\t13.4\t52.5\n";
    large.resize(17 * 1024 * 1024, ' ');
    EXPECT_EQ(importedFrom(large).substr(0, 9), "refused: ");
    // The byte F6 followed by "l" is no valid UTF-8 sequence. The file is refused as a whole,
    // though name and position are otherwise in order.
    EXPECT_EQ(importedFrom("K\xF6ln\t6.9\t50.9\n").substr(0, 9), "refused: ");
    EXPECT_EQ(localities->displayedObjects().count(), 0u);
    // A file that doesn't exist is answered with a refusal as well, not with a count of 0, so the
    // caller can tell it from a file without usable lines.
    auto missing = LocalityImport::importFile(*text((folder / "none.csv")->utf8().c_str()), *localities);
    EXPECT_TRUE(missing.refusal);
}

// A logistics item is a location of its own kind, named without module prefix, with withdrawal
// orders. The fixture's classes stand in for the logistics modules, which are not part of the
// program: "item" holds an order, "free" none.
class ContactsLogisticsItems : public ContactsLocalities {
protected:
    // The steps depend on each other: ROOT describes the classes and saves them, a new log-on
    // reads the enlarged model, the schema is brought up to it, and only then can rows of the new
    // entities be inserted and saved.
    void SetUp() override
    {
        ContactsLocalities::SetUp();
        {
            auto root = logOn("ROOT");
            ASSERT_TRUE(root);
            OVDatabaseEditingContext& meta = *root->editingContext();
            auto module = meta.createModule(*text("Logistics"));
            // Without a name the module gives its classes no prefix, so the entity is called
            // "VolatileItem" and not "Logistics_VolatileItem".
            module->forceValue(nullptr, text("name").get());
            auto applications = TXBase::fetchRows(meta, "TXApplication", nullptr);
            ASSERT_GT(applications->count(), 0u);
            // The next log-on is made with an application, so the module has to belong to one for
            // its classes to be found there.
            meta.addModuleToApplication(*module, *static_cast<OVObject*>(applications->lastObject()));
            auto locations = TXBase::fetchRows(meta, "TXClass", OVKeyValueQualifier::qualifierWithKey(*text("name"), Selector("isEqualTo:"), text("Location")));
            ASSERT_EQ(locations->count(), 1u);
            OVModuleRows rows(meta, *module, "Fixture");
            // The order class comes first, as the relationship added below refers to it by name.
            rows.addClass("WithdrawalOrder", nullptr, {{"number", "String"}});
            // Derived from the contacts' Location class, which is why the items below can be given
            // city, zip, x and y although only the identification is declared here.
            auto itemClass = rows.addClass("VolatileItem", static_cast<TXClass*>(locations->objectAtIndex(0)), {{"identification", "String"}});
            // The key is spelled "withDrawlOrders" and must be used in exactly this form wherever
            // the relationship is read or changed.
            rows.addRelationship(*itemClass, "withDrawlOrders", TXCategory::AttributesWithBack, "WithdrawalOrder");
            meta.saveChanges();
        }
        connection = logOnWithApplication();
        ASSERT_TRUE(connection);
        {
            // Answers in advance the question asked before SQL is run. The block limits the
            // setting to this one call.
            ScopedUserDefault unasked {"SuppressSQLAffirmation", text("YES")};
            ASSERT_TRUE(connection->editingContext()->synchronizeSchema()) << "the fixture's tables";
        }
        // The inherited pointer still refers to the context of the earlier log-on, whose model
        // lacks the new entities, so it is turned to the new one before the helpers use it.
        context = connection->editingContext();
        ASSERT_TRUE(context->entityNamed(*text("VolatileItem"), false)) << "the fixture's entity, without module prefix";

        // Both items stand at the same place, so a difference in how they behave comes from the
        // order that only one of them holds.
        item = insertRow(*context, "VolatileItem", {{"identification", text("P-17")}, {"city", text("Hafen")}, {"zip", text("10115")}, {"x", degrees(13.4)}, {"y", degrees(52.5)}});
        free = insertRow(*context, "VolatileItem", {{"city", text("Hafen")}, {"x", degrees(13.4)}, {"y", degrees(52.5)}});
        ASSERT_TRUE(item && free);
        order = insertRow(*context, "WithdrawalOrder", {{"number", text("A-1")}});
        item->addObjectToBothSidesOfRelationshipWithKey(order.get(), *text("withDrawlOrders"));
        context->saveChanges();
    }

    Ref<OVObject> item, free, order;
};

// While the item holds withdrawal orders its place, zip and city may not change, other keys may.
TEST_F(ContactsLogisticsItems, TheLocationOfALogisticsItemWithWithdrawalOrdersKeepsItsPlace)
{
    // The locations' custom logic asked as the change path asks it; the change path lets ROOT, the
    // user here, change a vetoed key anyway.
    auto logic = make<Contacts_Location>();
    const std::pair<const char*, bool> cases[] = {{"x", false}, {"y", false}, {"zip", false}, {"city", false}, {"street", true}, {"addition", true}};
    for (const auto& [key, mayChange] : cases) {
        SCOPED_TRACE(key);
        EXPECT_EQ(logic->shouldChangeProperty(*text(key), *item), mayChange) << "the item with withdrawal orders";
        // Each key is also asked for the item without orders. That shows the refusal depends on
        // the orders and not on the key alone.
        EXPECT_TRUE(logic->shouldChangeProperty(*text(key), *free)) << "the item without orders";
    }
    // The veto isn't remembered: the same logic object, asked again after the last order is gone,
    // allows the change to x that it refused before.
    item->removeObjectFromBothSidesOfRelationshipWithKey(order.get(), *text("withDrawlOrders"), false);
    EXPECT_TRUE(logic->shouldChangeProperty(*text("x"), *item)) << "its orders gone";
}

// Map of the location form: a logistics item is shown alone in a map window of the item's own,
// titled with its identification and made once, leaving the shared map viewer alone (which shows
// any other location, ContactsLocationForm). The windows close when the form's controller goes.
TEST_F(ContactsLogisticsItems, ALogisticsItemIsShownInAMapWindowOfItsOwn)
{
    // The map window's form is a resource of the form engine.
    registerResourcesBundleForKey(Quarivo::projectKey());
    // The controller comes from a plug-in and is found by its name at run time. That is why the
    // test drives it only through keys and selectors from here on.
    const Class* controllerClass = classNamed("Contacts_LocationController");
    ASSERT_TRUE(controllerClass) << "the module's plug-in is loaded";
    Ref<Object> controller = controllerClass->createInstance();
    auto locations = OVDisplayGroup::createDisplayGroupForEntityNamed(*text("Contacts_Location"), context);
    ASSERT_TRUE(locations);
    controller->takeValueForKey(locations.get(), *text("locationDisplayGroup"));
    // Puts the location into the form's group and selects it before the action is sent, as the
    // action itself is given no location, only a null sender.
    auto showMapOf = [&](OVObject& location) {
        locations->setObjectArray(Array::withObjects({Ref<Object>(&location)}).get());
        locations->selectObjects(*Array::withObjects({Ref<Object>(&location)}));
        controller->perform(Selector("showMap:"), std::vector<Ref<Object>> {nullptr});
    };
    // Searches all windows of the application by title. Hidden ones count too unless visibleOnly
    // is set, which is what separates "made once" from "closed" below.
    auto windowsTitled = [](const char* title, bool visibleOnly = false) {
        std::vector<Ref<Window>> found;
        for (const Ref<Window>& window : Application::sharedApplication().windows())
            if ((!visibleOnly || window->isVisible()) && window->title() && window->title()->utf8() == title)
                found.push_back(window);
        return found;
    };
    showMapOf(*item);
    // The title is "Polter " followed by the item's identification, here "P-17".
    auto itemWindows = windowsTitled("Polter P-17");
    ASSERT_EQ(itemWindows.size(), 1u);
    StandardMapViewController* map = nullptr;
    // The map's controller is reached through the map view, which has it as its drop handler.
    for (FBMapView* view : viewsIn<FBMapView>(*itemWindows.front()))
        map = as<StandardMapViewController>(view->dropHandler());
    ASSERT_TRUE(map && map->mapRequest());
    ASSERT_EQ(map->mapRequest()->presentableObjects()->count(), 1u);
    EXPECT_EQ(map->mapRequest()->presentableObjects()->objectAtIndex(0), item.get()) << "the item alone";
    EXPECT_FALSE(map->accessoryController()) << "the timber planning's accessory is not part of the program";
    showMapOf(*item);
    // The lists hold the windows themselves, so equality means the very same window and not merely
    // another one with this title.
    EXPECT_EQ(windowsTitled("Polter P-17"), itemWindows) << "its window again";
    // Only asks for a shared viewer and doesn't create one. Having none is as good as having one
    // that serves another client.
    SRMapViewController* shared = SRMapViewController::existingSharedController();
    EXPECT_FALSE(shared && shared->genericMapViewClient() == controller.get()) << "the shared viewer is left alone";

    // Drops the test's reference to the controller. The window stays reachable through
    // itemWindows, so its visibility can still be asked afterwards.
    controller = nullptr;
    EXPECT_TRUE(windowsTitled("Polter P-17", true).empty()) << "closed with the controller";
    EXPECT_FALSE(itemWindows.front()->isVisible());
}

// The locality accessory moves its locality through the ordinary change path, so a locality at a
// logistics item's location stays while the item holds withdrawal orders. The change path lets
// ROOT past the veto, so a clerk moves them here: the locality at the item without orders moves,
// the one at the item with an order stays, and the relocate switch is off after both.
TEST_F(ContactsLogisticsItems, TheLocalityAccessoryLeavesAVetoedLocationInItsPlace)
{
    registerResourcesBundleForKey(Quarivo::projectKey());
    // Maps from the map server program, so the window's map has a section to click in.
    TwoTownsServed towns(MAP_SERVER_PROGRAM);
    // The server's port goes into the map settings below, so without one there would be no map to
    // click in.
    ASSERT_NE(towns.server->port(), 0);
    RootPrefixScope root(*towns.folder.path);
    // Directs the map to raster tiles from the server just started on this machine, for as long as
    // these three objects live.
    ScopedUserDefault raster("OSM_USEVECTOR", text("NO")), host("OSM_SERVER", text("127.0.0.1")), port("OSM_PORT", Number::numberWithInt(towns.server->port()));
    auto localityAt = [&](const char* name, OVObject& place) {
        auto made = insertRow(*context, "Contacts_Locality", {{"name", text(name)}});
        // A new locality comes with a location of its own; this replaces it with the item, so
        // moving the locality means changing the item's x and y.
        made->takeValueForKey(&place, *text("location"));
        return made;
    };
    auto atItem = localityAt("Polterplatz", *item);
    auto atFree = localityAt("Freier Platz", *free);
    // The clerk works through a log-on of his own and reads the file, so localities and items have
    // to be stored by then.
    context->saveChanges();
    ASSERT_TRUE(addDatabaseUsers(*file, {{"CLERK", "c"}}));
    auto clerk = logOnWithApplication("CLERK", "c");
    ASSERT_TRUE(clerk);
    OVEditingContext& clerkContext = *clerk->editingContext();
    // A precondition of the whole test: a power user would pass the veto, and the second case
    // would then move.
    ASSERT_FALSE(clerkContext.isPowerUser(*text("CLERK")));

    struct Case {
        OVObject* locality;
        bool moves;
    };
    // The case that moves shows that the click does relocate a locality. Without it the unmoved
    // one could just as well mean a click that had no effect.
    const Case cases[] = {{atFree.get(), true}, {atItem.get(), false}};
    for (const Case& each : cases) {
        SCOPED_TRACE(valueText(each.locality, "name"));
        // The rows above belong to ROOT's context. The same locality is fetched by its key into
        // the clerk's, so that the change is judged by the clerk's rights.
        auto locality = clerkContext.objectWithPrimaryKey(each.locality->primaryKey().get(), *text("Contacts_Locality"));
        ASSERT_TRUE(locality);
        auto location = as<OVObject>(locality->valueForKey(*text("location")));
        ASSERT_TRUE(location && Contacts_Location::validLocation(location.get()));
        // A new window for each case, so neither the map nor the switch carries anything over from
        // the case before.
        ContactsLocalityMapWindow mapWindow(*locality);
        StandardMapViewController* map = mapWindow.map;
        ASSERT_TRUE(map && mapWindow.relocate);
        // Has to come before the click: the map request it brings about supplies the section by
        // which a pixel is converted into coordinates.
        mapWindow.controller->displayMapForPresentableObjects(Array::withObjects({Ref<Object>(locality)}).get());
        ASSERT_TRUE(map->mapRequest());

        const Size size = map->mapView()->bounds().size;
        // A quarter of the way in and not the middle, where the shown locality may well lie: a
        // click there would set nearly the same coordinates and prove nothing.
        const Point pixel = makePoint(size.width / 4, size.height / 4);
        const Point clicked = map->gpsFromPixel(pixel);
        const Rect section = map->mapRequest()->visibleMapSection();
        ASSERT_TRUE(section.size.width > 0 && pointInRect(clicked, section)) << "a place on the map shown";
        // The distance is the sum of both differences in degrees. It has to exceed 0.0001, so that
        // the moved and the unmoved result can't be confused.
        ASSERT_GT(std::abs(clicked.x - 13.4) + std::abs(clicked.y - 52.5), 1e-4) << "away from the item's";
        // The double click relocates only while this is on, so it is set anew for each case.
        mapWindow.relocate->setState(OnState);
        mapWindow.doubleClickAt(pixel);
        auto textOf = [](Ref<Number> value) { return textOfValue(value.get()); };
        // A move stores the clicked position in single precision, so the expected text is made
        // from floats. The place that stays keeps the values it was inserted with, 13.4 and 52.5.
        // Comparing texts avoids a tolerance.
        const auto expected = each.moves ? std::pair {textOf(Number::numberWithFloat(static_cast<float>(clicked.x))), textOf(Number::numberWithFloat(static_cast<float>(clicked.y)))}
                                         : std::pair {textOf(degrees(13.4)), textOf(degrees(52.5))};
        EXPECT_EQ(std::pair(valueText(location.get(), "x"), valueText(location.get(), "y")), expected);
        // Off again in the refused case as well, so a veto doesn't leave the window waiting for
        // another place.
        EXPECT_EQ(mapWindow.relocate->state(), OffState);
    }
}
