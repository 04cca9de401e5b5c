/*
 * Builds the demo application as rows in an editing context and turns them into three resource
 * texts: model, translations and forms. makeDemoApplicationResources drives the work: the insert
 * helpers add classes, forms, pages, viewers and translations, then the rows are saved and
 * exported. Form layouts are literals that pass through UIForm, and identifiers tie them to their
 * rows, so both sides must agree. The order of the inserts counts, as rows are numbered in the
 * order they are made. Two export settings are shared by the whole process and are changed only
 * while the texts are made.
 */
#include "Tessarine/Demo/DemoApplication.h"

#include "Desivo/Forms/UIForm.h"
#include "Docuvane/Desktop/SDMBibliographyForms.h"
#include "Docuvane/Desktop/SDMBookViewerForm.h"
#include "Docuvane/Desktop/SDMCodingProjectForms.h"
#include "Docuvane/Desktop/SDMDocumentManagerForm.h"
#include "Docuvane/Desktop/SDMDocumentViewerForm.h"
#include "Docuvane/Desktop/SDMDifferentialSimulationViewerForm.h"
#include "Docuvane/Desktop/SDMFunctionGraphViewerForm.h"
#include "Docuvane/Desktop/SDMImbeddedDatabaseForms.h"
#include "Docuvane/Documents/SDMModuleRows.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/Exchange/OVObjectXMLExchange.h"
#include "Entavo/MetaModel/TXClassDescription.h"
#include "Entavo/MetaObjects/TXApplication.h"
#include "Entavo/MetaObjects/TXBase.h"
#include "Entavo/MetaObjects/TXCategory.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/MetaObjects/TXModule.h"
#include "Entavo/MetaObjects/TXProperty.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Webbara/Desktop/SRWebsiteForms.h"
#include "Webbara/Desktop/SRWebsiteModuleRows.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The same text stands as identifier inside demoPersonsForm. The form's row and its key in the
// forms text are made from this constant, so a change here has to be made in the literal too.
constexpr const char* demoFormIdentifier = "DEMO-PERSONS";
// Has to equal the identifier inside demoShapesForm, just as above.
constexpr const char* shapesFormIdentifier = "DEMO-SHAPES";
// Names a web page, not a desktop form: it goes into a TXPage row through insertPage, while its
// layout joins the desktop ones in the forms text.
constexpr const char* personsPageIdentifier = "DEMO-PERSONS-PAGE";

// Persons in a table, the selected one's name, city, longitude and latitude in fields below it,
// and buttons that insert a person (the display group), save, put the selected person on the
// desktop and ask for its resubmission (the form window), and show the selected persons, or the
// route through them, on the map viewer, each in a map window of its own, and edit the selected
// one's position in degrees, minutes and seconds (the form's controller, Demo_PersonsController);
// everything on the one display group of persons. On the design surface the fields' labels stand
// left of their anchors and the non-visual carriers in a row below the master box, hence the
// fields' indent and the form's height.
constexpr const char* demoPersonsForm = R"({
    identifier = DEMO-PERSONS; name = Persons; title = Persons; size = "380,492";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 10; className = PersonsController; });
    displayGroups = ({ identifier = 1; entityName = Demo_Person; fetchOnLoad = 1; });
    elements = (
        { identifier = 2; kind = TableView; rect = "0,0,360,180"; allowsMultipleSelection = 1; columns = ({ key = name; label = Name; width = 170; }, { key = city; label = City; width = 170; }); },
        { identifier = 3; kind = Value; rect = "76,190,284,22"; label = "Name:"; },
        { identifier = 4; kind = Value; rect = "76,220,284,22"; label = "City:"; },
        { identifier = 5; kind = Button; rect = "0,310,100,24"; title = Insert; },
        { identifier = 6; kind = Button; rect = "110,310,100,24"; title = Save; },
        { identifier = 7; kind = Button; rect = "0,340,100,24"; title = Bookmark; },
        { identifier = 8; kind = Button; rect = "110,340,100,24"; title = Resubmit; },
        { identifier = 11; kind = Value; rect = "76,250,284,22"; label = "Longitude:"; },
        { identifier = 12; kind = Value; rect = "76,280,284,22"; label = "Latitude:"; },
        { identifier = 13; kind = Button; rect = "0,370,100,24"; title = Map; },
        { identifier = 14; kind = Button; rect = "110,370,100,24"; title = Route; },
        { identifier = 15; kind = Button; rect = "0,400,100,24"; title = Location; },
        { identifier = 16; kind = Button; rect = "110,400,100,24"; title = Coordinates; },
        { identifier = 9; kind = Box; boxType = 2; rect = "0,0,364,428"; elements = (2, 3, 4, 11, 12, 5, 6, 7, 8, 13, 14, 15, 16); }
    );
    connections = (
        { kind = TableView; owner = 2; target = 1; aspect = displayGroup; },
        { kind = Value; owner = 3; target = 1; aspect = value; outlet = name; },
        { kind = Value; owner = 4; target = 1; aspect = value; outlet = city; },
        { kind = Action; owner = 5; target = 1; aspect = action; outlet = "@insert"; },
        { kind = Action; owner = 6; target = -2; aspect = action; outlet = "save:"; },
        { kind = Action; owner = 7; target = -2; aspect = action; outlet = "bookmarkObject:"; },
        { kind = Action; owner = 8; target = -2; aspect = action; outlet = "submitObject:"; },
        { kind = Value; owner = 11; target = 1; aspect = value; outlet = x; },
        { kind = Value; owner = 12; target = 1; aspect = value; outlet = y; },
        { kind = Action; owner = 13; target = 10; aspect = action; outlet = "showMap:"; },
        { kind = Action; owner = 14; target = 10; aspect = action; outlet = "showRoute:"; },
        { kind = Action; owner = 15; target = 10; aspect = action; outlet = "showLocation:"; },
        { kind = Action; owner = 16; target = 10; aspect = action; outlet = "editCoordinates:"; },
        { kind = Outlet; owner = 10; target = 1; aspect = persons; }
    );
})";

