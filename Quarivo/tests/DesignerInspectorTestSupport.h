#pragma once

// The designer's real inspector window installed for the design surface over the carrier form
// window on the persons file, and a persons form to inspect.

#include "Quarivo/tests/ElementCarrierTestSupport.h"

#include "Desivo/Elements/UITableViewElement.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Quarivo/CarrierForms/ValueElementCarrier.h"
#include "Quarivo/Designer/ConnectionBrowser.h"
#include "Quarivo/Designer/SRConnectionPageController.h"
#include "Quarivo/Designer/SRInspectorController.h"
#include "Quarivo/Designer/SRValueElementInspector.h"

#include <string>
#include <vector>

// The titles of a browser column's cells, a ball marked "*", an arrow ">".
inline std::vector<std::string> connectionColumnTitles(Browser& browser, long column)
{
    std::vector<std::string> titles;
    Matrix* matrix = browser.matrixInColumn(column);
    for (long row = 0; matrix && row < matrix->numberOfRows(); ++row) {
        auto* cell = as<ConnectionBrowserCell>(matrix->cellAtRowColumn(row, 0));
        titles.push_back(cell->stringValue()->utf8() + (cell->hasBall() ? "*" : "") + (cell->hasArrow() ? ">" : ""));
    }
    return titles;
}

inline long browserRowTitled(Browser& browser, long column, const std::string& title)
{
    Matrix* matrix = browser.matrixInColumn(column);
    for (long row = 0; matrix && row < matrix->numberOfRows(); ++row)
        if (matrix->cellAtRowColumn(row, 0)->stringValue()->utf8() == title)
            return row;
    return -1;
}

// The real inspector installed for the design surface, put back afterwards.
class DesignerInspector : public ElementCarriersInWindow {
protected:
    void SetUp() override
    {
        ElementCarriersInWindow::SetUp();
        previous_ = dynamic_cast<Object*>(carrierFormInspector());
        setCarrierFormInspector(&inspector());
        SRInspectorController::registerObjectBuilderInspectors();
    }
    void TearDown() override
    {
        inspector().activateClient(nullptr, nullptr);
        setCarrierFormInspector(previous_.get());
        ElementCarriersInWindow::TearDown();
    }
    static SRInspectorController& inspector() { return SRInspectorController::controller(); }

    // A persons form in design mode: a group of persons, one of addresses, a field and a table.
    void openPersonsForm()
    {
        session->designing = true;
        form = newForm("Persons", makeSize(500, 300));
        persons = addGroup(*form, "Test_Person", "persons");
        addresses = addGroup(*form, "Test_Address", "addresses");
        field = addField(*form, makeRect(20, 20, 160, 22));
        field->setLabel(text("Untitled").get());
        table = addElement<UITableViewElement>(*form, makeRect(20, 80, 200, 100));
        controller = openForm(*form);
        ASSERT_TRUE(controller->designMode());
    }
    ValueElementCarrier& fieldCarrier() { return elementCarrierOf<ValueElementCarrier>(*controller, field.get()); }
    SRValueElementInspector& valueInspector() { return *as<SRValueElementInspector>(inspector().currentInspector()); }
    // Activates the carrier aimed at the target, on the connections page, with the kind: through
    // the inspector window, or in the inspector given (for carriers whose inspector is not built).
    SRComponentInspector& pageFor(ComponentCarrier& carrier, UIControl* target, const char* kind, SRComponentInspector* own = nullptr)
    {
        carrier.component()->setPotentialTarget(target);
        if (own) {
            own->showPageWithTag(1);
            own->activateClient(&carrier);
        } else {
            inspector().activateClient(&carrier, Dictionary::withEntries({{"formController"_s, Ref<Object>(controller)}}).get());
            inspector().showPageWithTag(1);
        }
        auto& page = own ? *own : *as<SRComponentInspector>(inspector().currentInspector());
        PopUpButton* popUp = page.connectionPageController()->connectionPopUp();
        EXPECT_TRUE(popUp->selectItemWithTitle(*text(kind))) << kind;
        page.connectionKindSelected(popUp);
        return page;
    }
    ConnectionBrowser& browserOf(SRComponentInspector& page) { return *page.connectionPageController()->connectionBrowser(); }
    void doubleClick(SRComponentInspector& page, long column, const std::string& title)
    {
        ConnectionBrowser& browser = browserOf(page);
        const long row = browserRowTitled(browser, column, title);
        ASSERT_GE(row, 0) << title;
        browser.selectRowInColumn(row, column);
        page.browserCellSingleClicked(&browser);
        page.browserCellDoubleClicked(&browser);
    }

    Ref<UIForm> form;
    Ref<UIDisplayGroup> persons;
    Ref<UIDisplayGroup> addresses;
    Ref<UIValueElement> field;
    Ref<UITableViewElement> table;
    Ref<FBFormController> controller;

private:
    Ref<Object> previous_;
};
