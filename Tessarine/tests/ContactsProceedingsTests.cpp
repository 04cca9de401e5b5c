// Proceedings and their entries in the program: numbers drawn from the blob service on a free
// port, creditors and debitors dropped on a proceeding, entries locked after two days, and the
// journal with its resubmissions and its print; with a fixed clock (Wednesday, 10 June 2026,
// 10:00).

#include "Appterra/Printing/PrintManager.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Baserik/tests/ServiceProcess.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Objects/OVChangePropertyRule.h"
#include "Entavo/Objects/OVCustomClassProtocol.h"
#include "Facetta/Controls/GSTextField.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "TessarineBundle/Contacts/Logic/ContactsClock.h"
#include "Tessarine/tests/ContactsCalendarTestSupport.h"
#include "Tessarine/tests/ContactsFormTestSupport.h"

#include <algorithm>
#include <filesystem>

class ContactsProceedings : public ContactsFormTest {
protected:
    void SetUp() override
    {
        ASSERT_GT(service.port(), 0);
        ContactsFormTest::SetUp();
        clock.emplace(*calendarDay(2026, 6, 10, 10));
    }

    void TearDown() override
    {
        clock.reset();
        ContactsFormTest::TearDown();
    }

    // The Proceedings form from the menu; its context.
    OVEditingContext* openProceedings()
    {
        form = openContactsForm("Proceedings", "CONTACTS-PROCEEDINGS");
        listWindow = window;
        return form ? form->editingContext() : nullptr;
    }

    // New in the list; the proceeding made, whose viewer becomes the window looked into.
    Ref<OVObject> newProceeding()
    {
        window = listWindow;
        click("New");
        OVDisplayGroup* proceedings = listOf("Contacts_Proceeding");
        Ref<OVObject> made(proceedings ? as<OVObject>(proceedings->selectedObject()) : nullptr);
        for (const Ref<Window>& each : Application::sharedApplication().windows())
            if (each->isVisible() && buttonIn(*each, "Creditors"))
                window = each.get();
        EXPECT_NE(window, listWindow) << "the viewer opened";
        return made;
    }

    // The field of the viewer that takes drops.
    GSTextField* dropField() const
    {
        for (TextField* each : viewsIn<TextField>(*window))
            if (auto* field = as<GSTextField>(each); field && field->dragAndDropHandler())
                return field;
        return nullptr;
    }

    void drop(OVObject& object)
    {
        GSTextField* field = dropField();
        ASSERT_TRUE(field);
        auto pasteboard = Pasteboard::pasteboardWithName(*text("proceeding-drop"));
        auto type = text("OVObjectsPboardType");
        pasteboard->declareTypes(*Array::withObjects({type}), nullptr);
        pasteboard->setPropertyList(Array::withObjects({object.objectID()->stringRepresentation()}).get(), *type);
        field->dragAndDropHandler()->perform(Selector("textField:concludeDragWithPasteboard:forPboardType:"), {Ref<Object>(field), pasteboard, type});
        endOfEvent();
    }

    // A company with its debitor and creditor, saved.
    std::pair<Ref<OVObject>, Ref<OVObject>> accountsOf(OVEditingContext& context, const char* name)
    {
        auto company = insertObject(context, "Contacts_Company", {{"name", text(name)}});
        auto debitor = insertObject(context, "Contacts_Debitor", {{"contact", company}});
        auto creditor = insertObject(context, "Contacts_Creditor", {{"company", company}});
        context.saveChanges();
        return {debitor, creditor};
    }

    static std::string refusalOfSave(OVEditingContext& context)
    {
        try {
            context.saveChanges();
        } catch (const Exception& refusal) {
            return refusal.reason().utf8();
        }
        return {};
    }

    ServiceProcess service {BLOB_SERVICE_PROGRAM};
    ScopedUserDefault host {"BlobService_IPADDRESS", "127.0.0.1"_s};
    ScopedUserDefault port {"BlobService_PORT", Number::numberWithInt(service.port())};
    std::optional<ContactsClock::Fixed> clock;
    FBMarkupController* form = nullptr;
    Window* listWindow = nullptr;
};