// The web page of persons: the table with a selection column, the selected one's name and city,
// and buttons that insert a person and send the page (which saves); all in one form, the box,
// which lays out its content by its elements' places: stacked, with the buttons in a row of their
// own below.
constexpr const char* demoPersonsPage = R"({
    identifier = DEMO-PERSONS-PAGE; name = Persons; title = Persons; size = "380,320";
    displayGroups = ({ identifier = 1; entityName = Demo_Person; fetchOnLoad = 1; sortKeys = ({ key = name; ascending = 1; }); });
    elements = (
        { identifier = 2; kind = TableView; rect = "0,0,360,180"; draggingEnabled = 1;
          columns = ({ key = name; label = Name; width = 170; }, { key = city; label = City; width = 170; }); },
        { identifier = 3; kind = Value; rect = "0,190,360,22"; label = "Name:"; },
        { identifier = 4; kind = Value; rect = "0,220,360,22"; label = "City:"; },
        { identifier = 5; kind = Button; rect = "0,250,100,24"; title = Insert; type = 1; },
        { identifier = 6; kind = Button; rect = "110,250,100,24"; title = Save; type = 1; },
        { identifier = 7; kind = Box; boxType = 1; rect = "0,250,210,24"; elements = (5, 6); },
        { identifier = 9; kind = Box; boxType = 0; title = Persons; elements = (2, 3, 4, 7); }
    );
    connections = (
        { kind = TableView; owner = 2; target = 1; aspect = displayGroup; },
        { kind = Value; owner = 3; target = 1; aspect = value; outlet = name; },
        { kind = Value; owner = 4; target = 1; aspect = value; outlet = city; },
        { kind = Action; owner = 5; target = 1; aspect = action; outlet = "@insert"; }
    );
})";

// The designated viewer of a person, which the desktop opens for it: its name and city, on the
// display group of the person alone that the viewer's window is given (its anchor).
constexpr const char* demoPersonViewer = R"({
    identifier = DEMO-PERSON-VIEWER; name = PersonViewer; title = Person; size = "300,90";
    anchorDisplayGroup = { identifier = 1; entityName = Demo_Person; };
    elements = (
        { identifier = 2; kind = Value; rect = "0,0,280,22"; label = "Name:"; },
        { identifier = 3; kind = Value; rect = "0,30,280,22"; label = "City:"; },
        { identifier = 9; kind = Box; boxType = 2; elements = (2, 3); }
    );
    connections = (
        { kind = Value; owner = 2; target = 1; aspect = value; outlet = name; },
        { kind = Value; owner = 3; target = 1; aspect = value; outlet = city; }
    );
})";

// A shape editor: primitives in a table, the selected one's shapes and connectors in tables beside
// it, the kind to create, zoom, fine and grid above a design view and a fitted presentation of the
// primitive. Its controller (Demo_ShapesController) is the views' data source.
constexpr const char* demoShapesForm = R"({
    identifier = DEMO-SHAPES; name = Shapes; title = Shapes; size = "760,560";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 4; className = ShapesController; });
    displayGroups = ({ identifier = 1; entityName = Demo_Primitive; fetchOnLoad = 1; },
                     { identifier = 2; entityName = Demo_Shape; observeObjects = 1; },
                     { identifier = 3; entityName = Demo_Connector; observeObjects = 1; });
    elements = (
        { identifier = 10; kind = TableView; rect = "0,0,250,120"; columns = ({ key = name; label = Name; width = 110; editable = 1; },
            { key = width; label = Width; width = 60; editable = 1; }, { key = height; label = Height; width = 60; editable = 1; }); },
        { identifier = 11; kind = TableView; rect = "0,0,220,120"; allowsEmptySelection = 1; allowsMultipleSelection = 1; columns = ({ key = customLogicValue_kindString; label = Shape; width = 200; }); },
        { identifier = 12; kind = TableView; rect = "0,0,250,120"; allowsEmptySelection = 1; allowsMultipleSelection = 1;
            columns = ({ key = name; label = Connector; width = 110; },
            { key = x; label = X; width = 60; }, { key = y; label = Y; width = 60; }); },
        { identifier = 13; kind = PopUp; rect = "0,0,120,24"; label = "Kind:";
            items = (Rectangle, Oval, Polyline, Curve, Text, Connector, Torroid); },
        { identifier = 14; kind = PopUp; rect = "0,0,60,24"; label = "Zoom:"; items = ("1", "2", "3", "4"); },
        { identifier = 15; kind = Switch; rect = "0,0,60,24"; items = (Fine); editable = 1; },
        { identifier = 16; kind = Switch; rect = "0,0,60,24"; items = (Grid); editable = 1; },
        { identifier = 17; kind = Button; rect = "0,0,70,24"; title = New; },
        { identifier = 18; kind = Button; rect = "0,0,70,24"; title = Insert; },
        { identifier = 19; kind = Button; rect = "0,0,70,24"; title = Save; },
        { identifier = 20; kind = Image; rect = "0,0,520,360"; instanceOf = PrimitiveDesignView; frameStyle = 2; },
        { identifier = 21; kind = Image; rect = "0,0,200,150"; instanceOf = PrimitivePresentationView; frameStyle = 2; },
        { identifier = 30; kind = Box; boxType = 1; elements = (10, 11, 12); },
        { identifier = 31; kind = Box; boxType = 1; elements = (13, 14, 15, 16, 17, 18, 19); },
        { identifier = 32; kind = Box; boxType = 1; elements = (20, 21); },
        { identifier = 33; kind = Box; boxType = 2; elements = (30, 31, 32); }
    );
    connections = (
        { kind = MasterDetail; owner = 2; target = 1; aspect = parent; outlet = bezierPaths; },
        { kind = MasterDetail; owner = 3; target = 1; aspect = parent; outlet = connectors; },
        { kind = TableView; owner = 10; target = 1; aspect = displayGroup; },
        { kind = TableView; owner = 11; target = 2; aspect = displayGroup; },
        { kind = TableView; owner = 12; target = 3; aspect = displayGroup; },
        { kind = Action; owner = 14; target = 4; aspect = action; outlet = "zoomChanged:"; },
        { kind = Action; owner = 15; target = 4; aspect = action; outlet = "fineChanged:"; },
        { kind = Action; owner = 16; target = 4; aspect = action; outlet = "gridChanged:"; },
        { kind = Action; owner = 17; target = 4; aspect = action; outlet = "newBezierPath:"; },
        { kind = Action; owner = 18; target = 1; aspect = action; outlet = "@insert"; },
        { kind = Action; owner = 19; target = -2; aspect = action; outlet = "save:"; },
        { kind = Outlet; owner = 4; target = 20; aspect = designView; },
        { kind = Outlet; owner = 4; target = 21; aspect = presentationView; },
        { kind = Outlet; owner = 4; target = 13; aspect = kindPopUp; },
        { kind = Outlet; owner = 4; target = 14; aspect = zoomPopUp; },
        { kind = Outlet; owner = 4; target = 15; aspect = fineSwitch; },
        { kind = Outlet; owner = 4; target = 16; aspect = gridSwitch; },
        { kind = Outlet; owner = 4; target = 11; aspect = shapesTable; },
        { kind = Outlet; owner = 4; target = 12; aspect = connectorsTable; },
        { kind = Outlet; owner = 4; target = 1; aspect = primitives; },
        { kind = Outlet; owner = 4; target = 2; aspect = shapes; },
        { kind = Outlet; owner = 4; target = 3; aspect = connectors; }
    );
})";

