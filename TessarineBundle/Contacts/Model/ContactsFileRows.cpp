// The file depot: stored files (and e-mails kept like them) with categories, expiry and privilege
// rows, folders with their own privilege rows, the check-out records, and the Files forms.

#include "Entavo/MetaObjects/TXClass.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "TessarineBundle/Contacts/Model/ContactsMetaRows.h"

#include <tuple>

namespace {

// The categories, employees and companies to filter by (the default business chosen beside them),
// the name searched anywhere in the file name (Return or Search), the owner and folder switches,
// the files found with their name and extension below, and the buttons; the form's controller runs
// the search, a double click opens a file's viewer.
constexpr const char* filesForm = R"({
    identifier = CONTACTS-FILES; name = Files; title = Files; size = "780,560";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 30; className = FilesController; });
    displayGroups = ({ identifier = 1; entityName = Contacts_FileCategory; fetchOnLoad = 1; autoSelect = 0; },
                     { identifier = 2; entityName = Contacts_File; },
                     { identifier = 15; entityName = Contacts_Employee; fetchOnLoad = 1; autoSelect = 0; },
                     { identifier = 18; entityName = Contacts_Company; fetchOnLoad = 1; autoSelect = 0; },
                     { identifier = 26; entityName = Contacts_Business; autoSelect = 0; });
    elements = (
        { identifier = 3; kind = TableView; rect = "0,0,250,90"; allowsEmptySelection = 1;
            columns = ({ key = denotation; label = Category; width = 115; }, { key = expiresAfterYears; label = Years; width = 45; },
            { key = expirationModeString; label = Expiry; width = 70; }); },
        { identifier = 16; kind = TableView; rect = "0,0,170,90"; allowsEmptySelection = 1; columns = ({ key = person.name; label = Employee; width = 150; }); },
        { identifier = 19; kind = TableView; rect = "0,0,190,90"; allowsEmptySelection = 1; columns = ({ key = name; label = Company; width = 170; }); },
        { identifier = 27; kind = TableView; rect = "0,0,130,90"; allowsEmptySelection = 1; columns = ({ key = name; label = Business; width = 110; }); },
        { identifier = 17; kind = Box; boxType = 1; elements = (3, 16, 19, 27); },
        { identifier = 4; kind = Value; rect = "0,0,300,22"; label = "Search:"; },
        { identifier = 5; kind = Switch; rect = "0,0,140,22"; items = ("My files only"); editable = 1; },
        { identifier = 6; kind = Switch; rect = "0,0,170,22"; items = ("Also outside folders"); editable = 1; },
        { identifier = 7; kind = Button; rect = "0,0,80,24"; title = Search; },
        { identifier = 8; kind = TableView; rect = "0,0,620,200"; allowsMultipleSelection = 1; draggingEnabled = 1;
            columns = ({ key = filename; label = File; width = 240; }, { key = category.denotation; label = Category; width = 140; },
            { key = dateOfExpiry; label = Expires; width = 110; }, { key = owner.username; label = Owner; width = 110; }); },
        { identifier = 9; kind = Value; rect = "0,0,400,22"; label = "Name:"; },
        { identifier = 10; kind = Value; rect = "0,0,120,22"; label = "Extension:"; },
        { identifier = 11; kind = Button; rect = "0,0,80,24"; title = New; },
        { identifier = 12; kind = Button; rect = "0,0,80,24"; title = Delete; },
        { identifier = 13; kind = Button; rect = "0,0,80,24"; title = Save; },
        { identifier = 14; kind = Button; rect = "0,0,80,24"; title = CSV; },
        { identifier = 24; kind = Button; rect = "0,0,90,24"; title = Properties; },
        { identifier = 25; kind = Button; rect = "0,0,80,24"; title = Clear; },
        { identifier = 20; kind = Box; boxType = 1; elements = (4, 7, 25); },
        { identifier = 21; kind = Box; boxType = 1; elements = (5, 6); },
        { identifier = 22; kind = Box; boxType = 1; elements = (11, 12, 13, 14, 24); },
        { identifier = 23; kind = Box; boxType = 2; elements = (17, 20, 21, 8, 9, 10, 22); }
    );
    connections = (
        { kind = TableView; owner = 3; target = 1; aspect = displayGroup; },
        { kind = TableView; owner = 8; target = 2; aspect = displayGroup; },
        { kind = TableView; owner = 16; target = 15; aspect = displayGroup; },
        { kind = TableView; owner = 27; target = 26; aspect = displayGroup; },
        { kind = Outlet; owner = 30; target = 26; aspect = businessDisplayGroup; },
        { kind = TableView; owner = 19; target = 18; aspect = displayGroup; },
        { kind = Action; owner = 8; target = 30; aspect = action; outlet = "doubleClicked:"; },
        { kind = Action; owner = 24; target = 30; aspect = action; outlet = "openInspector:"; },
        { kind = Action; owner = 25; target = 30; aspect = action; outlet = "clear:"; },
        { kind = Value; owner = 9; target = 2; aspect = value; outlet = name; },
        { kind = Value; owner = 10; target = 2; aspect = value; outlet = extension; },
        { kind = Action; owner = 7; target = 30; aspect = action; outlet = "fetch:"; },
        { kind = Action; owner = 11; target = 2; aspect = action; outlet = "@insert"; },
        { kind = Action; owner = 12; target = -2; aspect = action; outlet = "deleteObject:"; },
        { kind = Action; owner = 13; target = -2; aspect = action; outlet = "save:"; },
        { kind = Action; owner = 14; target = 30; aspect = action; outlet = "exportCSV:"; },
        { kind = Outlet; owner = 30; target = 1; aspect = categoryDisplayGroup; },
        { kind = Outlet; owner = 30; target = 15; aspect = employeeDisplayGroup; },
        { kind = Outlet; owner = 30; target = 18; aspect = companyDisplayGroup; },
        { kind = Outlet; owner = 30; target = 2; aspect = fileDisplayGroup; },
        { kind = Outlet; owner = 30; target = 4; aspect = nameField; },
        { kind = Outlet; owner = 30; target = 5; aspect = myOnlySwitch; },
        { kind = Outlet; owner = 30; target = 6; aspect = withoutFolderSwitch; }
    );
})";

