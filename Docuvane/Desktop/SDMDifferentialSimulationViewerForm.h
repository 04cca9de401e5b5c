/*
 * Holds a viewer's name and its layout as text, in which numbers tie everything together. Display
 * groups, the controller, elements and boxes each carry an identifier, and the connections refer
 * to them by it. Records flow from group 1 through its sets to group 2, and from there through the
 * formulas to group 3; tables 11 and 12 show the latter two. Groups 4 and 5 name no entity and
 * have no master: they reach the controller as outlets and fill tables 13 and 14. Buttons and
 * switches send their actions to controller 200, except Save, which goes to the files owner, -2.
 */
#pragma once

// The designated viewer of a differential simulation (SDM_DifferentialSimulation), a box of the
// module "SDM": the plot beside the tables of sets, formula rows, coefficients and start values,
// the label, window and mark fields, the switches, and the buttons that run the simulation, add a
// set and move between time windows, under the form's SDMDifferentialSimulationController; Save
// is the window's.
inline constexpr const char* SDMDifferentialSimulationViewerIdentification = "sdmDifferentialSimulationViewer";

// A changed identifier must be changed in the boxes and connections too. Titles do not tell the
// buttons apart: "+" is 16 for coefficients, 54 for the x marks and 56 for the y marks, and only
// the Action entries separate them. Aspects of Outlet entries and outlets of Action entries are
// names the controller has to know. Every element except the outermost box, 99, is listed in
// exactly one box, so a new one needs a place in a box as well as its connections. The text must
// not contain a closing parenthesis directly followed by a double quote, which would end the raw
// string.
inline constexpr const char* SDMDifferentialSimulationViewerDescription = R"({
    identifier = SDM-DIFFERENTIALSIMULATION-VIEWER; name = DifferentialSimulationViewer; title = "Simulation"; size = "860,720";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    anchorDisplayGroup = { identifier = 1; entityName = SDM_DifferentialSimulation; };
    displayGroups = ({ identifier = 2; entityName = SDM_DifferentialSimulationSet; },
                     { identifier = 3; entityName = SDM_DifferentialSimulationFormula; },
                     { identifier = 4; autoSelect = 0; },
                     { identifier = 5; autoSelect = 0; });
    controllers = ({ identifier = 200; className = SDMDifferentialSimulationController; });
    elements = (
        { identifier = 10; kind = Image; instanceOf = SDMDifferentialSimulationView; rect = "0,0,480,380"; hExpand = 1; vExpand = 1; },
        { identifier = 11; kind = TableView; rect = "0,0,300,80"; columns = ({ key = name; label = Set; width = 150; },
            { key = duration; label = Duration; width = 100; }); },
        { identifier = 12; kind = TableView; rect = "0,0,300,100"; columns = ({ key = label; label = Formula; width = 120; editable = 0; },
            { key = draw; label = Draw; width = 50; }, { key = factor; label = Factor; width = 100; }); },
        { identifier = 13; kind = TableView; rect = "0,0,300,90"; allowsEmptySelection = 1; columns = ({ key = coefficient; label = Coefficient; width = 100; editable = 0; },
            { key = value; label = Value; width = 100; editable = 1; }, { key = exponent; label = Exponent; width = 80; editable = 1; }); },
        { identifier = 14; kind = TableView; rect = "0,0,300,80"; allowsEmptySelection = 1; columns = ({ key = variable; label = Quantity; width = 100; editable = 0; },
            { key = value; label = "Start value"; width = 100; editable = 1; }, { key = exponent; label = Exponent; width = 80; editable = 1; }); },
        { identifier = 15; kind = Button; rect = "0,0,80,24"; title = "New set"; },
        { identifier = 16; kind = Button; rect = "0,0,40,24"; title = "+"; },
        { identifier = 17; kind = Button; rect = "0,0,40,24"; title = "-"; },
        { identifier = 20; kind = Value; rect = "0,0,180,22"; label = "Abscissa:"; },
        { identifier = 21; kind = Value; rect = "0,0,180,22"; label = "Ordinate:"; },
        { identifier = 22; kind = Value; rect = "0,0,130,22"; label = "Width:"; },
        { identifier = 23; kind = Value; rect = "0,0,130,22"; label = "Steps:"; },
        { identifier = 24; kind = Value; rect = "0,0,120,22"; label = "Windows:"; },
        { identifier = 25; kind = Value; rect = "0,0,120,22"; label = "Exponent:"; },
        { identifier = 26; kind = Value; rect = "0,0,150,22"; label = "t:"; editable = 0; },
        { identifier = 27; kind = Value; rect = "0,0,100,22"; label = "Window:"; editable = 0; },
        { identifier = 28; kind = Value; rect = "0,0,110,22"; label = "Marks x:"; },
        { identifier = 29; kind = Value; rect = "0,0,110,22"; label = "Marks y:"; },
        { identifier = 40; kind = Switch; rect = "0,0,130,22"; items = ("Automatic y"); editable = 1; },
        { identifier = 41; kind = Switch; rect = "0,0,110,22"; items = ("Marks on x"); editable = 1; },
        { identifier = 42; kind = Switch; rect = "0,0,110,22"; items = ("Marks on y"); editable = 1; },
        { identifier = 43; kind = Switch; rect = "0,0,110,22"; items = ("Continuous"); editable = 1; },
        { identifier = 50; kind = Button; rect = "0,0,90,24"; title = Simulate; },
        { identifier = 51; kind = Button; rect = "0,0,60,24"; title = Left; },
        { identifier = 52; kind = Button; rect = "0,0,60,24"; title = Right; },
        { identifier = 53; kind = Button; rect = "0,0,36,24"; title = "-"; },
        { identifier = 54; kind = Button; rect = "0,0,36,24"; title = "+"; },
        { identifier = 55; kind = Button; rect = "0,0,36,24"; title = "-"; },
        { identifier = 56; kind = Button; rect = "0,0,36,24"; title = "+"; },
        { identifier = 57; kind = Button; rect = "0,0,70,24"; title = Save; },
        { identifier = 90; kind = Box; boxType = 1; elements = (16, 17); },
        { identifier = 91; kind = Box; boxType = 2; elements = (11, 15, 12, 13, 90, 14); },
        { identifier = 92; kind = Box; boxType = 1; elements = (10, 91); },
        { identifier = 93; kind = Box; boxType = 1; elements = (20, 21); },
        { identifier = 94; kind = Box; boxType = 1; elements = (22, 23, 24, 25); },
        { identifier = 95; kind = Box; boxType = 1; elements = (40, 41, 42, 43); },
        { identifier = 96; kind = Box; boxType = 1; elements = (28, 53, 54, 29, 55, 56); },
        { identifier = 97; kind = Box; boxType = 1; elements = (50, 26, 51, 27, 52, 57); },
        { identifier = 99; kind = Box; boxType = 2; elements = (92, 93, 94, 95, 96, 97); }
    );
    connections = (
        { kind = MasterDetail; owner = 2; target = 1; aspect = parent; outlet = sets; },
        { kind = MasterDetail; owner = 3; target = 2; aspect = parent; outlet = differentialsimulationset_formulas; },
        { kind = TableView; owner = 11; target = 2; aspect = displayGroup; },
        { kind = TableView; owner = 12; target = 3; aspect = displayGroup; },
        { kind = TableView; owner = 13; target = 4; aspect = displayGroup; },
        { kind = TableView; owner = 14; target = 5; aspect = displayGroup; },
        { kind = Outlet; owner = 200; target = 10; aspect = simulationView; },
        { kind = Outlet; owner = 200; target = 1; aspect = simulationDisplayGroup; },
        { kind = Outlet; owner = 200; target = 2; aspect = setsDisplayGroup; },
        { kind = Outlet; owner = 200; target = 3; aspect = intermediateDisplayGroup; },
        { kind = Outlet; owner = 200; target = 4; aspect = coefficientDisplayGroup; },
        { kind = Outlet; owner = 200; target = 5; aspect = startValueDisplayGroup; },
        { kind = Outlet; owner = 200; target = 20; aspect = abzisseIdentField; },
        { kind = Outlet; owner = 200; target = 21; aspect = ordinateIdentField; },
        { kind = Outlet; owner = 200; target = 22; aspect = widthField; },
        { kind = Outlet; owner = 200; target = 23; aspect = numberOfStepsField; },
        { kind = Outlet; owner = 200; target = 24; aspect = countField; },
        { kind = Outlet; owner = 200; target = 25; aspect = exponentField; },
        { kind = Outlet; owner = 200; target = 26; aspect = timeField; },
        { kind = Outlet; owner = 200; target = 27; aspect = excerptField; },
        { kind = Outlet; owner = 200; target = 28; aspect = xmarkDensityField; },
        { kind = Outlet; owner = 200; target = 29; aspect = ymarkDensityField; },
        { kind = Outlet; owner = 200; target = 40; aspect = ordinateAutoSwitch; },
        { kind = Outlet; owner = 200; target = 41; aspect = xScaleSwitch; },
        { kind = Outlet; owner = 200; target = 42; aspect = yScaleSwitch; },
        { kind = Outlet; owner = 200; target = 43; aspect = continuousSwitch; },
        { kind = Outlet; owner = 200; target = 50; aspect = simulateButton; },
        { kind = Action; owner = 15; target = 200; aspect = action; outlet = createSet; },
        { kind = Action; owner = 16; target = 200; aspect = action; outlet = increaseCoefficient; },
        { kind = Action; owner = 17; target = 200; aspect = action; outlet = decreaseCoefficient; },
        { kind = Action; owner = 40; target = 200; aspect = action; outlet = redrawWithRedeterminedSmallestAndGreatest; },
        { kind = Action; owner = 41; target = 200; aspect = action; outlet = saveGraphPropertiesAndRedraw; },
        { kind = Action; owner = 42; target = 200; aspect = action; outlet = saveGraphPropertiesAndRedraw; },
        { kind = Action; owner = 50; target = 200; aspect = action; outlet = simulate; },
        { kind = Action; owner = 51; target = 200; aspect = action; outlet = moveLeft; },
        { kind = Action; owner = 52; target = 200; aspect = action; outlet = moveRight; },
        { kind = Action; owner = 53; target = 200; aspect = action; outlet = decreaseXDensity; },
        { kind = Action; owner = 54; target = 200; aspect = action; outlet = increaseXDensity; },
        { kind = Action; owner = 55; target = 200; aspect = action; outlet = decreaseYDensity; },
        { kind = Action; owner = 56; target = 200; aspect = action; outlet = increaseYDensity; },
        { kind = Action; owner = 57; target = -2; aspect = action; outlet = "save:"; }
    );
})";