// One text in both languages; insertTranslations makes one TXTranslation row of each entry in the
// table below.
struct DemoTranslation {
    // Also the last part of the row's identity, so a key may stand only once in the table. Case
    // counts: "Book" and "book" are two keys, though both become "Buch".
    const char* key;
    const char* english;
    // Need not be unique: "Insert" and "New" both become "Neu".
    const char* german;
};

// The texts of the demo form, of the main menu, of the document window and of the web menu.
constexpr DemoTranslation demoTranslations[] = {
    {"Demo", "Demo", "Demo"},
    {"Persons", "Persons", "Personen"},
    {"Name", "Name", "Name"},
    {"City", "City", "Ort"},
    {"Insert", "Insert", "Neu"},
    {"Save", "Save", "Sichern"},
    {"Shapes", "Shapes", "Formen"},
    {"Width", "Width", "Breite"},
    {"Height", "Height", "Höhe"},
    {"Shape", "Shape", "Form"},
    {"Connector", "Connector", "Anschluss"},
    {"Kind", "Kind", "Art"},
    {"Zoom", "Zoom", "Zoom"},
    {"Fine", "Fine", "Fein"},
    {"Grid", "Grid", "Raster"},
    {"New", "New", "Neu"},
    {"Rectangle", "Rectangle", "Rechteck"},
    {"Oval", "Oval", "Oval"},
    {"Polyline", "Polyline", "Linienzug"},
    {"Curve", "Curve", "Kurve"},
    {"Text", "Text", "Text"},
    {"Torroid", "Torroid", "Ringkern"},
    {"Add Text", "Add Text", "Text hinzufügen"},
    {"Add Connector", "Add Connector", "Anschluss hinzufügen"},
    {"Bookmark", "Bookmark", "Merken"},
    {"Resubmit", "Resubmit", "Wiedervorlage"},
    {"Person", "Person", "Person"},
    {"About Tessarine", "About Tessarine", "Über Tessarine"},
    {"Quit Tessarine", "Quit Tessarine", "Tessarine beenden"},
    {"Database", "Database", "Datenbank"},
    {"Log On", "Log On", "Anmelden"},
    {"New SQLite Database", "New SQLite Database", "Neue SQLite-Datenbank"},
    {"Databases", "Databases", "Datenbanken"},
    {"Revert", "Revert", "Zurücksetzen"},
    {"Edit", "Edit", "Bearbeiten"},
    {"Cut", "Cut", "Ausschneiden"},
    {"Copy", "Copy", "Kopieren"},
    {"Paste", "Paste", "Einsetzen"},
    {"Select All", "Select All", "Alles auswählen"},
    {"Forms", "Forms", "Formulare"},
    {"Documents", "Documents", "Dokumente"},
    {"Create Document", "Create Document", "Dokument anlegen"},
    {"Create Book", "Create Book", "Buch anlegen"},
    {"Open Document", "Open Document", "Dokument öffnen"},
    {"Palette", "Palette", "Palette"},
    {"Stroke Map…", "Stroke Map…", "Zeichenkürzel…"},
    {"Help", "Help", "Hilfe"},
    {"Enable Assistant", "Enable Assistant", "Assistent einschalten"},
    {"Window", "Window", "Fenster"},
    {"Longitude", "Longitude", "Länge"},
    {"Latitude", "Latitude", "Breite"},
    {"Map", "Map", "Karte"},
    {"Route", "Route", "Route"},
    {"Location", "Location", "Standort"},
    {"Coordinates", "Coordinates", "Koordinaten"},
    {"Document", "Document", "Dokument"},
    {"Title", "Title", "Titel"},
    {"Rename Document", "Rename Document", "Dokument umbenennen"},
    {"Document Manager", "Document Manager", "Dokumentverwaltung"},
    {"New Section", "New Section", "Neues Dokument"},
    {"New Book", "New Book", "Neues Buch"},
    {"Book", "Book", "Buch"},
    {"New Imbedded Database", "New Imbedded Database", "Neue eingebettete Datenbank"},
    {"Imbedded Databases", "Imbedded Databases", "Eingebettete Datenbanken"},
    {"New Chapter", "New Chapter", "Neues Kapitel"},
    {"Rename Chapter", "Rename Chapter", "Kapitel umbenennen"},
    {"Add Chapter", "Add Chapter", "Kapitel hinzufügen"},
    {"New Document", "New Document", "Neues Dokument"},
    {"Open Book", "Open Book", "Buch öffnen"},
    {"Duplicate", "Duplicate", "Duplizieren"},
    {"Search", "Search", "Suchen"},
    {"From", "From", "Von"},
    {"To", "To", "Bis"},
    {"Owner", "Owner", "Eigentümer"},
    {"Category", "Category", "Kategorie"},
    {"Any", "Any", "Eine"},
    {"All", "All", "Alle"},
    {"Mine", "Mine", "Meine"},
    {"Remove", "Remove", "Entfernen"},
    {"Rename", "Rename", "Umbenennen"},
    {"Abstract", "Abstract", "Zusammenfassung"},
    {"Texts and Books", "Texts and Books", "Texte und Bücher"},
    {"New Code Project…", "New Code Project…", "Neues Code-Projekt…"},
    {"New Code Project", "New Code Project", "Neues Code-Projekt"},
    {"Code Projects", "Code Projects", "Code-Projekte"},
    {"Code Project", "Code Project", "Code-Projekt"},
    {"Texts and Code Projects", "Texts and Code Projects", "Texte und Code-Projekte"},
    {"Template", "Template", "Vorlage"},
    {"Frameworks", "Frameworks", "Frameworks"},
    {"Type", "Type", "Typ"},
    {"Bibliography", "Bibliography", "Literaturverzeichnis"},
    {"Bibliography Entry", "Bibliography Entry", "Literaturangabe"},
    {"Texts and Sources", "Texts and Sources", "Texte und Quellen"},
    {"Author", "Author", "Autor"},
    {"Year", "Year", "Jahr"},
    {"Field", "Field", "Feld"},
    {"Value", "Value", "Wert"},
    {"New Entry", "New Entry", "Neue Angabe"},
    {"Open", "Open", "Öffnen"},
    {"Import BibTeX…", "Import BibTeX…", "BibTeX importieren…"},
    {"Create Link", "Create Link", "Verweis anlegen"},
    {"article", "article", "Artikel"},
    {"book", "book", "Buch"},
    {"booklet", "booklet", "Broschüre"},
    {"inbook", "inbook", "Buchteil"},
    {"incollection", "incollection", "Beitrag in Sammelband"},
    {"inproceedings", "inproceedings", "Tagungsbeitrag"},
    {"manual", "manual", "Handbuch"},
    {"masterthesis", "masterthesis", "Masterarbeit"},
    {"misc", "misc", "Sonstiges"},
    {"phdthesis", "phdthesis", "Dissertation"},
    {"proceedings", "proceedings", "Tagungsband"},
    {"techreport", "techreport", "Technischer Bericht"},
    {"unpublished", "unpublished", "Unveröffentlicht"},
    {"Website", "Website", "Website"},
    {"Company", "Company", "Firma"},
    {"Base URL", "Base URL", "Basis-URL"},
    {"Subfolder", "Subfolder", "Unterordner"},
    {"Host", "Host", "Host"},
    {"Port", "Port", "Port"},
    {"Root Path", "Root Path", "Stammordner"},
    {"Root Path…", "Root Path…", "Stammordner…"},
    {"All Pages", "All Pages", "Alle Seiten"},
    {"Generate", "Generate", "Erzeugen"},
    {"New Website", "New Website", "Neue Website"},
    {"Template of Served Pages", "Template of Served Pages", "Vorlage ausgelieferter Seiten"},
    {"Pages", "Pages", "Seiten"},
    {"Page", "Page", "Seite"},
    {"Title Prefix", "Title Prefix", "Titelvorsatz"},
    {"Section", "Section", "Abschnitt"},
    {"New Page", "New Page", "Neue Seite"},
    {"Menu", "Menu", "Menü"},
    {"Entry", "Entry", "Eintrag"},
    {"Link", "Link", "Verweis"},
    {"Add", "Add", "Hinzufügen"},
    {"Up", "Up", "Hoch"},
    {"Down", "Down", "Runter"},
    {"Level Up", "Level Up", "Ebene höher"},
    {"Back", "Back", "Zurück"},
    {"Demo Persons", "Demo Persons", "Demo-Personen"},
};