// The categories and how long their files are kept.
constexpr const char* fileCategoriesForm = R"({
    identifier = CONTACTS-FILE-CATEGORIES; name = "File Categories"; title = "File Categories"; size = "520,330";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    displayGroups = ({ identifier = 1; entityName = Contacts_FileCategory; fetchOnLoad = 1; });
    elements = (
        { identifier = 2; kind = TableView; rect = "0,0,500,220"; columns = ({ key = denotation; label = Category; width = 220; editable = 1; },
            { key = expiresAfterYears; label = Years; width = 80; editable = 1; },
            { key = expirationMode; label = Mode; width = 60; editable = 1; }, { key = expirationModeString; label = Expiry; width = 120; }); },
        { identifier = 3; kind = Button; rect = "0,0,90,24"; title = New; },
        { identifier = 4; kind = Button; rect = "0,0,90,24"; title = Delete; },
        { identifier = 5; kind = Button; rect = "0,0,90,24"; title = Save; },
        { identifier = 8; kind = Box; boxType = 1; elements = (3, 4, 5); },
        { identifier = 9; kind = Box; boxType = 2; elements = (2, 8); }
    );
    connections = (
        { kind = TableView; owner = 2; target = 1; aspect = displayGroup; },
        { kind = Action; owner = 3; target = 1; aspect = action; outlet = "@insert"; },
        { kind = Action; owner = 4; target = -2; aspect = action; outlet = "deleteObject:"; },
        { kind = Action; owner = 5; target = -2; aspect = action; outlet = "save:"; }
    );
})";

// Both privilege classes go through this helper, so a file privilege and a folder privilege name
// their beneficiary by the same keys and a key added here reaches both. The access level is not
// set here; the callers declare it when they add the class.
void addPrivilegeRowKeys(ContactsMetaRows& rows, TXClass& privilege)
{
    // "_User_" and "TXGroup" are written without the "Contacts_" prefix that the depot's own
    // classes carry in relationship targets. The user and the group are two separate references,
    // and no row here demands that exactly one of them is filled.
    rows.addRelationship(privilege, "user", TXCategory::Reference, "_User_");
    rows.addRelationship(privilege, "txgroup", TXCategory::Reference, "TXGroup");
    rows.addDerived(privilege, {{"accesslevelString", "String"}, {"beneficiaryString", "String"}});
}

} // namespace

