// The form store on a database file: forms, boxes and privileges written and read back.

#include "Baserik/Errors/SRErrorManager.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"
#include "Quarivo/tests/FormStoreTestSupport.h"

#include <algorithm>

namespace {

// The rows of the database file for the SQL text, each row's fields joined by "|".
std::vector<std::string> joinedRows(const ScratchFolder& folder, const char* sql)
{
    // A query without rows gives an empty list, which the tests use to show that nothing was
    // written.
    std::vector<std::string> joined;
    for (const auto& row : rowsInFile(*(folder / "Forms.sqlite"), sql)) {
        std::string line;
        // The separator is added once the line has text, so the fields Orders and Sales become
        // "Orders|Sales". The queries turn nullable columns into a visible mark with IFNULL, so
        // that a missing value can be told from a set one.
        for (const auto& field : row)
            line += (line.empty() ? "" : "|") + field;
        joined.push_back(line);
    }
    return joined;
}

// Asks the store for the form instead of looking at the one in memory, so a title that was changed
// but not stored does not show. "(no form)" keeps a missing form apart from one with an empty
// title.
std::string storedTitle(QuarivoController& store, const UIForm& form)
{
    auto stored = store.formForIdentifier(*form.identifier());
    return stored ? textOfValue(stored->title()) : "(no form)";
}

} // namespace

// The three forms differ on purpose: Orders is plain, Customers is resizable because of its box,
// and Letters becomes a web form. That lets the columns and the filters be told apart by name.
TEST_F(FormStoreTest, FormsWrittenToAnEmptyStoreMakeTheRootModelWithOneLinkedRowEach)
{
    auto forms = Array::withObjects({formNamed("Orders", "Sales"), formNamed("Customers", "Sales", true), formNamed("Letters", "Office")});
    static_cast<UIForm*>(forms->objectAtIndex(2))->setIsWebForm(true);
    // Taken before the write, to be compared with the date after it.
    auto before = store->propertyListDate();
    store->setUIForms(*forms);

    EXPECT_EQ(joinedRows(folder, "SELECT NAME FROM META__MODEL_"), (std::vector<std::string> {"ROOT"}));
    // The join drops a form row that is not linked to ROOT, so three lines prove three links. A
    // flag that is off is stored as NULL and shows as "-": Customers has "-|1", Letters "1|-".
    EXPECT_EQ(joinedRows(folder, "SELECT F.NAME, F.FORMGROUP, IFNULL(F.ISWEBFORM, '-'), IFNULL(F.ISRESIZABLE, '-') FROM META__FORM_ F "
                                 "JOIN META__MODEL_ M ON F.MODEL_ID = M.MODELID WHERE M.NAME = 'ROOT' ORDER BY F.NAME"),
        (std::vector<std::string> {"Customers|Sales|-|1", "Letters|Office|1|-", "Orders|Sales|-|-"}));
    ASSERT_TRUE(store->propertyListDate());
    // Zero is allowed, since both dates may fall on the same moment.
    EXPECT_GE(store->propertyListDate()->timeIntervalSinceDate(*before), 0) << "the write dates the model row";
    for (const auto& element : *forms) {
        auto* form = static_cast<UIForm*>(element.get());
        // The write clears the edited mark of a form. A later write relies on that mark to decide
        // whether the description is stored again.
        EXPECT_FALSE(form->isFormEdited());
        ASSERT_TRUE(form->formId()) << "a new row gives its key to the form";
        EXPECT_EQ(textOfValue(store->formWithIdentifier(*form->identifier())->valueForKey(*"formId"_s).get()), textOfValue(form->formId()));
    }

    // Read back in the rows' order, with the rows' names, keys and web flags.
    auto read = store->uiforms();
    // The loop below reads three elements by index, so a wrong count must end the test here.
    ASSERT_EQ(read->count(), 3u);
    for (size_t index = 0; index < 3; ++index) {
        auto* written = static_cast<UIForm*>(forms->objectAtIndex(index));
        auto* stored = static_cast<UIForm*>(read->objectAtIndex(index));
        EXPECT_EQ(textOfValue(stored->identifier()), textOfValue(written->identifier()));
        EXPECT_EQ(textOfValue(stored->name()), textOfValue(written->name()));
        EXPECT_EQ(textOfValue(stored->formId()), textOfValue(written->formId()));
        EXPECT_EQ(stored->isWebForm(), written->isWebForm());
    }
    EXPECT_EQ(store->formsDic()->count(), 3u);
    // Office sorts before Sales, which puts Letters first; within Sales, Customers comes before
    // Orders.
    EXPECT_EQ(valuesOfKey(*store->formDics(), "name"), (std::vector<std::string> {"Letters", "Customers", "Orders"})) << "by group and name";
    // The web filters split the forms between them, while the resizable filter looks at the other
    // flag. Customers therefore passes both the non-web and the resizable filter.
    EXPECT_EQ(valuesOfKey(*store->formDicsForUser(*"ROOT"_s, QuarivoController::NonWebForms), "name"), (std::vector<std::string> {"Customers", "Orders"}));
    EXPECT_EQ(valuesOfKey(*store->formDicsForUser(*"ROOT"_s, QuarivoController::WebForms), "name"), (std::vector<std::string> {"Letters"}));
    EXPECT_EQ(valuesOfKey(*store->formDicsForUser(*"ROOT"_s, QuarivoController::ResizableForms), "name"), (std::vector<std::string> {"Customers"}));
}

