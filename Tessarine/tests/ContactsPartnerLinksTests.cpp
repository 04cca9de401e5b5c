// The small entities linking contacts, on a real SQLite file with the module's logic and the blob
// service program: company contacts and associates named by their persons and contacts, contact
// classes following their profit centre's business, e-mail links taking the mail with the last
// one, and the role "NAKMember".

#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Objekto/Objects/OVObjectExtension.h"
#include "Platform/Core/Values/Data.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"
#include "Tessarine/tests/ContactsBlobServiceSupport.h"
#include "Tessarine/tests/ContactsModuleTestSupport.h"

#include <vector>

// Checks values and deletions that the module's logic derives from links between contacts. The
// tests change objects in the shared context, often check the derived value there at once, then
// save and read the row again through storedObject(), whose separate log-on shows what reached the
// file and not what the context still holds in memory. The e-mail tests build on the same fixture
// and add a blob service, because a mail has contents there besides its row.
class ContactsPartnerLinks : public ContactsLoggedOnTest {
protected:
    // The stored object of the entity with the key, read in a log-on of its own (kept until the
    // next read); nil when gone.
    Ref<OVObject> storedObject(const char* entityName, Object* key)
    {
        // A new log-on replaces the one before, so an object from an earlier call must not be used
        // after this one. The replacement happens even when the key is null and nothing is
        // returned.
        reading = logOnWithApplication();
        if (!reading || !key)
            return nullptr;
        return reading->editingContext()->objectWithPrimaryKey(key, *text(entityName));
    }

    Ref<OVDatabaseConnection> reading;
};

TEST_F(ContactsPartnerLinks, CompanyContactsAndAssociatesAreNamedByTheirPersonsAndContacts)
{
    auto buyer = insertRow(*context, "Contacts_PersonCategory", {{"name", text("Buyer")}});
    auto owner = insertRow(*context, "Contacts_PersonCategory", {{"name", text("Owner")}});
    struct Case {
        const char* person;
        std::vector<OVObject*> categories;
        const char* fullname;
        const char* categoriesString;
    };
    // A missing person gives "(nil)", the text of a value that is not there, while missing
    // categories give an empty string: the list of names exists but has nothing in it.
    const Case cases[] = {
        {"Miller, Anna", {buyer.get(), owner.get()}, "Miller, Anna", "Buyer, Owner"},
        {"Berg", {owner.get()}, "Berg", "Owner"},
        {"Berg", {}, "Berg", ""},
        {nullptr, {buyer.get()}, "(nil)", "Buyer"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.person ? test.person : "no person");
        auto relation = insertRow(*context, "Contacts_CompanyContact", {});
        if (test.person)
            relation->takeValueForKey(insertRow(*context, "Contacts_Person", {{"name", text(test.person)}}).get(), *text("person"));
        // The link is set from both sides, so the category knows the relation as well as the
        // relation its category.
        for (OVObject* category : test.categories)
            relation->addObjectToBothSidesOfRelationshipWithKey(category, *text("personCategories"));
        EXPECT_EQ(valueText(relation.get(), "fullname"), test.fullname);
        EXPECT_EQ(valueText(relation.get(), "categoriesString"), test.categoriesString);
    }

    // An associate has no name of its own: it reads "(nil)" until a contact is set and then shows
    // that contact's name, here "Nordwerk".
    auto associate = insertRow(*context, "Contacts_Associate", {});
    EXPECT_EQ(valueText(associate.get(), "name"), "(nil)");
    associate->takeValueForKey(insertRow(*context, "Contacts_Company", {{"name", text("Nordwerk")}}).get(), *text("contact"));
    EXPECT_EQ(valueText(associate.get(), "name"), "Nordwerk");
    // Saved so that the second log-on can find the associate and work out the name from the stored
    // contact.
    context->saveChanges();
    EXPECT_EQ(valueText(storedObject("Contacts_Associate", associate->primaryKey().get()).get(), "name"), "Nordwerk");
}

