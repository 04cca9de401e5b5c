/*
 * Two raw string literals describe the windows as nested key and value text, in which elements,
 * display groups and controllers each carry an identifier. The connections tie them together by
 * these numbers: records reach a table through its display group, and a click travels from a
 * button to controller 30 or to NSOwner. Boxes name their members by the same numbers, so a
 * changed identifier has to be changed in every box and connection that uses it. The numbers count
 * only within one description: 10 is the author field in the first and the type pop-up in the
 * second.
 */
#pragma once

// The forms of the module "SDM" for the bibliography: the form "Bibliography" listing every entry
// by author, year and title under the three search fields, with buttons that create, open, import
// and link entries and save the imported ones (SDMBibliographiesController); and the designated
// viewer of an entry, its type pop-up over the list of its fields as key and value records
// (SDMBibliographyController).

inline constexpr const char* SDMBibliographiesIdentifier = "SDM-BIBLIOGRAPHIES";

// The table and controller 30 are both connected to display group 1, so the row selected in the
// table is the entry the controller's commands work on. The group fetches on load and sorts by
// author, ascending. An action's outlet must spell the controller's selector exactly, with the
// colon where the method takes a sender: createLink: has one, fetch has none.
inline constexpr const char* SDMBibliographiesDescription = R"({
    identifier = SDM-BIBLIOGRAPHIES; name = "Bibliography"; title = "Bibliography"; size = "640,460";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 30; className = SDMBibliographiesController; });
    displayGroups = ({ identifier = 1; entityName = SDM_Bibliography; fetchOnLoad = 1; sortKeys = ({ key = author; ascending = 1; }); });
    elements = (
        { identifier = 10; kind = Value; rect = "0,0,200,22"; label = "Author:"; },
        { identifier = 11; kind = Value; rect = "0,0,90,22"; label = "Year:"; },
        { identifier = 12; kind = Value; rect = "0,0,200,22"; label = "Title:"; },
        { identifier = 13; kind = Button; rect = "0,0,90,24"; title = Search; },
        { identifier = 14; kind = Box; boxType = 1; elements = (10, 11, 12, 13); },
        { identifier = 20; kind = TableView; instanceOf = SDMBibliographyTableView; rect = "0,0,620,300"; hExpand = 1; vExpand = 1;
            allowsEmptySelection = 1;
            columns = ({ key = author; label = Author; width = 200; editable = 0; }, { key = year; label = Year; width = 60; editable = 0; },
                { key = title; label = Title; width = 340; editable = 0; }); },
        { identifier = 40; kind = Button; rect = "0,0,100,24"; title = "New Entry"; },
        { identifier = 41; kind = Button; rect = "0,0,80,24"; title = Open; },
        { identifier = 42; kind = Button; rect = "0,0,130,24"; title = "Import BibTeX…"; },
        { identifier = 43; kind = Button; rect = "0,0,100,24"; title = "Create Link"; },
        { identifier = 44; kind = Button; rect = "0,0,70,24"; title = Save; },
        { identifier = 45; kind = Box; boxType = 1; elements = (40, 41, 42, 43, 44); },
        { identifier = 9; kind = Box; boxType = 2; elements = (14, 20, 45); }
    );
    connections = (
        { kind = TableView; owner = 20; target = 1; aspect = displayGroup; },
        { kind = Outlet; owner = 30; target = 1; aspect = bibliographyDisplayGroup; },
        { kind = Outlet; owner = 30; target = 10; aspect = authorField; },
        { kind = Outlet; owner = 30; target = 11; aspect = yearField; },
        { kind = Outlet; owner = 30; target = 12; aspect = titleField; },
        { kind = Action; owner = 13; target = 30; aspect = action; outlet = fetch; },
        { kind = Action; owner = 40; target = 30; aspect = action; outlet = createBibliography; },
        { kind = Action; owner = 41; target = 30; aspect = action; outlet = openBibliography; },
        { kind = Action; owner = 42; target = 30; aspect = action; outlet = importBibtex; },
        { kind = Action; owner = 43; target = 30; aspect = action; outlet = createLink:; },
        { kind = Action; owner = 44; target = NSOwner; aspect = action; outlet = save:; }
    );
})";

// This differs from the identifier inside the description below, SDM-BIBLIOGRAPHY-VIEWER, and the
// two cannot stand in for each other.
inline constexpr const char* SDMBibliographyViewerIdentification = "sdmBibliographyViewer";

// Two display groups work side by side. Group 1, the anchor, holds the entry itself, and the
// pop-up writes its selected index straight into the entry's `inputType`; a different order of the
// types would therefore change what stored entries mean. Group 2 names no entity and selects
// nothing by itself, since the controller fills it with records that have a `key` and a `value`.
// Only the value column can be edited.
inline constexpr const char* SDMBibliographyViewerDescription = R"({
    identifier = SDM-BIBLIOGRAPHY-VIEWER; name = BibliographyViewer; title = "Bibliography Entry"; size = "520,400";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    anchorDisplayGroup = { identifier = 1; entityName = SDM_Bibliography; };
    displayGroups = ({ identifier = 2; autoSelect = 0; });
    controllers = ({ identifier = 30; className = SDMBibliographyController; });
    elements = (
        { identifier = 10; kind = PopUp; rect = "0,0,200,24"; label = "Type:"; items = ("-"); },
        { identifier = 11; kind = TableView; rect = "0,0,500,300"; hExpand = 1; vExpand = 1; allowsEmptySelection = 1;
            columns = ({ key = key; label = Field; width = 140; editable = 0; }, { key = value; label = Value; width = 340; editable = 1; }); },
        { identifier = 12; kind = Button; rect = "0,0,100,24"; title = "Create Link"; },
        { identifier = 13; kind = Button; rect = "0,0,70,24"; title = Save; },
        { identifier = 14; kind = Box; boxType = 1; elements = (12, 13); },
        { identifier = 9; kind = Box; boxType = 2; elements = (10, 11, 14); }
    );
    connections = (
        { kind = PopUp; owner = 10; target = 1; aspect = selectedIndex; outlet = inputType; },
        { kind = TableView; owner = 11; target = 2; aspect = displayGroup; },
        { kind = Outlet; owner = 30; target = 10; aspect = typePopUpButton; },
        { kind = Outlet; owner = 30; target = 1; aspect = bibliographyDisplayGroup; },
        { kind = Outlet; owner = 30; target = 2; aspect = recordDisplayGroup; },
        { kind = Action; owner = 12; target = 30; aspect = action; outlet = createLink:; },
        { kind = Action; owner = 13; target = NSOwner; aspect = action; outlet = save:; }
    );
})";
