// Localities: named places that own a location (loading places, yards, squares of a contact or of
// nobody), the coordinates and remaining address keys of locations, vehicle kinds, and the forms
// that import, look up and show localities.

#include "Entavo/MetaObjects/TXClass.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "TessarineBundle/Contacts/Model/ContactsMetaRows.h"

#include <tuple>

namespace {

// The localities with their address and position, the selected one's fields below, and the
// buttons; the controller imports a file of localities and shows the selected ones on the map.
constexpr const char* localitiesForm = R"({
    identifier = CONTACTS-LOCALITIES; name = Localities; title = Localities; size = "660,520";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 30; className = LocalityCollectionController; });
    displayGroups = ({ identifier = 1; entityName = Contacts_Locality; fetchOnLoad = 1; });
    elements = (
        { identifier = 2; kind = TableView; rect = "0,0,640,220"; allowsMultipleSelection = 1;
            columns = ({ key = name; label = Name; width = 200; }, { key = location.zip; label = ZIP; width = 70; },
            { key = location.city; label = City; width = 160; }, { key = location.xString; label = Longitude; width = 90; },
            { key = location.yString; label = Latitude; width = 90; }); },
        { identifier = 3; kind = Value; rect = "0,0,400,22"; label = "Name:"; },
        { identifier = 4; kind = Value; rect = "0,0,400,22"; label = "Street:"; },
        { identifier = 5; kind = Value; rect = "0,0,120,22"; label = "ZIP:"; },
        { identifier = 6; kind = Value; rect = "0,0,270,22"; label = "City:"; },
        { identifier = 7; kind = Value; rect = "0,0,180,22"; label = "Longitude:"; },
        { identifier = 8; kind = Value; rect = "0,0,180,22"; label = "Latitude:"; },
        { identifier = 9; kind = Button; rect = "0,0,80,24"; title = New; },
        { identifier = 10; kind = Button; rect = "0,0,80,24"; title = Delete; },
        { identifier = 11; kind = Button; rect = "0,0,80,24"; title = Save; },
        { identifier = 12; kind = Button; rect = "0,0,80,24"; title = Import; },
        { identifier = 13; kind = Button; rect = "0,0,80,24"; title = Map; },
        { identifier = 14; kind = Button; rect = "0,0,80,24"; title = Location; },
        { identifier = 20; kind = Box; boxType = 1; elements = (5, 6); },
        { identifier = 21; kind = Box; boxType = 1; elements = (7, 8); },
        { identifier = 22; kind = Box; boxType = 1; elements = (9, 10, 11, 12, 13, 14); },
        { identifier = 23; kind = Box; boxType = 2; elements = (2, 3, 4, 20, 21, 22); }
    );
    connections = (
        { kind = TableView; owner = 2; target = 1; aspect = displayGroup; },
        { kind = Value; owner = 3; target = 1; aspect = value; outlet = name; },
        { kind = Value; owner = 4; target = 1; aspect = value; outlet = location.street; },
        { kind = Value; owner = 5; target = 1; aspect = value; outlet = location.zip; },
        { kind = Value; owner = 6; target = 1; aspect = value; outlet = location.city; },
        { kind = Value; owner = 7; target = 1; aspect = value; outlet = location.x; },
        { kind = Value; owner = 8; target = 1; aspect = value; outlet = location.y; },
        { kind = Action; owner = 9; target = 1; aspect = action; outlet = "@insert"; },
        { kind = Action; owner = 10; target = -2; aspect = action; outlet = "deleteObject:"; },
        { kind = Action; owner = 11; target = -2; aspect = action; outlet = "save:"; },
        { kind = Action; owner = 12; target = 30; aspect = action; outlet = "importCSV:"; },
        { kind = Action; owner = 13; target = 30; aspect = action; outlet = "showMap:"; },
        { kind = Action; owner = 14; target = 30; aspect = action; outlet = "showLocation:"; },
        { kind = Outlet; owner = 30; target = 1; aspect = localityDisplayGroup; }
    );
})";