// A form's row and its description are written under different conditions: the name goes to the
// row on each of these writes, the description just when the form is marked edited or the caller
// forces it. The title lives in the description, so it shows which of the two was written.
TEST_F(FormStoreTest, ANextWriteDetachesRemovedFormsAndStoresDescriptionsOnlyOfEditedFormsUnlessForced)
{
    auto kept = formNamed("Orders", "Sales");
    auto removed = formNamed("Letters", "Office");
    kept->setTitle(text("First").get());
    // Both forms come from formNamed marked as edited, so this write stores their descriptions and
    // then clears the marks.
    store->setUIForms(*Array::withObjects({kept, removed}));

    // Neither setter marks the form edited. The next write therefore takes the new name into the
    // row but leaves the title "First" in the stored description.
    kept->setTitle(text("Second").get());
    kept->setName(text("All orders").get());
    store->setUIForms(*Array::withObjects({kept}));
    EXPECT_EQ(namesOfForms(*store->uiforms()), (std::vector<std::string> {"All orders"}));
    EXPECT_EQ(storedTitle(*store, *kept), "First") << "an unedited form keeps its stored description";
    // Leaving a form out of the list does not delete its row; the row loses its link to the model,
    // and uiforms() no longer returns it.
    EXPECT_EQ(joinedRows(folder, "SELECT NAME, IFNULL(MODEL_ID, 'detached') FROM META__FORM_ WHERE NAME = 'Letters'"),
        (std::vector<std::string> {"Letters|detached"}));

    // The last argument forces the description out although the form is still not marked edited.
    store->setUIFormsToSchema(*Array::withObjects({kept}), *"ROOT"_s, true);
    EXPECT_EQ(storedTitle(*store, *kept), "Second") << "forced";
    kept->setTitle(text("Third").get());
    kept->setFormEdited(true);
    store->setUIForms(*Array::withObjects({kept}));
    EXPECT_EQ(storedTitle(*store, *kept), "Third") << "edited";

    // A description that cannot be read counts as missing: an empty form under the row's name.
    runInFile(*(folder / "Forms.sqlite"), "UPDATE META__FORM_ SET PROPERTYLIST = x'00010203' WHERE NAME = 'All orders'");
    // The bytes were changed in the file past the store, so its context has to refetch before the
    // next read can meet them.
    store->editingContext()->refetch();
    auto read = store->uiforms();
    ASSERT_EQ(read->count(), 1u);
    EXPECT_EQ(textOfValue(static_cast<UIForm*>(read->objectAtIndex(0))->name()), "All orders");
    EXPECT_EQ(static_cast<UIForm*>(read->objectAtIndex(0))->numberOfDisplayGroups(), 0u);
    // The two readers differ here: uiforms() stands in an empty form for the unreadable
    // description, while formsDic() leaves the entry out.
    EXPECT_EQ(store->formsDic()->count(), 0u);
}

