// Proceedings: numbered case files of a customer or a supplier, and the dated entries kept on a
// contact with their journal.

#include "Entavo/MetaObjects/TXClass.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "TessarineBundle/Contacts/Model/ContactsMetaRows.h"

#include <tuple>

namespace {

// The proceedings with their number, name and contact; New makes one and opens its viewer.
constexpr const char* proceedingsForm = R"({
    identifier = CONTACTS-PROCEEDINGS; name = Proceedings; title = Proceedings; size = "580,420";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 30; className = ProceedingsController; });
    displayGroups = ({ identifier = 1; entityName = Contacts_Proceeding; });
    elements = (
        { identifier = 2; kind = TableView; rect = "0,0,560,330";
            columns = ({ key = identification; label = Number; width = 90; }, { key = name; label = Name; width = 260; },
            { key = contact.name; label = Contact; width = 190; }); },
        { identifier = 3; kind = Button; rect = "0,0,80,24"; title = New; },
        { identifier = 4; kind = Button; rect = "0,0,80,24"; title = Delete; },
        { identifier = 5; kind = Button; rect = "0,0,80,24"; title = Save; },
        { identifier = 6; kind = Box; boxType = 1; elements = (3, 4, 5); },
        { identifier = 7; kind = Box; boxType = 2; elements = (2, 6); }
    );
    connections = (
        { kind = TableView; owner = 2; target = 1; aspect = displayGroup; },
        { kind = Action; owner = 3; target = 30; aspect = action; outlet = "createProceeding:"; },
        { kind = Action; owner = 4; target = -2; aspect = action; outlet = "deleteObject:"; },
        { kind = Action; owner = 5; target = -2; aspect = action; outlet = "save:"; },
        { kind = Outlet; owner = 30; target = 1; aspect = proceedingDisplayGroup; },
        { kind = Outlet; owner = 30; target = 2; aspect = tableView; }
    );
})";

// The designated viewer of a proceeding: its number and name, the contact a creditor or debitor
// dropped on the contact field makes, and the forms those are dragged from.
constexpr const char* proceedingViewer = R"({
    identifier = contactsProceedingViewer; name = ProceedingViewer; title = Proceeding; size = "500,200";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 30; className = ProceedingInfoController; }, { identifier = 31; className = ProceedingController; });
    anchorDisplayGroup = { identifier = 1; entityName = Contacts_Proceeding; };
    elements = (
        { identifier = 2; kind = Value; rect = "0,0,160,22"; label = "Number:"; editable = 0; },
        { identifier = 3; kind = Value; rect = "0,0,400,22"; label = "Name:"; },
        { identifier = 4; kind = Value; rect = "0,0,400,22"; label = "Contact:"; editable = 0; },
        { identifier = 5; kind = Button; rect = "0,0,100,24"; title = Creditors; },
        { identifier = 6; kind = Button; rect = "0,0,100,24"; title = Debitors; },
        { identifier = 7; kind = Button; rect = "0,0,100,24"; title = Save; },
        { identifier = 8; kind = Box; boxType = 1; elements = (5, 6, 7); },
        { identifier = 9; kind = Box; boxType = 2; elements = (2, 3, 4, 8); }
    );
    connections = (
        { kind = Value; owner = 2; target = 1; aspect = value; outlet = identification; },
        { kind = Value; owner = 3; target = 1; aspect = value; outlet = name; },
        { kind = Value; owner = 4; target = 1; aspect = value; outlet = contact.name; },
        { kind = Action; owner = 5; target = 30; aspect = action; outlet = "showCreditors:"; },
        { kind = Action; owner = 6; target = 30; aspect = action; outlet = "showDebitors:"; },
        { kind = Action; owner = 7; target = -2; aspect = action; outlet = "save:"; },
        { kind = Outlet; owner = 31; target = 1; aspect = proceedingDisplayGroup; },
        { kind = Outlet; owner = 31; target = 4; aspect = contactField; }
    );
})";