// New proceedings draw the next numbers of the counter and their viewer is titled with them; one
// given a number keeps it. With the service stopped a new one stays without number (not "0"), its
// save is refused naming the counter and nothing is stored; once the service is back the save
// draws the number.
TEST_F(ContactsProceedings, NumbersAreDrawnFromTheServiceAndASaveWithoutOneIsRefused)
{
    OVEditingContext* context = openProceedings();
    ASSERT_TRUE(context);
    Ref<OVObject> first = newProceeding();
    ASSERT_TRUE(first);
    EXPECT_EQ(valueText(first.get(), "identification"), "1");
    EXPECT_EQ(window->title()->utf8(), "Proceeding 1");
    first->takeValueForKey(text("Zaunbau").get(), *text("name"));
    endOfEvent();
    EXPECT_EQ(window->title()->utf8(), "Proceeding 1 - Zaunbau") << "the title follows the change";
    Ref<OVObject> second = newProceeding();
    EXPECT_EQ(valueText(second.get(), "identification"), "2");
    auto given = context->createObjectForEntity(context->entityNamed(*text("Contacts_Proceeding"), false).get());
    given->takeValueForKey(text("P-7").get(), *text("identification"));
    context->insertObject(*given);
    EXPECT_EQ(valueText(given.get(), "identification"), "P-7");
    EXPECT_EQ(refusalOfSave(*context), "");
    EXPECT_EQ(storedTexts("Proceeding", "identification"), (std::vector<std::string> {"1", "2", "P-7"}));

    service.stop();
    Ref<OVObject> unnumbered = newProceeding();
    ASSERT_TRUE(unnumbered);
    EXPECT_EQ(valueText(unnumbered.get(), "identification"), "(nil)") << "no number, not 0";
    EXPECT_EQ(refusalOfSave(*context), "The counter Contacts_Proceeding gave no number: the proceeding was not saved.");
    EXPECT_EQ(storedTexts("Proceeding", "identification").size(), 3u);
    service.restart();
    EXPECT_EQ(refusalOfSave(*context), "");
    EXPECT_EQ(storedTexts("Proceeding", "identification"), (std::vector<std::string> {"1", "2", "3", "P-7"}));
}

// A creditor dropped on the contact field becomes the supplier, a debitor the customer; any other
// object beeps. Once saved the proceeding's contact is the supplier's company or the customer's
// contact.
TEST_F(ContactsProceedings, DroppedAccountsBecomeSupplierOrCustomer)
{
    OVEditingContext* context = openProceedings();
    ASSERT_TRUE(context);
    auto [debitor, creditor] = accountsOf(*context, "Holzhandel Berg");
    auto [otherDebitor, otherCreditor] = accountsOf(*context, "Sägewerk Tal");
    auto person = insertObject(*context, "Contacts_Person", {{"lastname", text("Müller")}});
    context->saveChanges();
    struct Case {
        const char* dropped;
        OVObject* object;
        const char* supplier;
        unsigned long beeps;
    };
    Ref<OVObject> bySupplier = newProceeding();
    ASSERT_TRUE(bySupplier);
    for (const Case& c : {Case {"creditor", creditor.get(), "Holzhandel Berg", 0}, Case {"another creditor", otherCreditor.get(), "Sägewerk Tal", 0},
             Case {"a person", person.get(), "Sägewerk Tal", 1}}) {
        SCOPED_TRACE(c.dropped);
        const unsigned long beeps = Application::beepCount();
        drop(*c.object);
        EXPECT_EQ(valueText(bySupplier.get(), "supplier.company.name"), c.supplier);
        EXPECT_EQ(valueText(bySupplier.get(), "customer"), "(nil)");
        EXPECT_EQ(Application::beepCount() - beeps, c.beeps);
    }
    Ref<OVObject> byCustomer = newProceeding();
    drop(*otherDebitor);
    EXPECT_EQ(valueText(byCustomer.get(), "customer.contact.name"), "Sägewerk Tal");
    EXPECT_EQ(refusalOfSave(*context), "");
    EXPECT_EQ(valueText(bySupplier.get(), "contact.name"), "Sägewerk Tal");
    EXPECT_EQ(valueText(byCustomer.get(), "contact.name"), "Sägewerk Tal");
}

