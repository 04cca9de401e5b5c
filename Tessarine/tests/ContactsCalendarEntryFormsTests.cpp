// The calendar's entry viewer, the appointment list's drops, the birthdays, an employee's
// vacations and illnesses and the to-do item forms in the program: viewers opened from the
// Appointments form of Forms → Calendar, with a fixed clock (Wednesday, 10 June 2026, 10:00).

#include "Appterra/Printing/PrintManager.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/MetaModel/TXClassDescription.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Facetta/Controls/GSTextField.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Containers/TabView.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Quarivo/FormViews/FormContainerView.h"
#include "Quarivo/FormViews/FormTableView.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "TessarineBundle/Contacts/Logic/ContactsClock.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"
#include "Tessarine/tests/ContactsCalendarTestSupport.h"
#include "Tessarine/tests/ContactsFormTestSupport.h"

#include <filesystem>

class ContactsCalendarEntryForms : public ContactsFormTest {
protected:
    void SetUp() override
    {
        ContactsFormTest::SetUp();
        clock.emplace(*calendarDay(2026, 6, 10, 10));
        form = openContactsForm("Appointments", "CONTACTS-APPOINTMENTS", "Calendar");
        ASSERT_TRUE(form) << "no Forms, Calendar, Appointments";
        listWindow = window;
        context = form->editingContext();
        anna = insertObject(*context, "Contacts_Employee", {{"person", person("Anna", "Adler")}, {"user", context->currentUser()}});
        bert = insertObject(*context, "Contacts_Employee", {{"person", person("Bert", "Brandt")}});
        context->saveChanges();
    }

    void TearDown() override
    {
        clock.reset();
        ContactsFormTest::TearDown();
    }

    Ref<Object> person(const char* firstname, const char* lastname)
    {
        return insertObject(*context, "Contacts_Person", {{"firstname", text(firstname)}, {"lastname", text(lastname)}});
    }

    Ref<OVObject> entry(const char* entityName, const char* subject, Ref<Date> day)
    {
        return insertObject(*context, entityName, {{"subject", text(subject)}, {"date", day}, {"employee", anna}});
    }

    // The object's viewer, opened by the Appointments form; its window becomes the one looked into.
    FBMarkupController* openViewer(OVObject& object)
    {
        window = listWindow;
        return openViewerFrom(*form, object);
    }

    // The controller the button's action goes to.
    Object* targetOf(const char* title)
    {
        Button* button = buttonIn(*window, title);
        if (!button || !button->target())
            ADD_FAILURE() << "no button " << title << " with a target";
        return button ? button->target() : nullptr;
    }

    // The table of the class in the file.
    std::string tableOf(const char* className) const
    {
        return "C" + std::to_string(countInFile((std::string("SELECT TXCLASSID FROM TXCLASS WHERE NAME = '") + className + "'").c_str()));
    }

    // The name of the meta class of the stored entry, read with SQLite directly.
    std::string storedClassName(OVObject& entry) const
    {
        auto rows = rowsInFile(*databaseFile(), ("SELECT K.NAME FROM " + tableOf("Event") + " E JOIN TXCLASS K ON K.TXCLASSID = E.TXCLASSID WHERE E.TXOBJECTID = "
                                                    + valueText(&entry, "txobjectId")).c_str());
        return rows.empty() ? "(none)" : rows[0].at(0);
    }

    // The fields of the window that take drops, in their order of the form.
    std::vector<GSTextField*> dropFields() const
    {
        std::vector<GSTextField*> fields;
        for (TextField* each : viewsIn<TextField>(*window))
            if (auto* field = as<GSTextField>(each); field && field->dragAndDropHandler())
                fields.push_back(field);
        return fields;
    }

    static Ref<Pasteboard> pasteboardOf(std::initializer_list<OVObject*> objects)
    {
        auto pasteboard = Pasteboard::pasteboardWithName(*text("calendar-drop"));
        auto type = text("OVObjectsPboardType");
        auto identities = MutableArray::array();
        for (OVObject* object : objects)
            identities->addObject(object->objectID()->stringRepresentation().get());
        pasteboard->declareTypes(*Array::withObjects({type}), nullptr);
        pasteboard->setPropertyList(identities.get(), *type);
        return pasteboard;
    }

    void dropOnField(GSTextField& field, std::initializer_list<OVObject*> objects)
    {
        field.dragAndDropHandler()->perform(
            Selector("textField:concludeDragWithPasteboard:forPboardType:"), {Ref<Object>(&field), pasteboardOf(objects), text("OVObjectsPboardType")});
        endOfEvent();
    }

    // The text of the field with the label, editable or not; "(no field)" without one.
    std::string fieldText(const char* label)
    {
        for (TextField* field : viewsIn<TextField>(*window))
            if (TextField* caption = labelOf(field); caption && caption != field && caption->stringValue()->utf8() == label)
                return field->stringValue()->utf8();
        return "(no field)";
    }