// setFormsDic writes into a ROOT model that is already there and does not create one. setUIForms
// does create it, even for an empty list, and the test uses that to bring the model back.
TEST_F(FormStoreTest, FormDescriptionsWrittenAsDictionaryNeedTheRootModel)
{
    // The description carries its own identifier, which also serves as its key in the dictionary
    // given to the store.
    Ref<Object> description = formNamed("Orders", "Sales")->propertyList();
    Ref<Object> identifier = as<Dictionary>(description.get())->objectForKey("identifier");
    // The rows are removed behind the store's back, so the refetch is needed for it to notice that
    // ROOT is gone.
    runInFile(*(folder / "Forms.sqlite"), "DELETE FROM META__MODEL_");
    store->editingContext()->refetch();
    store->setFormsDic(*Dictionary::withEntries({{identifier, description}}));
    EXPECT_TRUE(joinedRows(folder, "SELECT NAME FROM META__FORM_").empty()) << "without a ROOT model nothing is written";

    // An empty list adds no form but makes the ROOT model, after which the same dictionary is
    // stored.
    store->setUIForms(*Array::array());
    store->setFormsDic(*Dictionary::withEntries({{identifier, description}}));
    // On this path the row is marked resizable although the form was made without a box. The same
    // kind of form written with setUIForms has NULL in that column, as the first test shows.
    EXPECT_EQ(joinedRows(folder, "SELECT NAME, FORMGROUP, ISRESIZABLE FROM META__FORM_"), (std::vector<std::string> {"Orders|Sales|1"}));
    EXPECT_EQ(valuesOfKey(*store->formsDic()->allValues(), "name"), (std::vector<std::string> {"Orders"}));
}

