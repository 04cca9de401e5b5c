// The file depot's forms beside the file search: the file and folder viewers with their access
// switches and privilege rows, the folders form with its column browser, and the depot form.

#include "Entavo/MetaObjects/TXClass.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "TessarineBundle/Contacts/Model/ContactsMetaRows.h"

#include <tuple>

namespace {

// The nine access switches (elements 40 to 48 in rows 49, 50, 51 of box 52), their action going to
// the controller 30, and their outlets.
#define ACCESS_SWITCH_ELEMENTS                                                                                                   \
    "{ identifier = 40; kind = Switch; rect = \"0,0,130,22\"; items = (\"Owner read\"); editable = 1; },"                         \
    "{ identifier = 41; kind = Switch; rect = \"0,0,130,22\"; items = (\"Owner update\"); editable = 1; },"                       \
    "{ identifier = 42; kind = Switch; rect = \"0,0,130,22\"; items = (\"Owner delete\"); editable = 1; },"                       \
    "{ identifier = 43; kind = Switch; rect = \"0,0,130,22\"; items = (\"Group read\"); editable = 1; },"                         \
    "{ identifier = 44; kind = Switch; rect = \"0,0,130,22\"; items = (\"Group update\"); editable = 1; },"                       \
    "{ identifier = 45; kind = Switch; rect = \"0,0,130,22\"; items = (\"Group delete\"); editable = 1; },"                       \
    "{ identifier = 46; kind = Switch; rect = \"0,0,130,22\"; items = (\"Others read\"); editable = 1; },"                        \
    "{ identifier = 47; kind = Switch; rect = \"0,0,130,22\"; items = (\"Others update\"); editable = 1; },"                      \
    "{ identifier = 48; kind = Switch; rect = \"0,0,130,22\"; items = (\"Others delete\"); editable = 1; },"                      \
    "{ identifier = 49; kind = Box; boxType = 1; elements = (40, 41, 42); },"                                                     \
    "{ identifier = 50; kind = Box; boxType = 1; elements = (43, 44, 45); },"                                                     \
    "{ identifier = 51; kind = Box; boxType = 1; elements = (46, 47, 48); },"                                                     \
    "{ identifier = 52; kind = Box; boxType = 2; elements = (49, 50, 51); },"
// Both viewers paste this text into their connections list, so each must declare a controller 30
// and keep 40 to 52 free for the switches and their boxes. The numbers run by owner, group and
// others, and within each by read, update and delete: group update is 40 + 3 * 1 + 1 = 44, and its
// outlet here must name the same switch as its caption. The text ends in a comma, so another
// connection has to follow it. The macro name must stand outside the quotes, as inside a literal
// it would be plain text.
#define ACCESS_SWITCH_CONNECTIONS                                                                                                \
    "{ kind = Outlet; owner = 30; target = 40; aspect = ownerReadSwitch; }, { kind = Outlet; owner = 30; target = 41; aspect = ownerUpdateSwitch; }," \
    "{ kind = Outlet; owner = 30; target = 42; aspect = ownerDeleteSwitch; }, { kind = Outlet; owner = 30; target = 43; aspect = groupReadSwitch; }," \
    "{ kind = Outlet; owner = 30; target = 44; aspect = groupUpdateSwitch; }, { kind = Outlet; owner = 30; target = 45; aspect = groupDeleteSwitch; }," \
    "{ kind = Outlet; owner = 30; target = 46; aspect = otherReadSwitch; }, { kind = Outlet; owner = 30; target = 47; aspect = otherUpdateSwitch; }," \
    "{ kind = Outlet; owner = 30; target = 48; aspect = otherDeleteSwitch; },"                                                    \
    "{ kind = Action; owner = 41; target = 30; aspect = action; outlet = \"grabProperties:\"; },"                                \
    "{ kind = Action; owner = 42; target = 30; aspect = action; outlet = \"grabProperties:\"; },"                                \
    "{ kind = Action; owner = 43; target = 30; aspect = action; outlet = \"grabProperties:\"; },"                                \
    "{ kind = Action; owner = 44; target = 30; aspect = action; outlet = \"grabProperties:\"; },"                                \
    "{ kind = Action; owner = 45; target = 30; aspect = action; outlet = \"grabProperties:\"; },"                                \
    "{ kind = Action; owner = 46; target = 30; aspect = action; outlet = \"grabProperties:\"; },"                                \
    "{ kind = Action; owner = 47; target = 30; aspect = action; outlet = \"grabProperties:\"; },"                                \
    "{ kind = Action; owner = 48; target = 30; aspect = action; outlet = \"grabProperties:\"; },"                                \
    "{ kind = Action; owner = 40; target = 30; aspect = action; outlet = \"grabProperties:\"; },"

// The file: its name, folder (a folder dragged from the folders form onto the field moves the
// file there), dates, the access switches, the privilege rows and the employees and groups they
// are added for.
constexpr const char* fileViewer = "{"
    "identifier = contactsFileViewer; name = ContactsFileViewer; title = File; size = \"640,640\";"
    "controllers = ({ identifier = 30; className = FileController; });"
    "anchorDisplayGroup = { identifier = 1; entityName = Contacts_File; };"
    "displayGroups = ({ identifier = 2; },"
    "    { identifier = 3; entityName = Contacts_Employee; fetchOnLoad = 1; autoSelect = 0; },"
    "    { identifier = 4; entityName = TXGroup; fetchOnLoad = 1; autoSelect = 0; });"
    "elements = ("
    "    { identifier = 5; kind = Value; rect = \"0,0,400,22\"; label = \"Name:\"; },"
    "    { identifier = 6; kind = Value; rect = \"0,0,120,22\"; label = \"Extension:\"; },"
    "    { identifier = 7; kind = Value; rect = \"0,0,400,22\"; label = \"Folder:\"; },"
    "    { identifier = 8; kind = Value; rect = \"0,0,200,22\"; label = \"Expires:\"; },"
    "    { identifier = 9; kind = Value; rect = \"0,0,200,22\"; label = \"Reviewed:\"; },"
    "    { identifier = 10; kind = TableView; rect = \"0,0,620,100\"; allowsEmptySelection = 1;"
    "        columns = ({ key = beneficiaryString; label = \"User or group\"; width = 300; }, { key = accesslevel; label = Level; width = 60; editable = 1; },"
    "        { key = accesslevelString; label = Access; width = 200; }); },"
    "    { identifier = 11; kind = TableView; rect = \"0,0,300,110\"; allowsEmptySelection = 1;"
    "        columns = ({ key = person.name; label = Employee; width = 170; }, { key = user.username; label = User; width = 110; }); },"
    "    { identifier = 12; kind = TableView; rect = \"0,0,300,110\"; allowsEmptySelection = 1; columns = ({ key = name; label = Group; width = 280; }); },"
    "    { identifier = 13; kind = Button; rect = \"0,0,100,24\"; title = \"Add User\"; },"
    "    { identifier = 14; kind = Button; rect = \"0,0,100,24\"; title = \"Add Group\"; },"
    "    { identifier = 15; kind = Button; rect = \"0,0,100,24\"; title = Renew; },"
    "    { identifier = 16; kind = Button; rect = \"0,0,100,24\"; title = Reviewed; },"
    "    { identifier = 17; kind = Button; rect = \"0,0,100,24\"; title = Folders; },"
    "    { identifier = 18; kind = Button; rect = \"0,0,100,24\"; title = Save; },"
    ACCESS_SWITCH_ELEMENTS
    "    { identifier = 19; kind = Box; boxType = 1; elements = (8, 9); },"
    "    { identifier = 20; kind = Box; boxType = 2; elements = (11, 13); },"
    "    { identifier = 21; kind = Box; boxType = 2; elements = (12, 14); },"
    "    { identifier = 22; kind = Box; boxType = 1; elements = (20, 21); },"
    "    { identifier = 23; kind = Box; boxType = 1; elements = (15, 16, 17, 18); },"
    "    { identifier = 24; kind = Box; boxType = 2; elements = (5, 6, 7, 19, 52, 10, 22, 23); }"
    ");"
    "connections = ("
    "    { kind = MasterDetail; owner = 2; target = 1; aspect = parent; outlet = filePrivileges; },"
    "    { kind = Value; owner = 5; target = 1; aspect = value; outlet = name; },"
    "    { kind = Value; owner = 6; target = 1; aspect = value; outlet = extension; },"
    "    { kind = Value; owner = 7; target = 1; aspect = value; outlet = backTo_FileFolder_files.shortDescription; },"
    "    { kind = Value; owner = 8; target = 1; aspect = value; outlet = dateOfExpiry; },"
    "    { kind = Value; owner = 9; target = 1; aspect = value; outlet = dateOfContemplation; },"
    "    { kind = TableView; owner = 10; target = 2; aspect = displayGroup; },"
    "    { kind = TableView; owner = 11; target = 3; aspect = displayGroup; },"
    "    { kind = TableView; owner = 12; target = 4; aspect = displayGroup; },"
    "    { kind = Action; owner = 13; target = 30; aspect = action; outlet = \"addUser:\"; },"
    "    { kind = Action; owner = 14; target = 30; aspect = action; outlet = \"addGroup:\"; },"
    "    { kind = Action; owner = 15; target = 30; aspect = action; outlet = \"renew:\"; },"
    "    { kind = Action; owner = 16; target = 30; aspect = action; outlet = \"resetContemplationDate:\"; },"
    "    { kind = Action; owner = 17; target = 30; aspect = action; outlet = \"showFolders:\"; },"
    "    { kind = Action; owner = 18; target = -2; aspect = action; outlet = \"save:\"; },"
    ACCESS_SWITCH_CONNECTIONS
    "    { kind = Outlet; owner = 30; target = 1; aspect = fileDisplayGroup; },"
    "    { kind = Outlet; owner = 30; target = 2; aspect = privilegeDisplayGroup; },"
    "    { kind = Outlet; owner = 30; target = 3; aspect = employeeDisplayGroup; },"
    "    { kind = Outlet; owner = 30; target = 4; aspect = groupDisplayGroup; },"
    "    { kind = Outlet; owner = 30; target = 7; aspect = folderField; }"
    ");"
    "}";

// The folder: its name, the access switches, the privilege rows for users and groups, and its files
// as icons (files dropped there join the folder).
constexpr const char* folderViewer = "{"
    "identifier = contactsFolderViewer; name = ContactsFolderViewer; title = Folder; size = \"640,700\";"
    "controllers = ({ identifier = 30; className = FileFolderController; }, { identifier = 31; className = FilesIconController; });"
    "anchorDisplayGroup = { identifier = 1; entityName = Contacts_FileFolder; };"
    "displayGroups = ({ identifier = 2; }, { identifier = 6; autoSelect = 0; },"
    "    { identifier = 3; entityName = _User_; fetchOnLoad = 1; autoSelect = 0; },"
    "    { identifier = 4; entityName = TXGroup; fetchOnLoad = 1; autoSelect = 0; });"
    "elements = ("
    "    { identifier = 5; kind = Value; rect = \"0,0,400,22\"; label = \"Name:\"; },"
    "    { identifier = 10; kind = TableView; rect = \"0,0,620,100\"; allowsEmptySelection = 1;"
    "        columns = ({ key = beneficiaryString; label = \"User or group\"; width = 300; }, { key = accesslevel; label = Level; width = 60; editable = 1; },"
    "        { key = accesslevelString; label = Access; width = 200; }); },"
    "    { identifier = 11; kind = TableView; rect = \"0,0,300,110\"; allowsEmptySelection = 1; columns = ({ key = username; label = User; width = 280; }); },"
    "    { identifier = 12; kind = TableView; rect = \"0,0,300,110\"; allowsEmptySelection = 1; columns = ({ key = name; label = Group; width = 280; }); },"
    "    { identifier = 13; kind = Button; rect = \"0,0,100,24\"; title = \"Add User\"; },"
    "    { identifier = 14; kind = Button; rect = \"0,0,100,24\"; title = \"Add Group\"; },"
    "    { identifier = 18; kind = Button; rect = \"0,0,100,24\"; title = Save; },"
    ACCESS_SWITCH_ELEMENTS
    "    { identifier = 20; kind = Box; boxType = 2; elements = (11, 13); },"
    "    { identifier = 21; kind = Box; boxType = 2; elements = (12, 14); },"
    "    { identifier = 22; kind = Box; boxType = 1; elements = (20, 21); },"
    "    { identifier = 25; kind = ContainerView; rect = \"0,0,620,140\"; instanceOf = FormContainerView; allowsEmptySelection = 1; hExpand = 1; vExpand = 1;"
    "        columns = ({ key = filename; }); },"
    "    { identifier = 24; kind = Box; boxType = 2; elements = (5, 52, 10, 22, 25, 18); }"
    ");"
    "connections = ("
    "    { kind = MasterDetail; owner = 2; target = 1; aspect = parent; outlet = folderPrivileges; },"
    "    { kind = MasterDetail; owner = 6; target = 1; aspect = parent; outlet = files; },"
    "    { kind = ContainerView; owner = 25; target = 6; aspect = displayGroup; },"
    "    { kind = Outlet; owner = 31; target = 6; aspect = fileDisplayGroup; },"
    "    { kind = Outlet; owner = 31; target = 25; aspect = containerView; },"
    "    { kind = Value; owner = 5; target = 1; aspect = value; outlet = name; },"
    "    { kind = TableView; owner = 10; target = 2; aspect = displayGroup; },"
    "    { kind = TableView; owner = 11; target = 3; aspect = displayGroup; },"
    "    { kind = TableView; owner = 12; target = 4; aspect = displayGroup; },"
    "    { kind = Action; owner = 13; target = 30; aspect = action; outlet = \"addUser:\"; },"
    "    { kind = Action; owner = 14; target = 30; aspect = action; outlet = \"addGroup:\"; },"
    "    { kind = Action; owner = 18; target = -2; aspect = action; outlet = \"save:\"; },"
    ACCESS_SWITCH_CONNECTIONS
    "    { kind = Outlet; owner = 30; target = 1; aspect = folderDisplayGroup; },"
    "    { kind = Outlet; owner = 30; target = 2; aspect = privilegeDisplayGroup; },"
    "    { kind = Outlet; owner = 30; target = 3; aspect = userDisplayGroup; },"
    "    { kind = Outlet; owner = 30; target = 4; aspect = groupDisplayGroup; }"
    ");"
    "}";

// The folder tree in a column browser and the buttons making, renaming and removing folders.
constexpr const char* foldersForm = R"({
    identifier = CONTACTS-FILE-FOLDERS; name = Folders; title = Folders; size = "620,400";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 30; className = FileFolderBrowserController; });
    displayGroups = ({ identifier = 1; entityName = Contacts_FileFolder; fetchOnLoad = 1; autoSelect = 0; });
    elements = (
        { identifier = 2; kind = Browser; rect = "0,0,600,300"; hExpand = 1; vExpand = 1; },
        { identifier = 3; kind = Button; rect = "0,0,110,24"; title = "New Folder"; },
        { identifier = 4; kind = Button; rect = "0,0,110,24"; title = "New Subfolder"; },
        { identifier = 5; kind = Button; rect = "0,0,90,24"; title = Rename; },
        { identifier = 6; kind = Button; rect = "0,0,90,24"; title = Remove; },
        { identifier = 7; kind = Button; rect = "0,0,90,24"; title = Save; },
        { identifier = 8; kind = Box; boxType = 1; elements = (3, 4, 5, 6, 7); },
        { identifier = 9; kind = Box; boxType = 2; elements = (2, 8); }
    );
    connections = (
        { kind = Action; owner = 3; target = 30; aspect = action; outlet = "createSibling:"; },
        { kind = Action; owner = 4; target = 30; aspect = action; outlet = "createSubfolder:"; },
        { kind = Action; owner = 5; target = 30; aspect = action; outlet = "renameFolder:"; },
        { kind = Action; owner = 6; target = 30; aspect = action; outlet = "removeFolder:"; },
        { kind = Action; owner = 7; target = -2; aspect = action; outlet = "save:"; },
        { kind = Outlet; owner = 30; target = 1; aspect = folderDisplayGroup; },
        { kind = Outlet; owner = 30; target = 2; aspect = browser; }
    );
})";