    // The titles of the visible windows.
    static std::vector<std::string> windowTitles()
    {
        std::vector<std::string> titles;
        for (const Ref<Window>& each : Application::sharedApplication().windows())
            if (each->isVisible())
                titles.push_back(each->title()->utf8());
        return titles;
    }

    // On the open viewer's Links page the object dropped twice (from another form) is linked
    // once from the owner, through the handler of that class, and stored with Save; the
    // viewer keeps its title; a double click on the link opens the object's viewer.
    void expectLinksPageLinksAndOpens(OVObject& owner, OVObject& object, const char* handlerClass, const char* viewerTitle)
    {
        auto tabs = viewsIn<TabView>(*window);
        ASSERT_EQ(tabs.size(), 1u) << "the viewer's pages";
        tabs.front()->selectTabViewItemAtIndex(1);
        endOfEvent();
        auto containers = viewsIn<FormContainerView>(*window);
        ASSERT_EQ(containers.size(), 1u) << "the container of the Links page";
        FormContainerView* container = containers.front();
        Object* handler = container->dragAndDropHandler();
        ASSERT_TRUE(handler && std::string(handler->className()) == handlerClass);
        OVDisplayGroup* links = container->displayGroup();
        ASSERT_TRUE(links);
        const Selector conclude("containerView:concludeDragWithPasteboard:forPboardType:");
        for (int drop = 0; drop < 2; ++drop)
            handler->perform(conclude, {Ref<Object>(container), pasteboardOf({&object}), text("OVObjectsPboardType")});
        ASSERT_EQ(links->allObjects().count(), 1u) << "linked once";
        const std::string name = valueText(&object, "name");
        EXPECT_EQ(textOfValue(links->allObjects().objectAtIndex(0)->valueForKeyPath(*text("backTo_TXObject_destinations.name")).get()), name);
        EXPECT_EQ(window->title()->utf8(), viewerTitle);
        click("Save");
        OVEditingContext* viewerContext = links->dataSource()->editingContext();
        EXPECT_FALSE(viewerContext->hasChanges()) << testing::PrintToString(messages);
        // The stored link leads from the owner to the object, asked from the list's context.
        auto stored = context->objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(&*text("TXRelation"),
            OVKeyValueQualifier::qualifierWithKey(*text("backToTXObjectsourcesId"), Selector("isEqualTo:"), owner.valueForKey(*text("txobjectId"))), nullptr));
        ASSERT_TRUE(stored);
        ASSERT_EQ(stored->count(), 1u);
        EXPECT_EQ(valueText(as<OVObject>(stored->objectAtIndex(0)), "backToTXObjectdestinationsId"), valueText(&object, "txobjectId"));

        const size_t windows = windowTitles().size();
        links->selectObject(links->allObjects().objectAtIndex(0));
        auto* target = dynamic_cast<FBContainerViewDoubleClickTarget*>(container->target());
        ASSERT_TRUE(target) << "the container's double click target";
        target->performDoubleActionsWithFlags(Number::numberWithUnsignedLongLong(0).get());
        endOfEvent();
        EXPECT_EQ(windowTitles().size(), windows + 1) << "the object's viewer";
        EXPECT_EQ(Application::sharedApplication().keyWindow()->title()->utf8(), name);
    }

    std::optional<ContactsClock::Fixed> clock;
    FBMarkupController* form = nullptr;
    Window* listWindow = nullptr;
    OVEditingContext* context = nullptr;
    Ref<OVObject> anna;
    Ref<OVObject> bert;
};

