// Mail: e-mails kept in the file depot and their manager form, mail campaigns with attachments and
// recipients, what the contacts keep of the last mail, and each user's mail settings form.

#include "Entavo/MetaObjects/TXClass.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "TessarineBundle/Contacts/Model/ContactsMetaRows.h"

#include <tuple>

namespace {

// The categories to filter by, the name searched (Return), the owner switch and the e-mails found;
// mails dropped on the list are kept as e-mails, a Shift double click opens the inspector.
constexpr const char* emailsForm = R"({
    identifier = CONTACTS-EMAILS; name = "E-Mails"; title = "E-Mails"; size = "640,500";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 30; className = EMailManagerController; });
    displayGroups = ({ identifier = 1; entityName = Contacts_FileCategory; fetchOnLoad = 1; autoSelect = 0; },
                     { identifier = 2; entityName = Contacts_EMail; });
    elements = (
        { identifier = 3; kind = TableView; rect = "0,0,620,90"; allowsEmptySelection = 1;
            columns = ({ key = denotation; label = Category; width = 300; }, { key = expiresAfterYears; label = Years; width = 80; }); },
        { identifier = 4; kind = Value; rect = "0,0,300,22"; label = "Search:"; },
        { identifier = 5; kind = Switch; rect = "0,0,140,22"; items = ("My e-mails only"); editable = 1; },
        { identifier = 6; kind = Button; rect = "0,0,80,24"; title = Search; },
        { identifier = 7; kind = TableView; rect = "0,0,620,240";
            columns = ({ key = filename; label = "E-Mail"; width = 220; }, { key = from; label = From; width = 150; },
            { key = to; label = To; width = 150; }, { key = date; label = Date; width = 90; }); },
        { identifier = 8; kind = Button; rect = "0,0,80,24"; title = Delete; },
        { identifier = 9; kind = Button; rect = "0,0,80,24"; title = Save; },
        { identifier = 20; kind = Box; boxType = 1; elements = (4, 5, 6); },
        { identifier = 21; kind = Box; boxType = 1; elements = (8, 9); },
        { identifier = 22; kind = Box; boxType = 2; elements = (3, 20, 7, 21); }
    );
    connections = (
        { kind = TableView; owner = 3; target = 1; aspect = displayGroup; },
        { kind = TableView; owner = 7; target = 2; aspect = displayGroup; },
        { kind = Action; owner = 6; target = 30; aspect = action; outlet = "fetch:"; },
        { kind = Action; owner = 8; target = -2; aspect = action; outlet = "deleteObject:"; },
        { kind = Action; owner = 9; target = -2; aspect = action; outlet = "save:"; },
        { kind = Outlet; owner = 30; target = 1; aspect = categoryDisplayGroup; },
        { kind = Outlet; owner = 30; target = 2; aspect = emailDisplayGroup; },
        { kind = Outlet; owner = 30; target = 4; aspect = nameField; },
        { kind = Outlet; owner = 30; target = 5; aspect = myOnlySwitch; },
        { kind = Outlet; owner = 30; target = 7; aspect = tableView; }
    );
})";

