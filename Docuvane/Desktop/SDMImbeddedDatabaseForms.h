/*
 * Describes three forms as property-list texts that join embedded-database records to the
 * controllers of SDMImbeddedDatabaseControllers.cpp. Each text gives its groups, elements and
 * controller a number, and its connections refer to them by these numbers. Value and TableView
 * connections tie elements to display groups, Outlet connections give groups and views to
 * controller 30, and Action connections lead from a button to a method. Numbers count only within
 * their own text, so 10 or 20 means something else in the next form. Class and method names are
 * plain text here, which the compiler cannot check against the code.
 */
#pragma once

// The forms of the module "SDM" for embedded databases: the designated viewer of a master
// (SDM_ImbeddedDatabaseMaster: its name, clones and code projects, with buttons that make clones
// and code projects, start the editing program of the selected code project, open the database's
// model editor and its form, and release its cache file), the designated viewer of a clone
// (SDM_ImbeddedDatabase: its name, its master, the update of its schema from the master) and the
// form "Imbedded Databases" listing the masters. A double click on a row opens its viewer.

inline constexpr const char* SDMImbeddedDatabaseMasterIdentification = "sdmImbeddedDatabaseMaster";

// Group 1 holds the shown master; groups 2 and 3 follow it through its relations clones and
// codingProjects. Start App shows the path: button 27 calls startApp on controller 30, which reads
// the project selected in group 3, the group behind table 12. That table may have no selection,
// and startApp then beeps. Save goes to the files' owner -2 and not to controller 30. The raw
// string ends at the first closing parenthesis followed directly by a quote, so a label such as
// "Name (short)" would cut it off.
inline constexpr const char* SDMImbeddedDatabaseMasterDescription = R"({
    identifier = SDM-IMBEDDED-DATABASE-MASTER; name = ImbeddedDatabaseMaster; title = "Imbedded Database"; size = "560,360";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    anchorDisplayGroup = { identifier = 1; entityName = SDM_ImbeddedDatabaseMaster; };
    displayGroups = ({ identifier = 2; entityName = SDM_ImbeddedDatabase; sortKeys = ({ key = name; ascending = 1; }); },
                     { identifier = 3; entityName = SDM_CodingProject; sortKeys = ({ key = name; ascending = 1; }); });
    controllers = ({ identifier = 30; className = SDMImbeddedDatabaseMasterController; });
    elements = (
        { identifier = 10; kind = Value; rect = "0,0,540,22"; label = "Name:"; hExpand = 1; },
        { identifier = 11; kind = TableView; rect = "0,0,260,200"; hExpand = 1; vExpand = 1; allowsEmptySelection = 1;
            columns = ({ key = name; label = Clone; width = 240; }); },
        { identifier = 12; kind = TableView; rect = "0,0,260,200"; hExpand = 1; vExpand = 1; allowsEmptySelection = 1;
            columns = ({ key = name; label = "Code Project"; width = 140; }, { key = projectType; label = Type; width = 100; }); },
        { identifier = 13; kind = Box; boxType = 1; elements = (11, 12); },
        { identifier = 20; kind = Button; rect = "0,0,90,24"; title = "New Clone"; },
        { identifier = 21; kind = Button; rect = "0,0,130,24"; title = "New Code Project"; },
        { identifier = 22; kind = Button; rect = "0,0,90,24"; title = "Model"; },
        { identifier = 23; kind = Button; rect = "0,0,70,24"; title = Run; },
        { identifier = 24; kind = Button; rect = "0,0,80,24"; title = Release; },
        { identifier = 25; kind = Button; rect = "0,0,70,24"; title = Save; },
        { identifier = 27; kind = Button; rect = "0,0,90,24"; title = "Start App"; },
        { identifier = 26; kind = Box; boxType = 1; elements = (20, 21, 27, 22, 23, 24, 25); },
        { identifier = 9; kind = Box; boxType = 2; elements = (10, 13, 26); }
    );
    connections = (
        { kind = Value; owner = 10; target = 1; aspect = value; outlet = name; },
        { kind = MasterDetail; owner = 2; target = 1; aspect = parent; outlet = clones; },
        { kind = MasterDetail; owner = 3; target = 1; aspect = parent; outlet = codingProjects; },
        { kind = TableView; owner = 11; target = 2; aspect = displayGroup; },
        { kind = TableView; owner = 12; target = 3; aspect = displayGroup; },
        { kind = Outlet; owner = 30; target = 1; aspect = imbeddedDatabaseDisplayGroup; },
        { kind = Outlet; owner = 30; target = 2; aspect = clonesDisplayGroup; },
        { kind = Outlet; owner = 30; target = 3; aspect = codingProjectsDisplayGroup; },
        { kind = Outlet; owner = 30; target = 11; aspect = tableView; },
        { kind = Action; owner = 20; target = 30; aspect = action; outlet = createClone; },
        { kind = Action; owner = 21; target = 30; aspect = action; outlet = createCodingProject; },
        { kind = Action; owner = 22; target = 30; aspect = action; outlet = openModel; },
        { kind = Action; owner = 23; target = 30; aspect = action; outlet = run; },
        { kind = Action; owner = 24; target = 30; aspect = action; outlet = shutdown; },
        { kind = Action; owner = 25; target = -2; aspect = action; outlet = "save:"; },
        { kind = Action; owner = 27; target = 30; aspect = action; outlet = startApp; }
    );
})";