// The browser, the categories, and the files of the selected folder (of the selected category), where
// files dropped join the folder.
constexpr const char* depotForm = R"({
    identifier = CONTACTS-FILE-DEPOT; name = "File Depot"; title = "File Depot"; size = "640,600";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 30; className = FileFolderDepotController; }, { identifier = 31; className = FilesListController; });
    displayGroups = ({ identifier = 1; entityName = Contacts_FileFolder; fetchOnLoad = 1; autoSelect = 0; },
                     { identifier = 10; entityName = Contacts_FileFolder; },
                     { identifier = 11; },
                     { identifier = 12; entityName = Contacts_FileCategory; fetchOnLoad = 1; autoSelect = 0; });
    elements = (
        { identifier = 2; kind = Browser; rect = "0,0,620,220"; hExpand = 1; },
        { identifier = 13; kind = TableView; rect = "0,0,620,80"; allowsEmptySelection = 1; columns = ({ key = denotation; label = Category; width = 300; }); },
        { identifier = 14; kind = TableView; rect = "0,0,620,160"; allowsMultipleSelection = 1;
            columns = ({ key = filename; label = File; width = 260; }, { key = category.denotation; label = Category; width = 160; },
            { key = dateOfExpiry; label = Expires; width = 110; }); },
        { identifier = 3; kind = Button; rect = "0,0,110,24"; title = "New Folder"; },
        { identifier = 4; kind = Button; rect = "0,0,110,24"; title = "New Subfolder"; },
        { identifier = 5; kind = Button; rect = "0,0,130,24"; title = "Take Out"; },
        { identifier = 6; kind = Button; rect = "0,0,90,24"; title = Delete; },
        { identifier = 15; kind = Button; rect = "0,0,90,24"; title = Properties; },
        { identifier = 7; kind = Button; rect = "0,0,90,24"; title = Save; },
        { identifier = 8; kind = Box; boxType = 1; elements = (3, 4, 5, 6, 15, 7); },
        { identifier = 9; kind = Box; boxType = 2; elements = (2, 13, 14, 8); }
    );
    connections = (
        { kind = MasterDetail; owner = 11; target = 10; aspect = parent; outlet = files; },
        { kind = TableView; owner = 13; target = 12; aspect = displayGroup; },
        { kind = TableView; owner = 14; target = 11; aspect = displayGroup; },
        { kind = Action; owner = 3; target = 30; aspect = action; outlet = "createSibling:"; },
        { kind = Action; owner = 4; target = 30; aspect = action; outlet = "createSubfolder:"; },
        { kind = Action; owner = 5; target = 30; aspect = action; outlet = "removeFile:"; },
        { kind = Action; owner = 6; target = 30; aspect = action; outlet = "deleteFile:"; },
        { kind = Action; owner = 15; target = 30; aspect = action; outlet = "openInspector:"; },
        { kind = Action; owner = 7; target = -2; aspect = action; outlet = "save:"; },
        { kind = Outlet; owner = 30; target = 1; aspect = folderDisplayGroup; },
        { kind = Outlet; owner = 30; target = 10; aspect = anchorDisplayGroup; },
        { kind = Outlet; owner = 30; target = 11; aspect = fileDisplayGroup; },
        { kind = Outlet; owner = 30; target = 12; aspect = categoryDisplayGroup; },
        { kind = Outlet; owner = 30; target = 2; aspect = browser; },
        { kind = Outlet; owner = 31; target = 11; aspect = fileDisplayGroup; },
        { kind = Outlet; owner = 31; target = 14; aspect = tableView; }
    );
})";

