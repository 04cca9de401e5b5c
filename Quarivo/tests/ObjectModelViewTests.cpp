// The model editor's object-model view over the converted class model: the entity list, the chosen
// entity's attributes and relationships, the jump to a relationship's destination and the entity
// drag.

#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Model/OVRelationship.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Quarivo/CarrierForms/CarrierFormPboardTypes.h"
#include "Quarivo/tests/ModelEditorTestSupport.h"

namespace {

// Runs against each editor class listed at the end. The helpers read the tables through the
// editor's own value method, not through drawn cells, so a position in a returned vector is also
// the row in the table.
class ObjectModelViewTest : public ModelEditorTest {
protected:
    // The texts of the table's column, row by row.
    // A column the table lacks is asked too, by a column of that identifier.
    std::vector<std::string> columnTexts(TableView& table, const char* identifier)
    {
        std::vector<std::string> texts;
        // The column belongs to no table, so the editor can only go by its identifier. A table
        // without rows gives an empty vector.
        auto column = make<TableColumn>(text(identifier).get());
        for (long row = 0; row < table.numberOfRows(); ++row)
            texts.push_back(textOfValue(editor->tableViewObjectValueForTableColumnRow(&table, column.get(), row)));
        return texts;
    }
    std::vector<std::string> entityNames() { return columnTexts(*editor->entityTableView(), "name"); }
    // Chooses the entity of the name in the list, as a click does.
    void chooseEntity(const char* name)
    {
        // A name that is not listed fails the test but leaves only this helper, so callers that
        // need the entity check selectedEntity() themselves.
        auto names = entityNames();
        auto found = std::find(names.begin(), names.end(), name);
        ASSERT_NE(found, names.end()) << name;
        editor->entityTableView()->selectRow(long(found - names.begin()), false);
        // Delivers posted input before the caller reads what the choice has changed.
        deliverPostedInput();
    }
};

} // namespace

TEST_P(ObjectModelViewTest, TheListShowsTheConvertedEntitiesSortedAndExtraOnesOnlyWhenAsked)
{
    EXPECT_FALSE(editor->sortedEntities()) << "built when first shown";
    std::vector<std::string> plain;
    // "0" has to come first: its names are kept in plain, and the longer list of the second pass
    // is compared with them.
    for (const char* extra : {"0", "1"}) {
        // Set before the view is shown and dropped at the end of the pass, so each pass shows the
        // list under its own setting.
        ScopedUserDefault shown {"showExtraEntities", text(extra).get()};
        editor->toggleView(nullptr);
        ASSERT_TRUE(editor->eomodelMode());
        auto names = entityNames();
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << extra;
        std::vector<std::string> expected;
        // The expected names come from the model itself: all entities for "1", and for "0" those
        // that are neither meta nor view entities.
        for (const auto& entity : editor->fbmodel()->entities())
            if (*extra == '1' || (!entity->isMetaEntity() && !entity->isViewEntity()))
                expected.push_back(textOfValue(entity->name().get()));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected) << extra;
        if (*extra == '0')
            plain = names;
        else
            EXPECT_GT(names.size(), plain.size()) << "the meta entities join";
        editor->toggleView(nullptr);
        EXPECT_FALSE(editor->eomodelMode());
    }
    // Two empty lists would also be equal and sorted, so a known entity has to be among the plain
    // ones.
    EXPECT_NE(std::find(plain.begin(), plain.end(), "Invoice"), plain.end());
}

TEST_P(ObjectModelViewTest, RelationshipsShowKindDestinationDeleteRuleOwnershipAndOptionality)
{
    editor->toggleView(nullptr);
    chooseEntity("Invoice");
    ASSERT_TRUE(editor->selectedEntity());
    TableView& relationships = *editor->entityRelationshipsTableView();
    auto names = columnTexts(relationships, "name");
    auto found = std::find(names.begin(), names.end(), "customer");
    ASSERT_NE(found, names.end());
    const long row = long(found - names.begin());
    // The row found in the table is used as an index here, which relies on the table showing the
    // relationships in sortedRelationships() order.
    OVRelationship& customer = *editor->selectedEntity()->sortedRelationships()[size_t(row)];
    EXPECT_EQ(columnTexts(relationships, "destination")[size_t(row)], "Customer");
    auto typeColumn = make<TableColumn>(text("type").get());
    // This column holds an image and not a text, so its value is read directly.
    auto* kind = as<Image>(editor->tableViewObjectValueForTableColumnRow(&relationships, typeColumn.get(), row));
    EXPECT_TRUE(kind) << "the to-one image";
    struct Case {
        int32_t rule;
        bool mandatory;
        bool owns;
        const char* shown;
    };
    // Each case reads as delete rule, optionality and ownership: rule 1, mandatory and owning,
    // gives "Cascade|M|Yes". Rule 7 is outside 0 to 3 and shows an empty text. It is mandatory
    // without owning, so that swapped columns would show.
    for (const Case& c : {Case {0, false, false, "Nullify|O|No"}, Case {1, true, true, "Cascade|M|Yes"}, Case {2, false, false, "Deny|O|No"},
             Case {3, false, false, "No Action|O|No"}, Case {7, true, false, "|M|No"}}) {
        // Changes the live relationship. The columns are asked anew for each case, so the table
        // needs no reload.
        customer.setDeleteRule(c.rule);
        customer.setIsMandatory(c.mandatory);
        customer.setOwnsDestination(c.owns);
        EXPECT_EQ(columnTexts(relationships, "deleteRule")[size_t(row)] + "|" + columnTexts(relationships, "optionality")[size_t(row)] + "|" +
                      columnTexts(relationships, "ownsDestination")[size_t(row)],
            c.shown)
            << c.rule;
    }
    EXPECT_EQ(columnTexts(relationships, "nothing")[size_t(row)], "") << "an unknown column";
    EXPECT_EQ(columnTexts(*editor->entityAttributesTableView(), "name").size(), editor->selectedEntity()->attributes().size());
}