// The address to look up (Return in a field or Search asks the locate service) with the country
// it lies in, the addresses found, and the localities; Add makes localities of the selected
// addresses, the switch lists also the localities that belong to someone.
constexpr const char* localityLookupForm = R"({
    identifier = CONTACTS-LOCALITY-LOOKUP; name = "Locality Lookup"; title = "Locality Lookup"; size = "660,600";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 30; className = LocalityController; });
    displayGroups = ({ identifier = 1; entityName = Contacts_Country; fetchOnLoad = 1; autoSelect = 0; },
                     { identifier = 2; },
                     { identifier = 3; entityName = Contacts_Locality; });
    elements = (
        { identifier = 4; kind = Value; rect = "0,0,120,22"; label = "ZIP:"; editable = 1; },
        { identifier = 5; kind = Value; rect = "0,0,270,22"; label = "City:"; editable = 1; },
        { identifier = 6; kind = Value; rect = "0,0,400,22"; label = "Street:"; editable = 1; },
        { identifier = 7; kind = TableView; rect = "0,0,640,80"; allowsEmptySelection = 1;
            columns = ({ key = name; label = Country; width = 300; }, { key = countryCode; label = Code; width = 80; }); },
        { identifier = 8; kind = Button; rect = "0,0,80,24"; title = Search; },
        { identifier = 9; kind = TableView; rect = "0,0,640,130"; allowsMultipleSelection = 1;
            columns = ({ key = zip; label = ZIP; width = 60; }, { key = city; label = City; width = 160; },
            { key = street; label = Street; width = 170; }, { key = countryCode; label = Code; width = 50; },
            { key = x; label = Longitude; width = 80; }, { key = y; label = Latitude; width = 80; }); },
        { identifier = 10; kind = Button; rect = "0,0,80,24"; title = Add; },
        { identifier = 11; kind = Switch; rect = "0,0,200,22"; items = ("Also owned localities"); editable = 1; },
        { identifier = 12; kind = TableView; rect = "0,0,640,150";
            columns = ({ key = shortDescription; label = Locality; width = 300; }, { key = location.zipCity; label = City; width = 200; }); },
        { identifier = 13; kind = Value; rect = "0,0,400,22"; label = "Name:"; },
        { identifier = 14; kind = Button; rect = "0,0,80,24"; title = Save; },
        { identifier = 20; kind = Box; boxType = 1; elements = (4, 5); },
        { identifier = 21; kind = Box; boxType = 1; elements = (8, 10, 11); },
        { identifier = 22; kind = Box; boxType = 2; elements = (20, 6, 7, 21, 9, 12, 13, 14); }
    );
    connections = (
        { kind = TableView; owner = 7; target = 1; aspect = displayGroup; },
        { kind = TableView; owner = 9; target = 2; aspect = displayGroup; },
        { kind = TableView; owner = 12; target = 3; aspect = displayGroup; },
        { kind = Value; owner = 13; target = 3; aspect = value; outlet = name; },
        { kind = Action; owner = 8; target = 30; aspect = action; outlet = "determineLocation:"; },
        { kind = Action; owner = 10; target = 30; aspect = action; outlet = "addAddresses:"; },
        { kind = Action; owner = 11; target = 30; aspect = action; outlet = "fetch:"; },
        { kind = Action; owner = 14; target = -2; aspect = action; outlet = "save:"; },
        { kind = Outlet; owner = 30; target = 4; aspect = zipField; },
        { kind = Outlet; owner = 30; target = 5; aspect = cityField; },
        { kind = Outlet; owner = 30; target = 6; aspect = streetField; },
        { kind = Outlet; owner = 30; target = 1; aspect = countryDisplayGroup; },
        { kind = Outlet; owner = 30; target = 2; aspect = dicDisplayGroup; },
        { kind = Outlet; owner = 30; target = 3; aspect = localityDisplayGroup; },
        { kind = Outlet; owner = 30; target = 11; aspect = showCompanySquaresSwitch; }
    );
})";

// The designated viewer of a locality: its name, address and position; Map shows it in a map
// window of its own, where it can be moved.
constexpr const char* localityViewer = R"({
    identifier = contactsLocalityViewer; name = LocalityViewer; title = Locality; size = "420,210";
    controllers = ({ identifier = 30; className = ObjectWithLocationInfoController; });
    anchorDisplayGroup = { identifier = 1; entityName = Contacts_Locality; };
    elements = (
        { identifier = 2; kind = Value; rect = "0,0,400,22"; label = "Name:"; },
        { identifier = 3; kind = Value; rect = "0,0,400,22"; label = "Street:"; },
        { identifier = 4; kind = Value; rect = "0,0,120,22"; label = "ZIP:"; },
        { identifier = 5; kind = Value; rect = "0,0,270,22"; label = "City:"; },
        { identifier = 6; kind = Value; rect = "0,0,180,22"; label = "Longitude:"; },
        { identifier = 7; kind = Value; rect = "0,0,180,22"; label = "Latitude:"; },
        { identifier = 8; kind = Box; boxType = 1; elements = (4, 5); },
        { identifier = 9; kind = Box; boxType = 1; elements = (6, 7); },
        { identifier = 11; kind = Button; rect = "0,0,80,24"; title = Map; },
        { identifier = 12; kind = Button; rect = "0,0,80,24"; title = Save; },
        { identifier = 13; kind = Box; boxType = 1; elements = (11, 12); },
        { identifier = 10; kind = Box; boxType = 2; elements = (2, 3, 8, 9, 13); }
    );
    connections = (
        { kind = Value; owner = 2; target = 1; aspect = value; outlet = name; },
        { kind = Value; owner = 3; target = 1; aspect = value; outlet = location.street; },
        { kind = Value; owner = 4; target = 1; aspect = value; outlet = location.zip; },
        { kind = Value; owner = 5; target = 1; aspect = value; outlet = location.city; },
        { kind = Value; owner = 6; target = 1; aspect = value; outlet = location.x; },
        { kind = Value; owner = 7; target = 1; aspect = value; outlet = location.y; },
        { kind = Action; owner = 11; target = 30; aspect = action; outlet = "showObjectLocation:"; },
        { kind = Action; owner = 12; target = -2; aspect = action; outlet = "save:"; },
        { kind = Outlet; owner = 30; target = 1; aspect = objectWithLocationDisplayGroup; }
    );
})";