// The text must be zero-terminated UTF-8; the umlauts and the "…" in the translation table depend
// on that.
Ref<String> demoText(const char* text) { return String::withUTF8(text); }

// Takes the value as a Ref, so a string or number made within the call lives until the row has
// taken it. The key may name an attribute or a relationship to one other row, as "type" and
// "category" do in insertOwnedList.
void setDemoValue(OVObject& row, const char* key, Ref<Object> value) { row.takeValueForKey(value.get(), demoText(key).get()); }

// A fixed identity in place of the generated one.
void identify(OVObject& row, const char* identification) { row.forceValue(demoText(identification).get(), demoText("identification").get()); }

// Brings a form description into the shape UIForm itself writes: the literal is parsed, built into
// a form, and written out again from the form's own property list. The result therefore holds what
// UIForm makes of the description. Spacing and line breaks of the literal are gone, and an entry
// that UIForm does not write out is not in the text either.
Ref<String> formPropertyList(const char* form)
{
    // The literal has to parse to a dictionary, because the next line dereferences it.
    auto description = as<Dictionary>(PropertyList::propertyListFromString(*demoText(form)));
    return PropertyList::openStepText(UIForm::formWithPropertyList(*description)->propertyList().get());
}

// Adds the row of a desktop form to the module. `name` serves as name, as menu name and as the end
// of the identity: "Persons" gives Demo.Form.Persons. The row holds no layout; that goes into the
// forms text under `identifier`.
Ref<OVObject> insertForm(OVDatabaseEditingContext& context, TXModule& module, const char* name, const char* identifier)
{
    auto form = TXBase::insertRow(context, "TXForm");
    identify(*form, (std::string("Demo.Form.") + name).c_str());
    setDemoValue(*form, "name", demoText(name));
    setDemoValue(*form, "identifier", demoText(identifier));
    setDemoValue(*form, "menuName", demoText(name));
    // insertDocumentsForm names the same group, which is how forms of two modules come to stand in
    // one menu.
    setDemoValue(*form, "defaultMenuGroup", demoText("Demo"));
    // Sets both ends at once, the module's list of forms and the form's link back to its module.
    module.addObjectToBothSidesOfRelationshipWithKey(form.get(), *demoText("forms"));
    return form;
}

