// The companies form of the contacts module in the program: opened from Forms → Contacts, New,
// a name and a city, Save, the quick search in the seek field, and Delete.

#include "Baserik/Errors/SRAlertPanel.h"
#include "Quarivo/MapViewer/SRMapViewController.h"
#include "Tessarine/tests/ContactsFormTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Drives the companies form as a user would, by button titles, typed searches and answered panels,
// and compares the list shown with the rows in the SQLite file. The first fixture opens the form
// and keeps its list and seek field; the second builds on it and makes companies directly in the
// form's context for the filter, export, import and map tests. Objects made that way must be saved
// and searched for before the list is sure to show them. An answer to a file panel is queued
// before the click that opens the panel, and messages are compared only after their collection was
// started.
class ContactsCompaniesForm : public ContactsFormTest {
protected:
    void SetUp() override
    {
        // The base has to be set up before the form can be opened. When an ASSERT fails in SetUp,
        // googletest skips the test body, so the tests use the three pointers without checking
        // them.
        ContactsFormTest::SetUp();
        form = openContactsForm("Companies", "CONTACTS-COMPANIES");
        ASSERT_TRUE(form);
        companies = listOf("Contacts_Company");
        ASSERT_TRUE(companies);
        seekField = seekFieldOfForm();
        ASSERT_TRUE(seekField) << "the controller made the seek field search";
    }

    // New has to leave the new company selected, because both values are written to the selected
    // object. The city goes by key path into the company's location, which is stored as a row of
    // its own.
    void newCompany(const char* name, const char* city)
    {
        click("New");
        ASSERT_TRUE(companies->selectedObject());
        EXPECT_TRUE(companies->setSelectedObjectValue(text(name).get(), *text("name")));
        EXPECT_TRUE(companies->setSelectedObjectValue(text(city).get(), *text("location.city")));
        click("Save");
    }

    // Setting the text does not by itself start a search here, so the field's action is sent to
    // its target by hand. The end of the event comes last, before any check reads the list.
    void search(const char* typed)
    {
        seekField->setStringValue(*text(typed));
        seekField->sendAction(seekField->action(), seekField->target());
        endOfEvent();
    }

    // The names come in the order of the list; a test that expects several has to sort them or
    // compare only their number.
    std::vector<std::string> shownNames() const { return namesOf(companies->displayedObjects()); }

    // Plain pointers, null until SetUp has found their objects; the fixture does not delete them.
    FBMarkupController* form = nullptr;
    OVDisplayGroup* companies = nullptr;
    TextField* seekField = nullptr;
};

using StoredRows = std::vector<std::vector<std::string>>;

// The stored values of the class's attribute, sorted (the SQLite file read directly).
StoredRows storedValues(const String& file, const char* className, const char* attribute)
{
    // The tables and columns are named by number, so the class and the property are looked up
    // first. With the IDs 12 and 34 the values are read by "SELECT A34 FROM C12 ORDER BY 1".
    auto ids = rowsInFile(file, (std::string("SELECT C.TXCLASSID, P.TXPROPERTYID FROM TXCLASS C JOIN TXPROPERTY P ON P.BACKTOTXCLASSPROPERTIESID = C.TXCLASSID "
                                             "WHERE C.NAME = '") + className + "' AND P.NAME = '" + attribute + "'")
                                 .c_str());
    // Anything but exactly one match gives a marker row, so that a mistyped name does not look
    // like an empty table.
    if (ids.size() != 1)
        return {{"no attribute"}};
    return rowsInFile(file, ("SELECT A" + ids[0][1] + " FROM C" + ids[0][0] + " ORDER BY 1").c_str());
}