// The designated viewer of a location: its address and position, the addresses the locate server
// chosen in the pop-up finds for it (Return in the city field, or around its coordinates), which
// apply to it, and the map.
constexpr const char* locationViewer = R"({
    identifier = contactsLocationViewer; name = LocationViewer; title = Location; size = "660,520";
    controllers = ({ identifier = 30; className = LocationController; });
    anchorDisplayGroup = { identifier = 1; entityName = Contacts_Location; };
    displayGroups = ({ identifier = 2; });
    elements = (
        { identifier = 3; kind = Value; rect = "0,0,400,22"; label = "Street:"; },
        { identifier = 4; kind = Value; rect = "0,0,120,22"; label = "ZIP:"; },
        { identifier = 5; kind = Value; rect = "0,0,270,22"; label = "City:"; },
        { identifier = 6; kind = Value; rect = "0,0,200,22"; label = "State:"; },
        { identifier = 7; kind = Value; rect = "0,0,200,22"; label = "Country:"; editable = 0; },
        { identifier = 8; kind = Value; rect = "0,0,180,22"; label = "Longitude:"; },
        { identifier = 9; kind = Value; rect = "0,0,180,22"; label = "Latitude:"; },
        { identifier = 10; kind = PopUp; rect = "0,0,220,24"; label = "Locate server:"; items = ("Address service", "Own locate server"); },
        { identifier = 11; kind = Button; rect = "0,0,120,24"; title = "Find Address"; },
        { identifier = 12; kind = Button; rect = "0,0,120,24"; title = "Find Nearby"; },
        { identifier = 13; kind = Button; rect = "0,0,120,24"; title = Coordinates; },
        { identifier = 14; kind = Button; rect = "0,0,80,24"; title = Map; },
        { identifier = 15; kind = TableView; rect = "0,0,640,150";
            columns = ({ key = zip; label = ZIP; width = 60; }, { key = city; label = City; width = 160; },
            { key = street; label = Street; width = 170; }, { key = countryCode; label = Code; width = 50; },
            { key = x; label = Longitude; width = 80; }, { key = y; label = Latitude; width = 80; }); },
        { identifier = 16; kind = Button; rect = "0,0,130,24"; title = "Apply Address"; },
        { identifier = 17; kind = Button; rect = "0,0,130,24"; title = "Apply Coordinates"; },
        { identifier = 18; kind = Button; rect = "0,0,80,24"; title = Save; },
        { identifier = 20; kind = Box; boxType = 1; elements = (4, 5); },
        { identifier = 21; kind = Box; boxType = 1; elements = (6, 7); },
        { identifier = 22; kind = Box; boxType = 1; elements = (8, 9); },
        { identifier = 23; kind = Box; boxType = 1; elements = (11, 12, 13, 14); },
        { identifier = 24; kind = Box; boxType = 1; elements = (16, 17, 18); },
        { identifier = 25; kind = Box; boxType = 2; elements = (3, 20, 21, 22, 10, 23, 15, 24); }
    );
    connections = (
        { kind = Value; owner = 3; target = 1; aspect = value; outlet = street; },
        { kind = Value; owner = 4; target = 1; aspect = value; outlet = zip; },
        { kind = Value; owner = 5; target = 1; aspect = value; outlet = city; },
        { kind = Value; owner = 6; target = 1; aspect = value; outlet = state; },
        { kind = Value; owner = 7; target = 1; aspect = value; outlet = country.name; },
        { kind = Value; owner = 8; target = 1; aspect = value; outlet = x; },
        { kind = Value; owner = 9; target = 1; aspect = value; outlet = y; },
        { kind = TableView; owner = 15; target = 2; aspect = displayGroup; },
        { kind = Action; owner = 10; target = 30; aspect = action; outlet = "serverSelected:"; },
        { kind = Action; owner = 11; target = 30; aspect = action; outlet = "geocodeAddress:"; },
        { kind = Action; owner = 12; target = 30; aspect = action; outlet = "geocodeCoordinates:"; },
        { kind = Action; owner = 13; target = 30; aspect = action; outlet = "runCoordinatePanel:"; },
        { kind = Action; owner = 14; target = 30; aspect = action; outlet = "showMap:"; },
        { kind = Action; owner = 16; target = 30; aspect = action; outlet = "applyAddress:"; },
        { kind = Action; owner = 17; target = 30; aspect = action; outlet = "applyCoordinates:"; },
        { kind = Action; owner = 18; target = -2; aspect = action; outlet = "save:"; },
        { kind = Outlet; owner = 30; target = 1; aspect = locationDisplayGroup; },
        { kind = Outlet; owner = 30; target = 2; aspect = addressDisplayGroup; },
        { kind = Outlet; owner = 30; target = 5; aspect = cityField; },
        { kind = Outlet; owner = 30; target = 10; aspect = serverSelectPopUp; }
    );
})";

} // namespace

