// The key browser and the key picker over a model of persons with attributes, a to-one address
// (whose to-one country shows no relationships of its own) and a to-many list of orders.

#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/tests/ModelTestSupport.h"
#include "Entavo/tests/RelationshipTestSupport.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Quarivo/Designer/GetKeyController.h"
#include "Quarivo/Designer/KeyBrowser.h"
#include "Quarivo/tests/FormViewsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct KeyPickerModel {
    Ref<OVModel> model = make<OVModel>();
    Ref<OVEntity> person = tableEntity(*model, "KP_Person", "KP_PERSON");
    Ref<OVEntity> address = tableEntity(*model, "KP_Address", "KP_ADDRESS");
    Ref<OVEntity> country = tableEntity(*model, "KP_Country", "KP_COUNTRY");
    Ref<OVEntity> order = tableEntity(*model, "KP_Order", "KP_ORDER");

    KeyPickerModel()
    {
        for (const char* name : {"name", "city", "age"})
            typedAttribute(*person, name, "String");
        typedAttribute(*person, "addressId", "Integer")->setIsForeignKey(true);
        typedAttribute(*address, "street", "String");
        typedAttribute(*address, "countryId", "Integer")->setIsForeignKey(true);
        typedAttribute(*country, "name", "String");
        typedAttribute(*order, "number", "Integer");
        typedAttribute(*order, "personId", "Integer")->setIsForeignKey(true);
        addJoinRelationship(*person, "address", *address, "addressId", "id", false);
        addJoinRelationship(*person, "orders", *order, "id", "personId", true);
        addJoinRelationship(*address, "country", *country, "countryId", "id", false);
    }
};

// The titles of a column, a branch marked ">".
std::vector<std::string> keyColumn(KeyBrowser& browser, long column)
{
    std::vector<std::string> titles;
    Matrix* matrix = browser.matrixInColumn(column);
    for (long row = 0; matrix && row < matrix->numberOfRows(); ++row) {
        auto* cell = as<BrowserCell>(matrix->cellAtRowColumn(row, 0));
        titles.push_back(cell->stringValue()->utf8() + (cell->isLeaf() ? "" : ">"));
    }
    return titles;
}

void selectKey(KeyBrowser& browser, long column, const std::string& title)
{
    Matrix* matrix = browser.matrixInColumn(column);
    for (long row = 0; matrix && row < matrix->numberOfRows(); ++row)
        if (matrix->cellAtRowColumn(row, 0)->stringValue()->utf8() == title)
            return browser.selectRowInColumn(row, column);
    ADD_FAILURE() << title << " is not in column " << column;
}

// A master that lists only to-one relationships in column 0 and only attributes further on.
class KeyPickerMaster : public Object, public KeyBrowserIncludeProtocol {
    OBJECT_CLASS(KeyPickerMaster)
public:
    bool keyBrowserIncludeAttributesInColumn(KeyBrowser*, long column) override { return column > 0; }
    bool keyBrowserIncludeToManyInColumn(KeyBrowser*, long) override { return false; }
    bool keyBrowserIncludeToOneInColumn(KeyBrowser*, long column) override { return column == 0; }
};

// Runs the picker; `during` acts in its modal run (from a timer of the modal mode) and ends it.
Ref<String> runKeyPicker(const std::function<Ref<String>(GetKeyController&)>& run, const std::function<void(GetKeyController&)>& during)
{
    GetKeyController& picker = GetKeyController::controller();
    auto timer = make<Timer>(0.01, false, [&](Timer&) { during(picker); });
    RunLoop::main().addTimer(*timer, ModalPanelRunLoopMode);
    Ref<String> answer = run(picker);
    timer->invalidate();
    return answer;
}

} // namespace

DEFINE_CLASS(KeyPickerMaster, Object, c.adopts<KeyBrowserIncludeProtocol>(););