// Assigned to a profit centre, a class belongs to that centre's business, whichever side the
// assignment is made from; taken from it, or given a centre of no business, to none.
TEST_F(ContactsPartnerLinks, AContactClassFollowsItsProfitCentresBusiness)
{
    // With a null business the centre stays without one, which gives the cases a centre that must
    // clear the class's business.
    auto profitCenterOf = [&](OVObject* business, const char* name) {
        auto profitCenter = insertRow(*context, "Contacts_ProfitCenter", {{"name", text(name)}});
        if (business)
            business->addObjectToBothSidesOfRelationshipWithKey(profitCenter.get(), *text("profitCenters"));
        return profitCenter;
    };
    auto nordhandel = insertRow(*context, "Contacts_Business", {{"name", text("Nordhandel")}});
    auto ost = insertRow(*context, "Contacts_Business", {{"name", text("Ost GmbH")}});
    auto north = profitCenterOf(nordhandel.get(), "Nord Holz");
    auto east = profitCenterOf(ost.get(), "Ost Holz");
    auto loose = profitCenterOf(nullptr, "Lose");
    auto contactClass = insertRow(*context, "Contacts_ContactClass", {{"name", text("Sägewerke")}});
    context->saveChanges();

    struct Case {
        const char* step;
        OVObject* profitCenter;
        bool fromTheCentre;
        const char* business;
    };
    // The cases run in this order on one and the same class, each starting from the state the one
    // before has left. The fourth, for instance, adds a class that has no centre because the third
    // took it away; reordering the rows changes what they test.
    const Case cases[] = {
        {"assigned to a centre of Nordhandel", north.get(), false, "Nordhandel"},
        {"moved to a centre of Ost GmbH", east.get(), false, "Ost GmbH"},
        {"taken from its centre", nullptr, false, "(nil)"},
        {"added to the list of Nordhandel's centre", north.get(), true, "Nordhandel"},
        {"moved to a centre without business", loose.get(), false, "(nil)"},
        {"added to the list of Ost GmbH's centre", east.get(), true, "Ost GmbH"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.step);
        // The assignment is made either through the centre's list or by setting the class's own
        // reference, where null takes it from its centre. Both ways must lead to the same
        // business.
        if (test.fromTheCentre)
            test.profitCenter->addObjectToBothSidesOfRelationshipWithKey(contactClass.get(), *text("contactClasses"));
        else
            contactClass->takeValueForKey(test.profitCenter, *text("backTo_ProfitCenter_contactClasses"));
        // Read before the save, so the business has to follow at the assignment itself and not
        // first when the context is stored.
        EXPECT_EQ(valueText(contactClass.get(), "backTo_Business_assignedContactClasses.name"), test.business);
        context->saveChanges();
        auto stored = storedObject("Contacts_ContactClass", contactClass->primaryKey().get());
        EXPECT_EQ(valueText(stored.get(), "backTo_Business_assignedContactClasses.name"), test.business);
        EXPECT_EQ(valueText(stored.get(), "backTo_ProfitCenter_contactClasses.name"), test.profitCenter ? valueText(test.profitCenter, "name") : "(nil)");
    }
    // The class left Nordhandel in the second step, came back in the fourth and left again in the
    // fifth. The list must be empty in the file too, or the business would still claim a class
    // that now belongs to Ost GmbH.
    auto formerBusiness = storedObject("Contacts_Business", nordhandel->primaryKey().get());
    ASSERT_TRUE(formerBusiness);
    EXPECT_EQ(contactsArrayForKey(*formerBusiness, "assignedContactClasses")->count(), 0u) << "the business it left lists it no more";
}

// Adds a running blob service to the partner-link fixture, so that a test can see whether a mail's
// contents go together with its row.
class ContactsEMailLinks : public ContactsPartnerLinks {
protected:
    void SetUp() override
    {
        ContactsPartnerLinks::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be asked
        // for here before the service is started.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(blobs.start());
    }

    // A stored mail with its contents in the service.
    Ref<OVObject> storedMail(const char* name)
    {
        // The mail is saved before its externalName is read. The contents are "Subject: " and the
        // name, the text the test later looks for at the service.
        auto mail = insertRow(*context, "Contacts_EMail", {{"name", text(name)}, {"extension", text("eml")}});
        context->saveChanges();
        auto externalName = as<String>(mail->valueForKey(*text("externalName")));
        EXPECT_TRUE(externalName && blobs.client->writeContents(*Data::withString(std::string("Subject: ") + name), *externalName));
        return mail;
    }

    Ref<OVObject> linkOf(OVObject& contact, OVObject& mail)
    {
        // The link is left unsaved, which lets the caller decide whether it is stored before the
        // deletion or still new in the context.
        auto link = insertRow(*context, "Contacts_ContactEmail", {{"email", Ref<Object>(&mail)}});
        contact.addObjectToBothSidesOfRelationshipWithKey(link.get(), *text("contact_emails"));
        return link;
    }

    ContactsBlobService blobs;
};

