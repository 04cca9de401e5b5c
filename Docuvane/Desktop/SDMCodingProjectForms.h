/*
 * Holds two form descriptions as property-list text. Elements, display groups and controllers
 * carry numeric identifiers, and the connections refer to them by these numbers, so renumbering
 * one means changing its connections too. In both forms controller 30 receives pop-up 11 as its
 * projectTypePopUp outlet and fills it with the templates.
 */
#pragma once

// The forms of the module "SDM" for code projects: the designated viewer of a code project (its
// inspector: name, type among the installed project templates, frameworks) and the form "Code
// Projects" listing every project by name and type.

inline constexpr const char* SDMCodingProjectInspectorIdentification = "sdmCodingProjectInspector";

// Display group 1 supplies the project being inspected, and the fields and the pop-up are bound to
// its keys. The pop-up's item "-" is a placeholder that the controller removes when it fills the
// list on waking.
inline constexpr const char* SDMCodingProjectInspectorDescription = R"({
    identifier = SDM-CODING-PROJECT-INSPECTOR; name = CodingProjectInspector; title = "Code Project"; size = "490,130";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    anchorDisplayGroup = { identifier = 1; entityName = SDM_CodingProject; };
    controllers = ({ identifier = 30; className = SDMCodingProjectInspectorController; });
    elements = (
        { identifier = 10; kind = Value; rect = "0,0,470,22"; label = "Name:"; hExpand = 1; },
        { identifier = 11; kind = PopUp; rect = "0,0,220,24"; label = "Type:"; items = ("-"); },
        { identifier = 12; kind = Value; rect = "0,0,470,22"; label = "Frameworks:"; hExpand = 1; },
        { identifier = 13; kind = Button; rect = "0,0,70,24"; title = Save; },
        { identifier = 9; kind = Box; boxType = 2; elements = (10, 11, 12, 13); }
    );
    connections = (
        { kind = Value; owner = 10; target = 1; aspect = value; outlet = name; },
        { kind = PopUp; owner = 11; target = 1; aspect = selectedTitle; outlet = projectType; },
        { kind = Value; owner = 12; target = 1; aspect = value; outlet = frameworkList; },
        { kind = Outlet; owner = 30; target = 11; aspect = projectTypePopUp; },
        { kind = Action; owner = 13; target = NSOwner; aspect = action; outlet = save:; }
    );
})";

// Has to stay equal to the identifier inside the description below.
inline constexpr const char* SDMCodingProjectsIdentifier = "SDM-CODING-PROJECTS";

// Display group 1 fetches the projects on loading and sorts them by name. The table and the pop-up
// share that group, so the pop-up is bound to the projectType of the row selected in the table.
inline constexpr const char* SDMCodingProjectsDescription = R"({
    identifier = SDM-CODING-PROJECTS; name = "Code Projects"; title = "Code Projects"; size = "500,300";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 30; className = SDMCodingProjectsController; });
    displayGroups = ({ identifier = 1; entityName = SDM_CodingProject; fetchOnLoad = 1; sortKeys = ({ key = name; ascending = 1; }); });
    elements = (
        { identifier = 10; kind = TableView; rect = "0,0,480,220"; hExpand = 1; vExpand = 1;
            columns = ({ key = name; label = Name; width = 260; }, { key = projectType; label = Type; width = 200; }); },
        { identifier = 11; kind = PopUp; rect = "0,0,200,24"; label = "Type:"; items = ("-"); },
        { identifier = 9; kind = Box; boxType = 2; elements = (10, 11); }
    );
    connections = (
        { kind = TableView; owner = 10; target = 1; aspect = displayGroup; },
        { kind = PopUp; owner = 11; target = 1; aspect = selectedTitle; outlet = projectType; },
        { kind = Outlet; owner = 30; target = 1; aspect = projectDisplayGroup; },
        { kind = Outlet; owner = 30; target = 11; aspect = projectTypePopUp; }
    );
})";