// The change rules: while a supplier is set the customer may not change, and the other way round,
// with the framework's refusal text; the one set and the name stay free. (Super and power users,
// as ROOT is, change against the rules: the rules are asked here directly.)
TEST_F(ContactsProceedings, SupplierAndCustomerExcludeEachOther)
{
    OVEditingContext* context = openProceedings();
    ASSERT_TRUE(context);
    auto [debitor, creditor] = accountsOf(*context, "Holzhandel Berg");
    auto refusal = [](OVObject& proceeding, const char* key) {
        for (const auto& each : proceeding.changePropertyRules()->elements()) {
            Ref<String> message;
            if (static_cast<OVChangePropertyRule&>(*each).leaveForPropertyName(*text(key), proceeding, &message) && message)
                return message->utf8();
        }
        return std::string("allowed");
    };
    struct Case {
        const char* set;
        Ref<OVObject> account;
        const char* other;
    };
    for (const Case& c : {Case {"supplier", creditor, "customer"}, Case {"customer", debitor, "supplier"}}) {
        SCOPED_TRACE(c.set);
        auto proceeding = insertObject(*context, "Contacts_Proceeding");
        EXPECT_EQ(refusal(*proceeding, c.other), "allowed") << "nothing set yet";
        proceeding->takeValueForKey(c.account.get(), *text(c.set));
        EXPECT_NE(refusal(*proceeding, c.other), "allowed");
        EXPECT_NE(refusal(*proceeding, c.other).find(c.other), std::string::npos) << refusal(*proceeding, c.other);
        for (const char* free : {c.set, "name"})
            EXPECT_EQ(refusal(*proceeding, free), "allowed") << free;
        context->deleteObject(*proceeding);
    }
}

// The long description: the translated class name, the number and the name where they are set.
TEST_F(ContactsProceedings, TheLongDescriptionNamesWhatIsSet)
{
    OVEditingContext* context = openProceedings();
    ASSERT_TRUE(context);
    service.stop();
    struct Case {
        const char* identification;
        const char* name;
        const char* described;
        const char* shortDescribed;
    };
    for (const Case& c : {Case {nullptr, nullptr, "Proceeding", ""}, Case {"17", nullptr, "Proceeding 17", ""},
             Case {nullptr, "Dach", "Proceeding - Dach", "Dach"}, Case {"17", "Dach", "Proceeding 17 - Dach", "Dach"}}) {
        auto proceeding = insertObject(*context, "Contacts_Proceeding",
            {{"identification", c.identification ? Ref<Object>(text(c.identification)) : nullptr}, {"name", c.name ? Ref<Object>(text(c.name)) : nullptr}});
        EXPECT_EQ(valueText(proceeding.get(), "longDescription"), c.described);
        EXPECT_EQ(valueText(proceeding.get(), "shortDescription"), c.shortDescribed);
        context->deleteObject(*proceeding);
    }
}

class ContactsProceedingEntries : public ContactsProceedings {
protected:
    void SetUp() override
    {
        ContactsProceedings::SetUp();
        form = openContactsForm("Proceeding Entries", "CONTACTS-PROCEEDING-ENTRIES");
        ASSERT_TRUE(form);
        context = form->editingContext();
        contact = insertObject(*context, "Contacts_Company", {{"name", text("Holzhandel Berg")}});
        context->saveChanges();
    }

    // An entry of the contact created at the moment, saved; owned by the user unless given.
    Ref<OVObject> entry(const char* remark, Ref<Date> created, OVObject* owner = nullptr)
    {
        auto made = insertObject(*context, "Contacts_ProceedingEntry", {{"remark", text(remark)}});
        made->takeValueForKey(contact.get(), *text("backTo_Contact_proceedingEntries"));
        made->takeValueForKey(created.get(), *text("creation"));
        if (owner)
            made->takeValueForKey(owner, *text("owner"));
        context->saveChanges();
        return made;
    }