// Creates a class with plain attributes, in the order given. "Shape" with the attribute "kind"
// gets the identities Demo.Shape and Demo.Shape.kind. The class is named without its module here,
// whereas the form literals and the list types call it Demo_Shape. Lists of other records are not
// made here but by insertOwnedList.
Ref<TXClass> insertClass(OVDatabaseEditingContext& context, TXModule& module, const char* name,
    std::initializer_list<std::pair<const char*, const char*>> attributes)
{
    // The class has to come first, because addAttribute is handed the class that the property
    // belongs to.
    auto txclass = context.createClass(*demoText(name), module);
    identify(*txclass, (std::string("Demo.") + name).c_str());
    for (const auto& [attribute, type] : attributes) {
        // The type is passed by name, such as "Integer", so no TXType row is made here, unlike in
        // insertOwnedList.
        auto property = context.addAttribute(*demoText(attribute), *demoText(type), *txclass, module);
        // The class name is part of the identity because attribute names repeat: Primitive and
        // Connector both have a "name".
        identify(*property, (std::string("Demo.") + name + "." + attribute).c_str());
    }
    return txclass;
}

// A form of the document module that Forms → Demo lists after the demo's forms, under a menu name
// that sorts last, so the items before keep their places; a command of the program opens it by
// identifier as well.
void insertDocumentsForm(OVDatabaseEditingContext& context, TXModule& module, const char* identity, const char* name, const char* menuName,
    const char* identifier)
{
    auto form = TXBase::insertRow(context, "TXForm");
    // Unlike in insertForm, the caller gives the whole identity, such as SDM.Form.DocumentManager,
    // since these rows do not belong under Demo.Form.
    identify(*form, identity);
    setDemoValue(*form, "name", demoText(name));
    setDemoValue(*form, "identifier", demoText(identifier));
    // Here the menu name differs from the form's name: the form "Document Manager" is listed as
    // "Texts and Books".
    setDemoValue(*form, "menuName", demoText(menuName));
    setDemoValue(*form, "defaultMenuGroup", demoText("Demo"));
    module.addObjectToBothSidesOfRelationshipWithKey(form.get(), *demoText("forms"));
}

// A list of the owner's that holds its records, deleted with it, each record pointing back. The
// list's type names the records' entity: an import takes no link of a type to its class.
void insertOwnedList(OVDatabaseEditingContext& context, TXModule& module, TXClass& owner, const char* name, const char* recordsEntity)
{
    // The list needs a type row of its own, named after the records' entity with its module in
    // front, such as Demo_Shape.
    auto recordsType = TXBase::insertRow(context, "TXType");
    // Allows one list per entity: a second list of the same records would add another row with the
    // identity Demo.Type.Demo_Shape.
    identify(*recordsType, (std::string("Demo.Type.") + recordsEntity).c_str());
    setDemoValue(*recordsType, "name", demoText(recordsEntity));
    auto property = TXBase::insertRow(context, "TXProperty");
    // Follows the pattern of insertClass, for example Demo.Primitive.bezierPaths, so a list must
    // not bear the name of one of its owner's attributes.
    identify(*property, (std::string("Demo.") + owner.name()->utf8() + "." + name).c_str());
    setDemoValue(*property, "name", demoText(name));
    setDemoValue(*property, "type", recordsType);
    // The category row is looked up in the context by its kind, not made here. This kind is what
    // tells an owned list with a link back from a plain attribute.
    setDemoValue(*property, "category", TXCategory::categoryForKind(TXCategory::AttributesWithBack, context));
    // The property is tied to its class and, on the next line, to the module. insertClass hands
    // both to addAttribute instead.
    owner.addObjectToBothSidesOfRelationshipWithKey(property.get(), *demoText("properties"));
    module.addObjectToBothSidesOfRelationshipWithKey(property.get(), *demoText("properties"));
}