TEST_F(ContactsCompaniesForm, ANewCompanyIsSavedWithItsCityFoundByTheQuickSearchAndDeleted)
{
    newCompany("Müller & Söhne GmbH", "Köln");
    newCompany("Bäcker", "Aachen");
    // Reading the file and not the context proves that Save has written. The names are found under
    // Contact, not under a class of companies.
    EXPECT_EQ(storedValues(*databaseFile(), "Contact", "name"), (StoredRows {{"Bäcker"}, {"Müller & Söhne GmbH"}}));
    EXPECT_EQ(storedValues(*databaseFile(), "Location", "city"), (StoredRows {{"Aachen"}, {"Köln"}}));

    collectMessages();
    // The star stands for the beginning of the name; the end is open without one, as "& Söhne
    // GmbH" follows the typed text.
    search("*ller");
    EXPECT_EQ(shownNames(), (std::vector<std::string> {"Müller & Söhne GmbH"}));
    EXPECT_TRUE(messages.empty());
    search("zzz");
    EXPECT_TRUE(shownNames().empty());
    EXPECT_EQ(messages, (std::vector<std::string> {"Nothing matches the search."}));
    // An empty search lifts the narrowing and brings both companies back.
    search("");
    EXPECT_EQ(shownNames().size(), 2u);

    // Narrows the list to one company, so that index 0 is sure to be the one renamed.
    search("Mül");
    ASSERT_TRUE(companies->selectObjectAtIndex(0));
    EXPECT_TRUE(companies->setSelectedObjectValue(text("Müller & Söhne KG").get(), *text("name")));
    click("Save");
    // Still two rows: the rename changes the stored company and adds none.
    EXPECT_EQ(storedValues(*databaseFile(), "Contact", "name"), (StoredRows {{"Bäcker"}, {"Müller & Söhne KG"}}));

    // Delete asks first ("Yes" deletes); the form's Save stores the deletion.
    EXPECT_EQ(deleteAnsweringYes(), "Really delete Müller & Söhne KG?");
    click("Save");
    EXPECT_EQ(storedValues(*databaseFile(), "Contact", "name"), (StoredRows {{"Bäcker"}}));
    EXPECT_EQ(storedValues(*databaseFile(), "Location", "city"), (StoredRows {{"Aachen"}})) << "the location goes with its company";
}

class ContactsCompanyExchange : public ContactsCompaniesForm {
protected:
    // The context of the list's data source, in which the form itself works. Objects made here
    // count as the form's own changes, unlike those from the connection's context in the next
    // test.
    OVEditingContext& context() { return *companies->dataSource()->editingContext(); }

    // Makes a company with its location but neither saves nor lists it; that is left to
    // saveAndList. The location is linked on both sides, so each of the two objects knows the
    // other.
    Ref<OVObject> company(const char* name, const char* city, std::initializer_list<std::pair<const char*, Ref<Object>>> values = {})
    {
        auto made = insertObject(context(), "Contacts_Company", values);
        made->takeValueForKey(text(name).get(), *text("name"));
        auto location = insertObject(context(), "Contacts_Location", {{"city", text(city)}});
        made->addObjectToBothSidesOfRelationshipWithKey(location.get(), *text("location"));
        return made;
    }

    void saveAndList()
    {
        context().saveChanges();
        EXPECT_FALSE(context().hasChanges());
        // The empty search makes the list take up the companies just saved.
        search("");
    }
};