// A level of 0 means that the form is not assigned to the user, and a plain assignment gives 1.
// Changing levels goes through the whole privileges list, which replaces what was stored before.
TEST_F(FormStoreTest, AccessLevelsAndTheirListRoundTrip)
{
    auto orders = formNamed("Orders", "Sales");
    auto letters = formNamed("Letters", "Office");
    auto notes = formNamed("Notes", "Office");
    store->setUIForms(*Array::withObjects({orders, letters, notes}));
    // The users are added in small letters and addressed in capitals from here on; the privileges
    // list names them in capitals too.
    ASSERT_TRUE(store->addUser(*"anna"_s));
    ASSERT_TRUE(store->addUser(*"bert"_s));
    store->addFormWithIdentifierToUser(*orders->identifier(), *"ANNA"_s);
    store->addFormWithIdentifierToUser(*letters->identifier(), *"ANNA"_s);
    store->addFormWithIdentifierToUser(*notes->identifier(), *"BERT"_s);

    // With immediate raising off, the message can be read back through errorMessage(). The guard
    // turns it on again even if an assertion ends the test early, so later tests are not affected.
    SRErrorManager::setRaiseImmediately(false);
    auto immediateAgain = ScopeGuard([] { SRErrorManager::setRaiseImmediately(true); });
    SRErrorManager::clear();
    store->setLevel(1, *orders->identifier(), *"ANNA"_s);
    EXPECT_NE(SRErrorManager::errorMessage()->utf8().find("not supported"), std::string::npos) << "the user hears it";
    // Without this the message of the call before would still be there, and the check for an empty
    // one would fail.
    SRErrorManager::clear();
    store->setLevel(2, *letters->identifier(), *"_SYSTEM"_s);
    EXPECT_EQ(SRErrorManager::errorMessage()->utf8(), "") << "no per-user privileges for system users";

    struct Case {
        const char* user;
        const UIForm* form;
        int32_t level;
    };
    // Orders was assigned to Anna and gives 1; Letters was assigned to her as well but setting up
    // the level is refused for single forms, so its expected value is listed separately.
    for (const auto& c : {Case {"ANNA", orders.get(), 1}, Case {"ANNA", letters.get(), 0}, Case {"BERT", orders.get(), 0},
             Case {"root", orders.get(), 2}, Case {"_system", notes.get(), 2}}) {
        SCOPED_TRACE(std::string(c.user) + " " + textOfValue(c.form->name()));
        EXPECT_EQ(store->levelForFormWithIdentifier(*c.form->identifier(), *text(c.user)), c.level);
    }

    auto listed = store->privilegesList();
    // There is one entry per assignment, ordered by user: two for Anna, then one for Bert.
    EXPECT_EQ(valuesOfKey(*listed, "user"), (std::vector<std::string> {"ANNA", "ANNA", "BERT"}));
    // Anna keeps orders with another level and gets notes; letters and Bert's notes go.
    auto wanted = Array::withObjects({
        Dictionary::withEntries({{text("user"), text("ANNA")}, {text("identifier"), orders->identifier()}, {text("accesslevel"), text("2")}}),
        Dictionary::withEntries({{text("user"), text("ANNA")}, {text("identifier"), notes->identifier()}, {text("accesslevel"), Number::numberWithInt(1)}}),
    });
    {
        // The log lives in this inner block so that it covers the statements of setPrivilegesList
        // and not the reads that follow.
        StatementLog statements;
        // The list gives one level as the text "2" and the other as the number 1, and both forms
        // have to be understood.
        store->setPrivilegesList(*wanted);
        const auto& lines = statements.log.lines;
        // A statement that ends right after the table name has no condition, so it reads the whole
        // table; one such read must serve all entries.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return line.ends_with("FROM \"META__USER_FORM_\" as t0;"); }), 1)
            << "the assignments are read once for the whole list";
        // A lookup for one entry would have to name the user column together with this table, so a
        // count of zero rules it out.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                      [](const std::string& line) { return line.find("META__USER_FORM_") != std::string::npos && line.find("USER_NAME") != std::string::npos; }),
            0)
            << "no query per entry";
    }
    auto stored = store->privilegesList();
    ASSERT_EQ(stored->count(), 2u);
    // The identifiers are not fixed by the test, so the expected order cannot be written down.
    // Both entries belong to Anna and are listed by identifier, which is why the expected ones are
    // sorted first.
    auto sortedIdentifiers = std::vector<std::string> {textOfValue(orders->identifier()), textOfValue(notes->identifier())};
    std::sort(sortedIdentifiers.begin(), sortedIdentifiers.end());
    EXPECT_EQ(valuesOfKey(*stored, "identifier"), sortedIdentifiers);
    // Orders went from 1 to 2, Notes is new for Anna with 1, and Bert drops to 0 because the list
    // no longer mentions him.
    EXPECT_EQ(store->levelForFormWithIdentifier(*orders->identifier(), *"ANNA"_s), 2);
    EXPECT_EQ(store->levelForFormWithIdentifier(*notes->identifier(), *"ANNA"_s), 1);
    EXPECT_EQ(store->levelForFormWithIdentifier(*notes->identifier(), *"BERT"_s), 0);

    store->removeFormWithIdentifierFromUser(*orders->identifier(), *"ANNA"_s);
    EXPECT_EQ(valuesOfKey(*store->privilegesList(), "identifier"), (std::vector<std::string> {textOfValue(notes->identifier())}));
}