// The campaigns above the selected one's sender, subject and text; Send mails every recipient who
// has not had it. Below, the attachments (files dropped on the list) and the recipients: contacts
// found by name are added, and the chosen recipients can be sent the mail at once.
constexpr const char* campaignsForm = R"({
    identifier = CONTACTS-EMAIL-CAMPAIGNS; name = "E-Mail Campaigns"; title = "E-Mail Campaigns"; size = "700,700";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 40; className = EmailCampaignController; }, { identifier = 41; className = EmailCampaignInfoController; },
                   { identifier = 42; className = EmailCampaignRecipientsController; });
    displayGroups = ({ identifier = 1; entityName = Contacts_EmailCampaign; fetchOnLoad = 1; },
                     { identifier = 2; entityName = Contacts_EmailCampaignAttachment; observeObjects = 1; },
                     { identifier = 3; entityName = Contacts_Contact; observeObjects = 1; },
                     { identifier = 4; entityName = Contacts_Contact; autoSelect = 0; });
    elements = (
        { identifier = 5; kind = TableView; rect = "0,0,680,100";
            columns = ({ key = subject; label = Subject; width = 380; },
            { key = creation; label = Created; width = 130; type = 2; format = "%d.%m.%Y %H:%M"; },
            { key = sendDate; label = Sent; width = 130; type = 2; format = "%d.%m.%Y %H:%M"; }); },
        { identifier = 6; kind = Value; rect = "0,0,300,22"; label = "Sender:"; },
        { identifier = 7; kind = Value; rect = "0,0,500,22"; label = "Subject:"; },
        { identifier = 8; kind = TextView; rect = "0,0,680,120"; },
        { identifier = 9; kind = Button; rect = "0,0,80,24"; title = New; },
        { identifier = 10; kind = Button; rect = "0,0,80,24"; title = Delete; },
        { identifier = 11; kind = Button; rect = "0,0,80,24"; title = Save; },
        { identifier = 12; kind = Button; rect = "0,0,80,24"; title = Send; },
        { identifier = 13; kind = Button; rect = "0,0,140,24"; title = "Reset Send Date"; },
        { identifier = 14; kind = TableView; rect = "0,0,680,70"; allowsEmptySelection = 1;
            columns = ({ key = name; label = Attachment; width = 500; }); },
        { identifier = 15; kind = Value; rect = "0,0,300,22"; label = "Find:"; },
        { identifier = 16; kind = TableView; rect = "0,0,330,110"; allowsEmptySelection = 1; allowsMultipleSelection = 1;
            columns = ({ key = name; label = Found; width = 170; }, { key = email; label = "E-Mail"; width = 150; }); },
        { identifier = 17; kind = TableView; rect = "0,0,330,110"; allowsEmptySelection = 1; allowsMultipleSelection = 1;
            columns = ({ key = name; label = Recipients; width = 130; }, { key = lastEmailSendDate; label = "Last mail"; width = 90; type = 2; format = "%d.%m.%Y"; },
            { key = lastEmailError; label = Error; width = 100; }); },
        { identifier = 18; kind = Button; rect = "0,0,80,24"; title = Add; },
        { identifier = 19; kind = Button; rect = "0,0,80,24"; title = Remove; },
        { identifier = 20; kind = Button; rect = "0,0,140,24"; title = "Send to Chosen"; },
        { identifier = 30; kind = Box; boxType = 1; elements = (9, 10, 11, 12, 13); },
        { identifier = 31; kind = Box; boxType = 1; elements = (16, 17); },
        { identifier = 32; kind = Box; boxType = 1; elements = (18, 19, 20); },
        { identifier = 33; kind = Box; boxType = 2; elements = (5, 6, 7, 8, 30, 14, 15, 31, 32); }
    );
    connections = (
        { kind = MasterDetail; owner = 2; target = 1; aspect = parent; outlet = attachments; },
        { kind = MasterDetail; owner = 3; target = 1; aspect = parent; outlet = contacts; },
        { kind = TableView; owner = 5; target = 1; aspect = displayGroup; },
        { kind = Value; owner = 7; target = 1; aspect = value; outlet = subject; },
        { kind = Value; owner = 8; target = 1; aspect = value; outlet = body; },
        { kind = TableView; owner = 14; target = 2; aspect = displayGroup; },
        { kind = TableView; owner = 16; target = 4; aspect = displayGroup; },
        { kind = TableView; owner = 17; target = 3; aspect = displayGroup; },
        { kind = Action; owner = 9; target = 1; aspect = action; outlet = "@insert"; },
        { kind = Action; owner = 10; target = -2; aspect = action; outlet = "deleteObject:"; },
        { kind = Action; owner = 11; target = -2; aspect = action; outlet = "save:"; },
        { kind = Action; owner = 12; target = 40; aspect = action; outlet = "send:"; },
        { kind = Action; owner = 13; target = 40; aspect = action; outlet = "resetSendDate:"; },
        { kind = Action; owner = 18; target = 42; aspect = action; outlet = "addFound:"; },
        { kind = Action; owner = 19; target = 42; aspect = action; outlet = "removeChosen:"; },
        { kind = Action; owner = 20; target = 42; aspect = action; outlet = "send:"; },
        { kind = Outlet; owner = 40; target = 1; aspect = campaignDisplayGroup; },
        { kind = Outlet; owner = 40; target = 6; aspect = senderField; },
        { kind = Outlet; owner = 41; target = 2; aspect = attachmentDisplayGroup; },
        { kind = Outlet; owner = 41; target = 14; aspect = tableView; },
        { kind = Outlet; owner = 41; target = 1; aspect = campaignDisplayGroup; },
        { kind = Outlet; owner = 42; target = 1; aspect = campaignDisplayGroup; },
        { kind = Outlet; owner = 42; target = 3; aspect = contactsDisplayGroup; },
        { kind = Outlet; owner = 42; target = 4; aspect = foundDisplayGroup; },
        { kind = Outlet; owner = 42; target = 15; aspect = seekField; }
    );
})";