// The check-outs from the day in the field on, of the user chosen in the box.
constexpr const char* checkOutsForm = R"({
    identifier = CONTACTS-FILE-CHECK-OUTS; name = "Check-outs"; title = "Check-outs"; size = "640,420";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 30; className = FileAccessController; });
    displayGroups = ({ identifier = 1; entityName = Contacts_FileAccess; },
                     { identifier = 2; entityName = _User_; fetchOnLoad = 1; autoSelect = 0; });
    elements = (
        { identifier = 3; kind = Value; rect = "0,0,120,22"; label = "From:"; },
        { identifier = 4; kind = Combo; rect = "0,0,200,24"; label = "User:"; },
        { identifier = 5; kind = Button; rect = "0,0,80,24"; title = Search; },
        { identifier = 6; kind = TableView; rect = "0,0,620,300"; hExpand = 1; vExpand = 1;
            columns = ({ key = file.filename; label = File; width = 260; }, { key = user.username; label = User; width = 120; },
            { key = creation; label = "Taken on"; width = 150; }, { key = closed; label = Closed; width = 60; }); },
        { identifier = 7; kind = Box; boxType = 1; elements = (3, 4, 5); },
        { identifier = 8; kind = Box; boxType = 2; elements = (7, 6); }
    );
    connections = (
        { kind = TableView; owner = 6; target = 1; aspect = displayGroup; },
        { kind = Action; owner = 4; target = 30; aspect = action; outlet = "fetch:"; },
        { kind = Action; owner = 5; target = 30; aspect = action; outlet = "fetch:"; },
        { kind = Outlet; owner = 30; target = 1; aspect = accessDisplayGroup; },
        { kind = Outlet; owner = 30; target = 2; aspect = userDisplayGroup; },
        { kind = Outlet; owner = 30; target = 3; aspect = fromField; },
        { kind = Outlet; owner = 30; target = 4; aspect = userBox; }
    );
})";