// Boxes follow the same pattern as forms, with the entity of the anchor display group kept in the
// row. Customers has such an entity and is edited; Plain has neither, which covers the empty side
// of both columns.
TEST_F(FormStoreTest, BoxesAreStoredWithTheirEntityAndAssignedToUsers)
{
    auto customers = formNamed("Customers", "", false, "Customer");
    auto plain = formNamed("Plain", "");
    // formNamed marks the form edited, so the mark is taken off here to get a row without a
    // description.
    plain->setFormEdited(false);
    store->setUIBoxes(*Array::withObjects({plain, customers}));
    EXPECT_EQ(joinedRows(folder, "SELECT NAME, IFNULL(ENTITYNAME, '-'), PROPERTYLIST IS NOT NULL FROM META__BOX_ ORDER BY NAME"),
        (std::vector<std::string> {"Customers|Customer|1", "Plain|-|0"}));
    EXPECT_TRUE(customers->isFormEdited()) << "a box keeps its edited mark";
    auto boxes = store->boxDic();
    ASSERT_EQ(boxes->count(), 1u) << "a box without a stored description is left out";
    EXPECT_TRUE(boxes->objectForKey(*customers->identifier()));
    // Unlike boxDic(), this list is made of the rows, so Plain appears in it with a null entity
    // name.
    EXPECT_EQ(valuesOfKey(*store->boxDics(), "entityName"), (std::vector<std::string> {"Customer", "<null>"}));

    ASSERT_TRUE(store->addUser(*"anna"_s));
    // An ordinary user starts without boxes and gets just those assigned by identifier.
    EXPECT_TRUE(store->boxDicsForUser(*"ANNA"_s)->isEmpty());
    store->addBoxWithIdentifierToUser(*customers->identifier(), *"ANNA"_s);
    EXPECT_EQ(valuesOfKey(*store->boxDicsForUser(*"ANNA"_s), "name"), (std::vector<std::string> {"Customers"}));
    // ROOT sees both boxes without an assignment, and the user name is accepted in small letters.
    EXPECT_EQ(valuesOfKey(*store->boxDicsForUser(*"root"_s), "name"), (std::vector<std::string> {"Customers", "Plain"}));
    store->removeBoxWithIdentifierFromUser(*customers->identifier(), *"ANNA"_s);
    EXPECT_TRUE(store->boxDicsForUser(*"ANNA"_s)->isEmpty());

    store->setUIBoxes(*Array::withObjects({customers}));
    // Plain was left out of the second write, so its row no longer has a link to the model, as
    // with a removed form.
    EXPECT_EQ(joinedRows(folder, "SELECT NAME FROM META__BOX_ WHERE MODEL_ID IS NOT NULL"), (std::vector<std::string> {"Customers"}));
}

// The converted model is kept by the store, and storing another class model is followed by an
// explicit invalidation before the new classes are asked for.
TEST_F(FormStoreTest, TheStoredClassModelIsConvertedOnceUntilInvalidated)
{
    OVModel* model = store->fbmodel();
    ASSERT_TRUE(model);
    EXPECT_TRUE(model->entityNamed(*"Customer"_s));
    // The same pointer shows that the second call did not convert the model again.
    EXPECT_EQ(store->fbmodel(), model);
    ASSERT_TRUE(store->setOBModel(*classModelNamed("Supplier"), false));
    // The kept model was built from Customer, so it has to be dropped for Supplier to appear. The
    // pointer taken above is not used after this.
    store->invalidateSOModel();
    ASSERT_TRUE(store->fbmodel());
    EXPECT_TRUE(store->fbmodel()->entityNamed(*"Supplier"_s));
}

// The task moves the forms of _SYSTEM to ROOT when both models are there. It is run once without
// _SYSTEM, where it must leave things alone, and once with one form in each model.
TEST_F(FormStoreTest, TheSystemModelsFormsBecomeRootsWhenBothModelsExist)
{
    store->performAdditionalSchemaPopulationTasks();
    EXPECT_TRUE(store->uiforms()->isEmpty()) << "without a _SYSTEM model nothing changes";

    store->setUIForms(*Array::withObjects({formNamed("Orders", "Sales")}));
    runInFile(*(folder / "Forms.sqlite"), "INSERT INTO META__MODEL_ (MODELID, NAME) VALUES (1000, '_SYSTEM')");
    // The _SYSTEM row was inserted directly in the file, so the store has to refetch before it can
    // write forms to that model.
    store->editingContext()->refetch();
    store->setUIFormsToSchema(*Array::withObjects({formNamed("Letters", "Office")}), *"_SYSTEM"_s, false);
    EXPECT_EQ(namesOfForms(*store->uiformsFromSchema(*"_SYSTEM"_s)), (std::vector<std::string> {"Letters"}));

    store->performAdditionalSchemaPopulationTasks();
    // Letters has taken the place of ROOT's own Orders; the two lists are not merged.
    EXPECT_EQ(namesOfForms(*store->uiforms()), (std::vector<std::string> {"Letters"}));
}