// The user whose settings are shown, where the mail goes, whether a copy stays, and the automatic
// response; Save hands them to the mail service.
constexpr const char* mailSettingsForm = R"({
    identifier = CONTACTS-MAIL-SETTINGS; name = "Mail Settings"; title = "Mail Settings"; size = "520,420";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 40; className = MailManagementController; });
    displayGroups = ({ identifier = 1; entityName = Contacts_Employee; fetchOnLoad = 1; });
    elements = (
        { identifier = 2; kind = Combo; rect = "0,0,250,24"; label = "User:"; },
        { identifier = 3; kind = Value; rect = "0,0,350,22"; label = "Forward to:"; },
        { identifier = 4; kind = Combo; rect = "0,0,250,24"; label = "Forward to user:"; },
        { identifier = 5; kind = Switch; rect = "0,0,300,22"; items = ("Keep a copy"); editable = 1; },
        { identifier = 6; kind = Switch; rect = "0,0,300,22"; items = ("Automatic response"); editable = 1; },
        { identifier = 7; kind = TextView; rect = "0,0,480,160"; },
        { identifier = 8; kind = Button; rect = "0,0,80,24"; title = Save; },
        { identifier = 10; kind = PopUp; rect = "0,0,200,24"; label = "Choose user:"; },
        { identifier = 11; kind = Box; boxType = 1; elements = (2, 10); },
        { identifier = 9; kind = Box; boxType = 2; elements = (11, 3, 4, 5, 6, 7, 8); }
    );
    connections = (
        { kind = Action; owner = 2; target = 40; aspect = action; outlet = "comboSelected:"; },
        { kind = Action; owner = 4; target = 40; aspect = action; outlet = "buttonClicked:"; },
        { kind = Action; owner = 5; target = 40; aspect = action; outlet = "buttonClicked:"; },
        { kind = Action; owner = 6; target = 40; aspect = action; outlet = "autoresponseClicked:"; },
        { kind = Action; owner = 8; target = 40; aspect = action; outlet = "save:"; },
        { kind = Action; owner = 10; target = 40; aspect = action; outlet = "popupSelected:"; },
        { kind = Outlet; owner = 40; target = 1; aspect = employeeDisplayGroup; },
        { kind = Outlet; owner = 40; target = 10; aspect = userPopUp; },
        { kind = Outlet; owner = 40; target = 2; aspect = userComboBox; },
        { kind = Outlet; owner = 40; target = 3; aspect = forwardField; },
        { kind = Outlet; owner = 40; target = 4; aspect = forwardToComboBox; },
        { kind = Outlet; owner = 40; target = 5; aspect = preserveCopySwitch; },
        { kind = Outlet; owner = 40; target = 6; aspect = autoresponseSwitch; },
        { kind = Outlet; owner = 40; target = 7; aspect = textView; }
    );
})";

} // namespace