// The files the user chosen in the box may read, of the selected category and linked from the
// selected company; the list's own controller exports them.
constexpr const char* accessCheckForm = R"({
    identifier = CONTACTS-FILE-ACCESS-CHECK; name = "Access Check"; title = "Access Check"; size = "640,520";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 30; className = FilesAccessCheckController; }, { identifier = 31; className = FilesAccessCheckListController; });
    displayGroups = ({ identifier = 1; entityName = Contacts_FileCategory; fetchOnLoad = 1; autoSelect = 0; },
                     { identifier = 2; entityName = Contacts_File; },
                     { identifier = 3; entityName = _User_; fetchOnLoad = 1; autoSelect = 0; },
                     { identifier = 14; entityName = Contacts_Company; fetchOnLoad = 1; autoSelect = 0; },
                     { identifier = 17; entityName = Contacts_Business; autoSelect = 0; });
    elements = (
        { identifier = 4; kind = TableView; rect = "0,0,220,90"; allowsEmptySelection = 1; columns = ({ key = denotation; label = Category; width = 200; }); },
        { identifier = 15; kind = TableView; rect = "0,0,240,90"; allowsEmptySelection = 1; columns = ({ key = name; label = Company; width = 220; }); },
        { identifier = 18; kind = TableView; rect = "0,0,140,90"; allowsEmptySelection = 1; columns = ({ key = name; label = Business; width = 120; }); },
        { identifier = 16; kind = Box; boxType = 1; elements = (4, 15, 18); },
        { identifier = 5; kind = Combo; rect = "0,0,200,24"; label = "User:"; },
        { identifier = 6; kind = Button; rect = "0,0,80,24"; title = Check; },
        { identifier = 7; kind = Button; rect = "0,0,80,24"; title = Clear; },
        { identifier = 8; kind = TableView; rect = "0,0,620,260"; hExpand = 1; vExpand = 1; allowsMultipleSelection = 1;
            columns = ({ key = filename; label = File; width = 240; }, { key = category.denotation; label = Category; width = 140; },
            { key = owner.username; label = Owner; width = 110; }, { key = dateOfExpiry; label = Expires; width = 110; }); },
        { identifier = 9; kind = Button; rect = "0,0,90,24"; title = Properties; },
        { identifier = 10; kind = Button; rect = "0,0,90,24"; title = Export; },
        { identifier = 11; kind = Box; boxType = 1; elements = (5, 6, 7); },
        { identifier = 12; kind = Box; boxType = 1; elements = (9, 10); },
        { identifier = 13; kind = Box; boxType = 2; elements = (16, 11, 8, 12); }
    );
    connections = (
        { kind = TableView; owner = 4; target = 1; aspect = displayGroup; },
        { kind = TableView; owner = 8; target = 2; aspect = displayGroup; },
        { kind = TableView; owner = 15; target = 14; aspect = displayGroup; },
        { kind = TableView; owner = 18; target = 17; aspect = displayGroup; },
        { kind = Outlet; owner = 30; target = 17; aspect = businessDisplayGroup; },
        { kind = Action; owner = 8; target = 30; aspect = action; outlet = "doubleClicked:"; },
        { kind = Action; owner = 5; target = 30; aspect = action; outlet = "fetch:"; },
        { kind = Action; owner = 6; target = 30; aspect = action; outlet = "fetch:"; },
        { kind = Action; owner = 7; target = 30; aspect = action; outlet = "clear:"; },
        { kind = Action; owner = 9; target = 30; aspect = action; outlet = "openInspector:"; },
        { kind = Action; owner = 10; target = 31; aspect = action; outlet = "exportCSV:"; },
        { kind = Outlet; owner = 30; target = 1; aspect = categoryDisplayGroup; },
        { kind = Outlet; owner = 30; target = 2; aspect = fileDisplayGroup; },
        { kind = Outlet; owner = 30; target = 3; aspect = userDisplayGroup; },
        { kind = Outlet; owner = 30; target = 14; aspect = companyDisplayGroup; },
        { kind = Outlet; owner = 30; target = 5; aspect = userComboBox; },
        { kind = Outlet; owner = 31; target = 2; aspect = fileDisplayGroup; }
    );
})";

} // namespace