// The primitives of the shape editor: their shape records (object class "BezierPath") and
// connector records (object class "Connector").
std::vector<Ref<TXClass>> insertShapeClasses(OVDatabaseEditingContext& context, TXModule& module)
{
    // These three attributes are the editable columns of the primitives table in demoShapesForm,
    // so a new name here has to be changed there as well.
    auto primitive = insertClass(context, module, "Primitive", {{"name", "String"}, {"width", "Integer"}, {"height", "Integer"}});
    auto shape = insertClass(context, module, "Shape",
        {{"kind", "Integer"}, {"data", "Data"}, {"param1", "Float"}, {"param2", "Float"}, {"fill", "Integer"}, {"rotationAngle", "Float"}});
    // The connectors table of demoShapesForm shows just these three.
    auto connector = insertClass(context, module, "Connector", {{"x", "Float"}, {"y", "Float"}, {"name", "String"}});
    // The lists refer to their records by entity name only, so nothing here checks that Demo_Shape
    // and Demo_Connector fit the classes made above. "bezierPaths" and "connectors" are also the
    // outlets of the two MasterDetail connections in demoShapesForm, which fill the tables of
    // shapes and connectors from the selected primitive.
    insertOwnedList(context, module, *primitive, "bezierPaths", "Demo_Shape");
    insertOwnedList(context, module, *primitive, "connectors", "Demo_Connector");
    // Handed back so that the caller can clear the classes' time of change before it saves.
    return {primitive, shape, connector};
}

// A web page of the module, shown to every user of a group it is granted to (kind 1); `row` names
// the row's identity.
void insertPage(OVDatabaseEditingContext& context, TXModule& module, const char* row, const char* name, const char* identifier)
{
    auto page = TXBase::insertRow(context, "TXPage");
    // With `row` as "Persons" this is Demo.Page.Persons. It is kept apart from the page's name,
    // "Demo Persons", so the name can change while the identity stays.
    identify(*page, (std::string("Demo.Page.") + row).c_str());
    // The name is also a key of demoTranslations, where "Demo Persons" becomes "Demo-Personen".
    setDemoValue(*page, "name", demoText(name));
    setDemoValue(*page, "identifier", demoText(identifier));
    setDemoValue(*page, "kind", Number::numberWithInt(1));
    // The module keeps its pages under a key of their own, apart from the forms.
    module.addObjectToBothSidesOfRelationshipWithKey(page.get(), *demoText("pages"));
}

// The designated viewer of the class, a box of the module; `box` names the row's identity.
void insertViewer(OVDatabaseEditingContext& context, TXModule& module, OVObject& shown, const char* box, const char* name, const char* identification,
    const char* description)
{
    auto viewer = TXBase::insertRow(context, "TXBox");
    identify(*viewer, box);
    setDemoValue(*viewer, "name", demoText(name));
    setDemoValue(*viewer, "identification", demoText(identification));
    // The 1 marks the box as the designated viewer of its class.
    setDemoValue(*viewer, "viewer", Number::numberWithInt(1));
    // A viewer's layout is stored in its row, while the rows of forms and pages hold only an
    // identifier. The same literal goes into the forms text as well, so a change to it reaches
    // both places.
    setDemoValue(*viewer, "propertyList", formPropertyList(description));
    // `shown` is the class whose records the viewer displays. This link gives the box to that
    // class, and the next one makes it part of the module.
    shown.addObjectToBothSidesOfRelationshipWithKey(viewer.get(), *demoText("boxes"));
    module.addObjectToBothSidesOfRelationshipWithKey(viewer.get(), *demoText("boxes"));
}

// Inserts a row for each entry of demoTranslations and returns the rows in table order. They are
// linked to neither a module nor the application, so the caller has to keep the array and export
// it on its own.
Ref<Array> insertTranslations(OVDatabaseEditingContext& context)
{
    auto rows = MutableArray::array();
    for (const auto& translation : demoTranslations) {
        auto row = TXBase::insertRow(context, "TXTranslation");
        // The key goes in unchanged, spaces included: "Add Text" ends up as Demo.Translation.Add
        // Text.
        identify(*row, (std::string("Demo.Translation.") + translation.key).c_str());
        setDemoValue(*row, "key", demoText(translation.key));
        setDemoValue(*row, "english", demoText(translation.english));
        setDemoValue(*row, "german", demoText(translation.german));
        rows->addObject(row.get());
    }
    return rows;
}

} // namespace