// Columns list the properties sorted by name; a relationship opens its destination's column, an
// attribute is a leaf; to-many relationships only when asked; a destination without properties of
// the kinds listed shows an empty column; a master decides per column.
TEST(DesignerKeyPicker, ColumnsListTheKindsAskedSortedByName)
{
    KeyPickerModel kinds;
    auto browser = make<KeyBrowser>(makeRect(0, 0, 600, 200));
    browser->awakeFromSleep();
    browser->setEntity(kinds.person.get());
    EXPECT_EQ(keyColumn(*browser, 0), (std::vector<std::string> {"address>", "addressId", "age", "city", "id", "name"})) << "to-many hidden";
    EXPECT_EQ(browser->titleOfColumn(0)->utf8(), "KP_Person");
    selectKey(*browser, 0, "address");
    EXPECT_EQ(keyColumn(*browser, 1), (std::vector<std::string> {"country>", "countryId", "id", "street"}));
    selectKey(*browser, 1, "country");
    EXPECT_EQ(browser->keyPath()->utf8(), "address.country");
    EXPECT_EQ(keyColumn(*browser, 2), (std::vector<std::string> {"id", "name"}));

    browser->setEntity(kinds.person.get(), true, true, true);
    EXPECT_EQ(keyColumn(*browser, 0), (std::vector<std::string> {"address>", "addressId", "age", "city", "id", "name", "orders>"}));

    browser->setEntity(kinds.person.get(), false, false, true);
    EXPECT_EQ(keyColumn(*browser, 0), std::vector<std::string> {"address>"});
    selectKey(*browser, 0, "address");
    selectKey(*browser, 1, "country");
    EXPECT_EQ(browser->numberOfColumns(), 3);
    EXPECT_TRUE(keyColumn(*browser, 2).empty()) << "the country has no relationships";

    auto master = make<KeyPickerMaster>();
    browser->setEntityIncludeMaster(kinds.person.get(), master.get());
    EXPECT_EQ(keyColumn(*browser, 0), std::vector<std::string> {"address>"});
    selectKey(*browser, 0, "address");
    EXPECT_EQ(keyColumn(*browser, 1), (std::vector<std::string> {"countryId", "id", "street"}));

    EXPECT_EQ(entityForRelationshipPath(*kinds.person, *text("address.country")), kinds.country.get());
    EXPECT_EQ(entityForRelationshipPath(*kinds.person, *text("")), kinds.person.get());
    EXPECT_EQ(entityForRelationshipPath(*kinds.person, *text("address.nothing")), nullptr);
}

// The modal run: a single click on a relationship gives its name without separator, a double click
// on an attribute accepts at once, abortModal answers nil; an initial key opens its columns; the
// field keeps its text for the same entity and starts empty for another.
TEST(DesignerKeyPicker, ThePickerAnswersTheAcceptedKeyOrNothing)
{
    ensureQuarivo();
    KeyPickerModel kinds;
    GetKeyController& picker = GetKeyController::controller();
    ASSERT_NE(picker.mainWin(), nullptr) << "GetKey";
    ASSERT_NE(picker.browser(), nullptr) << "GetKey browser";
    ASSERT_NE(picker.keyField(), nullptr) << "GetKey keyField";
    EXPECT_EQ(picker.mainWin()->title()->utf8(), "Key Browser");

    auto runForPerson = [&](const char* key) {
        return [&kinds, key](GetKeyController& controller) {
            return controller.runForEntity(kinds.person.get(), key ? text(key).get() : nullptr, true, false, true);
        };
    };
    Ref<String> answer = runKeyPicker(runForPerson(nullptr), [](GetKeyController& controller) {
        selectKey(*controller.browser(), 0, "address");
        controller.singleClicked(controller.browser());
        controller.stopModal();
    });
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->utf8(), "address");
    EXPECT_FALSE(picker.mainWin()->isVisible()) << "the panel went";

    answer = runKeyPicker(runForPerson("address"), [](GetKeyController& controller) {
        EXPECT_EQ(controller.browser()->numberOfColumns(), 2) << "the initial key opened its column";
        selectKey(*controller.browser(), 1, "street");
        controller.singleClicked(controller.browser());
        controller.doubleClicked(controller.browser());
    });
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->utf8(), "address.street");

    answer = runKeyPicker(runForPerson(nullptr), [](GetKeyController& controller) { controller.stopModal(); });
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->utf8(), "address.street") << "the same entity keeps the field";
    EXPECT_EQ(runKeyPicker(runForPerson(nullptr), [](GetKeyController& controller) { controller.abortModal(); }), nullptr);

    answer = runKeyPicker([&](GetKeyController& controller) { return controller.runForEntity(kinds.order.get(), nullptr, true, false, true); },
        [](GetKeyController& controller) { controller.stopModal(); });
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->utf8(), "") << "another entity starts empty";
}
