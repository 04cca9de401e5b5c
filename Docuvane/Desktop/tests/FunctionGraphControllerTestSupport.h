/*
 * Puts a graph record, a window and a plot view in place, then lets a test add curves and open a
 * controller on them. SetUp makes the records and the window; open() makes the display groups and
 * whatever hangs on the controller, so curves are added before it. Tests then call the
 * controller's actions and read the outcome back from the controls or from the graph record. A
 * test may put another window, view or graph into the members and call open() again, after
 * shutting the earlier controller down.
 */
#pragma once

// The graph window's controller on real controls in an offscreen window, over a graph on a
// database file: the form's outlets connected as the form connects them, the graph selected.

#include "Docuvane/Desktop/SDMDocumentScrollView.h"
#include "Docuvane/Desktop/SDMFunctionGraph2DKeyValueController.h"
#include "Docuvane/Desktop/SDMFunctionGraph2DView.h"
#include "Docuvane/Desktop/SDMFunctionGraph2DViewController.h"
#include "Docuvane/Desktop/tests/ShapeViewTestSupport.h"
#include "Docuvane/Desktop/tests/WindowOutletSupport.h"
#include "Docuvane/Documents/SDMDocumentQueries.h"
#include "Docuvane/Documents/SDMFormulaCarrier.h"
#include "Docuvane/Documents/SDMFunctionGraph2DCarrier.h"
#include "Docuvane/FunctionGraphs/SDMFunctionGraphFormats.h"
#include "Docuvane/FunctionGraphs/SDMPDFPicture.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Images/Image.h"
#include "Docuvane/tests/FormulaTableSupport.h"
#include "Docuvane/tests/DocumentModuleTestSupport.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/tests/ChannelTestSupport.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Appterra/Desktop/Tables/FBTableViewAssociation.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Quarivo/FormViews/FormTableView.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

// y(x) = a·x + b, with the two free coefficients a and b.
inline const char* const Linear = "<apply><eq/><apply><ci>y</ci><ci>x</ci></apply><apply><plus/><apply><times/><ci>a</ci><ci>x</ci></apply><ci>b</ci></apply></apply>";
// y(x, t) = x + t. The second argument makes it a curve for the animation, which supplies t.
inline const char* const Moving = "<apply><eq/><apply><ci>y</ci><ci>x</ci><ci>t</ci></apply><apply><plus/><ci>x</ci><ci>t</ci></apply></apply>";
// y(x) = k·x. With k = 1 on the range −1 … 1 its values also run from −1 to 1, which makes
// extremes easy to check.
inline const char* const Proportional = "<apply><eq/><apply><ci>y</ci><ci>x</ci></apply><apply><times/><ci>k</ci><ci>x</ci></apply></apply>";
// c = 2·a, a constant since its left side has no argument. It shares a with Linear, so a remains
// needed when Linear is replaced.
inline const char* const Doubled = "<apply><eq/><ci>c</ci><apply><times/><cn>2</cn><ci>a</ci></apply></apply>";

// Outlet names on the controller and also the keys of the fields map. One test chains neighbours
// for the Tab key, so the order counts.
inline const char* const FieldOutlets[] = {"abzisseIdentField", "fromXField", "toXField", "ordinateIdentField", "fromYField", "toYField", "exponentField",
    "xmarkDensityField", "ymarkDensityField", "timestepField", "timestepExponentField", "timeField"};
// Keys of the switches map. Tests set a state here and then call the matching action themselves.
inline const char* const SwitchOutlets[] = {"ordinateAutoSwitch", "xScaleSwitch", "yScaleSwitch", "piSwitch", "fineSwitch", "connectDotsSwitch", "autoDrawSwitch",
    "animateButton"};

