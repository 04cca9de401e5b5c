/*
 * Describes a whole window as data: one constant names the form, the other holds its property list
 * text. The text lists display groups, a controller and elements, each with a number, and
 * connections that join them by these numbers. A search, for example, starts at button 13, which
 * is connected to the action fetch of controller 30; that controller has outlets to the fields 10
 * to 12, the two radio groups and the four display groups. A connection gives a bare number
 * without saying which list it is from, so a number must stay unique across all the lists.
 */
#pragma once

// The form "Document Manager" of the module "SDM": books and documents in two tables under a title
// search field, creation dates from and to, the categories (any or all of the selected ones) and
// the owners (the selected one, or only the current user's records); buttons that search, create,
// duplicate and open, all answered by the form's SDMDocumentsController.
inline constexpr const char* SDMDocumentManagerIdentifier = "SDM-DOCUMENT-MANAGER";

// The identifier in the text repeats SDMDocumentManagerIdentifier, and nothing ties the two, so
// they must be changed together. In an Outlet connection the owner is the controller and the
// aspect names its outlet; in an Action connection the owner is the button and the outlet entry
// holds the method name. These names are plain text that the compiler cannot check: "New Document"
// and "Open Document" call newSection and openSection. Boxes nest by number, 9 holding 14, 22, 27
// and 45. The raw string ends at the first closing parenthesis followed by a double quote, so the
// text must not contain that pair.
inline constexpr const char* SDMDocumentManagerDescription = R"({
    identifier = SDM-DOCUMENT-MANAGER; name = "Document Manager"; title = "Document Manager"; size = "720,560";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 30; className = SDMDocumentsController; });
    displayGroups = ({ identifier = 1; entityName = SDM_Book; fetchOnLoad = 1; sortKeys = ({ key = title; ascending = 1; }); },
                     { identifier = 2; entityName = SDM_Document; fetchOnLoad = 1; sortKeys = ({ key = title; ascending = 1; }); },
                     { identifier = 3; entityName = SDM_DocumentCategory; fetchOnLoad = 1; sortKeys = ({ key = name; ascending = 1; }); },
                     { identifier = 4; entityName = _User_; fetchOnLoad = 1; sortKeys = ({ key = username; ascending = 1; }); });
    elements = (
        { identifier = 10; kind = Value; rect = "0,0,300,22"; label = "Title:"; },
        { identifier = 11; kind = Value; rect = "0,0,140,22"; label = "From:"; },
        { identifier = 12; kind = Value; rect = "0,0,140,22"; label = "To:"; },
        { identifier = 13; kind = Button; rect = "0,0,90,24"; title = Search; },
        { identifier = 14; kind = Box; boxType = 1; elements = (10, 11, 12, 13); },
        { identifier = 20; kind = TableView; rect = "0,0,300,130"; allowsEmptySelection = 1; columns = ({ key = title; label = Book; width = 280; }); },
        { identifier = 21; kind = TableView; rect = "0,0,390,130"; allowsEmptySelection = 1; draggingEnabled = 1; columns = ({ key = title; label = Document; width = 370; }); },
        { identifier = 22; kind = Box; boxType = 1; elements = (20, 21); },
        { identifier = 23; kind = TableView; rect = "0,0,200,110"; allowsEmptySelection = 1; allowsMultipleSelection = 1; columns = ({ key = name; label = Category; width = 180; }); },
        { identifier = 24; kind = Radio; rect = "0,0,90,50"; items = (Any, All); },
        { identifier = 25; kind = TableView; rect = "0,0,200,110"; allowsEmptySelection = 1; columns = ({ key = username; label = Owner; width = 180; }); },
        { identifier = 26; kind = Radio; rect = "0,0,90,50"; items = (Mine, All); },
        { identifier = 27; kind = Box; boxType = 1; elements = (23, 24, 25, 26); },
        { identifier = 40; kind = Button; rect = "0,0,100,24"; title = "New Book"; },
        { identifier = 41; kind = Button; rect = "0,0,100,24"; title = "Open Book"; },
        { identifier = 42; kind = Button; rect = "0,0,110,24"; title = "New Document"; },
        { identifier = 43; kind = Button; rect = "0,0,110,24"; title = "Open Document"; },
        { identifier = 44; kind = Button; rect = "0,0,100,24"; title = Duplicate; },
        { identifier = 45; kind = Box; boxType = 1; elements = (40, 41, 42, 43, 44); },
        { identifier = 9; kind = Box; boxType = 2; elements = (14, 22, 27, 45); }
    );
    connections = (
        { kind = TableView; owner = 20; target = 1; aspect = displayGroup; },
        { kind = TableView; owner = 21; target = 2; aspect = displayGroup; },
        { kind = TableView; owner = 23; target = 3; aspect = displayGroup; },
        { kind = TableView; owner = 25; target = 4; aspect = displayGroup; },
        { kind = Outlet; owner = 30; target = 1; aspect = bookDisplayGroup; },
        { kind = Outlet; owner = 30; target = 2; aspect = documentDisplayGroup; },
        { kind = Outlet; owner = 30; target = 3; aspect = categoryDisplayGroup; },
        { kind = Outlet; owner = 30; target = 4; aspect = ownerDisplayGroup; },
        { kind = Outlet; owner = 30; target = 10; aspect = seekField; },
        { kind = Outlet; owner = 30; target = 11; aspect = fromField; },
        { kind = Outlet; owner = 30; target = 12; aspect = toField; },
        { kind = Outlet; owner = 30; target = 24; aspect = radioMatrix; },
        { kind = Outlet; owner = 30; target = 26; aspect = ownerSelRadio; },
        { kind = Action; owner = 13; target = 30; aspect = action; outlet = fetch; },
        { kind = Action; owner = 40; target = 30; aspect = action; outlet = newBook; },
        { kind = Action; owner = 41; target = 30; aspect = action; outlet = openBook; },
        { kind = Action; owner = 42; target = 30; aspect = action; outlet = newSection; },
        { kind = Action; owner = 43; target = 30; aspect = action; outlet = openSection; },
        { kind = Action; owner = 44; target = 30; aspect = action; outlet = duplicateDocument; }
    );
})";