// The viewer is titled with the entry's kind and puts the cursor into the subject, for a vacation
// into its last day.
TEST_F(ContactsCalendarEntryForms, TheEntryViewerIsTitledByKindAndFocusesByKind)
{
    struct Case {
        const char* entity;
        const char* title;
        const char* focusedLabel;
    };
    const Case cases[] = {
        {"Contacts_Appointment", "Appointment", "Subject:"},
        {"Contacts_Memo", "Memo", "Subject:"},
        {"Contacts_Holiday", "Vacation", "To:"},
        {"Contacts_Illness", "Illness", "Subject:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entity);
        auto shown = entry(c.entity, "Dentist", calendarDay(2026, 6, 12));
        context->saveChanges();
        ASSERT_TRUE(openViewer(*shown));
        EXPECT_EQ(window->title()->utf8(), c.title);
        TextField* expected = fieldLabelled(c.focusedLabel);
        ASSERT_TRUE(expected);
        Responder* focused = window->firstResponder();
        EXPECT_TRUE(focused == expected || (focused && focused->nextResponder() == expected)) << "the cursor is in " << c.focusedLabel;
        window->close();
        endOfEvent();
    }
}

// Only a memo becomes an appointment, and stays one when read back from the file.
TEST_F(ContactsCalendarEntryForms, OnlyAMemoIsMadeAnAppointment)
{
    struct Case {
        const char* entity;
        const char* after;
    };
    for (const Case& c : {Case {"Contacts_Memo", "Contacts_Appointment"}, Case {"Contacts_Meeting", "Contacts_Meeting"},
             Case {"Contacts_Holiday", "Contacts_Holiday"}}) {
        SCOPED_TRACE(c.entity);
        auto shown = entry(c.entity, "Call back", calendarDay(2026, 6, 12));
        context->saveChanges();
        auto* viewer = openViewer(*shown);
        ASSERT_TRUE(viewer);
        click("Make appointment");
        EXPECT_EQ(shown->entity()->name()->utf8(), c.after);
        EXPECT_EQ("Contacts_" + valueText(shown.get(), "class.name"), c.after) << "the meta class follows the entity";
        click("Save");
        EXPECT_FALSE(context->hasChanges());
        EXPECT_EQ("Contacts_" + storedClassName(*shown), c.after);
        window->close();
        endOfEvent();
    }
}

// Reminder asks for the resubmission panel on the entry's day, ALERT_MINUTES before its time.
TEST_F(ContactsCalendarEntryForms, TheReminderIsAskedForBeforeTheEntry)
{
    ScopedUserDefault alert("ALERT_MINUTES", Number::numberWithInt(30).get());
    auto review = entry("Contacts_Appointment", "Review", calendarDay(2026, 6, 12));
    review->takeValueForKey(calendarDay(2026, 6, 12, 9).get(), *text("time"));
    context->saveChanges();
    ASSERT_TRUE(openViewer(*review));
    std::vector<std::string> asked;
    ObserverToken resubmit = NotificationCenter::defaultCenter().observe(&ObjectBrowserViewOpenResubmitNotification, nullptr, [&](Notification& note) {
        auto stamp = [&](const char* key, const char* format) {
            auto* date = as<Date>(note.userInfo()->objectForKey(key));
            return date ? date->dateWithTimeZone(nullptr)->descriptionWithCalendarFormat(*text(format))->utf8() : std::string("none");
        };
        EXPECT_TRUE(::isEqual(note.userInfo()->objectForKey("objectID"), review->objectID()));
        asked.push_back(stamp("date", "%d.%m.%Y") + " " + stamp("time", "%H:%M"));
    });
    click("Reminder");
    EXPECT_EQ(asked, std::vector<std::string> {"12.06.2026 08:30"});
}

// Other place makes a locality of the entry's own and opens the window of its address, whose
// edits the viewer shows at once; No other place takes it away again. A contact's address dropped
// on the street lends the entry its location, which going back leaves with the contact.
TEST_F(ContactsCalendarEntryForms, TheAlternateLocationIsMadeOpenedAndRemoved)
{
    auto visit = entry("Contacts_Appointment", "Visit", calendarDay(2026, 6, 15));
    auto companyLocation = insertObject(*context, "Contacts_Location", {{"street", text("Am Markt 1")}});
    auto company = insertObject(*context, "Contacts_Company", {{"name", text("Oberhausen GmbH")}, {"location", companyLocation}});
    context->saveChanges();
    // The table is made with the first locality.
    const long long localities = std::max(0LL, countInFile(("SELECT COUNT(*) FROM " + tableOf("Locality")).c_str()));
    ASSERT_TRUE(openViewer(*visit));

    const size_t windows = windowTitles().size();
    Window* viewerWindow = window;
    click("Other place");
    auto* location = as<OVObject>(nilForNull(visit->valueForKey(*text("alternateLocation")).get()));
    ASSERT_TRUE(location);
    EXPECT_NE(location, companyLocation.get());
    auto titles = windowTitles();
    EXPECT_EQ(titles.size(), windows + 1) << "the address window opened";
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Other place"), titles.end()) << testing::PrintToString(titles);
    Window* addressWindow = Application::sharedApplication().keyWindow();
    ASSERT_TRUE(addressWindow && addressWindow != viewerWindow);
    window = addressWindow;
    for (auto [label, typed] : {std::pair {"Street:", "Hafenstraße 3"}, {"ZIP:", "20457"}, {"City:", "Hamburg"}}) {
        TextField* field = fieldLabelled(label);
        ASSERT_TRUE(field) << label;
        window->makeFirstResponder(field);
        postText(*window, QString::fromUtf8(typed));
        deliverPostedInput();
    }
    window->makeFirstResponder(nullptr);
    endOfEvent();
    EXPECT_EQ(valueText(location, "street"), "Hafenstraße 3");
    EXPECT_EQ(valueText(location, "zip"), "20457");
    window = viewerWindow;
    EXPECT_EQ(fieldText("Street:"), "Hafenstraße 3") << "the viewer shows the address as it is written";
    EXPECT_EQ(fieldText("City:"), "Hamburg");
    click("Save");
    EXPECT_FALSE(context->hasChanges()) << testing::PrintToString(messages);
    EXPECT_EQ(countInFile(("SELECT COUNT(*) FROM " + tableOf("Locality")).c_str()), localities + 1);

    click("No other place");
    EXPECT_FALSE(nilForNull(visit->valueForKey(*text("alternateLocation")).get()));
    click("Save");
    EXPECT_EQ(countInFile(("SELECT COUNT(*) FROM " + tableOf("Locality")).c_str()), localities)
        << "the entry's own locality went with it";

    auto fields = dropFields();
    ASSERT_EQ(fields.size(), 3u) << "contact, street and city take drops";
    dropOnField(*fields[1], {company.get()});
    EXPECT_EQ(nilForNull(visit->valueForKey(*text("alternateLocation")).get()), companyLocation.get());
    EXPECT_EQ(fieldText("Street:"), "Am Markt 1");
    click("No other place");
    click("Save");
    EXPECT_FALSE(context->hasChanges());
    EXPECT_TRUE(context->objectWithPrimaryKey(company->primaryKey().get(), *text("Contacts_Company"))) << "the contact stays";
    EXPECT_EQ(nilForNull(company->valueForKey(*text("location")).get()), companyLocation.get());
}

// A contact dropped on the contact field becomes the entry's contact, an employee stands for its
// person; what is neither beeps, and the street and city take contacts only.
TEST_F(ContactsCalendarEntryForms, DropsOnTheFieldsTakeContactsAndBeepOtherwise)
{
    auto visit = entry("Contacts_Appointment", "Visit", calendarDay(2026, 6, 15));
    auto company = insertObject(*context, "Contacts_Company", {{"name", text("Oberhausen GmbH")}});
    auto locality = insertObject(*context, "Contacts_Locality", {{"name", text("Depot")}});
    context->saveChanges();
    ASSERT_TRUE(openViewer(*visit));
    auto fields = dropFields();
    ASSERT_EQ(fields.size(), 3u);
    auto* annasPerson = as<OVObject>(anna->valueForKey(*text("person")).get());
    struct Case {
        const char* what;
        size_t field;
        OVObject* dropped;
        Object* contact;
        int beeps;
    };
    const Case cases[] = {
        {"a company", 0, company.get(), company.get(), 0},
        {"an employee stands for its person", 0, anna.get(), annasPerson, 0},
        {"a locality is no contact", 0, locality.get(), annasPerson, 1},
        {"an employee on the street", 1, anna.get(), annasPerson, 1},
        {"a locality on the city", 2, locality.get(), annasPerson, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const unsigned long beeps = Application::beepCount();
        dropOnField(*fields[c.field], {c.dropped});
        EXPECT_EQ(Application::beepCount() - beeps, static_cast<unsigned long>(c.beeps));
        EXPECT_EQ(nilForNull(visit->valueForKey(*text("contact")).get()), c.contact);
    }
    EXPECT_FALSE(nilForNull(visit->valueForKey(*text("alternateLocation")).get())) << "nothing lent its location";
    EXPECT_EQ(fieldText("Contact:"), valueText(annasPerson, "name"));
}

// The viewer's Links page: an object dropped there from another form is linked from the entry
// (an appointment's links like any other entry's), stored with the save and linked only once; a
// double click on the link opens the linked object's viewer.
TEST_F(ContactsCalendarEntryForms, TheLinksPageLinksDroppedObjectsAndOpensThem)
{
    auto visit = entry("Contacts_Appointment", "Visit", calendarDay(2026, 6, 15));
    auto company = insertObject(*context, "Contacts_Company", {{"name", text("Oberhausen GmbH")}});
    context->saveChanges();
    ASSERT_TRUE(openViewer(*visit));
    expectLinksPageLinksAndOpens(*visit, *company, "Contacts_EventLinksController", "Appointment");
}

// Print typesets the entry through its template with pdflatex.
TEST_F(ContactsCalendarEntryForms, TheEntryIsPrinted)
{
    const std::string printFolder = scratch("prints");
    std::filesystem::create_directories(printFolder);
    PrintManager::setSuppressOpenFile(true);
    PrintManager::setTempDir(String::withUTF8(printFolder).get());
    auto review = entry("Contacts_Appointment", "Quartalsbericht", calendarDay(2026, 6, 12));
    review->takeValueForKey(calendarDay(2026, 6, 12, 9, 30).get(), *text("time"));
    context->saveChanges();
    ASSERT_TRUE(openViewer(*review));
    click("Print");
    const std::string printed = outputOf("/usr/bin/pdftotext", printFolder + "/output.pdf");
    PrintManager::setTempDir(nullptr);
    PrintManager::setSuppressOpenFile(false);
    for (const char* expected : {"Quartalsbericht", "12.06.2026", "09:30", "Adler, Anna"})
        EXPECT_NE(printed.find(expected), std::string::npos) << expected << " in " << printed;
}

// Contacts dropped onto the appointment list: the last becomes the selected entry's contact.
TEST_F(ContactsCalendarEntryForms, ContactsDroppedOnTheAppointmentListBecomeTheContact)
{
    auto visit = entry("Contacts_Appointment", "Visit", calendarDay(2026, 6, 15));
    auto first = insertObject(*context, "Contacts_Company", {{"name", text("Erste GmbH")}});
    auto last = insertObject(*context, "Contacts_Company", {{"name", text("Letzte AG")}});
    context->saveChanges();
    click("Search");
    OVDisplayGroup* entries = listOf("Contacts_Event");
    ASSERT_TRUE(entries);
    ASSERT_TRUE(entries->selectObject(visit.get()));
    FormTableView* table = nullptr;
    for (FormTableView* each : viewsIn<FormTableView>(*window))
        if (each->displayGroup() == entries)
            table = each;
    ASSERT_TRUE(table && table->dragAndDropHandler()) << "the list takes drops";
    Object* handler = table->dragAndDropHandler();
    auto names = handler->perform(Selector("acceptedEntityNamesInTableView:"), {Ref<Object>(table)});
    auto* accepted = as<Array>(names.get());
    ASSERT_TRUE(accepted && accepted->count() == 1);
    EXPECT_EQ(textOfValue(accepted->lastObject()), "Contacts_Contact");
    handler->perform(Selector("tableView:concludeDragWithObjectIDs:forEntiytName:"),
        {Ref<Object>(table), Array::withObjects({Ref<Object>(first->objectID()), Ref<Object>(last->objectID())}), text("Contacts_Contact")});
    EXPECT_EQ(nilForNull(visit->valueForKey(*text("contact")).get()), last.get());
}

// A person dropped on the birthdays becomes the selected birthday's person, the last of several;
// a company changes nothing.
TEST_F(ContactsCalendarEntryForms, APersonDroppedOnABirthdayBecomesItsPerson)
{
    auto birthday = entry("Contacts_Birthday", "Geburtstag", calendarDay(1980, 7, 1));
    auto carla = person("Carla", "Conrad");
    auto dora = person("Dora", "Dietz");
    auto company = insertObject(*context, "Contacts_Company", {{"name", text("Oberhausen GmbH")}});
    context->saveChanges();
    FBMarkupController* birthdays = openContactsForm("Birthdays", "CONTACTS-BIRTHDAYS", "Calendar");
    ASSERT_TRUE(birthdays);
    OVDisplayGroup* list = listOf("Contacts_Birthday");
    ASSERT_TRUE(list);
    FormTableView* table = viewsIn<FormTableView>(*window).front();
    ASSERT_TRUE(table->dragAndDropHandler());
    OVEditingContext* own = list->dataSource()->editingContext();
    Ref<OVObject> shown = own->objectWithPrimaryKey(birthday->primaryKey().get(), *text("Contacts_Birthday"));
    ASSERT_TRUE(list->selectObject(shown.get()));
    auto drop = [&](std::initializer_list<OVObject*> objects) {
        table->dragAndDropHandler()->perform(Selector("tableView:concludeDragWithPasteboard:forPboardType:"),
            {Ref<Object>(table), pasteboardOf(objects), text("OVObjectsPboardType")});
    };
    drop({company.get()});
    EXPECT_FALSE(nilForNull(shown->valueForKey(*text("person")).get()));
    drop({static_cast<OVObject*>(carla.get()), static_cast<OVObject*>(dora.get())});
    EXPECT_EQ(valueText(shown.get(), "person.name"), valueText(static_cast<OVObject*>(dora.get()), "name"));
    click("Save");
    EXPECT_FALSE(own->hasChanges());
}

// The employee's viewer lists vacations by their last day and illnesses by their first, from the
// first of January on, each on a page of its own, fetched again when the page is shown; the year
// pop-up of 2026 runs from 2021 to 2026 and counts the working days of illness of the chosen
// year; Recalculate fills the remaining vacation.
TEST_F(ContactsCalendarEntryForms, TheEmployeeViewerListsAbsencesFromTheYearOnAndCountsIllness)
{
    auto absence = [&](const char* entity, const char* subject, Ref<Date> from, Ref<Date> to) {
        insertObject(*context, entity, {{"subject", text(subject)}, {"date", from}, {"toDate", to}, {"employee", anna}});
    };
    absence("Contacts_Holiday", "Winter", calendarDay(2025, 12, 29), calendarDay(2026, 1, 5));

    absence("Contacts_Holiday", "Summer 2025", calendarDay(2025, 7, 1), calendarDay(2025, 7, 10));
    absence("Contacts_Illness", "Flu", calendarDay(2026, 2, 2), calendarDay(2026, 2, 4));
    absence("Contacts_Illness", "Cold", calendarDay(2025, 11, 3), calendarDay(2025, 11, 3));
    insertObject(*context, "Contacts_Holiday", {{"subject", text("Bert's")}, {"date", calendarDay(2026, 3, 2)}, {"employee", bert}});
    // An approved vacation counts against the entitlement.
    auto vacations = context->objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(text("Contacts_Holiday").get(), nullptr, nullptr));
    for (const auto& each : vacations->elements())
        if (valueText(static_cast<OVObject*>(each.get()), "subject") == "Winter")
            static_cast<OVObject*>(each.get())->takeValueForKey(context->currentUser().get(), *text("approvedBy"));
    anna->takeValueForKey(Number::numberWithInt(30).get(), *text("vacationEntitlement"));
    anna->takeValueForKey(Number::numberWithInt(2026).get(), *text("remainingVacationEntitlementCurrentYear"));
    context->saveChanges();
    ASSERT_TRUE(openViewer(*anna));
    auto listed = [&](const char* entity) {
        std::vector<std::string> subjects;
        if (OVDisplayGroup* group = listOf(entity))
            for (const auto& each : group->displayedObjects().elements())
                subjects.push_back(valueText(static_cast<OVObject*>(each.get()), "subject"));
        std::sort(subjects.begin(), subjects.end());
        return subjects;
    };
    EXPECT_EQ(listed("Contacts_Holiday"), std::vector<std::string> {"Winter"});
    EXPECT_EQ(listed("Contacts_Illness"), std::vector<std::string> {"Flu"});

    // The viewer's pages, the first shown; a page is chosen as a person clicks its tab.
    auto tabViews = viewsIn<TabView>(*window);
    ASSERT_EQ(tabViews.size(), 1u);
    TabView& pages = *tabViews.front();
    std::vector<std::string> labels;
    for (const Ref<TabViewItem>& item : pages.tabViewItems())
        labels.push_back(item->label()->utf8());
    ASSERT_EQ(labels, (std::vector<std::string> {"Employee", "Vacations", "Illnesses"}));
    EXPECT_EQ(pages.selectedTabViewItem(), pages.tabViewItems().front().get());
    auto showPage = [&](size_t index) {
        ASSERT_TRUE(pages.selectTabViewItem(pages.tabViewItems()[index].get()));
        endOfEvent();
    };

    showPage(1);
    TextField* vacationsFrom = fieldLabelled("Vacations from:");
    ASSERT_TRUE(vacationsFrom);
    EXPECT_EQ(vacationsFrom->stringValue()->utf8(), "01.01.2026");
    vacationsFrom->setStringValue(*text("01.01.2025"));
    vacationsFrom->sendAction(vacationsFrom->action(), vacationsFrom->target());
    EXPECT_EQ(listed("Contacts_Holiday"), (std::vector<std::string> {"Summer 2025", "Winter"}));
    vacationsFrom->setStringValue(*text(""));
    vacationsFrom->sendAction(vacationsFrom->action(), vacationsFrom->target());
    EXPECT_EQ(listed("Contacts_Holiday"), (std::vector<std::string> {"Summer 2025", "Winter"})) << "Bert's stays his";

    showPage(2);
    auto popUps = viewsIn<PopUpButton>(*window);
    ASSERT_EQ(popUps.size(), 1u);
    std::vector<std::string> years;
    for (const auto& title : popUps.front()->itemTitles())
        years.push_back(title->utf8());
    EXPECT_EQ(years, (std::vector<std::string> {"2021", "2022", "2023", "2024", "2025", "2026"}));
    EXPECT_EQ(popUps.front()->titleOfSelectedItem()->utf8(), "2026");
    EXPECT_EQ(fieldText("Days of illness:"), "3") << "Monday to Wednesday";
    popUps.front()->selectItemAtIndex(4);
    popUps.front()->sendAction(popUps.front()->action(), popUps.front()->target());
    EXPECT_EQ(fieldText("Days of illness:"), "1");

    // An illness stored since is listed once its page is shown again.
    showPage(1);
    absence("Contacts_Illness", "Migraine", calendarDay(2026, 3, 10), calendarDay(2026, 3, 10));
    context->saveChanges();
    endOfEvent();
    EXPECT_EQ(listed("Contacts_Illness"), std::vector<std::string> {"Flu"}) << "not fetched again yet";
    showPage(2);
    EXPECT_EQ(listed("Contacts_Illness"), (std::vector<std::string> {"Flu", "Migraine"}));

    showPage(1);
    anna->takeValueForKey(nullptr, *text("remainingVacationEntitlementForCurrentYear"));
    click("Recalculate");
    auto* remaining = as<Number>(nilForNull(anna->valueForKey(*text("remainingVacationEntitlementForCurrentYear")).get()));
    ASSERT_TRUE(remaining);
    // 30 days less the Winter vacation's working days in 2026 (no public holidays are kept):
    // 1, 2 and 5 January.
    EXPECT_EQ(remaining->intValue(), 27);
}

class ContactsToDoForms : public ContactsCalendarEntryForms {
protected:
    void SetUp() override
    {
        ContactsCalendarEntryForms::SetUp();
        ASSERT_TRUE(addDatabaseUsers(*databaseFile(), {{"BERT", "b"}}));
        // The form's context asks the program's for users.
        Ref<OVObject> user = controller->databaseConnection()->editingContext()->userForUserName(*text("BERT"));
        ASSERT_TRUE(user);
        bertsUser = context->objectForObjectID(*user->objectID());
        ASSERT_TRUE(bertsUser);
        bert->takeValueForKey(bertsUser.get(), *text("user"));
        context->saveChanges();
    }

    Ref<OVObject> item(const char* subject, OVObject& employee, OVObject* owner, Ref<Date> created, int completion = 0)
    {
        auto made = insertObject(*context, "Contacts_ToDoItem", {{"subject", text(subject)}, {"employee", Ref<Object>(&employee)}});
        made->takeValueForKey(owner, *text("owner"));
        made->takeValueForKey(created.get(), *text("creation"));
        made->takeValueForKey(Number::numberWithInt(completion).get(), *text("completion"));
        return made;
    }

    Ref<OVObject> bertsUser;
};

// The manager lists the items of the last two months that the user owns or must do; done ones
// only with the switch, of one employee when chosen; it prints the list.
TEST_F(ContactsToDoForms, TheManagerListsTheUsersItemsOfTwoMonths)
{
    OVObject* root = context->currentUser().get();
    item("Owned, Bert's", *bert, root, calendarDay(2026, 6, 1));
    item("Anna's to do", *anna, bertsUser.get(), calendarDay(2026, 4, 20));
    item("Too old", *anna, root, calendarDay(2026, 4, 9));
    item("Done", *anna, root, calendarDay(2026, 6, 2), 4);
    item("Nobody's concern", *bert, bertsUser.get(), calendarDay(2026, 6, 3));
    context->saveChanges();
    ASSERT_TRUE(openContactsForm("To-Do Items", "CONTACTS-TODO-ITEMS", "Calendar"));
    EXPECT_EQ(fieldLabelled("From:")->stringValue()->utf8(), "10.04.2026");
    auto listed = [&] {
        std::vector<std::string> subjects;
        for (const auto& each : listOf("Contacts_ToDoItem")->displayedObjects().elements())
            subjects.push_back(valueText(static_cast<OVObject*>(each.get()), "subject"));
        std::sort(subjects.begin(), subjects.end());
        return subjects;
    };
    EXPECT_EQ(listed(), (std::vector<std::string> {"Anna's to do", "Owned, Bert's"}));
    click("Also completed");
    EXPECT_EQ(listed(), (std::vector<std::string> {"Anna's to do", "Done", "Owned, Bert's"}));
    OVDisplayGroup* employees = listOf("Contacts_Employee");
    ASSERT_TRUE(employees);
    for (const auto& each : employees->displayedObjects().elements())
        if (contactsSameRow(each.get(), bert.get()))
            employees->selectObject(each.get());
    EXPECT_EQ(listed(), std::vector<std::string> {"Owned, Bert's"});

    const std::string printed = printedText(scratch("prints"), [&] { click("Print"); });
    for (const char* expected : {"Owned, Bert", "Brandt, Bert", "10.04.2026", "0%"})
        EXPECT_NE(printed.find(expected), std::string::npos) << expected << " in " << printed;
    EXPECT_EQ(printed.find("Anna's to do"), std::string::npos) << printed;
}

// A new item from the manager is the user's, 0% done, its viewer shows the owner's employee and
// has the cursor in the empty subject. Hand on: to another employee a resubmission due now for
// that employee's user, stored with the save; to the own employee the request for the
// resubmission panel, tomorrow at 9:00; to nobody a beep.
TEST_F(ContactsToDoForms, ANewItemIsHandedOnToAnotherEmployeeOrResubmittedToOneself)
{
    ASSERT_TRUE(openContactsForm("To-Do Items", "CONTACTS-TODO-ITEMS", "Calendar"));
    Window* managerWindow = window;
    click("New To-Do");
    Ref<OVObject> made(as<OVObject>(listOf("Contacts_ToDoItem")->selectedObject()));
    ASSERT_TRUE(made);
    EXPECT_EQ(valueText(made.get(), "completionString"), "0%");
    EXPECT_EQ(valueText(made.get(), "employee.name"), "Adler, Anna");
    for (const Ref<Window>& each : Application::sharedApplication().windows())
        if (each->isVisible() && buttonIn(*each, "Hand on"))
            window = each.get();
    ASSERT_NE(window, managerWindow) << "the item's viewer opened: " << testing::PrintToString(windowTitles());
    NotificationCenter::defaultCenter().postNotificationName(WindowDidBecomeKeyNotification, window);
    endOfEvent();
    TextField* subject = fieldLabelled("Subject:");
    ASSERT_TRUE(subject);
    Responder* focused = window->firstResponder();
    EXPECT_TRUE(focused == subject || (focused && focused->nextResponder() == subject)) << "the cursor is in the subject";
    subject->setStringValue(*text("Angebot schreiben"));
    made->takeValueForKey(text("Angebot schreiben").get(), *text("subject"));
    click("Save");
    OVEditingContext* own = made->editingContext();
    ASSERT_FALSE(own->hasChanges());

    OVDisplayGroup* employees = listOf("Contacts_Employee");
    ASSERT_TRUE(employees);
    EXPECT_TRUE(contactsSameRow(employees->selectedObject(), anna.get())) << "the owner's employee is chosen";
    std::vector<std::string> asked;
    ObserverToken resubmit = NotificationCenter::defaultCenter().observe(&ObjectBrowserViewOpenResubmitNotification, nullptr, [&](Notification& note) {
        auto stamp = [&](const char* key, const char* format) {
            auto* date = as<Date>(note.userInfo()->objectForKey(key));
            return date ? date->dateWithTimeZone(nullptr)->descriptionWithCalendarFormat(*text(format))->utf8() : std::string("none");
        };
        asked.push_back(stamp("date", "%d.%m.%Y %H:%M") + " " + stamp("time", "%d.%m.%Y %H:%M"));
    });
    click("Hand on");
    EXPECT_EQ(asked, std::vector<std::string> {"11.06.2026 00:00 10.06.2026 09:00"});
    EXPECT_FALSE(own->hasChanges()) << "no submission for oneself";

    const long long stored = countInFile("SELECT COUNT(*) FROM TXSUBMISSION");
    for (const auto& each : employees->displayedObjects().elements())
        if (contactsSameRow(each.get(), bert.get()))
            employees->selectObject(each.get());
    click("Hand on");
    EXPECT_EQ(asked.size(), 1u);
    click("Save");
    ASSERT_EQ(countInFile("SELECT COUNT(*) FROM TXSUBMISSION"), stored + 1);
    auto rows = rowsInFile(*databaseFile(), "SELECT TARGETID, DUE, OWNERID FROM TXSUBMISSION ORDER BY TXSUBMISSIONID DESC LIMIT 1");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], valueText(made.get(), "txobjectId"));
    EXPECT_NEAR(std::stod(rows[0][1]), calendarDay(2026, 6, 10, 10)->timeIntervalSince1970(), 1) << "due now";
    EXPECT_EQ(rows[0][2], valueText(bertsUser.get(), "userId"));

    employees->clearSelection();
    const unsigned long beeps = Application::beepCount();
    click("Hand on");
    EXPECT_EQ(Application::beepCount(), beeps + 1);
    EXPECT_FALSE(own->hasChanges());
}