TEST_F(ContactsCompanyExchange, TheClassesChooseAnyOrAllOfThemByTheRadioButtons)
{
    // The classes and companies come from elsewhere, as another user's would.
    OVEditingContext& elsewhere = *controller->databaseConnection()->editingContext();
    auto a = insertObject(elsewhere, "Contacts_ContactClass", {{"name", text("A")}});
    auto b = insertObject(elsewhere, "Contacts_ContactClass", {{"name", text("B")}});
    // Alpha has class A, Beta has both and Gamma none, so "any" and "all" give different answers.
    // The first element spells out the type of pair that the other two braces take.
    for (auto [name, classes] : {std::pair {"Alpha", std::vector {a.get()}}, {"Beta", {a.get(), b.get()}}, {"Gamma", {}}}) {
        auto made = insertObject(elsewhere, "Contacts_Company", {{"name", text(name)}});
        for (OVObject* contactClass : classes)
            made->addObjectToBothSidesOfRelationshipWithKey(contactClass, *text("contactClasses"));
    }
    elsewhere.saveChanges();
    search("");
    EXPECT_EQ(shownNames().size(), 3u) << "no class is chosen when the form opens";

    OVDisplayGroup* classes = listOf("Contacts_ContactClass");
    ASSERT_TRUE(classes);
    // The classes were saved through another context, so the list has to fetch them before they
    // can be selected.
    classes->fetch();
    classes->selectObjects(classes->displayedObjects());
    ASSERT_EQ(classes->selectedObjects()->count(), 2u);
    // The first button asks for any of the selected classes: Alpha and Beta have A, while Gamma
    // without a class drops out.
    chooseRadio(0);
    search("");
    std::vector<std::string> names = shownNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> {"Alpha", "Beta"}));
    // The second asks for all of them, and only Beta has both A and B.
    chooseRadio(1);
    search("");
    EXPECT_EQ(shownNames(), (std::vector<std::string> {"Beta"}));
    // The typed text and the classes must both match: Alpha fits "Al" but lacks class B.
    search("Al");
    EXPECT_TRUE(shownNames().empty());
}

// The CSV and vCard exports of the selected companies, read back by python3's csv reader and by
// vobject; Cancel writes nothing and says nothing.
TEST_F(ContactsCompanyExchange, TheSelectedCompaniesAreExportedAsCSVAndVCard)
{
    // The three companies carry what can break an export: a leading equals sign, a semicolon, a
    // line break and a comma.
    company("=HYPERLINK(\"http://example.com\")", "Köln", {{"debitorIdent", text("10001")}});
    company("Müller; Söhne", "Essen");
    company("Zeile 1\nZeile 2", "Bonn, Rhein");
    saveAndList();
    // The exports take the selection and not the whole list, so all three are selected first.
    companies->selectObjects(companies->displayedObjects());
    collectMessages();

    const std::string csvPath = scratch("companies.csv");
    answerPanel(&csvPath);
    click("CSV");
    auto rows = csvRows(csvPath);
    // The heading and three companies; the line break inside a name must not make a fifth row.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], "Name|Extension|Short name|Street|ZIP|City|Country|Creditor|Debitor|Bank|Account");
    std::vector<std::string> companyRows(rows.begin() + 1, rows.end());
    std::sort(companyRows.begin(), companyRows.end());
    // A name that starts with an equals sign gets an apostrophe in front, so that a spreadsheet
    // takes it as text and not as a formula. The line break is shown here as a backslash and an n.
    EXPECT_EQ(companyRows, (std::vector<std::string> {"'=HYPERLINK(\"http://example.com\")|||||Köln|||10001||",
                               "Müller; Söhne|||||Essen|||||", "Zeile 1\\nZeile 2|||||Bonn, Rhein|||||"}));

    const std::string vCardPath = scratch("companies.vcf");
    answerPanel(&vCardPath);
    click("vCard");
    // Prints one line per card; repr keeps a line break inside a name from splitting that line.
    auto cards = runPython("import sys, vobject\n"
                           "for card in vobject.readComponents(open(sys.argv[1], encoding='utf-8').read()):\n"
                           "    print(repr(card.fn.value), repr(card.adr.value.city), card.version.value)\n",
        {vCardPath});
    ASSERT_TRUE(cards);
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = cards->find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(cards->substr(start, end - start));
    std::sort(lines.begin(), lines.end());
    // The quotes around the values come from repr. The vCard name has no added apostrophe, unlike
    // the one in the CSV file.
    EXPECT_EQ(lines, (std::vector<std::string> {"'=HYPERLINK(\"http://example.com\")' 'Köln' 3.0", "'Müller; Söhne' 'Essen' 3.0",
                         "'Zeile 1\\nZeile 2' 'Bonn, Rhein' 3.0"}));

    const std::string cancelled = scratch("cancelled.csv");
    // A null path answers the panel with Cancel.
    answerPanel(nullptr);
    click("CSV");
    EXPECT_FALSE(std::filesystem::exists(cancelled));
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(panelAnswers.empty()) << "every panel was shown";
}

