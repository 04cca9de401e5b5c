// The company search form and the company exports form of the contacts module, opened from
// Forms → Contacts: the extended search's criteria, and the bookkeeping's exports read back by
// python3's csv and XML readers.

#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Employee.h"
#include "Tessarine/tests/ContactsFormTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <tuple>

namespace {

// Reads the "name" key of each object and sorts the results bytewise, so expected lists must be
// written in that order: "Łódź Handel <&>" comes after "Südhaus", because its first UTF-8 byte is
// above every ASCII letter. Duplicates are kept, so an object listed twice fails a comparison.
// Elements are cast without a check and must be OVObjects.
std::vector<std::string> sortedNames(const Array& objects)
{
    std::vector<std::string> names;
    for (const auto& object : objects.elements())
        names.push_back(textOfValue(static_cast<OVObject&>(*object).valueForKey(*text("name")).get()));
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// Drives the forms as a user would: a test opens a form, stores its data through the editing
// context of one of the form's display groups, fills fields by caption, sets switches and clicks.
// The results are then read from the display groups, the written files or a later log-on. The
// helpers work on the fixture's current window, so a form must be open before they are called.
class ContactsCompanyForms : public ContactsFormTest {
protected:
    // The companies of the search and export tests, saved through the first form's context.
    void storeCompanies(OVEditingContext& context)
    {
        // These two are the only contact classes stored, which is why the tests can fetch the
        // class list, select everything in it and expect exactly two.
        auto a = insertObject(context, "Contacts_ContactClass", {{"name", text("A")}});
        auto b = insertObject(context, "Contacts_ContactClass", {{"name", text("B")}});
        auto mail = insertObject(context, "Contacts_TelecommunicationKind", {{"name", text("E-Mail")}, {"kind", Number::numberWithInt(2)}});
        // A null address means that no telecommunication is made. The class pointers are borrowed
        // from the handles a and b, which outlive the rows.
        struct Company {
            const char* name;
            const char* extension;
            const char* zip;
            const char* city;
            bool phone;
            bool letter;
            const char* address;
            std::vector<OVObject*> classes;
        };
        // The rows overlap on purpose. "Oberhausen" begins one company's name and another's
        // extension; Nordwerk alone has both channels and both classes; the last row has no
        // channel, class or address, and its name holds XML markup and letters outside Latin 1.
        // Changing a row changes the expected lists of several tests.
        const Company rows[] = {
            {"Oberhausen GmbH", "Nord", "46045", "Oberhausen", true, false, "info@oberhausen.example", {a.get()}},
            {"Nordwerk", "", "50667", "Köln", true, true, "0221 12345", {a.get(), b.get()}},
            {"Südhaus", "Oberhausen Filiale", "80331", "München", false, true, nullptr, {b.get()}},
            {"Łódź Handel <&>", "", "90001", "Łódź", false, false, nullptr, {}},
        };
        for (const Company& row : rows) {
            // Every company gets the same two account numbers, 7000 and 1000, which the exports
            // later show under Konto.
            auto company = insertObject(context, "Contacts_Company",
                {{"name", text(row.name)}, {"extension", text(row.extension)}, {"channelPhoneEnabled", Number::numberWithInt(row.phone)},
                    {"channelLetterEnabled", Number::numberWithInt(row.letter)}, {"creditorIdent", text("7000")},
                    {"debitorIdent", text("1000")}});
            auto location = insertObject(context, "Contacts_Location", {{"zip", text(row.zip)}, {"city", text(row.city)}});
            company->addObjectToBothSidesOfRelationshipWithKey(location.get(), *text("location"));
            for (OVObject* contactClass : row.classes)
                company->addObjectToBothSidesOfRelationshipWithKey(contactClass, *text("contactClasses"));
            if (row.address) {
                // Each address is stored under the one E-Mail kind, even "0221 12345", so the
                // address search is tried without regard to the kind.
                auto telecommunication = insertObject(context, "Contacts_Telecommunication", {{"address", text(row.address)}});
                telecommunication->addObjectToBothSidesOfRelationshipWithKey(mail.get(), *text("kind"));
                company->addObjectToBothSidesOfRelationshipWithKey(telecommunication.get(), *text("telecommunications"));
            }
        }
        context.saveChanges();
        // A fatal assertion leaves only this helper; the calling test carries on after it.
        ASSERT_FALSE(context.hasChanges());
    }

    // The search form's field of the label, filled with the text.
    void fill(const char* label, const char* typed)
    {
        // The caption must match exactly, colon included, and the first match wins. The fields are
        // looked up afresh on each call, so no field pointer is kept from a window that has since
        // been replaced.
        for (const auto& [field, caption] : labelledFields())
            if (caption == label) {
                field->setStringValue(*text(typed));
                return;
            }
        ADD_FAILURE() << "no field " << label;
    }

    // The editable fields with their labels: left of them in a row, else right above them.
    std::vector<std::pair<TextField*, std::string>> labelledFields() const
    {
        // Captions are text fields too; being not editable is what tells them from the input
        // fields.
        std::vector<TextField*> labels;
        for (TextField* field : viewsIn<TextField>(*window))
            if (!field->isEditable())
                labels.push_back(field);
        std::vector<std::pair<TextField*, std::string>> fields;
        for (TextField* field : fieldsIn(*window)) {
            // Converting to a null view gives window coordinates, so fields and labels in
            // different superviews can be compared.
            auto at = field->convertPointToView(field->bounds().origin, nullptr);
            std::string caption;
            double nearest = 1e9;
            for (TextField* label : labels) {
                auto labelAt = label->convertPointToView(label->bounds().origin, nullptr);
                // A label counts as left within 12 units of height at any distance, and as above
                // within 4 units sideways and less than 40 higher; y grows upwards. For a field at
                // (100, 50), a label at (20, 48) is 82 away and one at (100, 70) is 20 away, so
                // the upper one gives the caption.
                const bool left = std::abs(labelAt.y - at.y) < 12 && at.x > labelAt.x;
                const bool above = std::abs(labelAt.x - at.x) < 4 && labelAt.y > at.y && labelAt.y - at.y < 40;
                double distance = std::abs(at.x - labelAt.x) + std::abs(at.y - labelAt.y);
                if ((left || above) && distance < nearest) {
                    nearest = distance;
                    caption = label->stringValue()->utf8();
                }
            }
            // A field without a matching label is still returned, with an empty caption, so the
            // loops that clear the form reach it as well.
            fields.emplace_back(field, caption);
        }
        return fields;
    }

    // Sets the state outright instead of clicking. A click would toggle, so its outcome would
    // depend on what the previous case left behind.
    void setSwitch(const char* title, bool on)
    {
        Button* button = buttonIn(*window, title);
        ASSERT_TRUE(button) << title;
        button->setState(on ? OnState : OffState);
    }
};

TEST_F(ContactsCompanyForms, TheCompanySearchUnitesNameExtensionAndShortNameUnderEveryOtherCriterion)
{
    ASSERT_TRUE(openContactsForm("Company Search", "CONTACTS-COMPANY-SEARCH"));
    OVDisplayGroup* found = listOf("Contacts_Company");
    ASSERT_TRUE(found);
    storeCompanies(*found->dataSource()->editingContext());
    // The companies are already saved at this point, so an empty list shows that the form does not
    // fetch by itself.
    EXPECT_EQ(found->displayedObjects().count(), 0u) << "the search form lists nothing until asked";

    // The radio choice comes last and defaults to 0, so only the case that needs every chosen
    // channel has to name it.
    struct Case {
        const char* why;
        std::vector<std::pair<const char*, const char*>> fields;
        std::vector<const char*> switches;
        bool extensive;
        std::vector<std::string> expected;
        int radio = 0;
    };
    // In the "Ober" with "Mün" case, the name part matches Oberhausen GmbH by name and Südhaus by
    // extension, and the city then leaves Südhaus. Were the alternatives not grouped before the
    // city is applied, Oberhausen GmbH would slip in. The address "12345" is found inside "0221
    // 12345" with Extensive off, so that criterion is not bound to the beginning.
    const Case cases[] = {
        {"name or extension at the beginning", {{"Name:", "Nord"}}, {}, false, {"Nordwerk", "Oberhausen GmbH"}},
        {"anywhere with the switch", {{"Name:", "hausen"}}, {}, true, {"Oberhausen GmbH", "Südhaus"}},
        {"letter case ignored", {{"Name:", "oberhausen"}}, {}, false, {"Oberhausen GmbH", "Südhaus"}},
        {"the name united under the place", {{"Name:", "Ober"}, {"City:", "Mün"}}, {}, false, {"Südhaus"}},
        {"ZIP alone", {{"ZIP:", "506"}}, {}, false, {"Nordwerk"}},
        {"a telecommunication address", {{"E-mail or phone:", "12345"}}, {}, false, {"Nordwerk"}},
        {"one of the channels", {}, {"Phone", "Letter"}, false, {"Nordwerk", "Oberhausen GmbH", "Südhaus"}},
        {"every chosen channel", {}, {"Phone", "Letter"}, false, {"Nordwerk"}, 1},
        {"percent sign is literal", {{"Name:", "50%"}}, {}, true, {}},
    };
    // All cases share one window, so each first empties the fields and switches; otherwise the
    // criteria of the case before would narrow its result.
    for (const Case& c : cases) {
        for (const auto& [field, caption] : labelledFields())
            field->setStringValue(*text(""));
        for (const char* title : {"Phone", "Letter", "E-mail", "Extensive"})
            setSwitch(title, false);
        for (const auto& [label, typed] : c.fields)
            fill(label, typed);
        for (const char* title : c.switches)
            setSwitch(title, true);
        setSwitch("Extensive", c.extensive);
        // Choice 0 accepts a company with any of the chosen channels, choice 1 demands all of
        // them. Phone and Letter give three companies with 0 and only Nordwerk with 1.
        chooseRadio(c.radio);
        click("Search");
        EXPECT_EQ(sortedNames(found->displayedObjects()), c.expected) << c.why;
    }

    // Both classes: any of them, then all of them.
    for (const auto& [field, caption] : labelledFields())
        field->setStringValue(*text(""));
    // The last case left Extensive on and text in the name field; both must go before the classes
    // are tried alone.
    for (const char* title : {"Phone", "Letter", "E-mail", "Extensive"})
        setSwitch(title, false);
    OVDisplayGroup* classes = listOf("Contacts_ContactClass");
    ASSERT_TRUE(classes);
    classes->fetch();
    classes->selectObjects(classes->displayedObjects());
    // Guards the two searches below: with fewer classes selected, "any" and "all" could give the
    // same list.
    ASSERT_EQ(classes->selectedObjects()->count(), 2u);
    chooseRadio(0);
    click("Search");
    EXPECT_EQ(sortedNames(found->displayedObjects()), (std::vector<std::string> {"Nordwerk", "Oberhausen GmbH", "Südhaus"}));
    chooseRadio(1);
    click("Search");
    EXPECT_EQ(sortedNames(found->displayedObjects()), (std::vector<std::string> {"Nordwerk"}));
}

TEST_F(ContactsCompanyForms, TheBookkeepingExportsWriteLatin1CSVAndXMLAndNameAFileTheyCannotWrite)
{
    ASSERT_TRUE(openContactsForm("Company Exports", "CONTACTS-COMPANY-EXPORTS"));
    OVDisplayGroup* contacts = listOf("Contacts_Contact");
    ASSERT_TRUE(contacts);
    storeCompanies(*contacts->dataSource()->editingContext());
    contacts->fetch();
    // Held by reference because the selection moves to another company and returns to this one
    // further down.
    Ref<Object> handel;
    for (const auto& contact : contacts->displayedObjects().elements())
        if (textOfValue(static_cast<OVObject&>(*contact).valueForKey(*text("name")).get()) == "Łódź Handel <&>")
            handel = contact;
    ASSERT_TRUE(handel);
    contacts->selectObject(handel.get());
    collectMessages();
    // Queues an answer for the next save panel, so it must be called before the click that opens
    // the panel. The path is captured by value because the answer runs after this call has
    // returned. It is split since the panel takes folder and file name separately.
    const auto choose = [this](std::string path) {
        panelAnswers.push_back([path](SavePanel& panel) {
            std::filesystem::path chosen(path);
            panel.setDirectory(*String::withUTF8(chosen.parent_path().string()));
            panel.setNameFieldStringValue(*String::withUTF8(chosen.filename().string()));
            panel.ok(nullptr);
        });
    };

    const std::string creditors = scratch("creditors.csv");
    choose(creditors);
    click("Creditors CSV");
    // Only the first six columns are printed, so later columns do not affect this check. If the
    // script yields no output value, value_or turns that into an empty string and the comparison
    // fails with a readable message.
    auto rows = runPython("import csv, sys\n"
                          "for row in csv.reader(open(sys.argv[1], newline='', encoding='latin-1'), delimiter=';'):\n"
                          "    print('|'.join(row[:6]))\n",
        {creditors});
    // Latin 1 has ó but neither Ł nor ź, so "Łódź" becomes "?ód?". It stands once in the name and
    // once in the city, two lost letters each time, which makes the 4 of the message.
    EXPECT_EQ(rows.value_or(""), "Konto|Name|Zusatz|Straße|PLZ|Ort\n7000|?ód? Handel <&>|||90001|?ód?\n");
    EXPECT_EQ(messages, (std::vector<std::string> {"4 characters outside ISO Latin 1 were written as question marks."}));

    // A foreign company with two e-mail addresses (the last goes to the bookkeeping) and a phone.
    OVEditingContext& context = *contacts->dataSource()->editingContext();
    auto& company = static_cast<OVObject&>(*handel);
    Ref<OVObject> location = as<OVObject>(company.valueForKey(*text("location")));
    // The country is what sets this company apart in the account below: with "Polen" the export
    // gives Festkonto 1210, while Südhaus, which has no country, gets 1200.
    location->takeValueForKey(insertObject(context, "Contacts_Country", {{"name", text("Polen")}}).get(), *text("country"));
    auto phone = insertObject(context, "Contacts_TelecommunicationKind", {{"name", text("Telefon")}, {"kind", Number::numberWithInt(0)}});
    // Fetches the kind that storeCompanies made, since its local handle is gone. A second kind
    // with the number 2 would make this lookup ambiguous.
    Ref<OVObject> mail = as<OVObject>(context.objectForEntityName(*text("Contacts_TelecommunicationKind"), *text("kind"), Number::numberWithInt(2).get()));
    for (auto [address, kind] : {std::pair {"alt@handel.example", mail.get()}, {"+48 42 1", phone.get()}, {"neu@handel.example", mail.get()}}) {
        auto telecommunication = insertObject(context, "Contacts_Telecommunication", {{"address", text(address)}});
        telecommunication->addObjectToBothSidesOfRelationshipWithKey(kind, *text("kind"));
        company.addObjectToBothSidesOfRelationshipWithKey(telecommunication.get(), *text("telecommunications"));
    }
    const std::string debitor = scratch("debitor.xml");
    choose(debitor);
    click("Debitor XML");
    // The parser rejects XML that is not well formed, so getting "<&>" back in the name proves
    // that it was escaped. Unlike the CSV, this file keeps Ł and ź.
    auto xml = runPython("import sys, xml.etree.ElementTree as tree\n"
                         "root = tree.parse(sys.argv[1]).getroot()\n"
                         "print(root.tag, root.findtext('Konto'), root.findtext('Festkonto'), root.findtext('Name'), root.findtext('Anschrift/Ort'), sep='|')\n"
                         "for kind in ('Online', 'Offline'):\n"
                         "    print(kind, [(e.get('Art'), e.text) for e in root.iter(kind)])\n",
        {debitor});
    EXPECT_EQ(xml.value_or(""), "Debitor|1000|1210|Łódź Handel <&>|Łódź\n"
                                "Online [('2', 'neu@handel.example')]\n"
                                "Offline [('0', '+48 42 1')]\n");
    // A company without telecommunications: both lists empty, the file still XML.
    for (const auto& contact : contacts->displayedObjects().elements())
        if (textOfValue(static_cast<OVObject&>(*contact).valueForKey(*text("name")).get()) == "Südhaus")
            contacts->selectObject(contact.get());
    const std::string bare = scratch("bare.xml");
    choose(bare);
    click("Debitor XML");
    // len counts the child elements and would raise an error if Kommunikation were absent, so the
    // 0 means an element that is present but empty.
    xml = runPython("import sys, xml.etree.ElementTree as tree\n"
                    "root = tree.parse(sys.argv[1]).getroot()\n"
                    "print(root.findtext('Name'), root.findtext('Festkonto'), len(root.find('Kommunikation')), sep='|')\n",
        {bare});
    EXPECT_EQ(xml.value_or(""), "Südhaus|1200|0\n");
    contacts->selectObject(handel.get());

    // A folder that is a file: nothing can be written there, and the message names the file.
    const std::string blocked = scratch("blocked");
    // The temporary stream is closed at the end of the statement, so the file exists before the
    // export tries to use it as a folder. Such a path fails even for a user with full rights,
    // which a write-protected folder would not ensure.
    std::ofstream(blocked) << "a file\n";
    const std::string unwritable = blocked + "/creditor.xml";
    choose(unwritable);
    // The message about the question marks is still in the list; without clearing it, the
    // comparison with a single message would fail.
    messages.clear();
    click("Creditor XML");
    EXPECT_EQ(messages, (std::vector<std::string> {"The file " + unwritable + " could not be written."}));
    EXPECT_FALSE(std::filesystem::exists(unwritable));

    // Without a selection the CSV exports only beep: no panel, no file.
    contacts->clearSelection();
    messages.clear();
    click("Debitors CSV");
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(panelAnswers.empty());
}

// The debitors and creditors forms search their accounts by the party's classes (the debitors'
// any or all of them, the creditors' any), the beginning of its ZIP, city and name, or its name
// anywhere with "Extensive".
TEST_F(ContactsCompanyForms, TheDebitorsAndCreditorsAreFoundByTheirPartysClassesPlaceAndName)
{
    ASSERT_TRUE(openContactsForm("Debitors", "CONTACTS-DEBITORS"));
    OVDisplayGroup* debitors = listOf("Contacts_Debitor");
    ASSERT_TRUE(debitors);
    auto& context = *debitors->dataSource()->editingContext();
    storeCompanies(context);
    // Without a qualifier the fetch returns all four companies.
    auto companies = context.objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(text("Contacts_Company").get(), nullptr, nullptr));
    for (const auto& company : companies->elements()) {
        // Each company gets one account of either kind, so both forms can share the same expected
        // names. The link differs: "contact" for a debitor, "company" for a creditor.
        insertObject(context, "Contacts_Debitor")->addObjectToBothSidesOfRelationshipWithKey(static_cast<OVObject*>(company.get()), *text("contact"));
        insertObject(context, "Contacts_Creditor")->addObjectToBothSidesOfRelationshipWithKey(static_cast<OVObject*>(company.get()), *text("company"));
    }
    context.saveChanges();
    ASSERT_FALSE(context.hasChanges());

    struct Case {
        const char* why;
        std::vector<std::pair<const char*, const char*>> fields;
        bool extensive;
        std::vector<std::string> expected;
    };
    // Here the extension is not searched, unlike in the company search: "nord" does not find
    // Oberhausen GmbH through its extension "Nord", nor does "hausen" find Südhaus. The city
    // "hausen" finds nothing, although "Oberhausen" contains it, because the place must match from
    // its beginning.
    const Case cases[] = {
        {"nothing: every account", {}, false, {"Nordwerk", "Oberhausen GmbH", "Südhaus", "Łódź Handel <&>"}},
        {"the name's beginning", {{"Name:", "nord"}}, false, {"Nordwerk"}},
        {"the name anywhere", {{"Name:", "hausen"}}, true, {"Oberhausen GmbH"}},
        {"ZIP and city", {{"ZIP:", "8"}, {"City:", "Mün"}}, false, {"Südhaus"}},
        {"the city's beginning only", {{"City:", "hausen"}}, false, {}},
    };
    OVDisplayGroup* classes = listOf("Contacts_ContactClass");
    ASSERT_TRUE(classes);
    for (const char* form : {"Debitors", "Creditors"}) {
        SCOPED_TRACE(form);
        // The first pass uses the form that is already open. The second opens another one, so the
        // class list must be looked up again; the old pointer belongs to the debitors form.
        if (std::string(form) == "Creditors") {
            ASSERT_TRUE(openContactsForm("Creditors", "CONTACTS-CREDITORS"));
            classes = listOf("Contacts_ContactClass");
            ASSERT_TRUE(classes);
        }
        OVDisplayGroup* accounts = listOf(std::string(form) == "Debitors" ? "Contacts_Debitor" : "Contacts_Creditor");
        ASSERT_TRUE(accounts);
        for (const Case& c : cases) {
            for (const auto& [field, caption] : labelledFields())
                field->setStringValue(*text(""));
            for (const auto& [label, typed] : c.fields)
                fill(label, typed);
            setSwitch("Extensive", c.extensive);
            click("Search");
            EXPECT_EQ(sortedNames(accounts->displayedObjects()), c.expected) << c.why;
        }
        // Both classes chosen.
        for (const auto& [field, caption] : labelledFields())
            field->setStringValue(*text(""));
        setSwitch("Extensive", false);
        classes->fetch();
        classes->selectObjects(classes->displayedObjects());
        ASSERT_EQ(classes->selectedObjects()->count(), 2u);
        // Only the debitors form is given an any-or-all choice. Its "any" result is checked here,
        // and choice 1 then stays set for the search below, so that search means "all" for
        // debitors and "any" for creditors.
        if (std::string(form) == "Debitors") {
            chooseRadio(0);
            click("Search");
            EXPECT_EQ(sortedNames(accounts->displayedObjects()), (std::vector<std::string> {"Nordwerk", "Oberhausen GmbH", "Südhaus"}));
            chooseRadio(1);
        }
        click("Search");
        EXPECT_EQ(sortedNames(accounts->displayedObjects()),
            (std::string(form) == "Debitors" ? std::vector<std::string> {"Nordwerk"} : std::vector<std::string> {"Nordwerk", "Oberhausen GmbH", "Südhaus"}));
    }
}

// The employees form lists the active employees; "Also inactive" adds the others, "Drivers only"
// keeps the drivers.
TEST_F(ContactsCompanyForms, TheEmployeesSwitchesShowTheInactiveAndOnlyTheDrivers)
{
    ASSERT_TRUE(openContactsForm("Employees", "CONTACTS-EMPLOYEES"));
    OVDisplayGroup* employees = listOf("Contacts_Employee");
    ASSERT_TRUE(employees);
    auto& context = *employees->dataSource()->editingContext();
    // The four people cover every combination of active or inactive and driver or not, so each
    // switch setting gives a different list.
    for (auto [name, inactive, driver] : {std::tuple {"Anna Aktiv", false, false}, {"Ida Inaktiv", true, false}, {"Fritz Fahrer", false, true},
             {"Rita Rentnerin", true, true}}) {
        auto person = insertObject(context, "Contacts_Person", {{"name", text(name)}});
        auto employee = insertObject(context, "Contacts_Employee");
        employee->addObjectToBothSidesOfRelationshipWithKey(person.get(), *text("person"));
        // Both values are set only where they apply; the others keep the state of a newly inserted
        // employee, which the form must treat as active and not a driver.
        if (inactive)
            employee->takeValueForKey(Number::numberWithInt(1).get(), *text("inactive"));
        if (driver)
            employee->takeValueForKey(Number::numberWithInt(7).get(), *text("driverId"));
    }
    context.saveChanges();
    struct Step {
        const char* clicked;
        std::vector<std::string> listed;
    };
    // The clicks toggle and build on each other: inactive shown, then drivers only as well, then
    // inactive hidden again, then all active ones. The steps cannot be reordered, and no Search
    // click is needed between them.
    const Step steps[] = {
        {"Also inactive", {"Anna Aktiv", "Fritz Fahrer", "Ida Inaktiv", "Rita Rentnerin"}},
        {"Drivers only", {"Fritz Fahrer", "Rita Rentnerin"}},
        {"Also inactive", {"Fritz Fahrer"}},
        {"Drivers only", {"Anna Aktiv", "Fritz Fahrer"}},
    };
    for (const Step& step : steps) {
        click(step.clicked);
        EXPECT_EQ(sortedNames(employees->displayedObjects()), step.listed) << step.clicked;
    }

    // New makes an employee with a person, whose name the field edits; Save stores both.
    click("New");
    ASSERT_TRUE(employees->selectedObject());
    // The key path goes through the employee to its person, so this fails if New made an employee
    // without one.
    EXPECT_TRUE(employees->setSelectedObjectValue(text("Nora Neu").get(), *text("person.name")));
    click("Save");
    EXPECT_FALSE(context.hasChanges());
    EXPECT_EQ(countInFile("SELECT COUNT(*) FROM TXCLASS WHERE NAME = 'Employee'"), 1);
    // The table's name is built from the class's id, so the id has to be read first. The count of
    // 5 is the four employees above plus the one from New, read with SQL and not through the
    // editing context.
    const std::string table = "C" + std::to_string(countInFile("SELECT TXCLASSID FROM TXCLASS WHERE NAME = 'Employee'"));
    EXPECT_EQ(countInFile(("SELECT COUNT(*) FROM " + table).c_str()), 5);
    EXPECT_EQ(textOfValue(static_cast<OVObject*>(employees->selectedObject())->valueForKey(*text("name")).get()), "Nora Neu");
}

// The user pop-up offers the database users and gives the selected employee the chosen one: Save
// stores it, and the employee is then the one of that user's log-on.
TEST_F(ContactsCompanyForms, TheUserPopUpGivesAnEmployeeTheDatabaseUserItLogsOnAs)
{
    // The user is saved through the log-on's own context before the form opens, so that it is
    // there to be offered.
    OVEditingContext& logOn = *controller->databaseConnection()->editingContext();
    insertObject(logOn, "_User_", {{"username", text("CLERK")}});
    logOn.saveChanges();
    ASSERT_TRUE(openContactsForm("Employees", "CONTACTS-EMPLOYEES"));
    OVDisplayGroup* employees = listOf("Contacts_Employee");
    ASSERT_TRUE(employees);
    auto& context = *employees->dataSource()->editingContext();
    auto popUps = viewsIn<PopUpButton>(*window);
    ASSERT_EQ(popUps.size(), 1u);
    PopUpButton& users = *popUps.front();
    std::vector<std::string> offered;
    // Entries with an empty title are left out, as they name no user.
    for (size_t index = 0; index < users.numberOfItems(); ++index)
        if (auto title = users.itemAtIndex(index)->title()->utf8(); !title.empty())
            offered.push_back(title);
    std::sort(offered.begin(), offered.end());
    // A separate log-on reads what is stored, not the objects the form holds in memory.
    auto later = readingLogOn();
    ASSERT_TRUE(later);
    std::vector<std::string> stored;
    auto storedUsers = later->editingContext()->objectsWithFetchSpecification(
        *OVFetchSpecification::fetchSpecificationWithEntityName(text("_User_").get(), nullptr, nullptr));
    for (const auto& user : storedUsers->elements())
        stored.push_back(valueText(static_cast<OVObject*>(user.get()), "username"));
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(offered, stored);
    // Two empty lists would also be equal, so the new user is looked for by name.
    ASSERT_NE(std::find(offered.begin(), offered.end(), "CLERK"), offered.end());

    EXPECT_FALSE(Contacts_Employee::employeeWithEditingContext(context, *text("CLERK")));
    click("New");
    Ref<OVObject> made = as<OVObject>(employees->selectedObject());
    ASSERT_TRUE(made);
    EXPECT_TRUE(employees->setSelectedObjectValue(text("Alt, Anna").get(), *text("person.name")));
    users.selectItemWithTitle(*text("CLERK"));
    // Choosing an item from code does not send the control's action as a user's choice does, so it
    // is sent by hand; endOfEvent then lets the form finish its work before the value is checked.
    users.sendAction(users.action(), users.target());
    endOfEvent();
    EXPECT_EQ(valueText(made.get(), "user.username"), "CLERK");
    click("Save");
    EXPECT_FALSE(context.hasChanges());
    later = readingLogOn();
    ASSERT_TRUE(later);
    // The name is given in lower case on purpose: "clerk" must find the user stored as "CLERK".
    auto found = Contacts_Employee::employeeWithEditingContext(*later->editingContext(), *text("clerk"));
    ASSERT_TRUE(found);
    EXPECT_EQ(valueText(found.get(), "name"), "Alt, Anna");
    // The two objects come from different editing contexts, so their primary keys are compared,
    // not their pointers.
    EXPECT_TRUE(::isEqual(found->primaryKey(), made->primaryKey()));

    // Another employee selected, the pop-up shows its own user: none; the first again, its user.
    click("New");
    auto* other = as<OVObject>(employees->selectedObject());
    ASSERT_TRUE(other);
    // Makes sure that New moved the selection; otherwise the checks below would look at the first
    // employee again.
    ASSERT_NE(other, made.get());
    EXPECT_EQ(valueText(other, "user.username"), "(nil)");
    EXPECT_NE(users.titleOfSelectedItem()->utf8(), "CLERK");
    employees->selectObject(made.get());
    endOfEvent();
    EXPECT_EQ(users.titleOfSelectedItem()->utf8(), "CLERK");
}