// The item's viewer is the container of its links: an object dropped on its Links page is linked
// from the item and stored with it, and a double click opens the object's viewer.
TEST_F(ContactsToDoForms, TheItemsLinksPageLinksDroppedObjectsAndOpensThem)
{
    auto offer = item("Angebot schreiben", *anna, context->currentUser().get(), calendarDay(2026, 6, 1));
    auto company = insertObject(*context, "Contacts_Company", {{"name", text("Oberhausen GmbH")}});
    context->saveChanges();
    ASSERT_TRUE(openViewer(*offer));
    expectLinksPageLinksAndOpens(*offer, *company, "Contacts_ToDoItemController", "Angebot schreiben");
}

// The Entries list of an item's viewer holds that item's entries only, and an entry added there is
// stored among the item's entries (made over every entry, it neither showed the item's own nor
// gave a new one its item).
TEST_F(ContactsToDoForms, TheViewersEntriesAreTheItemsOwnAndANewOneIsStoredWithIt)
{
    auto offer = item("Angebot schreiben", *anna, context->currentUser().get(), calendarDay(2026, 6, 1));
    auto other = item("Rechnung prüfen", *bert, context->currentUser().get(), calendarDay(2026, 6, 2));
    for (auto [owner, entryText] : {std::pair {offer.get(), "Entwurf fertig"}, {other.get(), "Betrag falsch"}}) {
        auto entry = insertObject(*context, "Contacts_ToDoItemEntry", {{"text", text(entryText)}});
        owner->addObjectToBothSidesOfRelationshipWithKey(entry.get(), *text("entries"));
    }
    context->saveChanges();
    ASSERT_TRUE(openViewer(*offer));
    OVDisplayGroup* entries = listOf("Contacts_ToDoItemEntry");
    ASSERT_TRUE(entries);
    endOfEvent();
    std::vector<std::string> listed;
    for (const auto& each : entries->displayedObjects().elements())
        listed.push_back(valueText(static_cast<OVObject*>(each.get()), "text"));
    EXPECT_EQ(listed, std::vector<std::string> {"Entwurf fertig"});

    ASSERT_TRUE(entries->insert());
    ASSERT_TRUE(entries->setSelectedObjectValue(text("Versandt").get(), *text("text")));
    click("Save");
    EXPECT_EQ(storedTextsOfRelated(*offer, "entries", "text"), (std::vector<std::string> {"Entwurf fertig", "Versandt"}));
    EXPECT_EQ(storedTextsOfRelated(*other, "entries", "text"), std::vector<std::string> {"Betrag falsch"});
}