    // A resubmission of the entry due at the moment, saved.
    void resubmit(OVObject& entry, Ref<Date> due)
    {
        insertObject(*context, "TXSubmission", {{"targetId", entry.valueForKey(*text("txobjectId"))}, {"due", due}});
        context->saveChanges();
    }

    // The remarks the journal lists, sorted, each with its transient resubmission's day.
    std::vector<std::string> listed()
    {
        std::vector<std::string> remarks;
        for (const auto& each : listOf("Contacts_ProceedingEntry")->displayedObjects().elements()) {
            auto* shown = static_cast<OVObject*>(each.get());
            auto* submission = as<OVObject>(shown->iVarObjectForKey(*text("submission")).get());
            auto* due = submission ? as<Date>(submission->valueForKey(*text("due")).get()) : nullptr;
            remarks.push_back(valueText(shown, "remark") + (due ? " @" + due->descriptionWithCalendarFormat(*text("%d.%m."))->utf8() : ""));
        }
        std::sort(remarks.begin(), remarks.end());
        return remarks;
    }

    void search(const char* from, const char* to, bool submissionsOnly, bool mineOnly = false)
    {
        fieldLabelled("From:")->setStringValue(*text(from));
        fieldLabelled("To:")->setStringValue(*text(to));
        for (auto [title, on] : {std::pair {"Resubmissions only", submissionsOnly}, {"Mine only", mineOnly}})
            if (Button* button = buttonIn(*window, title))
                button->setState(on ? OnState : OffState);
            else
                ADD_FAILURE() << "no switch " << title;
        click("Search");
    }

    OVEditingContext* context = nullptr;
    Ref<OVObject> contact;
};

// A new entry grants its privilege bits. An entry made 47 hours ago may still change its remark
// and be deleted; at 49 hours its custom logic locks the remark (super and power users, as ROOT
// is, change it all the same: the logic is asked directly) and the deletion is refused naming the
// class.
TEST_F(ContactsProceedingEntries, AnEntryIsLockedAfterTwoDays)
{
    auto fresh = entry("Neu", ContactsClock::now());
    EXPECT_EQ(fresh->integerForKey(*text("privileges")) & 457, 457);
    const std::string entries = "SELECT COUNT(*) FROM C" + std::to_string(countInFile("SELECT TXCLASSID FROM TXCLASS WHERE NAME = 'ProceedingEntry'"));
    for (auto [hours, editable] : {std::pair {47, true}, {49, false}}) {
        SCOPED_TRACE(hours);
        auto made = entry("Angebot", ContactsClock::now()->dateByAddingYears(0, 0, 0, -hours, 0, 0));
        EXPECT_EQ(made->customInstance()->shouldChangeProperty(*text("remark"), *made), editable);
        EXPECT_TRUE(made->customInstance()->shouldChangeProperty(*text("backTo_Contact_proceedingEntries"), *made));
        const std::string day = made->dateForKey(*text("creation"))->dateWithTimeZone(nullptr)->descriptionWithCalendarFormat(*text("%d.%m.%Y"))->utf8();
        EXPECT_EQ(valueText(made.get(), "shortDescritpion"), "Entry " + day + " Holzhandel Berg");
        EXPECT_EQ(textOfValue(context->messageForDeletingObject(made.get(), false).get()), editable ? "(nil)" : "Contacts_ProceedingEntry can no longer be deleted!");
        EXPECT_EQ(context->deleteObject(*made), editable);
        context->saveChanges();
        EXPECT_EQ(countInFile(entries.c_str()), editable ? 1 : 2) << "the fresh entry and, at 49 hours, the locked one";
    }
}