// Gives a contact its own set of vehicle kinds, apart from the set each locality has. Contact
// itself is not added here, so it has to be known to the rows before this call; the target
// Contacts_VehicleKind is the class that addLocalityRows adds.
void addContactVehicleKindRows(ContactsMetaRows& rows)
{
    // Many-to-many, so one kind such as a truck type can be listed by several contacts and one
    // contact can list several kinds, with no kind belonging to a single contact.
    rows.addRelationship(rows.classNamed("Contact"), "vehicleKinds", TXCategory::ManyToMany, "Contacts_VehicleKind");
}

// Extends the Location and Contact classes, which must already be known to the rows, and adds
// VehicleKind and Locality between them. Location comes first because a locality reaches its
// address and position through it; the forms and the viewer come last and address these keys as
// text such as location.zip or location.x. The viewer of Location itself is added by
// addLocationFormRows.
void addLocalityRows(ContactsMetaRows& rows)
{
    // x the longitude, y the latitude in degrees; empty while the position is not determined.
    TXClass& location = rows.classNamed("Location");
    // These four join the address keys that Location already has, such as street, zip and city,
    // which the forms use too. Because an undetermined position is empty, test for empty and not
    // for zero: x = 0 is a real longitude, the Greenwich meridian. Keep the order of the axes in
    // mind as well: x = 13.4 and y = 52.5 lie in Berlin, while the same numbers exchanged lie in
    // the sea south of Arabia.
    rows.addAttributes(location, {{"x", "Float"}, {"y", "Float"}, {"state", "String"}, {"addition", "String"}});
    // Text forms of the position for display. The table of the Localities form shows
    // location.xString and location.yString, while the fields below it and both viewers bind to
    // the numbers x and y, so an edit goes to the numbers and not to these texts.
    rows.addDerived(location, {{"xString", "String"}, {"yString", "String"}});

    // The returned class object is not kept, because the relationships to it, here and in
    // addContactVehicleKindRows, name it by the text "Contacts_VehicleKind". Renaming the class
    // means changing those texts too, and the compiler will not point them out.
    rows.addClass("VehicleKind", nullptr, {{"name", "String"}});
    // vehicleKindsString is passed with the attributes and not with the derived keys below,
    // although the locality also gets a vehicleKinds relationship. Treat them as two separate
    // keys: these rows do not say that one follows from the other.
    auto locality = rows.addClass("Locality", nullptr, {{"name", "String"}, {"vehicleKindsString", "String"}});
    // A single owned part, not a reference: each locality has a location of its own, so editing
    // the street or moving the position of one locality is not meant to alter another. The forms
    // depend on the key being called "location", since they bind to paths such as location.city.
    rows.addRelationship(*locality, "location", TXCategory::Attribute, "Contacts_Location");
    // The same kinds that contacts use, but a separate relationship: assigning a kind to a
    // locality does not assign it to the contact that owns the locality.
    rows.addRelationship(*locality, "vehicleKinds", TXCategory::ManyToMany, "Contacts_VehicleKind");
    // shortDescription fills the Locality column of the lookup form, which is display only; the
    // name field below that table edits the attribute name instead. timeTableDescription is not
    // used by the forms in this file.
    rows.addDerived(*locality, {{"shortDescription", "String"}, {"timeTableDescription", "String"}});
    // A locality is shown by its plain name, not by the derived shortDescription, so places with
    // equal names look alike wherever this setting is used; the lookup form avoids that by asking
    // for shortDescription and the city in its columns.
    rows.showAs(*locality, "name");
    // The contact's own places; their inverse "backTo_Contact_localities" names the owner.
    rows.addRelationship(rows.classNamed("Contact"), "localities", TXCategory::AttributesWithBack, "Contacts_Locality");

    // The form loads its localities on opening. New inserts into the display group, Delete and
    // Save go to the files owner, and Import, Map and Location go to the controller, which gets
    // the same display group through its outlet. The form text is a raw string without a delimiter
    // of its own, so a closing parenthesis directly followed by a double quote inside it would end
    // the string early.
    rows.addForm("Localities", ContactsFormIdentifiers::localities, localitiesForm);
    // Three display groups work together here: the countries load on opening, the addresses found
    // go into a group without an entity name, and the localities wait for the controller's fetch.
    // An address put into the second group needs the keys zip, city, street, countryCode, x and y,
    // since the table columns ask for them. The switch triggers fetch: as well, and the controller
    // knows it under the outlet name showCompanySquaresSwitch, which differs from its label.
    rows.addForm("Locality Lookup", ContactsFormIdentifiers::localityLookup, localityLookupForm);
    // The viewer is attached to the class, not listed as a form. Two things named localityViewer
    // meet in this call: the constant in ContactsFormIdentifiers is the identifier, the one in
    // this file is the form text. Both are C strings, so exchanging them would compile and go
    // unnoticed until the viewer is needed.
    rows.addViewer(*locality, "LocalityViewer", ContactsFormIdentifiers::localityViewer, localityViewer);
    // As the first row fixes the tuple type for the rest, it has to keep its std::tuple when rows
    // are moved. "Longitude" and "Latitude" without a colon are the column labels; the field
    // labels "Longitude:" and "Latitude:" are different strings and have no row in this list. The
    // German texts hold umlauts directly, so saving the source in another encoding would change
    // them.
    for (auto [key, english, german] : {std::tuple {"Localities", "Localities", "Orte"}, {"Locality Lookup", "Locality Lookup", "Ortssuche"},
             {"Locality", "Locality", "Ort"}, {"Longitude", "Longitude", "Länge"}, {"Latitude", "Latitude", "Breite"},
             {"Country", "Country", "Land"}, {"Also owned localities", "Also owned localities", "Auch Orte mit Besitzer"},
             {"Variable Transfer Location", "Variable Transfer Location", "Variabler Übergabeort"}})
        rows.addTranslation(key, english, german);
}

