/*
 * Holds one form as a text description, with no logic of its own. The parts of the text refer to
 * one another by number: controllers, display groups and elements carry an identifier, and a
 * connection joins an owner to a target through these numbers. Records flow from display group 1,
 * whose selected website fills the value fields and, through the MasterDetail connection, page
 * group 2. Group 3 has no such connection: SRWebsiteMenuController fills it with the entry
 * selected in the browser. Buttons work the other way, an Action connection naming what its target
 * is to do, such as addMenuItem or "@insert".
 */
#pragma once

// The form "Website" of the module "Website": the websites in a list, the selected one's fields,
// its root folder (typed, or chosen with "Root Path…"), the "All Pages" switch and "Generate"
// (SRWebsiteController); its templates; its pages, taking sections dropped on them, with the
// selected page's fields (SRWebsitePagesController); its menu in a column browser with the selected
// entry's fields, the page field taking a dropped page, and the entry buttons
// (SRWebsiteMenuController).

inline constexpr const char* SRWebsiteFormIdentifier = "WEBSITE-WEBSITE";

// Names here must equal those the controllers register: button 54 reaches addMenuItem of
// controller 32, and the outlet aspect browser goes with the key setter setBrowser:. Identifiers
// are unique across controllers, groups and elements together, so a new element needs an unused
// number and a place in a box: 9 is the outermost, and 80 inside it holds 77 and 79. Group 3 has
// autoSelect off, since browserClicked selects the entry itself. The raw literal ends at the first
// closing parenthesis followed by a double quote, so a label such as "Port (TCP)" would cut it
// short.
inline constexpr const char* SRWebsiteFormDescription = R"({
    identifier = WEBSITE-WEBSITE; name = Website; title = Website; size = "780,720";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 30; className = SRWebsiteController; }, { identifier = 31; className = SRWebsitePagesController; },
                   { identifier = 32; className = SRWebsiteMenuController; });
    displayGroups = ({ identifier = 1; entityName = Website_Website; fetchOnLoad = 1; },
                     { identifier = 2; entityName = Website_WebsitePage; },
                     { identifier = 3; entityName = Website_Menu; autoSelect = 0; });
    elements = (
        { identifier = 10; kind = TableView; rect = "0,0,760,80";
            columns = ({ key = name; label = Website; width = 240; }, { key = rootPath; label = "Root Path"; width = 500; }); },
        { identifier = 11; kind = Value; rect = "0,0,250,22"; label = "Name:"; },
        { identifier = 12; kind = Value; rect = "0,0,250,22"; label = "Company:"; },
        { identifier = 13; kind = Value; rect = "0,0,250,22"; label = "Base URL:"; },
        { identifier = 14; kind = Value; rect = "0,0,250,22"; label = "Subfolder:"; },
        { identifier = 15; kind = Value; rect = "0,0,250,22"; label = "Host:"; },
        { identifier = 16; kind = Value; rect = "0,0,250,22"; label = "Port:"; },
        { identifier = 17; kind = Value; rect = "0,0,280,22"; label = "Root Path:"; },
        { identifier = 18; kind = Button; rect = "0,0,110,24"; title = "Root Path…"; },
        { identifier = 19; kind = Switch; rect = "0,0,100,22"; items = ("All Pages"); editable = 1; },
        { identifier = 20; kind = Button; rect = "0,0,90,24"; title = Generate; },
        { identifier = 21; kind = Button; rect = "0,0,110,24"; title = "New Website"; },
        { identifier = 22; kind = Button; rect = "0,0,70,24"; title = Save; },
        { identifier = 23; kind = TextView; rect = "0,0,390,90"; },
        { identifier = 24; kind = TextView; rect = "0,0,390,90"; },
        { identifier = 40; kind = TableView; rect = "0,0,390,120"; allowsEmptySelection = 1;
            columns = ({ key = name; label = Page; width = 150; }, { key = titlePrefix; label = "Title Prefix"; width = 100; },
            { key = section.title; label = Section; width = 130; editable = 0; }); },
        { identifier = 41; kind = Value; rect = "0,0,380,22"; label = "Page:"; },
        { identifier = 42; kind = Value; rect = "0,0,380,22"; label = "Title Prefix:"; },
        { identifier = 43; kind = TextView; rect = "0,0,390,80"; },
        { identifier = 44; kind = Button; rect = "0,0,90,24"; title = "New Page"; },
        { identifier = 50; kind = Browser; rect = "0,0,390,120"; },
        { identifier = 51; kind = Value; rect = "0,0,380,22"; label = "Entry:"; },
        { identifier = 52; kind = Value; rect = "0,0,380,22"; label = "Link:"; },
        { identifier = 53; kind = Value; rect = "0,0,380,22"; label = "Page:"; editable = 0; },
        { identifier = 54; kind = Button; rect = "0,0,60,24"; title = Add; },
        { identifier = 55; kind = Button; rect = "0,0,80,24"; title = Rename; },
        { identifier = 56; kind = Button; rect = "0,0,80,24"; title = Remove; },
        { identifier = 57; kind = Button; rect = "0,0,50,24"; title = Up; },
        { identifier = 58; kind = Button; rect = "0,0,60,24"; title = Down; },
        { identifier = 59; kind = Button; rect = "0,0,80,24"; title = "Level Up"; },
        { identifier = 60; kind = Button; rect = "0,0,60,24"; title = Back; },
        { identifier = 70; kind = Box; boxType = 1; elements = (11, 12); },
        { identifier = 71; kind = Box; boxType = 1; elements = (13, 14); },
        { identifier = 72; kind = Box; boxType = 1; elements = (15, 16); },
        { identifier = 73; kind = Box; boxType = 1; elements = (17, 18, 19, 20, 21, 22); },
        { identifier = 74; kind = Box; boxType = 0; title = Template; elements = (23); },
        { identifier = 75; kind = Box; boxType = 0; title = "Template of Served Pages"; elements = (24); },
        { identifier = 76; kind = Box; boxType = 1; elements = (74, 75); },
        { identifier = 81; kind = Box; boxType = 2; elements = (40, 41, 42, 43, 44); },
        { identifier = 77; kind = Box; boxType = 0; title = Pages; elements = (81); },
        { identifier = 78; kind = Box; boxType = 1; elements = (54, 55, 56, 57, 58, 59, 60); },
        { identifier = 82; kind = Box; boxType = 2; elements = (50, 51, 52, 53, 78); },
        { identifier = 79; kind = Box; boxType = 0; title = Menu; elements = (82); },
        { identifier = 80; kind = Box; boxType = 1; elements = (77, 79); },
        { identifier = 9; kind = Box; boxType = 2; elements = (10, 70, 71, 72, 73, 76, 80); }
    );
    connections = (
        { kind = MasterDetail; owner = 2; target = 1; aspect = parent; outlet = pages; },
        { kind = TableView; owner = 10; target = 1; aspect = displayGroup; },
        { kind = Value; owner = 11; target = 1; aspect = value; outlet = name; },
        { kind = Value; owner = 12; target = 1; aspect = value; outlet = company; },
        { kind = Value; owner = 13; target = 1; aspect = value; outlet = baseURL; },
        { kind = Value; owner = 14; target = 1; aspect = value; outlet = subdir; },
        { kind = Value; owner = 15; target = 1; aspect = value; outlet = host; },
        { kind = Value; owner = 16; target = 1; aspect = value; outlet = port; },
        { kind = Value; owner = 17; target = 1; aspect = value; outlet = rootPath; },
        { kind = Value; owner = 23; target = 1; aspect = value; outlet = template; },
        { kind = Value; owner = 24; target = 1; aspect = value; outlet = templateForDynamicPages; },
        { kind = Action; owner = 18; target = 30; aspect = action; outlet = setRootPath; },
        { kind = Action; owner = 20; target = 30; aspect = action; outlet = generateHTML; },
        { kind = Action; owner = 21; target = 1; aspect = action; outlet = "@insert"; },
        { kind = Action; owner = 22; target = -2; aspect = action; outlet = "save:"; },
        { kind = Outlet; owner = 30; target = 1; aspect = websiteDisplayGroup; },
        { kind = Outlet; owner = 30; target = 17; aspect = pathField; },
        { kind = Outlet; owner = 30; target = 19; aspect = allSwitch; },
        { kind = TableView; owner = 40; target = 2; aspect = displayGroup; },
        { kind = Value; owner = 41; target = 2; aspect = value; outlet = name; },
        { kind = Value; owner = 42; target = 2; aspect = value; outlet = titlePrefix; },
        { kind = Value; owner = 43; target = 2; aspect = value; outlet = html; },
        { kind = Action; owner = 44; target = 2; aspect = action; outlet = "@insert"; },
        { kind = Outlet; owner = 31; target = 2; aspect = pageDisplayGroup; },
        { kind = Outlet; owner = 31; target = 40; aspect = tableView; },
        { kind = Value; owner = 51; target = 3; aspect = value; outlet = title; },
        { kind = Value; owner = 52; target = 3; aspect = value; outlet = href; },
        { kind = Value; owner = 53; target = 3; aspect = value; outlet = page.name; },
        { kind = Action; owner = 54; target = 32; aspect = action; outlet = addMenuItem; },
        { kind = Action; owner = 55; target = 32; aspect = action; outlet = browserDoubleClicked; },
        { kind = Action; owner = 56; target = 32; aspect = action; outlet = removeMenuItem; },
        { kind = Action; owner = 57; target = 32; aspect = action; outlet = moveUp; },
        { kind = Action; owner = 58; target = 32; aspect = action; outlet = moveDown; },
        { kind = Action; owner = 59; target = 32; aspect = action; outlet = menuUp; },
        { kind = Action; owner = 60; target = 32; aspect = action; outlet = selectLeft; },
        { kind = Outlet; owner = 32; target = 50; aspect = browser; },
        { kind = Outlet; owner = 32; target = 1; aspect = websiteDisplayGroup; },
        { kind = Outlet; owner = 32; target = 3; aspect = menuDisplayGroup; },
        { kind = Outlet; owner = 32; target = 53; aspect = pageField; }
    );
})";