TEST_F(ContactsCompanyExchange, ThePropertyListImportRenamesFillsTheEmptyAndMakesNewCompanies)
{
    insertObject(context(), "Contacts_Country", {{"name", text("Deutschland")}});
    // The key 17 ties this company to the first record of the file. City and bank are filled and
    // must survive; account and ZIP are empty and get the file's values.
    company("Old Name", "Köln", {{"remotePrimaryKey", Number::numberWithInt(17)}, {"bankName", text("Kept Bank")}});
    company("Bystander", "Bonn");
    saveAndList();
    const std::string file = scratch("companies.plist");
    {
        std::ofstream out(file);
        out << "(\n"
               "  { remotePrimaryKey = 17; name = Acme; city = Berlin; bankName = \"New Bank\"; bankAccount = 123; zip = 50667; },\n"
               "  { name = Neu; woodSize = 2.5; agricultureSize = 7; country = Deutschland; creditingDiscount = \"3,5\"; },\n"
               "  { name = Feld; agricultureSize = 9; country = Atlantis; debitingDiscount = 2; pefcCerticiation = 1; }\n"
               ")\n";
    }
    answerPanel(&file);
    collectMessages();
    click("Import");
    EXPECT_TRUE(messages.empty());
    OVObject* acme = nullptr;
    OVObject* neu = nullptr;
    OVObject* feld = nullptr;
    // The conditional picks the pointer that takes the object; for any other name the loop
    // variable is assigned to itself, which changes nothing.
    for (const auto& shown : companies->allObjects().elements()) {
        auto* each = static_cast<OVObject*>(shown.get());
        std::string name = textOfValue(each->valueForKey(*text("name")).get());
        (name == "Acme" ? acme : name == "Neu" ? neu : name == "Feld" ? feld : each) = each;
    }
    ASSERT_TRUE(acme && neu && feld);
    auto value = [](OVObject* object, const char* keyPath) { return textOfValue(object->valueForKeyPath(*text(keyPath)).get()); };
    // The record with the known key changes the old company, name included, instead of making
    // another.
    EXPECT_EQ(value(acme, "remotePrimaryKey"), "17");
    EXPECT_EQ(value(acme, "location.city"), "Köln") << "only empty values are filled";
    EXPECT_EQ(value(acme, "bankName"), "Kept Bank");
    EXPECT_EQ(value(acme, "bankAccount"), "123");
    EXPECT_EQ(value(acme, "location.zip"), "50667");
    EXPECT_EQ(value(neu, "woodSize"), "2.5");
    EXPECT_EQ(value(neu, "agricultureSize"), "7");
    EXPECT_EQ(value(neu, "location.country.name"), "Deutschland");
    // "3,5" has a decimal comma and is not read as a number, while the 2 of the third record is.
    // The file says creditingDiscount where the company has creditorDiscount.
    EXPECT_EQ(value(neu, "creditorDiscount"), "(nil)") << "a text that is no number is left out";
    EXPECT_EQ(value(feld, "agricultureSize"), "(nil)") << "only with the wood size";
    EXPECT_EQ(value(feld, "location.country"), "(nil)") << "no such country";
    EXPECT_EQ(value(feld, "debitorDiscount"), "2");
    // The key in the file is spelled differently from the attribute, and the import maps one to
    // the other; correcting the spelling on one side only would lose the value.
    EXPECT_EQ(value(feld, "pefcCertification"), "1");
    // Acme, Bystander, Neu and Feld: two companies from before and two new ones.
    EXPECT_EQ(companies->allObjects().count(), 4u) << "the new companies join the list";
    // The import changes only the objects in the context; Save writes them to the file.
    click("Save");
    EXPECT_EQ(storedValues(*databaseFile(), "Contact", "name"), (StoredRows {{"Acme"}, {"Bystander"}, {"Feld"}, {"Neu"}}));
}