// Adds no class and no key, just the viewer of Location and its texts. The viewer binds to x, y
// and state, which addLocalityRows puts on Location, so it depends on those rows being present
// too; Location itself has to be known before this call.
void addLocationFormRows(ContactsMetaRows& rows)
{
    // Here the location is the anchor object, so the fields bind to zip or x directly and not
    // through a path such as location.zip. Find Address and Find Nearby ask the controller, whose
    // outlet gives it a second display group for the addresses found. That group has no entity
    // name, so its rows are not tied to a class here. Applying an address and applying coordinates
    // are separate actions, so one can be taken over without the other. The country is shown by
    // name and cannot be edited.
    rows.addViewer(rows.classNamed("Location"), "LocationViewer", ContactsFormIdentifiers::locationViewer, locationViewer);
    // The keys have to match the form text character by character: "Locate server:" and "State:"
    // carry the colon of their field labels, while "Address service" and "Own locate server" are
    // the entries of the pop-up. In each row the key and the English text are the same, so
    // rewording a label means changing the form, the key and the English text together.
    for (auto [key, english, german] : {std::tuple {"Location", "Location", "Standort"}, {"Locate server:", "Locate server:", "Ortungsdienst:"}, {"Address service", "Address service", "Adressdienst"},
             {"Own locate server", "Own locate server", "Eigener Ortungsdienst"}, {"Find Address", "Find Address", "Adresse suchen"},
             {"Find Nearby", "Find Nearby", "In der Nähe suchen"}, {"Coordinates", "Coordinates", "Koordinaten"},
             {"Apply Address", "Apply Address", "Adresse übernehmen"}, {"Apply Coordinates", "Apply Coordinates", "Koordinaten übernehmen"},
             {"State:", "State:", "Bundesland:"}})
        rows.addTranslation(key, english, german);
}