class FunctionGraphControllerTest : public DocumentModuleTest {
protected:
    void SetUp() override
    {
        DocumentModuleTest::SetUp();
        ensureDesktopKits();
        SDMCarrierRegistry::registerCarrier("formula", &SDMFormulaCarrier::carrierForElement);
        tables = std::make_unique<SeededFormulaTables>();
        // A failure here ends SetUp early and skips the test body, but TearDown still runs; that
        // is one reason it checks for null.
        ASSERT_TRUE(tables->initialized);
        section = newSection(nullptr, "Results");
        graph = newTextObjectOfSection(*section, "SDM_FunctionGraph2D");
        window = makeShownWindow(makeRect(100, 100, 700, 500));
        view = make<SDMFunctionGraph2DView>(makeRect(0, 0, 460, 460));
        window->contentView()->addSubview(*view);
    }
    void TearDown() override
    {
        // The controller goes before the window, because closing a window makes its controller
        // store the field still being edited. Tests may already have set either one to null.
        if (controller)
            controller->shutdown();
        controller = nullptr;
        if (window)
            window->close();
        window = nullptr;
        tables.reset();
        // The fit settings are class-wide and outlive a test, so they return to the initial values
        // 0 and 5 that the values panel test expects.
        SDMFunctionGraph2DKeyValueController::setApproximationKind(0);
        SDMFunctionGraph2DKeyValueController::setPolynomialDegree(5);
        DocumentModuleTest::TearDown();
    }
    // Links a new formula record to the graph through a row and returns the row, since label,
    // limits, factor and colour are kept there and not on the formula.
    Ref<OVObject> curve(const char* mathml, const char* label, bool drawn = true)
    {
        auto formula = newTextObjectOfSection(*section, "SDM_Formula");
        formula->takeValueForKey(text(mathml).get(), text("mathxml").get());
        auto row = insertRecord("SDM_FunctionGraph2DFormula");
        graph->addObjectToBothSidesOfRelationshipWithKey(row.get(), *text("functiongraph2d_formulas"));
        row->takeValueForKey(formula.get(), text("formula").get());
        row->takeValueForKey(text(label).get(), text("label").get());
        // A curve that is not drawn has null here, not 0. The temporary number lives until the
        // call has ended.
        row->takeValueForKey(drawn ? Number::numberWithInt(1).get() : nullptr, text("draw").get());
        return row;
    }
    // The controller as the form connects and wakes it, the graph selected.
    void open()
    {
        controller = make<SDMFunctionGraph2DViewController>();
        auto connect = [&](const char* outlet, Object* object) { connectOutlet(*controller, outlet, object); };
        graphGroup = OVDisplayGroup::createDisplayGroupForEntityNamed(*text("SDM_FunctionGraph2D"), context.get());
        graphGroup->setObjectArray(Array::withObjects({graph}).get());
        graphGroup->selectObject(graph.get());
        // As the form makes it: the graph's curve rows, through which new rows are made.
        curveGroup = OVDisplayGroup::createDisplayGroupForParentDisplayGroup(graphGroup.get(), *text("functiongraph2d_formulas"));
        // The data source is told which graph it works for; a row made for a dropped formula must
        // end up in this graph's relationship.
        curveGroup->dataSource()->qualifyWithObject(graph.get());
        curveGroup->setObjectArray(as<Array>(graph->valueForKey(*text("functiongraph2d_formulas")).get()));
        traceGroup = make<OVDisplayGroup>();
        traceGroup->setObjectArray(Array::array().get());
        coefficientGroup = make<OVDisplayGroup>();
        // A test that wants visible tables sets the flag before open(); otherwise the tables are
        // connected without being in the window.
        if (tablesShown) {
            showTable(*curveTable, *curveGroup, 0);
            showTable(*traceTable, *traceGroup, 1);
        }
        connect("graphView", view.get());
        connect("tableView", curveTable.get());
        connect("tracesTableView", traceTable.get());
        editor = make<SDMDocumentScrollView>(makeRect(0, 380, 460, 110));
        window->contentView()->addSubview(*editor);
        connect("documentView", editor.get());
        connect("functionGraphDisplayGroup", graphGroup.get());
        connect("intermediateDisplayGroup", curveGroup.get());
        connect("pointTracesDisplayGroup", traceGroup.get());
        connect("coefficientDisplayGroup", coefficientGroup.get());
        connectFieldsAndSwitches(*controller, *window, FieldOutlets, SwitchOutlets, fields, switches);
        // Waking comes after the last outlet is connected, as with a loaded form.
        controller->awakeFromSleep();
        controller->setIdentifierClassesWithIdentifierDic(tables->identifierDictionary().get());
    }
    // A table of labels right of the fields and switches (the curves' above the traces'), bound to
    // its group as the form binds it; the window widens for it.
    void showTable(FormTableView& table, OVDisplayGroup& group, int place)
    {
        // The tables start at 700 and are 220 wide, so they end at 920 within the 930. Place 0
        // covers the heights 10 to 170, place 1 those from 180 to 340.
        window->setContentSize(Size {930, 500});
        auto scrollView = make<ScrollView>(makeRect(700, 10 + place * 170, 220, 160));
        table.setFrame(makeRect(0, 0, 220, 160));
        auto column = make<TableColumn>(text("label").get());
        column->setDataCell(make<TextFieldCell>().get());
        column->setEditable(false);
        column->setWidth(200);
        table.addTableColumn(*column);
        scrollView->setDocumentView(&table);
        window->contentView()->addSubview(*scrollView);
        bindToDisplayGroup(table, &group, false);
    }
    std::vector<std::string> coefficientNames()
    {
        std::vector<std::string> names;
        for (const Ref<Object>& row : controller->coefficientRows())
            names.push_back(textOf(as<Dictionary>(row.get())->objectForKey("coefficient")));
        // Sorted because the order of the coefficient rows is not fixed.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Needs open() and a name from FieldOutlets: the map would insert a null entry for any other
    // name.
    std::string field(const char* name) { return textOf(fields[name]->stringValue().get()); }
    // Gives the empty string for a missing value too, so the two cannot be told apart here.
    std::string stored(const char* key)
    {
        auto* value = as<String>(nilForNull(graph->valueForKey(*text(key))).get());
        return value ? textOf(value) : "";
    }
    // The data belongs to the record. A test comparing it across a redraw holds its own reference.
    Data* picture() { return as<Data>(nilForNull(graph->valueForKey(*text("imageData"))).get()); }
    // Posts the notification directly, so the offscreen window need not really become key.
    void becomeKey() { NotificationCenter::defaultCenter().postNotificationName(WindowDidBecomeKeyNotification, window.get(), nullptr); }

    std::unique_ptr<SeededFormulaTables> tables;
    // Whether open() shows the tables in the window, bound to their groups.
    bool tablesShown = false;
    Ref<OVObject> section, graph;
    Ref<Window> window;
    Ref<SDMFunctionGraph2DView> view;
    Ref<SDMDocumentScrollView> editor;
    Ref<FormTableView> curveTable = make<FormTableView>(), traceTable = make<FormTableView>();
    Ref<OVDisplayGroup> graphGroup, curveGroup, traceGroup, coefficientGroup;
    Ref<SDMFunctionGraph2DViewController> controller;
    std::map<std::string, Ref<TextField>> fields;
    std::map<std::string, Ref<Button>> switches;
};