// The mail goes with its last link, however the links go: one by one, together, with their
// contact; a link made in the context and not yet stored counts as one.
TEST_F(ContactsEMailLinks, TheLastLinkOfAMailTakesTheMailWithIt)
{
    enum Deleted { FirstLink, BothLinks, FirstContact, SecondLink };
    // With two links, secondStored tells whether the second is saved before the deletion or made
    // after the save. In "a stored link beside a new one" the file knows one link, which is
    // deleted, yet the mail stays because the unsaved one still counts.
    struct Case {
        const char* name;
        int links;
        bool secondStored;
        Deleted deleted;
        bool mailStays;
    };
    const Case cases[] = {
        {"the only link", 1, true, FirstLink, false},
        {"one of two links", 2, true, FirstLink, true},
        {"both links at once", 2, true, BothLinks, false},
        {"the contact of the only link", 1, true, FirstContact, false},
        {"the contact of one of two links", 2, true, FirstContact, true},
        {"a stored link beside a new one", 2, false, FirstLink, true},
        {"a new link beside a stored one", 2, false, SecondLink, true},
        {"both links, one of them new", 2, false, BothLinks, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        auto mail = storedMail(test.name);
        // The key is taken now, as the mail may be gone when it is looked up.
        auto key = mail->primaryKey();
        auto anna = insertRow(*context, "Contacts_Person", {{"name", text("Berg, Anna")}});
        auto nordwerk = insertRow(*context, "Contacts_Company", {{"name", text("Nordwerk")}});
        auto first = linkOf(*anna, *mail);
        if (test.links == 2 && test.secondStored)
            linkOf(*nordwerk, *mail);
        context->saveChanges();
        if (test.links == 2 && !test.secondStored)
            linkOf(*nordwerk, *mail);

        switch (test.deleted) {
        case FirstLink:
            anna->removeObjectFromBothSidesOfRelationshipWithKey(first.get(), *text("contact_emails"));
            context->deleteObject(*first);
            break;
        case SecondLink: {
            // The company has this one link, so the last object of its list is the second link.
            auto last = as<OVObject>(contactsArrayForKey(*nordwerk, "contact_emails")->lastObject());
            nordwerk->removeObjectFromBothSidesOfRelationshipWithKey(last, *text("contact_emails"));
            context->deleteObject(*last);
            break;
        }
        case BothLinks:
            // Anna holds the first link and the company the second, so going through both contacts
            // reaches both links, and one save then stores the two deletions together.
            for (OVObject* contact : {anna.get(), nordwerk.get()})
                for (const auto& link : contactsArrayForKey(*contact, "contact_emails")->elements()) {
                    contact->removeObjectFromBothSidesOfRelationshipWithKey(static_cast<OVObject*>(link.get()), *text("contact_emails"));
                    context->deleteObject(static_cast<OVObject&>(*link));
                }
            break;
        case FirstContact:
            // The links are not touched here; they have to go with the contact and then count as
            // deleted for the mail.
            context->deleteObject(*anna);
            break;
        }
        context->saveChanges();
        EXPECT_EQ(storedObject("Contacts_EMail", key.get()) != nullptr, test.mailStays);
        // Row and contents must share one fate: a mail that goes leaves "(none)" at the service,
        // one that stays keeps its text.
        EXPECT_EQ(blobs.contentsOf(key.get()), test.mailStays ? std::string("Subject: ") + test.name : "(none)");
    }
}

// Persons and companies alike take the role; it is stored with them.
TEST_F(ContactsPartnerLinks, AContactBecomesAMemberOfTheAssociation)
{
    auto person = insertRow(*context, "Contacts_Person", {{"name", text("Berg, Anna")}});
    auto company = insertRow(*context, "Contacts_Company", {{"name", text("Nordwerk")}});
    person->takeRole(*text("NAKMember"));
    context->saveChanges();
    auto storedPerson = storedObject("Contacts_Person", person->primaryKey().get());
    ASSERT_TRUE(storedPerson);
    EXPECT_TRUE(hasRole(*storedPerson, *text("NAKMember")));
    // The company, saved without the role, shows that taking it for the person does not spread.
    // This read also replaces the log-on of storedPerson, which is not used again.
    auto storedCompany = storedObject("Contacts_Company", company->primaryKey().get());
    ASSERT_TRUE(storedCompany);
    EXPECT_FALSE(hasRole(*storedCompany, *text("NAKMember")));
    storedCompany->takeRole(*text("NAKMember"));
    // The role was taken on the object of the second log-on, so that object's own context is
    // saved. The next line reads through a fresh log-on to find it in the file.
    storedCompany->editingContext()->saveChanges();
    EXPECT_TRUE(hasRole(*storedObject("Contacts_Company", company->primaryKey().get()), *text("NAKMember")));
}