TEST_F(ContactsCompanyExchange, AnImportFileThatIsNoListOfCompaniesOrTooLargeImportsNothing)
{
    company("Stays", "Köln");
    saveAndList();
    collectMessages();
    const std::string dictionary = scratch("dictionary.plist");
    std::ofstream(dictionary) << "{ name = Acme; }\n";
    const std::string mixed = scratch("mixed.plist");
    // The first element is a proper record, yet nothing may be imported: one wrong element rejects
    // the whole list.
    std::ofstream(mixed) << "({ name = Acme; }, Beta)\n";
    const std::string broken = scratch("broken.plist");
    std::ofstream(broken) << "({ name = Acme; \n";
    const std::string large = scratch("large.plist");
    {
        std::ofstream out(large);
        out << "(\n";
        std::string record = "{ name = \"" + std::string(1000, 'x') + "\"; },\n";
        // Each record has 1016 bytes, so the loop ends after 20642 of them, just above 20 MiB and
        // well past the limit of 16 MiB.
        for (long long written = 0; written < 20LL * 1024 * 1024; written += static_cast<long long>(record.size()))
            out << record;
        out << ")\n";
    }
    for (const std::string* file : {&dictionary, &mixed, &broken, &large}) {
        answerPanel(file);
        click("Import");
    }
    // One message per file, in the order of the loop. The large file gets its own text, so size
    // and content are told apart.
    EXPECT_EQ(messages, (std::vector<std::string> {"The file " + dictionary + " holds no list of companies: nothing was imported.",
                            "The file " + mixed + " holds no list of companies: nothing was imported.",
                            "The file " + broken + " holds no list of companies: nothing was imported.",
                            "The file " + large + " is larger than 16 MiB and was not imported."}));
    EXPECT_EQ(shownNames(), (std::vector<std::string> {"Stays"}));
    // A rejected file must leave no half-made company behind for the next Save to store.
    EXPECT_FALSE(context().hasChanges());
}

// The map's answer narrows the list to the companies picked on it and selects them.
TEST_F(ContactsCompanyExchange, TheCompaniesPickedOnTheMapAreShownAndSelected)
{
    company("Alpha", "Aachen");
    auto picked = company("Beta", "Bonn");
    company("Gamma", "Gera");
    saveAndList();
    ASSERT_EQ(shownNames().size(), 3u);
    // The seek field's target is the form's controller.
    auto* client = dynamic_cast<SRMapViewGenericClientProtocol*>(seekField->target());
    ASSERT_TRUE(client);
    // An empty pick is no filter: it must not empty the list.
    client->selectObjectsWithObjectIDs(Array::array().get());
    EXPECT_EQ(shownNames().size(), 3u) << "nothing picked leaves the list";
    // The map hands over object IDs, not objects, and the form finds its companies by them.
    client->selectObjectsWithObjectIDs(Array::withObjects({Ref<Object>(picked->objectID())}).get());
    EXPECT_EQ(shownNames(), (std::vector<std::string> {"Beta"}));
    // The very same object is expected, not a copy with equal values.
    EXPECT_EQ(companies->selectedObject(), picked.get());
    // The export templates reach the selection through the controller's keys.
    for (const char* key : {"contacts", "selectedContacts"}) {
        Ref<Object> answer = seekField->target()->valueForKey(*text(key));
        // The array is a plain pointer into the answer, which has to stay alive until the names
        // are read.
        auto* listed = as<Array>(answer.get());
        ASSERT_TRUE(listed) << key;
        EXPECT_EQ(namesOf(*listed), (std::vector<std::string> {"Beta"})) << key;
    }
}