// This text differs from the identifier SDM-IMBEDDED-DATABASE-CLONE inside the description, so the
// one cannot be used in place of the other.
inline constexpr const char* SDMImbeddedDatabaseCloneIdentification = "sdmImbeddedDatabaseClone";

// The only group is the anchor, and it is also the controller's imbeddedDatabaseDisplayGroup, so
// Model, Run and Release act on the shown clone itself. Element 11 reads the master's name through
// the same back reference that showMaster and updateSchema follow; renaming that relation means
// changing all of them. There is no group of code projects and no Start App button: the inherited
// startApp would find no project here and beep.
inline constexpr const char* SDMImbeddedDatabaseCloneDescription = R"({
    identifier = SDM-IMBEDDED-DATABASE-CLONE; name = ImbeddedDatabaseClone; title = "Imbedded Database Clone"; size = "520,150";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    anchorDisplayGroup = { identifier = 1; entityName = SDM_ImbeddedDatabase; };
    controllers = ({ identifier = 30; className = SDMImbeddedDatabaseCloneController; });
    elements = (
        { identifier = 10; kind = Value; rect = "0,0,500,22"; label = "Name:"; hExpand = 1; },
        { identifier = 11; kind = Value; rect = "0,0,500,22"; label = "Master:"; hExpand = 1; },
        { identifier = 20; kind = Button; rect = "0,0,100,24"; title = "Show Master"; },
        { identifier = 21; kind = Button; rect = "0,0,120,24"; title = "Update Schema"; },
        { identifier = 22; kind = Button; rect = "0,0,70,24"; title = Model; },
        { identifier = 23; kind = Button; rect = "0,0,60,24"; title = Run; },
        { identifier = 24; kind = Button; rect = "0,0,70,24"; title = Release; },
        { identifier = 25; kind = Button; rect = "0,0,60,24"; title = Save; },
        { identifier = 26; kind = Box; boxType = 1; elements = (20, 21, 22, 23, 24, 25); },
        { identifier = 9; kind = Box; boxType = 2; elements = (10, 11, 26); }
    );
    connections = (
        { kind = Value; owner = 10; target = 1; aspect = value; outlet = name; },
        { kind = Value; owner = 11; target = 1; aspect = value; outlet = "backTo_ImbeddedDatabaseMaster_clones.name"; },
        { kind = Outlet; owner = 30; target = 1; aspect = imbeddedDatabaseDisplayGroup; },
        { kind = Action; owner = 20; target = 30; aspect = action; outlet = showMaster; },
        { kind = Action; owner = 21; target = 30; aspect = action; outlet = updateSchema; },
        { kind = Action; owner = 22; target = 30; aspect = action; outlet = openModel; },
        { kind = Action; owner = 23; target = 30; aspect = action; outlet = run; },
        { kind = Action; owner = 24; target = 30; aspect = action; outlet = shutdown; },
        { kind = Action; owner = 25; target = -2; aspect = action; outlet = "save:"; }
    );
})";

// Repeats the identifier field of the description below, so a change to one needs the same change
// in the other.
inline constexpr const char* SDMImbeddedDatabasesIdentifier = "SDM-IMBEDDED-DATABASES";

// This form has no anchor group, so no shown record feeds its list; group 1 carries fetchOnLoad
// instead, which the two viewers do without. Its entity is the master, so clones do not appear as
// rows. The same group is the controller's imbeddedDatabaseDisplayGroup, which makes it the group
// add() creates a new record in. As in the viewers, Save is sent to the files' owner -2, while Add
// goes to controller 30.
inline constexpr const char* SDMImbeddedDatabasesDescription = R"({
    identifier = SDM-IMBEDDED-DATABASES; name = "Imbedded Databases"; title = "Imbedded Databases"; size = "560,300";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 30; className = SDMImbeddedDatabasesController; });
    displayGroups = ({ identifier = 1; entityName = SDM_ImbeddedDatabaseMaster; fetchOnLoad = 1; sortKeys = ({ key = name; ascending = 1; }); });
    elements = (
        { identifier = 10; kind = TableView; rect = "0,0,540,240"; hExpand = 1; vExpand = 1; allowsEmptySelection = 1;
            columns = ({ key = name; label = Name; width = 520; }); },
        { identifier = 11; kind = Button; rect = "0,0,70,24"; title = Add; },
        { identifier = 12; kind = Button; rect = "0,0,70,24"; title = Save; },
        { identifier = 13; kind = Box; boxType = 1; elements = (11, 12); },
        { identifier = 9; kind = Box; boxType = 2; elements = (10, 13); }
    );
    connections = (
        { kind = TableView; owner = 10; target = 1; aspect = displayGroup; },
        { kind = Outlet; owner = 30; target = 1; aspect = imbeddedDatabaseDisplayGroup; },
        { kind = Outlet; owner = 30; target = 10; aspect = tableView; },
        { kind = Action; owner = 11; target = 30; aspect = action; outlet = add; },
        { kind = Action; owner = 12; target = -2; aspect = action; outlet = "save:"; }
    );
})";