// The journal: today's entries at first; a span of days lists the entries created in it, the same
// day as from and to that day's; with the resubmission switch the entries with a resubmission due
// in the span, or from now on without days, each carrying its resubmission; mine only leaves out
// the other user's.
TEST_F(ContactsProceedingEntries, TheJournalListsByCreationOrDueResubmission)
{
    ASSERT_TRUE(addDatabaseUsers(*databaseFile(), {{"BERT", "b"}}));
    // The form's context asks the program's for users.
    Ref<OVObject> user = controller->databaseConnection()->editingContext()->userForUserName(*text("BERT"));
    ASSERT_TRUE(user);
    Ref<OVObject> bert = context->objectForObjectID(*user->objectID());
    ASSERT_TRUE(bert);
    auto monday = entry("Montag", calendarDay(2026, 6, 8, 23, 59));
    auto tuesday = entry("Dienstag", calendarDay(2026, 6, 9, 0, 0));
    auto today = entry("Heute", calendarDay(2026, 6, 10, 8, 0));
    auto berts = entry("Bert heute", calendarDay(2026, 6, 10, 9, 0), bert.get());
    resubmit(*monday, calendarDay(2026, 6, 12, 9, 0));
    resubmit(*tuesday, calendarDay(2026, 6, 10, 9, 0));
    resubmit(*today, calendarDay(2026, 6, 20, 9, 0));
    resubmit(*berts, calendarDay(2026, 6, 10, 11, 0));

    form = openContactsForm("Proceeding Entries", "CONTACTS-PROCEEDING-ENTRIES");
    ASSERT_TRUE(form);
    EXPECT_EQ(fieldLabelled("From:")->stringValue()->utf8(), "10.06.2026");
    click("Search");
    EXPECT_EQ(listed(), (std::vector<std::string> {"Bert heute", "Heute"}));
    struct Case {
        const char* from;
        const char* to;
        bool submissions;
        bool mine;
        std::vector<std::string> listed;
    };
    for (const Case& c : {Case {"09.06.2026", "09.06.2026", false, false, {"Dienstag"}}, Case {"08.06.2026", "09.06.2026", false, false, {"Dienstag", "Montag"}},
             Case {"", "", false, true, {"Dienstag", "Heute", "Montag"}},
             Case {"", "", true, false, {"Bert heute @10.06.", "Heute @20.06.", "Montag @12.06."}},
             Case {"10.06.2026", "12.06.2026", true, false, {"Bert heute @10.06.", "Dienstag @10.06.", "Montag @12.06."}},
             Case {"", "10.06.2026", true, true, {"Dienstag @10.06."}}}) {
        SCOPED_TRACE(std::string(c.from) + "–" + c.to + (c.submissions ? " resubmissions" : "") + (c.mine ? " mine" : ""));
        search(c.from, c.to, c.submissions, c.mine);
        EXPECT_EQ(listed(), c.listed);
    }
}

// Print fills the journal's template with the span and the selected entries (pdflatex, read back
// by pdftotext).
TEST_F(ContactsProceedingEntries, TheSelectedEntriesArePrinted)
{
    auto monday = entry("Zaun prüfen", calendarDay(2026, 6, 8, 10));
    entry("Dach decken", calendarDay(2026, 6, 9, 10));
    resubmit(*monday, calendarDay(2026, 6, 15, 9, 0));
    search("08.06.2026", "09.06.2026", false);
    OVDisplayGroup* entries = listOf("Contacts_ProceedingEntry");
    ASSERT_EQ(entries->displayedObjects().count(), 2u);
    for (const auto& each : entries->displayedObjects().elements())
        if (valueText(static_cast<OVObject*>(each.get()), "remark") == "Zaun prüfen")
            entries->selectObject(each.get());
    const std::string printed = printedText(scratch("prints"), [&] { click("Print"); });
    for (const char* expected : {"08.06.2026", "09.06.2026", "Zaun prüfen", "Holzhandel Berg"})
        EXPECT_NE(printed.find(expected), std::string::npos) << expected << " in " << printed;
    EXPECT_EQ(printed.find("Dach decken"), std::string::npos) << "only the selected: " << printed;
}