TEST_P(ObjectModelViewTest, ADoubleClickedRelationshipChoosesItsDestinationUnlessThatIsHidden)
{
    for (bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "hidden destination" : "listed destination");
        // Set before the view is shown, because the list leaves out meta entities when it is
        // built.
        editor->fbmodel()->entityNamed(*text("Customer"))->setIsMetaEntity(hidden);
        editor->toggleView(nullptr);
        chooseEntity("Invoice");
        auto names = columnTexts(*editor->entityRelationshipsTableView(), "name");
        auto found = std::find(names.begin(), names.end(), "customer");
        ASSERT_NE(found, names.end());
        editor->entityRelationshipsTableView()->selectRow(long(found - names.begin()), false);
        // Works on the row selected just before. A listed destination becomes the chosen entity,
        // while a hidden one has no row to go to and "Invoice" stays chosen.
        editor->entityRelationshipDoubleClicked();
        ASSERT_TRUE(editor->selectedEntity());
        EXPECT_EQ(textOfValue(editor->selectedEntity()->name().get()), hidden ? "Invoice" : "Customer");
        editor->toggleView(nullptr);
    }
}

TEST_P(ObjectModelViewTest, AClassEditDropsTheEntitiesUntilTheViewIsShownAgain)
{
    editor->toggleView(nullptr);
    // Builds the entities and chooses one, so that the class edit below has something to drop.
    chooseEntity("Invoice");
    editor->toggleView(nullptr);
    // The call is handed over as a function because the panel asks for the name while
    // createClass() is still running.
    answerPanel("Payment", [&] { editor->createClass(nullptr); });
    EXPECT_FALSE(editor->sortedEntities());
    EXPECT_FALSE(editor->selectedEntites());
    EXPECT_FALSE(editor->selectedEntity());
    // With its entities gone the table must report no rows until the view is shown and the model
    // converted again.
    EXPECT_EQ(editor->entityTableView()->numberOfRows(), 0);
    editor->toggleView(nullptr);
    auto names = entityNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "Payment"), names.end()) << "converted afresh";
}

TEST_P(ObjectModelViewTest, ADraggedEntityWritesItsNameOnlyForTheEntityType)
{
    editor->toggleView(nullptr);
    chooseEntity("Invoice");
    EntityTableView& list = *editor->entityTableView();
    auto types = list.pboardTypes();
    ASSERT_EQ(types->count(), 1u);
    EXPECT_EQ(textOfValue(types->objectAtIndex(0)), "FBDraggedEntityPboardType");
    EXPECT_TRUE(list.dragImage());
    auto pasteboard = Pasteboard::pasteboardWithName(*text("ObjectModelViewTest"));
    const auto entityType = text(CarrierFormPboardType::DraggedEntity);
    const auto otherType = text("NSStringPboardType");
    // Both types are declared, so the missing string for the other one comes from the list's
    // refusal and not from an undeclared type.
    pasteboard->declareTypes(*Array::withObjects({entityType, otherType}), nullptr);
    list.pasteboardProvideDataForType(pasteboard.get(), otherType.get());
    EXPECT_FALSE(pasteboard->stringForType(*otherType)) << "nothing for another type";
    list.pasteboardProvideDataForType(pasteboard.get(), entityType.get());
    EXPECT_EQ(textOfValue(pasteboard->stringForType(*entityType).get()), "Invoice");
}

TEST_P(ObjectModelViewTest, TheEditorsDifferInTheirMenuTheirDeleteAndTheFirstEntityOnly)
{
    Application& application = Application::sharedApplication();
    // Held so that the application's menu survives its replacement and can be put back before the
    // checks.
    Ref<Menu> mainMenuBefore(application.mainMenu());
    auto mainMenu = make<Menu>(*text("Main"));
    auto plugIn = make<MenuItem>(*text("PlugIn"), std::nullopt, *text(""));
    plugIn->setSubmenu(make<Menu>(*text("PlugIn")).get());
    mainMenu->addItem(*plugIn);
    application.setMainMenu(mainMenu.get());
    // Called directly with a menu that has an empty "PlugIn" submenu, so any item found there
    // afterwards was added by this call.
    editor->windowDidBecomeKey(nullptr);
    application.setMainMenu(mainMenuBefore.get());
    const bool installed = plugIn->submenu()->numberOfItems() > 0;
    EXPECT_EQ(installed, isFBEditor()) << "the commands go into \"PlugIn\" from the form's editor";

    EXPECT_EQ(editor->respondsToSelector(Selector("delete:")), isFBEditor());
    EXPECT_EQ(editor->loadAllForms(), isFBEditor());
    editor->toggleView(nullptr);
    ASSERT_FALSE(entityNames().empty());
    // Row -1 means that nothing is selected, and selectedEntity() is then null.
    EXPECT_EQ(editor->entityTableView()->selectedRow(), isFBEditor() ? 0 : -1) << "the form's editor chooses the first entity";
    EXPECT_EQ(editor->selectedEntity() != nullptr, isFBEditor());
}

// Runs every test above once for each entry of ModelEditorClasses. Where the editors differ,
// isFBEditor() picks the expectation.
INSTANTIATE_TEST_SUITE_P(EachEditor, ObjectModelViewTest, ModelEditorClasses);