// Works in four steps whose order must stay: insert the rows, clear the times of change, save,
// export. The context should not hold the demo yet, because nothing here looks for existing rows:
// a second call on the same context would run all the inserts again with the same identities. The
// rows stay in the context after the texts are returned.
ApplicationResourceTexts makeDemoApplicationResources(OVDatabaseEditingContext& context)
{
    // The root of the model text. The Demo module is attached to it below; the functions that make
    // the documents and website modules are handed it too.
    auto application = context.createApplication(*demoText("Tessarine"));
    identify(*application, "Tessarine.Application");
    auto demo = context.createModule(*demoText("Demo"));
    identify(*demo, "Demo.Module");
    // createModule is given no application, so without this call the module would stand alone.
    context.addModuleToApplication(*demo, *application);
    // Put together step by step instead of through insertClass, because "name" needs an extra mark
    // and the coordinates have to follow the shape classes.
    auto person = context.createClass(*demoText("Person"), *demo);
    identify(*person, "Demo.Person");
    // The persons form, the web page and the person viewer bind their fields to these two keys, so
    // the names have to stay the same in all three literals.
    for (const char* attribute : {"name", "city"}) {
        auto property = context.addAttribute(*demoText(attribute), *demoText("String"), *person, *demo);
        identify(*property, (std::string("Demo.Person.") + attribute).c_str());
        // A person shows as its name: on the desktop and in its viewer's title.
        if (std::string_view(attribute) == "name")
            setDemoValue(*property, "isStringRepresentationProperty", Number::numberWithInt(1));
    }
    // Has to stay between the first two attributes of the person and the coordinates. Moving it
    // would change the order in which rows are made, and with it their numbers.
    auto shapeClasses = insertShapeClasses(context, *demo);
    // The position of a person, its longitude (x) and latitude (y) in degrees, by the keys every
    // record answers a map with. Made after the other classes, whose rows keep their numbers.
    for (const char* coordinate : {"x", "y"}) {
        // demoPersonsForm shows x as "Longitude:" and y as "Latitude:"; the web page and the
        // viewer leave both out.
        auto property = context.addAttribute(*demoText(coordinate), *demoText("Double"), *person, *demo);
        identify(*property, (std::string("Demo.Person.") + coordinate).c_str());
    }
    // This row and the next carry identifiers only. Their layouts follow in the forms dictionary
    // at the end, under the same two constants.
    insertForm(context, *demo, "Persons", demoFormIdentifier);
    insertForm(context, *demo, "Shapes", shapesFormIdentifier);
    // The web menu is one list: the page is told from the contacts module's "Persons" by its name.
    insertPage(context, *demo, "Persons", "Demo Persons", personsPageIdentifier);
    // "personViewer" has to match the key under which the same description is put into the forms
    // dictionary below.
    insertViewer(context, *demo, *person, "Demo.Box.PersonViewer", "PersonViewer", "personViewer", demoPersonViewer);
    // Saved together with the other rows, but exported into a text of its own, which is why the
    // array is kept until then.
    auto translations = insertTranslations(context);
    // Makes the documents module with its classes. The lines below only look classes up in it and
    // add viewers and forms.
    auto documents = insertSDMModuleRows(context, *application);
    // A class of this name has to exist in the module, since the result is dereferenced in the
    // next call. It is held as an OVObject, which is all that insertViewer and forceValue need.
    Ref<OVObject> document = documents->classNamed(*demoText("Document"));
    // The identification and the description come as a pair from the Docuvane headers, and the
    // same pair is used again for the forms dictionary. Both uses have to name the same constants.
    insertViewer(context, *documents, *document, "SDM.Box.DocumentViewer", "DocumentViewer", SDMDocumentViewerIdentification,
        SDMDocumentViewerDescription);
    // Sorted by menu name, "Texts and Books" comes after "Persons" and "Shapes", so those two keep
    // the first places in the menu.
    insertDocumentsForm(context, *documents, "SDM.Form.DocumentManager", "Document Manager", "Texts and Books", SDMDocumentManagerIdentifier);
    // The same two steps as for Document, repeated for the classes that follow: look the class up,
    // then link a viewer to it. Each class found this way appears again below, where its time of
    // change is cleared.
    Ref<OVObject> book = documents->classNamed(*demoText("Book"));
    insertViewer(context, *documents, *book, "SDM.Box.BookViewer", "BookViewer", SDMBookViewerIdentification, SDMBookViewerDescription);
    // The lookup needs the exact class name, here with "2D", which the name of the viewer leaves
    // out.
    Ref<OVObject> graph = documents->classNamed(*demoText("FunctionGraph2D"));
    insertViewer(context, *documents, *graph, "SDM.Box.FunctionGraphViewer", "FunctionGraphViewer", SDMFunctionGraphViewerIdentification,
        SDMFunctionGraphViewerDescription);
    // Function graphs and simulations get a viewer but no form in the menu, unlike documents, code
    // projects, bibliographies and imbedded databases.
    Ref<OVObject> simulation = documents->classNamed(*demoText("DifferentialSimulation"));
    insertViewer(context, *documents, *simulation, "SDM.Box.DifferentialSimulationViewer", "DifferentialSimulationViewer",
        SDMDifferentialSimulationViewerIdentification, SDMDifferentialSimulationViewerDescription);
    // Named an inspector, but inserted as a viewer like the others, with the same mark in its row.
    Ref<OVObject> codingProject = documents->classNamed(*demoText("CodingProject"));
    insertViewer(context, *documents, *codingProject, "SDM.Box.CodingProjectInspector", "CodingProjectInspector",
        SDMCodingProjectInspectorIdentification, SDMCodingProjectInspectorDescription);
    // Sorts directly after "Texts and Books", as the second of this module's four menu names.
    insertDocumentsForm(context, *documents, "SDM.Form.CodingProjects", "Code Projects", "Texts and Code Projects", SDMCodingProjectsIdentifier);
    Ref<OVObject> bibliography = documents->classNamed(*demoText("Bibliography"));
    insertViewer(context, *documents, *bibliography, "SDM.Box.BibliographyViewer", "BibliographyViewer", SDMBibliographyViewerIdentification,
        SDMBibliographyViewerDescription);
    // Sorts last of the four, after "Texts and Imbedded Databases", although that form is inserted
    // later: the menu name decides the place, not the order of the calls.
    insertDocumentsForm(context, *documents, "SDM.Form.Bibliography", "Bibliography", "Texts and Sources", SDMBibliographiesIdentifier);
    // Two classes with a viewer each. The names do not pair up by themselves:
    // ImbeddedDatabaseMaster gets the master's viewer, and ImbeddedDatabase gets the one called
    // the clone's.
    Ref<OVObject> imbeddedDatabase = documents->classNamed(*demoText("ImbeddedDatabase"));
    Ref<OVObject> imbeddedMaster = documents->classNamed(*demoText("ImbeddedDatabaseMaster"));
    insertViewer(context, *documents, *imbeddedMaster, "SDM.Box.ImbeddedDatabaseMaster", "ImbeddedDatabaseMaster",
        SDMImbeddedDatabaseMasterIdentification, SDMImbeddedDatabaseMasterDescription);
    insertViewer(context, *documents, *imbeddedDatabase, "SDM.Box.ImbeddedDatabaseClone", "ImbeddedDatabaseClone", SDMImbeddedDatabaseCloneIdentification,
        SDMImbeddedDatabaseCloneDescription);
    insertDocumentsForm(context, *documents, "SDM.Form.ImbeddedDatabases", "Imbedded Databases", "Texts and Imbedded Databases", SDMImbeddedDatabasesIdentifier);
    // The returned module is needed only for the export list below. Nothing more is added to it
    // here, and this function clears no time of change for its classes.
    auto websites = insertWebsiteModuleRows(context, *application);
    // The resource carries no time of change: the database that imports it stamps its own.
    person->forceValue(nullptr, demoText("modified").get());
    // These classes have no viewer, but they were changed after their creation, when their
    // attributes and, for Primitive, the two lists were added.
    for (const auto& txclass : shapeClasses)
        txclass->forceValue(nullptr, demoText("modified").get());
    // From here on there is one line for each class of the documents module that was given a
    // viewer above. A class that gets a viewer later needs its line here too, after the viewer is
    // linked and before saveChanges, or its time of change may end up in the model text.
    document->forceValue(nullptr, demoText("modified").get());
    graph->forceValue(nullptr, demoText("modified").get());
    simulation->forceValue(nullptr, demoText("modified").get());
    book->forceValue(nullptr, demoText("modified").get());
    codingProject->forceValue(nullptr, demoText("modified").get());
    bibliography->forceValue(nullptr, demoText("modified").get());
    imbeddedDatabase->forceValue(nullptr, demoText("modified").get());
    imbeddedMaster->forceValue(nullptr, demoText("modified").get());
    // Ends the inserting. The rows are saved before the export, so a row added after this line
    // would be left unsaved.
    context.saveChanges();

    // Both export settings belong to their classes and not to this call, so the flag's present
    // value is kept for the reset after the export.
    const bool exportedAll = TXClassDescription::exportImportAll();
    // Switched off whatever was set before, so that the texts do not depend on an earlier choice
    // elsewhere in the program.
    TXClassDescription::setExportImportAll(false);
    // The three modules filled above. A further module has to be added to this list as well as to
    // the application.
    TXApplication::setExportModules(Array::withObjects({demo, documents, websites}).get());
    ApplicationResourceTexts texts;
    // Only the application is handed over; the modules are named through setExportModules, so that
    // setting must still be in force when this line runs.
    texts.model = OVObjectXMLExchange::xmlRepresentationForObjects(*Array::withObjects({application}), nullptr, &OVApplicationContext::uniqueDic());
    // Runs under the same two settings and with the same uniqueDic as the model, but starts from
    // the translation rows.
    texts.translations = OVObjectXMLExchange::xmlRepresentationForObjects(*translations, nullptr, &OVApplicationContext::uniqueDic());
    // Put back only after both exports. The flag returns to its earlier value, while the module
    // list on the next line is cleared.
    TXClassDescription::setExportImportAll(exportedAll);
    TXApplication::setExportModules(nullptr);
    // Maps an identifier to the text of its layout. The values are strings, not nested
    // dictionaries, so a reader parses the outer list first and then the text it picked. The keys
    // have to be the ones given to the rows: DEMO-PERSONS for the form, personViewer for the
    // viewer. A form, page or viewer that is inserted above but has no entry here would be lacking
    // in the forms text.
    auto forms = Dictionary::withEntries({{demoText(demoFormIdentifier), formPropertyList(demoPersonsForm)},
        {demoText(shapesFormIdentifier), formPropertyList(demoShapesForm)}, {demoText("personViewer"), formPropertyList(demoPersonViewer)},
        {demoText(personsPageIdentifier), formPropertyList(demoPersonsPage)},
        {demoText(SDMDocumentViewerIdentification), formPropertyList(SDMDocumentViewerDescription)},
        {demoText(SDMFunctionGraphViewerIdentification), formPropertyList(SDMFunctionGraphViewerDescription)},
        {demoText(SDMDifferentialSimulationViewerIdentification), formPropertyList(SDMDifferentialSimulationViewerDescription)},
        {demoText(SDMDocumentManagerIdentifier), formPropertyList(SDMDocumentManagerDescription)},
        {demoText(SDMBookViewerIdentification), formPropertyList(SDMBookViewerDescription)},
        {demoText(SDMCodingProjectInspectorIdentification), formPropertyList(SDMCodingProjectInspectorDescription)},
        {demoText(SDMCodingProjectsIdentifier), formPropertyList(SDMCodingProjectsDescription)},
        {demoText(SDMBibliographyViewerIdentification), formPropertyList(SDMBibliographyViewerDescription)},
        {demoText(SDMBibliographiesIdentifier), formPropertyList(SDMBibliographiesDescription)},
        {demoText(SDMImbeddedDatabaseMasterIdentification), formPropertyList(SDMImbeddedDatabaseMasterDescription)},
        {demoText(SDMImbeddedDatabaseCloneIdentification), formPropertyList(SDMImbeddedDatabaseCloneDescription)},
        {demoText(SDMImbeddedDatabasesIdentifier), formPropertyList(SDMImbeddedDatabasesDescription)},
        {demoText(SRWebsiteFormIdentifier), formPropertyList(SRWebsiteFormDescription)}});
    // Written out directly, without formPropertyList, since this is a table of forms and not a
    // form that UIForm could build.
    texts.forms = PropertyList::openStepText(forms.get());
    // The three texts are not of one format: model and translations are XML, while forms is a
    // property list.
    return texts;
}