// Works from the category outwards: file, file privileges, folder, folder privileges, check-outs,
// and last the forms and texts that name their keys. A later step uses the class object returned
// by an earlier one, for example File as the parent of EMail, so those steps cannot be swapped.
// Classes are added under their short name, while relationships and forms refer to them with the
// prefix: "FileCategory" here is "Contacts_FileCategory" there.
void addFileDepotRows(ContactsMetaRows& rows)
{
    // The category form's columns name these three keys as plain text. Renaming one here still
    // compiles, so the form text has to be changed along with it.
    auto category = rows.addClass("FileCategory", nullptr, {{"denotation", "String"}, {"expiresAfterYears", "Integer"}, {"expirationMode", "Integer"}});
    // The category form shows this text as a column that cannot be edited, beside the editable
    // number in expirationMode.
    rows.addDerived(*category, {{"expirationModeString", "String"}});
    rows.showAs(*category, "denotation");

    // The expiry date is an attribute of each file, while the period in years and its mode belong
    // to the category. These rows do not connect the two, so do not read dateOfExpiry as a value
    // computed from the category on access.
    auto file = rows.addClass("File", nullptr,
        {{"name", "String"}, {"extension", "String"}, {"date", "DateTime"}, {"dateOfExpiry", "DateTime"}, {"dateOfContemplation", "DateTime"},
            {"data", "Data"}});
    // A plain reference, so many files can share one category. The Files form reaches through it
    // with the key path category.denotation.
    rows.addRelationship(*file, "category", TXCategory::Reference, "Contacts_FileCategory");
    // The list in the Files form shows filename, but the fields below it edit name and extension,
    // so filename is declared as derived and not among the attributes above.
    rows.addDerived(*file, {{"filename", "String"}, {"externalName", "String"}});
    rows.showAs(*file, "filename");
    // Passing File as the parent makes an e-mail a kind of file: it takes over name, data,
    // category and privileges and adds just these three keys. The other classes of the depot pass
    // nullptr and stand on their own.
    rows.addClass("EMail", file.get(), {{"messageID", "String"}, {"from", "String"}, {"to", "String"}});

    // accesslevel: 0 read, 1 update, 2 delete.
    auto filePrivilege = rows.addClass("FilePrivilege", nullptr, {{"accesslevel", "Integer"}});
    addPrivilegeRowKeys(rows, *filePrivilege);
    // Attributes and not references: a privilege row is a part of its file, unlike the files and
    // sub-folders below, which a folder merely refers to. The back direction leads from the
    // privilege to its file.
    rows.addRelationship(*file, "filePrivileges", TXCategory::AttributesWithBack, "Contacts_FilePrivilege");

    auto folder = rows.addClass("FileFolder", nullptr, {{"name", "String"}});
    // The folder refers to its files without owning them, which fits the form's switch for files
    // outside folders: a file needs no folder to exist.
    rows.addRelationship(*folder, "files", TXCategory::ReferencesWithBack, "Contacts_File");
    // A sub-folder taken out of its parent stays as a top folder: the parent only refers to it.
    rows.addRelationship(*folder, "subFolders", TXCategory::ReferencesWithBack, "Contacts_FileFolder");
    // The profit center class is not added in this function; the relationship knows it by name
    // alone.
    rows.addRelationship(*folder, "profitCenter", TXCategory::Reference, "Contacts_ProfitCenter");
    rows.addDerived(*folder, {{"shortDescription", "String"}});
    // A class of its own with the same shape as FilePrivilege, because each of the two is the
    // target of its own owner's relationship. A level added to one class is not thereby added to
    // the other.
    auto folderPrivilege = rows.addClass("FolderPrivilege", nullptr, {{"accesslevel", "Integer"}});
    addPrivilegeRowKeys(rows, *folderPrivilege);
    rows.addRelationship(*folder, "folderPrivileges", TXCategory::AttributesWithBack, "Contacts_FolderPrivilege");

    // The check-outs of stored files: who took which file, and whether it came back. The keys of
    // the references are "fileId" (the file's "txobjectId") and "userId".
    auto fileAccess = rows.addClass("FileAccess", nullptr);
    // A one-way reference: File gets no key here that lists its check-outs, so they have to be
    // looked up from the FileAccess side by the file's key.
    rows.addRelationship(*fileAccess, "file", TXCategory::Reference, "Contacts_File");
    rows.addRelationship(*fileAccess, "user", TXCategory::Reference, "_User_");
    // FileAccess is added without an attribute list, so its one attribute follows separately. It
    // is declared as an Integer, not as a truth value.
    rows.addAttributes(*fileAccess, {{"closed", "Integer"}});

    // The identifier constant has to equal the identifier inside the form text, here
    // CONTACTS-FILES in both. Identifier and text are both plain C strings, so exchanging them
    // would still compile. The form's file group has no fetchOnLoad, unlike its category, employee
    // and company groups, so the list is left to the controller's search.
    rows.addForm("Files", ContactsFormIdentifiers::files, filesForm, "Files");
    // This form declares no controller: New inserts straight into the display group, while Delete
    // and Save go to the files owner, identifier -2.
    rows.addForm("File Categories", ContactsFormIdentifiers::fileCategories, fileCategoriesForm, "Files");
    // Just the first row spells out std::tuple; it fixes the element type and the bare braces
    // after it convert to that. A new row put in front must carry std::tuple, or the loop no
    // longer compiles. The keys repeat the labels exactly, so "Extension:" includes its colon.
    // Some rows, such as "after modification" and "Read", are not labels of the two forms above.
    for (auto [key, english, german] : {std::tuple {"Files", "Files", "Dateien"}, {"File Categories", "File Categories", "Dateikategorien"},
             {"File", "File", "Datei"}, {"Category", "Category", "Kategorie"}, {"Years", "Years", "Jahre"}, {"Expiry", "Expiry", "Ablauf"},
             {"Expires", "Expires", "Läuft ab"}, {"Owner", "Owner", "Besitzer"}, {"Mode", "Mode", "Modus"},
             {"My files only", "My files only", "Nur meine Dateien"}, {"Also outside folders", "Also outside folders", "Auch außerhalb von Ordnern"},
             {"Extension:", "Extension:", "Endung:"}, {"after modification", "after modification", "nach Änderung"},
             {"after creation", "after creation", "nach Erstellung"}, {"Read", "Read", "Lesen"}, {"Update", "Update", "Ändern"}})
        rows.addTranslation(key, english, german);
}