// Registers the mail part of the contacts model in three steps: classes and their relationships,
// then the forms that show them, then the German texts for those forms. Contact is looked up by
// name, not added, so it has to be registered before this runs. Its two new attributes are read by
// the recipients table of the campaign form through the keys lastEmailSendDate and lastEmailError.
// Classes are added under bare names, but relationships and forms refer to them with the prefix
// Contacts_, as in Contacts_EmailCampaign. These links are plain strings, so the compiler does not
// notice a name changed on one side only.
void addMailRows(ContactsMetaRows& rows)
{
    // What a contact keeps of the last mail a campaign sent it.
    rows.addAttributes(rows.classNamed("Contact"), {{"lastEmailSendDate", "DateTime"}, {"lastEmailError", "String"}});

    // The attribute names double as keys in the campaign form: subject and body are bound to the
    // fields 7 and 8, and sendDate fills the Sent column. A campaign has no attribute for the
    // sender. The Sender field is instead an outlet of EmailCampaignController, so what is typed
    // there is not written to the campaign by a binding. The returned class is kept because showAs
    // and both relationships below need it.
    auto campaign = rows.addClass("EmailCampaign", nullptr, {{"subject", "String"}, {"body", "String"}, {"sendDate", "DateTime"}});
    // This has to name an attribute the class already has, so it follows addClass. Renaming
    // subject means changing four places together: the attribute list, this call, the column key
    // of the campaign table and the outlet of the Subject field.
    rows.showAs(*campaign, "subject");
    // The result is not kept, because the relationship below finds this class by its prefixed
    // name, Contacts_EmailCampaignAttachment. The name attribute is the one column of the
    // attachment table, while data holds the content and appears nowhere in the form, so a user
    // tells attachments apart by name alone.
    rows.addClass("EmailCampaignAttachment", nullptr, {{"name", "String"}, {"data", "Data"}});
    // The campaign form reaches this relationship by its name: a MasterDetail connection makes
    // display group 2 show the attachments of whatever is selected in group 1. The name here and
    // the outlet in that connection must stay equal. Attachments are declared as parts of the
    // campaign, with the same kind that ties invitations to a meeting, and unlike the recipients
    // below, which exist apart from it.
    rows.addRelationship(*campaign, "attachments", TXCategory::AttributesWithBack, "Contacts_EmailCampaignAttachment");
    // Many to many, because a campaign has many recipients and a contact can be a recipient of
    // many campaigns. The date and error of the last mail sit on the contact and not on this link.
    // A contact that belongs to campaigns A and B therefore has one lastEmailSendDate, and the
    // recipients table shows the same date under both, whichever campaign sent the mail. Display
    // group 3 follows this relationship, while group 4, also of contacts, has no master and holds
    // the ones found by name.
    rows.addRelationship(*campaign, "contacts", TXCategory::ManyToMany, "Contacts_Contact");

    // The categories are fetched when the form loads, but the e-mail list is not: it is filled
    // through EMailManagerController, whose fetch: the Search button calls. The controller gets
    // the category group, the name field and the switch as outlets, so it can read all the search
    // conditions itself. Delete and Save go to the files owner, -2, instead. Elements, boxes and
    // connections refer to each other by number, so renumbering one element means changing its
    // entries in all three lists.
    rows.addForm("E-Mails", ContactsFormIdentifiers::emails, emailsForm);
    // Two buttons here send the same message, send:, to different controllers. Send, element 12,
    // goes to controller 40 for the whole campaign, and Send to Chosen, element 20, goes to
    // controller 42, which also holds the recipients. The target number alone tells them apart, so
    // take care when copying these connections. New needs no controller, as "@insert" goes
    // straight to the campaign group. Groups 2 and 3 depend on the campaign selected in group 1,
    // so attachments and recipients change with the selection.
    rows.addForm("E-Mail Campaigns", ContactsFormIdentifiers::emailCampaigns, campaignsForm);
    // Unlike the two forms above, this one has no Value connections, and its Save goes to its own
    // controller and not to the files owner. The fields are outlets of MailManagementController,
    // which has to fill them when a user is chosen and read them back on Save. No class for these
    // settings is added in this function. The order on screen comes from the element list of box
    // 9, which begins with box 11, and not from the numbers.
    rows.addForm("Mail Settings", ContactsFormIdentifiers::mailSettings, mailSettingsForm);
    // Only the first entry has to spell out std::tuple: the element type of the list is deduced
    // from it as three const char pointers, and the plain braces that follow are converted to that
    // type. The keys repeat the wording of the forms exactly, punctuation included, which is why
    // Subject for the column and "Subject:" for the field are separate entries. The English text
    // equals the key throughout, so a label changed in a form needs its key and English text
    // changed here too. The German texts contain umlauts in narrow strings, so keep the encoding
    // of the file.
    for (auto [key, english, german] : {std::tuple {"E-Mails", "E-Mails", "E-Mails"}, {"E-Mail Campaigns", "E-Mail Campaigns", "E-Mail-Kampagnen"},
             {"Mail Settings", "Mail Settings", "Mail-Einstellungen"}, {"E-Mail", "E-Mail", "E-Mail"}, {"From", "From", "Von"}, {"To", "To", "An"},
             {"My e-mails only", "My e-mails only", "Nur meine E-Mails"}, {"Subject", "Subject", "Betreff"}, {"Subject:", "Subject:", "Betreff:"},
             {"Sender:", "Sender:", "Absender:"}, {"Created", "Created", "Erstellt"}, {"Sent", "Sent", "Gesendet"}, {"Send", "Send", "Senden"},
             {"Reset Send Date", "Reset Send Date", "Sendedatum zurücksetzen"}, {"Attachment", "Attachment", "Anhang"}, {"Find:", "Find:", "Finden:"},
             {"Found", "Found", "Gefunden"}, {"Recipients", "Recipients", "Empfänger"}, {"Last mail", "Last mail", "Letzte Mail"},
             {"Error", "Error", "Fehler"}, {"Add", "Add", "Hinzufügen"}, {"Remove", "Remove", "Entfernen"},
             {"Send to Chosen", "Send to Chosen", "An Ausgewählte senden"}, {"User:", "User:", "Benutzer:"},
             {"Forward to:", "Forward to:", "Weiterleiten an:"}, {"Forward to user:", "Forward to user:", "An Benutzer weiterleiten:"},
             {"Keep a copy", "Keep a copy", "Kopie behalten"}, {"Automatic response", "Automatic response", "Automatische Antwort"}})
        rows.addTranslation(key, english, german);
}