// The journal: the entries created between the two days (from today at first), or those with a
// resubmission due between them (from now on without days); only the user's own with the switch.
constexpr const char* proceedingEntriesForm = R"({
    identifier = CONTACTS-PROCEEDING-ENTRIES; name = "Proceeding Entries"; title = "Proceeding Entries"; size = "700,480";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 30; className = ProceedingEntriesController; });
    displayGroups = ({ identifier = 1; entityName = Contacts_ProceedingEntry; autoSelect = 0; });
    elements = (
        { identifier = 2; kind = Value; rect = "0,0,130,22"; label = "From:"; type = 2; format = "%d.%m.%Y"; editable = 1; },
        { identifier = 3; kind = Value; rect = "0,0,130,22"; label = "To:"; type = 2; format = "%d.%m.%Y"; editable = 1; },
        { identifier = 4; kind = Switch; rect = "0,0,110,22"; items = ("Mine only"); editable = 1; },
        { identifier = 5; kind = Switch; rect = "0,0,170,22"; items = ("Resubmissions only"); editable = 1; },
        { identifier = 6; kind = Button; rect = "0,0,90,24"; title = Search; },
        { identifier = 7; kind = TableView; rect = "0,0,680,340"; allowsEmptySelection = 1; allowsMultipleSelection = 1;
            columns = ({ key = creation; label = Created; width = 120; type = 2; format = "%d.%m.%Y %H:%M"; },
            { key = backTo_Contact_proceedingEntries.name; label = Contact; width = 180; }, { key = remark; label = Remark; width = 260; },
            { key = submission.due; label = Resubmission; width = 110; type = 2; format = "%d.%m.%Y"; }); },
        { identifier = 8; kind = Button; rect = "0,0,90,24"; title = Print; },
        { identifier = 9; kind = Button; rect = "0,0,90,24"; title = Save; },
        { identifier = 10; kind = Box; boxType = 1; elements = (2, 3, 4, 5, 6); },
        { identifier = 11; kind = Box; boxType = 1; elements = (8, 9); },
        { identifier = 12; kind = Box; boxType = 2; elements = (10, 7, 11); }
    );
    connections = (
        { kind = TableView; owner = 7; target = 1; aspect = displayGroup; },
        { kind = Action; owner = 4; target = 30; aspect = action; outlet = "fetch:"; },
        { kind = Action; owner = 5; target = 30; aspect = action; outlet = "fetch:"; },
        { kind = Action; owner = 6; target = 30; aspect = action; outlet = "fetch:"; },
        { kind = Action; owner = 8; target = 30; aspect = action; outlet = "generatePDF:"; },
        { kind = Action; owner = 9; target = -2; aspect = action; outlet = "save:"; },
        { kind = Outlet; owner = 30; target = 2; aspect = fromField; },
        { kind = Outlet; owner = 30; target = 3; aspect = toField; },
        { kind = Outlet; owner = 30; target = 4; aspect = myOnlySwitch; },
        { kind = Outlet; owner = 30; target = 5; aspect = submissionOnlySwitch; },
        { kind = Outlet; owner = 30; target = 1; aspect = entryDisplayGroup; }
    );
})";

// The designated viewer of an entry: its day, remark and contact, whose viewer Contact opens.
constexpr const char* proceedingEntryViewer = R"({
    identifier = contactsProceedingEntryViewer; name = ProceedingEntryViewer; title = "Proceeding Entry"; size = "500,230";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 30; className = ProceedingEntryController; });
    anchorDisplayGroup = { identifier = 1; entityName = Contacts_ProceedingEntry; };
    displayGroups = ({ identifier = 2; entityName = Contacts_Contact; });
    elements = (
        { identifier = 3; kind = Value; rect = "0,0,160,22"; label = "Created:"; type = 2; format = "%d.%m.%Y %H:%M"; editable = 0; },
        { identifier = 4; kind = Value; rect = "0,0,400,22"; label = "Contact:"; editable = 0; },
        { identifier = 5; kind = Value; rect = "0,0,460,70"; label = "Remark:"; },
        { identifier = 6; kind = Button; rect = "0,0,100,24"; title = Contact; },
        { identifier = 7; kind = Button; rect = "0,0,100,24"; title = Save; },
        { identifier = 8; kind = Box; boxType = 1; elements = (6, 7); },
        { identifier = 9; kind = Box; boxType = 2; elements = (3, 4, 5, 8); }
    );
    connections = (
        { kind = MasterDetail; owner = 2; target = 1; aspect = parent; outlet = backTo_Contact_proceedingEntries; },
        { kind = Value; owner = 3; target = 1; aspect = value; outlet = creation; },
        { kind = Value; owner = 4; target = 2; aspect = value; outlet = name; },
        { kind = Value; owner = 5; target = 1; aspect = value; outlet = remark; },
        { kind = Action; owner = 6; target = 30; aspect = action; outlet = "openContact:"; },
        { kind = Action; owner = 7; target = -2; aspect = action; outlet = "save:"; },
        { kind = Outlet; owner = 30; target = 2; aspect = contactDisplayGroup; },
        { kind = Outlet; owner = 30; target = 3; aspect = dateField; }
    );
})";

} // namespace