// Four forms are added first, then one viewer each for files and folders, then the translations.
// No class is declared here: File and FileFolder are looked up by their short names, while the
// markup uses the prefixed ones such as Contacts_File, so both classes must be in rows beforehand.
// The compiler sees the markup only as text. A mistyped element number, outlet or key path still
// compiles, so after a change compare each owner and target with the identifiers declared in the
// same string. Numbers are local to one string: element 7 is a button in one form and a box in
// another.
void addFileDepotFormRows(ContactsMetaRows& rows)
{
    // The browser has no connection to the folder group. Both are only outlets of controller 30,
    // so it is the controller that brings the fetched folders into the columns and knows which one
    // is chosen. With autoSelect = 0 the group asks for no folder to be selected at the start, and
    // the handlers for a subfolder, renaming and removing have to reckon with that. Save is the
    // one button that goes to the files owner, -2, and not to the controller. The last argument,
    // Files, is the same for all four forms here; the employees form passes none.
    rows.addForm("Folders", ContactsFormIdentifiers::fileFolders, foldersForm, "Files");
    // Two groups hold folders. Group 1 is fetched on load and goes to the controller along with
    // the browser; group 10 has no fetch and is the master of the file list. Group 11 names no
    // entity, because its rows come from the files relationship of the folder in group 10. The
    // table therefore follows group 10, which the controller reaches as anchorDisplayGroup, and
    // selecting in group 1 alone does not change it. Controllers 30 and 31 share group 11, so a
    // change to its contents concerns both. Take Out and Delete are separate messages, removeFile:
    // and deleteFile:.
    rows.addForm("File Depot", ContactsFormIdentifiers::fileDepot, depotForm, "Files");
    // The access group has an entity but no fetchOnLoad, so the list is left to the controller's
    // fetch: method. Both the user box and the Search button send that message, while the day
    // field sends none: after typing another day, the user has to press Search or choose in the
    // box. The users in group 2 are connected to the controller only and not to the box, so
    // filling the box and reading the choice from it are the controller's work. The columns follow
    // references from the check-out to its file and user, as in file.filename and user.username.
    rows.addForm("Check-outs", ContactsFormIdentifiers::fileCheckOuts, checkOutsForm, "Files");
    // Group 2 is the meeting point of the two controllers: 30 fills it on fetch: from the user box
    // or Check, and 31, whose only outlet it is, exports from it on exportCSV:. Choosing a
    // category, company or business sends no action, so the list stays as it was until the next
    // fetch:. Categories, users and companies are fetched on load. The business group is not, and
    // no master-detail connection feeds it; it depends on controller 30, which has it as
    // businessDisplayGroup. A double click on a file and the Properties button send different
    // messages to the same controller.
    rows.addForm("Access Check", ContactsFormIdentifiers::fileAccessCheck, accessCheckForm, "Files");
    // A viewer belongs to a class, so the class comes first and the name second, unlike addForm.
    // The file shown sits in anchor group 1, and group 2 takes its privilege rows from
    // filePrivileges, which is why it names no entity. The folder field is bound to a path through
    // the back link backTo_FileFolder_files, so renaming the files relationship of FileFolder
    // breaks it; the field is also the controller's folderField. Rights are added here from a list
    // of employees, showing each one's user.username, where the folder viewer lists users
    // directly. FileController thus gets an employeeDisplayGroup and not a userDisplayGroup.
    rows.addViewer(rows.classNamed("File"), "ContactsFileViewer", ContactsFormIdentifiers::fileViewer, fileViewer);
    // Anchor group 1 is the master of two lists here: group 2 takes folderPrivileges and group 6
    // takes files. Two controllers divide the work. FileFolderController, 30, has the switches and
    // the privilege rows; FilesIconController, 31, has group 6 and the icon view 25. The access
    // macros are shared with the file viewer, so a change to them alters both windows, and both
    // controller classes must answer grabProperties: and have the nine switch outlets. The
    // messages addUser: and addGroup: are spelled alike in both viewers too, but reach different
    // classes.
    rows.addViewer(rows.classNamed("FileFolder"), "ContactsFolderViewer", ContactsFormIdentifiers::folderViewer, folderViewer);
    // The key has to equal the caption in the markup to the letter, colon included: Folder: labels
    // the field and Folder is the viewer's title, so each has its own entry, as do Reviewed: for
    // the date and Reviewed for the button. When a caption changes, change its key here as well.
    // Different keys may share a German word, as Folders and Folder do with Ordner. Closed is
    // translated for the check-out list, where it tells that the file is back. The first entry
    // alone names std::tuple, which fixes the type for the rest of the list.
    for (auto [key, english, german] : {std::tuple {"Folders", "Folders", "Ordner"}, {"Folder", "Folder", "Ordner"},
             {"File Depot", "File Depot", "Dateiablage"}, {"New Folder", "New Folder", "Neuer Ordner"},
             {"New Subfolder", "New Subfolder", "Neuer Unterordner"}, {"Rename", "Rename", "Umbenennen"}, {"Remove", "Remove", "Entfernen"},
             {"Take Out", "Take Out", "Herausnehmen"}, {"Properties", "Properties", "Eigenschaften"}, {"Folder:", "Folder:", "Ordner:"},
             {"Expires:", "Expires:", "Läuft ab:"}, {"Reviewed:", "Reviewed:", "Geprüft:"}, {"Reviewed", "Reviewed", "Geprüft"},
             {"Renew", "Renew", "Verlängern"}, {"Add User", "Add User", "Benutzer hinzufügen"}, {"Add Group", "Add Group", "Gruppe hinzufügen"},
             {"User or group", "User or group", "Benutzer oder Gruppe"}, {"Level", "Level", "Stufe"}, {"Access", "Access", "Zugriff"},
             {"Employee", "Employee", "Mitarbeiter"}, {"Group", "Group", "Gruppe"}, {"Owner read", "Owner read", "Besitzer lesen"},
             {"Owner update", "Owner update", "Besitzer ändern"}, {"Owner delete", "Owner delete", "Besitzer löschen"},
             {"Group read", "Group read", "Gruppe lesen"}, {"Group update", "Group update", "Gruppe ändern"},
             {"Group delete", "Group delete", "Gruppe löschen"}, {"Others read", "Others read", "Andere lesen"},
             {"Others update", "Others update", "Andere ändern"}, {"Others delete", "Others delete", "Andere löschen"},
             {"Check-outs", "Check-outs", "Ausleihen"}, {"From:", "From:", "Ab:"}, {"Taken on", "Taken on", "Ausgeliehen am"},
             {"Closed", "Closed", "Zurück"}, {"Access Check", "Access Check", "Zugriffsprüfung"}, {"Check", "Check", "Prüfen"},
             {"Clear", "Clear", "Leeren"}})
        rows.addTranslation(key, english, german);
}