// Enters two classes that are not related to each other: a proceeding points to a debitor or a
// creditor, while an entry hangs on a contact. The classes come first, then their relationships
// and derived keys, then the key each is shown by, and last the forms, viewers and words that rely
// on those keys. Contact is fetched with classNamed, so it must be known by then; Debitor and
// Creditor are merely named as targets.
void addProceedingRows(ContactsMetaRows& rows)
{
    // A customer (debitor) or a supplier (creditor), not both; "identification" the drawn number.
    auto proceeding = rows.addClass("Proceeding", nullptr, {{"identification", "String"}, {"name", "String"}});
    // Customer and supplier are two separate references, each with its own target class. Nothing
    // in these rows ties one to the other, so code that sets one of them has to see to it that the
    // other is empty.
    rows.addRelationship(*proceeding, "customer", TXCategory::Reference, "Contacts_Debitor");
    // The counterpart for creditors. A reader who wants the other party whichever side it is on
    // takes "contact" below instead of testing both references.
    rows.addRelationship(*proceeding, "supplier", TXCategory::Reference, "Contacts_Creditor");
    // Derived, but entered as a relationship because its value is an object with a class and not a
    // string or number. That lets the form and the viewer follow it one step further: contact.name
    // goes from the proceeding to its contact and then to that contact's name. Both show it for
    // reading; the viewer's contact field has editable = 0.
    rows.addRelationship(*proceeding, "contact", TXCategory::DerivedProperty, "Contacts_Contact");
    // Texts put together from the proceeding, entered with their type like attributes.
    // longDescription is named again by showAs below, and the two spellings must agree.
    rows.addDerived(*proceeding, {{"shortDescription", "String"}, {"longDescription", "String"}});
    // The contact's entries; "proceedingEntriesOld" the earlier relation to the same entries.
    auto entry = rows.addClass("ProceedingEntry", nullptr, {{"remark", "String"}});
    // The relationship is put on Contact, not on the entry, and its category gives the entry a way
    // back. The key for that way back is made up of the class and the relationship: Contact and
    // proceedingEntries give backTo_Contact_proceedingEntries. The journal's contact column and
    // the entry viewer use that key, so renaming the relationship breaks both unless they are
    // changed with it. The person viewer fills its remarks from proceedingEntries as well.
    rows.addRelationship(rows.classNamed("Contact"), "proceedingEntries", TXCategory::AttributesWithBack, "Contacts_ProceedingEntry");
    // Many to many, so here an entry may belong to several contacts, while the relationship above
    // leads back to one. The forms and viewers follow proceedingEntries and do not bind this key;
    // entries linked through it alone would not appear in a contact's remarks.
    rows.addRelationship(rows.classNamed("Contact"), "proceedingEntriesOld", TXCategory::ManyToMany, "Contacts_ProceedingEntry");
    // The key is compared as text, so its spelling here has to be the same, letter for letter, in
    // the showAs call below and in any code that answers to it.
    rows.addDerived(*entry, {{"shortDescritpion", "String"}});
    // A proceeding appears by its long description where the object itself stands for its text.
    // The list form does not depend on this, since its columns name identification, name and
    // contact.name themselves.
    rows.showAs(*proceeding, "longDescription");
    // An entry has no name of its own, just a remark, so a derived text stands for it.
    rows.showAs(*entry, "shortDescritpion");

    // Unlike the persons form, the display group here has no fetchOnLoad; controller 30 receives
    // it as proceedingDisplayGroup, along with the table. New goes to that controller as
    // createProceeding:, whereas Delete and Save go to -2, the files owner, and need no code of
    // the controller.
    rows.addForm("Proceedings", ContactsFormIdentifiers::proceedings, proceedingsForm);
    // Both switches and the Search button send fetch: to controller 30, so turning a switch
    // searches again at once. The two day fields have no action and are merely handed over as
    // fromField and toField; a changed day takes effect at the next fetch:. The display group does
    // not load by itself, as it has no fetchOnLoad.
    rows.addForm("Proceeding Entries", ContactsFormIdentifiers::proceedingEntries, proceedingEntriesForm);
    // The text goes in as it stands, since it has no placeholders for the shared contact pages.
    // Its two controllers split the work: 30 opens the lists of creditors and debitors, and 31
    // holds the proceeding and the contact field on which one of them is dropped.
    rows.addViewer(*proceeding, "ProceedingViewer", ContactsFormIdentifiers::proceedingViewer, proceedingViewer);
    // The contact is reached through a second display group, which follows
    // backTo_Contact_proceedingEntries from the entry. The name field reads from that group and
    // controller 30 receives it as contactDisplayGroup, so the name shown and the contact opened
    // by openContact: come from the same object.
    rows.addViewer(*entry, "ProceedingEntryViewer", ContactsFormIdentifiers::proceedingEntryViewer, proceedingEntryViewer);
    // In all entries but one the key is also the English text. The exception is "ProceedingEntry",
    // the class name written as one word, which gets the same words as "Proceeding Entry" so that
    // the class and the viewer's title read alike. As in addPersonRows, the leading std::tuple
    // gives the other brace lists their type.
    for (auto [key, english, german] : {std::tuple {"Proceedings", "Proceedings", "Vorgänge"}, {"Proceeding", "Proceeding", "Vorgang"},
             {"Proceeding Entries", "Proceeding Entries", "Vorgangseinträge"}, {"Proceeding Entry", "Proceeding Entry", "Vorgangseintrag"},
             {"ProceedingEntry", "Proceeding Entry", "Vorgangseintrag"}, {"Mine only", "Mine only", "Nur eigene"},
             {"Resubmissions only", "Resubmissions only", "Nur Wiedervorlagen"}, {"Resubmission", "Resubmission", "Wiedervorlage"},
             {"Creditors", "Creditors", "Kreditoren"}, {"Debitors", "Debitors", "Debitoren"}})
        rows.addTranslation(key, english, german);
}
