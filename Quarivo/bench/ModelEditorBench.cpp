// The model editor of ROOT ("FBModelController", as Connect opens it) over a SQLite file whose class
// model holds 1,000 classes with 10,000 attributes (250 classes, each with two subclasses and a
// role; every class nine plain attributes and a reference), 100 forms, 20 boxes and 50 users,
// offscreen. Each figure is the step alone (manual time); what it leaves queued runs untimed.
// - Column 0 of the class browser in role mode (the 750 classes and subclasses at any depth that may
//   hold roles, sorted) loaded and drawn (goal: at most 30 ms); anchor: the same names sorted into a
//   bare browser column, drawn.
// - The object-model view's first showing after a class edit: the class model converted, the
//   entities sorted and listed, the window drawn (goal: at most 500 ms); anchor: the converter alone.
// - Export of the model file (goal: at most 300 ms); anchor: the same property list printed as text
//   and written alone.
// - Import of the model file (goal: at most 300 ms), by turns of two files that differ in one
//   attribute, so that each import replaces the model; anchor: the file's text parsed alone.
// - A privileges import of 5,000 assignments (every user for every form) into a store holding none
//   (goal: at most 1 s); anchor: one fetch of all 5,000 assignments through the store's context.

#include "Quarivo/bench/ElementCarriersBenchGround.h"
#include "Quarivo/bench/SQLiteBenchFile.h"
#include "Quarivo/bench/SortedNamesBrowserColumn.h"

#include "Appterra/Databases/FBDatabaseController.h"
#include "Appterra/Meta/FBMetaRows.h"
#include "Desivo/DisplayGroups/UIDisplayGroup.h"
#include "Desivo/Elements/UIBoxElement.h"
#include "Desivo/Forms/UIForm.h"
#include "Entavo/Model/OVModel.h"
#include "Objekto/ClassModel/OBAttribute.h"
#include "Objekto/ClassModel/OBModel.h"
#include "Objekto/ClassModel/OBType.h"
#include "Objekto/Converter/OBModelConverter.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/Designer/ConnectionBrowser.h"
#include "Quarivo/ModelEditor/DBCFormController.h"
#include "Quarivo/ModelEditor/FBModelController.h"
#include "Quarivo/ModelEditor/FormPrivilegesWindow.h"
#include "Quarivo/ModelEditor/ModelEditorFiles.h"
#include "Quarivo/Sessions/QuarivoController.h"

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Times five steps of the model editor, each paired with an anchor that does a barer form of the
// same work. The first benchmark to ask for the ground builds it: a store fills the database, an
// editor then reads it, and the model and privileges files go into one folder. The later
// benchmarks share that editor, so those that depend on its view or contents set these up before
// their loops or turns. The clock is read by hand around each step, and where queued events are
// drained, this happens outside the readings.
constexpr int modelEditorBenchTopClasses = 250;
constexpr int modelEditorBenchForms = 100;
constexpr int modelEditorBenchBoxes = 20;
constexpr int modelEditorBenchUsers = 50;
// The count is fixed because the library would otherwise repeat a benchmark until the manual times
// add up to its minimum, and the untimed work between the readings would grow along with it.
constexpr int modelEditorBenchIterations = 20;
// The loop that builds the plain attributes runs to nine and indexes this list directly, so the
// list and the loop bound must change together.
const char* const modelEditorBenchTypes[] = {"String", "Integer", "Date", "Double", "Money", "Text", "Long", "DateTime", "ShortString"};

// Numbers in no order of their own, so that the lists sort.
std::string modelEditorBenchNumber(int index) { return std::to_string((index * 7919) % 1000); }

// The multiplier 7919 shares no factor with 1000, so indexes 0 to 999 give distinct numbers: 0
// gives Account0, 1 gives Account919, 2 gives Account838. Names with the same prefix therefore do
// not collide, and a reference built from an index names one class.
std::string modelEditorBenchTopName(int index) { return "Account" + modelEditorBenchNumber(index); }

// A class of the name, its nine plain attributes and the reference, with the subclasses and roles
// given as property-list text.
std::string modelEditorBenchClass(const std::string& name, int referred, const std::string& subClasses, const std::string& roles)
{
    std::string text = "{name = " + name + "; attributes = (";
    for (int index = 0; index < 9; ++index) {
        const std::string type = modelEditorBenchTypes[index];
        // Only String and ShortString contain "String" with a capital S, so these two get width 40
        // and the other seven get 0. Each entry ends in a comma because the reference always
        // follows it.
        text += "{name = " + name + "_f" + std::to_string(index) + "; category = Attribute; type = " + type + "; allowsNull = 1; width = " +
            (type.find("String") != std::string::npos ? "40" : "0") + "; info = \"\";},";
    }
    // The reference comes last, so it has no trailing comma and closes the attribute list. Its
    // type is the name of a top class, which must exist in the same model.
    text += "{name = " + name + "_ref; category = Reference; type = " + modelEditorBenchTopName(referred) + "; allowsNull = 1; width = 0; info = \"\";});";
    // Subclasses and roles arrive as finished text from earlier calls of this function. Those
    // inner calls pass empty strings, which leaves both keys out and ends the nesting at one
    // level.
    if (!subClasses.empty())
        text += " subClasses = (" + subClasses + ");";
    if (!roles.empty())
        text += " roles = (" + roles + ");";
    return text + "}";
}

// Each of the 250 turns writes four classes under one number: Account at the top, Ledger and
// Journal as its subclasses, Holder as its role. That makes 1,000 classes, and with ten attributes
// each, 10,000 attributes. The prefixes keep the four names of one turn apart.
Ref<Array> modelEditorBenchClassModel()
{
    std::string text = "(";
    for (int index = 0; index < modelEditorBenchTopClasses; ++index) {
        const std::string number = modelEditorBenchNumber(index);
        // All four classes of a turn refer to the next top class. The modulo closes the ring:
        // index 249 refers to index 0, so no reference points to a class that is not there.
        const int referred = (index + 1) % modelEditorBenchTopClasses;
        const std::string subClasses =
            modelEditorBenchClass("Ledger" + number, referred, "", "") + ", " + modelEditorBenchClass("Journal" + number, referred, "", "");
        const std::string roles = modelEditorBenchClass("Holder" + number, referred, "", "");
        text += (index ? ", " : "") + modelEditorBenchClass(modelEditorBenchTopName(index), referred, subClasses, roles);
    }
    return as<Array>(PropertyList::propertyListFromString(*String::withUTF8(text + ")")).get());
}

// Builds forms and boxes alike, with one box element and one display group on the given entity.
// The index spreads them over ten groups and makes each seventh a web form, starting at 0: 15 of
// the 100 forms and 3 of the 20 boxes.
Ref<UIForm> modelEditorBenchForm(int index, const char* kind, const std::string& entity)
{
    auto form = make<UIForm>();
    form->setName(String::withUTF8(std::string(kind) + " " + modelEditorBenchNumber(index)).get());
    form->setGroup(String::withUTF8("Group " + std::to_string(index % 10)).get());
    form->setIsWebForm(index % 7 == 0);
    form->addControl(make<UIBoxElement>().get());
    auto group = make<UIDisplayGroup>();
    group->setEntityName(String::withUTF8(entity).get());
    form->addControl(group.get());
    form->setFormEdited(true);
    return form;
}

// A failed write throws instead of being passed over, since a later step would otherwise read a
// missing or stale file. The anchor for the export times this function too, so extra work here
// would shift its figure.
void writeModelEditorBenchText(const String& text, const String& path)
{
    if (!ModelEditorFiles::writeReporting(text, path))
        throw std::runtime_error("the bench cannot write " + path.utf8());
}

// The file, its store filled, the editor logged on as ROOT and shown, its files written; made once
// per run.
struct ModelEditorBenchGround {
    // The order matters: the store must hold the class model, forms, boxes and users before the
    // editor reads them, and the editor must have read the model before the model files can be
    // written from it. A step that reports failure throws, so no benchmark runs on a half-filled
    // ground.
    ModelEditorBenchGround()
        : bench("ModelEditorBench")
    {
        folder = bench.file->stringByDeletingLastPathComponent();
        store = make<QuarivoController>();
        if (!store->initWithConnectionDic(*bench.dictionary, String::withUTF8("ROOT").get(), String::string().get(), nullptr))
            throw std::runtime_error("no form store");
        // The bench file's own setup object is let go once the store is open; from here on the
        // store does the filling.
        bench.setup = nullptr;
        if (!store->setOBModel(*OBModel::modelWithPropertyList(*modelEditorBenchClassModel()), false))
            throw std::runtime_error("the class model was not stored");
        auto forms = MutableArray::array();
        for (int index = 0; index < modelEditorBenchForms; ++index)
            forms->addObject(modelEditorBenchForm(index, "Form", modelEditorBenchTopName(index % modelEditorBenchTopClasses)).get());
        store->setUIForms(*forms);
        auto boxes = MutableArray::array();
        for (int index = 0; index < modelEditorBenchBoxes; ++index)
            boxes->addObject(modelEditorBenchForm(index, "Box", modelEditorBenchTopName(index)).get());
        store->setUIBoxes(*boxes);

        // One entry for each pair of user and form, 50 times 100, gives the 5,000 assignments. The
        // access level is the user's number modulo 3, so USER0 has 0, USER1 has 1, USER2 has 2 and
        // USER3 has 0 again, the same for all forms of a user.
        auto privileges = MutableArray::array();
        for (int user = 0; user < modelEditorBenchUsers; ++user) {
            auto name = String::withUTF8("USER" + std::to_string(user));
            if (!store->addUser(*name))
                throw std::runtime_error("no user " + name->utf8());
            for (const auto& form : *forms) {
                auto entry = MutableDictionary::dictionary();
                entry->setObjectForKey(name.get(), "user");
                // The identifier is taken from the same form objects that were handed to the store
                // above, so the file's entries match the stored forms.
                entry->setObjectForKey(static_cast<UIForm*>(form.get())->identifier(), "identifier");
                entry->setObjectForKey(Number::numberWithInt(user % 3).get(), "accesslevel");
                privileges->addObject(entry.get());
            }
        }
        privilegesFile = folder->stringByAppendingPathComponent(*"all.orvprivs"_s);
        noPrivilegesFile = folder->stringByAppendingPathComponent(*"none.orvprivs"_s);
        writeModelEditorBenchText(*PropertyList::openStepText(privileges.get()), *privilegesFile);
        writeModelEditorBenchText(*PropertyList::openStepText(Array::array().get()), *noPrivilegesFile);

        // The editor logs on through a dictionary without the user name, which is passed as ROOT
        // on its own below. The entry is removed from a separate mutable dictionary.
        auto connection = MutableDictionary::withDictionary(*bench.dictionary);
        connection->removeObjectForKey(*"userName"_s);
        database = make<FBDatabaseController>();
        database->initWithConnectionDic(*connection, false);
        editor = make<FBModelController>();
        if (!editor->initWithDatabaseController(*database, String::withUTF8("ROOT").get(), String::string().get(), nullptr) || !editor->readModel())
            throw std::runtime_error("no model editor");
        editor->showMainWin();
        drainElementCarriersBenchEvents();
        auto classes = MutableDictionary::dictionary();
        editor->obmodel().collectAllClasses(*classes);
        // Four classes for each top class, so 1,000 are expected. The classes are collected into a
        // dictionary, where two under one key would count once, so the check also catches names
        // that collide.
        if (classes->count() != 4 * modelEditorBenchTopClasses || editor->sortedForms().count() != modelEditorBenchForms)
            throw std::runtime_error("the editor did not read every class and form");

        // Two model files that differ in one attribute of the first class.
        modelFiles[0] = folder->stringByAppendingPathComponent(*"model.orvanta"_s);
        modelFiles[1] = folder->stringByAppendingPathComponent(*"changed.orvanta"_s);
        exportFile = folder->stringByAppendingPathComponent(*"export.orvanta"_s);
        if (!editor->writeToFile(*modelFiles[0]))
            throw std::runtime_error("no model file");
        auto added = make<OBAttribute>();
        added->setName("Extra"_s.get());
        added->setType(OBType::typeWithName(*"String"_s, &editor->obmodel()));
        // The extra attribute goes into the editor's live model, after the first file was written
        // and before the second. Reading the first file back then removes it again, so the
        // benchmarks start from the unchanged model. The order of the three file steps must stay.
        editor->obmodel().classes().front()->addAttribute(added.get());
        if (!editor->writeToFile(*modelFiles[1]) || !editor->readFromFile(*modelFiles[0]))
            throw std::runtime_error("no changed model file");
        drainElementCarriersBenchEvents();
    }
    // Runs at program exit, since the ground is a static object. The privileges window exists only
    // if a privileges benchmark opened it, hence the check. Removing the folder takes the
    // database, the model files and the privileges files with it.
    ~ModelEditorBenchGround()
    {
        if (editor->privilegesWindow())
            editor->privilegesWindow()->window().orderOut(nullptr);
        editor->mainWin()->orderOut(nullptr);
        FileManager::defaultManager().removeItemAtPath(*folder);
    }

    // The names column 0 lists in role mode: the top classes and their subclasses at any depth.
    std::vector<Ref<String>> roleModeClassNames() const
    {
        auto classes = MutableDictionary::dictionary();
        editor->obmodel().collectSubClasses(*classes);
        std::vector<Ref<String>> names;
        for (const auto& [name, each] : *classes)
            names.push_back(as<String>(name.get()));
        for (const auto& top : editor->obmodel().classes())
            names.push_back(top->name());
        return names;
    }

    // The editor showing the class model, in role mode when asked.
    void showClassModel(bool roleMode)
    {
        if (editor->eomodelMode())
            editor->toggleView(nullptr);
        if (editor->roleMode() != roleMode)
            editor->toggleRoleSubclass(nullptr);
        drainElementCarriersBenchEvents();
    }

    // Declared first, so it is constructed before the members that use its dictionary and
    // destroyed after all of them.
    SQLiteBenchFile bench;
    Ref<String> folder;
    Ref<QuarivoController> store;
    Ref<FBDatabaseController> database;
    Ref<FBModelController> editor;
    // The first is the model as built, the second has the attribute Extra added to its first
    // class.
    Ref<String> modelFiles[2];
    Ref<String> exportFile;
    Ref<String> privilegesFile;
    Ref<String> noPrivilegesFile;
};

// Built on the first call, so a run filtered to other benchmarks does not pay for it. Later calls
// return the same ground, with whatever state the previous benchmark left in the editor.
ModelEditorBenchGround& modelEditorBenchGround()
{
    static ModelEditorBenchGround ground;
    return ground;
}

void BM_RoleModeClassColumnOf1000Classes(benchmark::State& state)
{
    ModelEditorBenchGround& ground = modelEditorBenchGround();
    ground.showClassModel(true);
    timeBrowserColumnZero(state, *ground.editor->browser(), *ground.editor->mainWin());
}
BENCHMARK(BM_RoleModeClassColumnOf1000Classes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(modelEditorBenchIterations);

void BM_AnchorRoleModeClassNamesSortedIntoABrowserColumn(benchmark::State& state)
{
    ModelEditorBenchGround& ground = modelEditorBenchGround();
    // The bare column gets the size of the editor's browser, so that both draw over the same area.
    Size size = ground.editor->browser()->frame().size;
    timeSortedNamesBrowserColumn(state, ground.roleModeClassNames(), size);
}
BENCHMARK(BM_AnchorRoleModeClassNamesSortedIntoABrowserColumn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(modelEditorBenchIterations);

void BM_ObjectModelViewFirstShownAfterAClassEdit(benchmark::State& state)
{
    ModelEditorBenchGround& ground = modelEditorBenchGround();
    ModelEditorController& editor = *ground.editor;
    for (auto _ : state) {
        ground.showClassModel(false);
        // Marking the model edited in each turn is what makes the showing below the first after an
        // edit. Without it, later turns could measure a mere change of views. The drain that
        // follows keeps the work it queues out of the reading.
        editor.markModelEdited();
        drainElementCarriersBenchEvents();
        const double start = elementCarriersBenchSeconds();
        // The loop began by returning to the class model, so this toggle leads to the object-model
        // view. The explicit display puts the drawing inside the reading instead of leaving it
        // queued.
        editor.toggleView(nullptr);
        editor.mainWin()->contentView()->display();
        state.SetIterationTime(elementCarriersBenchSeconds() - start);
        drainElementCarriersBenchEvents();
    }
    // Read before the class model is shown again, while the entities of the last turn are listed;
    // no list counts as 0.
    state.counters["entities"] = editor.sortedEntities() ? static_cast<double>(editor.sortedEntities()->count()) : 0;
    ground.showClassModel(false);
}
BENCHMARK(BM_ObjectModelViewFirstShownAfterAClassEdit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(modelEditorBenchIterations);

void BM_AnchorClassModelConvertedAlone(benchmark::State& state)
{
    OBModel& model = modelEditorBenchGround().editor->obmodel();
    for (auto _ : state) {
        const double start = elementCarriersBenchSeconds();
        auto converted = OBModelConverter::fbmodelForOBModel(model);
        // The time is set while the converted model is still alive, so releasing it at the end of
        // the turn is not counted.
        state.SetIterationTime(elementCarriersBenchSeconds() - start);
        state.counters["entities"] = static_cast<double>(converted->entities().size());
    }
}
BENCHMARK(BM_AnchorClassModelConvertedAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(modelEditorBenchIterations);

void BM_ModelFileExported(benchmark::State& state)
{
    ModelEditorBenchGround& ground = modelEditorBenchGround();
    for (auto _ : state) {
        const double start = elementCarriersBenchSeconds();
        if (!ground.editor->writeToFile(*ground.exportFile))
            state.SkipWithError("the model file was not written");
        state.SetIterationTime(elementCarriersBenchSeconds() - start);
    }
    // The size is read back from the file after the loop, so it costs no measured time. Each turn
    // wrote the same path, so this is the last export.
    state.counters["bytes"] = static_cast<double>(Data::withContentsOfFile(*ground.exportFile)->length());
}
BENCHMARK(BM_ModelFileExported)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(modelEditorBenchIterations);

void BM_AnchorModelFilePropertyListPrintedAndWritten(benchmark::State& state)
{
    ModelEditorBenchGround& ground = modelEditorBenchGround();
    // Parsed once before the loop, so that the turns measure the printing and the writing without
    // the reading.
    auto contents = PropertyList::propertyListFromData(*Data::withContentsOfFile(*ground.modelFiles[0]));
    for (auto _ : state) {
        const double start = elementCarriersBenchSeconds();
        writeModelEditorBenchText(*PropertyList::openStepText(contents.get()), *ground.exportFile);
        state.SetIterationTime(elementCarriersBenchSeconds() - start);
    }
}
BENCHMARK(BM_AnchorModelFilePropertyListPrintedAndWritten)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(modelEditorBenchIterations);

void BM_ModelFileImported(benchmark::State& state)
{
    ModelEditorBenchGround& ground = modelEditorBenchGround();
    ground.showClassModel(false);
    size_t turn = 0;
    for (auto _ : state) {
        // The counter is raised before it is used, so the first turn reads file 1, the second file
        // 0, and so on. The editor holds file 0 when the loop starts, so even the first import
        // brings a change.
        const String& file = *ground.modelFiles[++turn % 2];
        const double start = elementCarriersBenchSeconds();
        if (!ground.editor->readFromFile(file))
            state.SkipWithError("the model file was refused");
        state.SetIterationTime(elementCarriersBenchSeconds() - start);
        drainElementCarriersBenchEvents();
    }
    // Puts the unchanged model back whatever the number of turns, both for the benchmarks that
    // follow and for a repetition of this one.
    ground.editor->readFromFile(*ground.modelFiles[0]);
    state.counters["forms"] = static_cast<double>(ground.editor->sortedForms().count());
}
BENCHMARK(BM_ModelFileImported)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(modelEditorBenchIterations);

void BM_AnchorModelFileTextParsedAlone(benchmark::State& state)
{
    ModelEditorBenchGround& ground = modelEditorBenchGround();
    for (auto _ : state) {
        const double start = elementCarriersBenchSeconds();
        // Reading the file is part of the figure, and so is releasing the parsed list, which is a
        // temporary that ends with this statement.
        benchmark::DoNotOptimize(PropertyList::propertyListFromData(*Data::withContentsOfFile(*ground.modelFiles[1])));
        state.SetIterationTime(elementCarriersBenchSeconds() - start);
    }
}
BENCHMARK(BM_AnchorModelFileTextParsedAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(modelEditorBenchIterations);

// The privileges window must have been shown before it is asked for, and its second tab, index 1,
// is selected before the forms page is used. The drain finishes that opening before a caller
// starts its clock.
DBCFormController& modelEditorBenchFormsPage()
{
    ModelEditorController& editor = *modelEditorBenchGround().editor;
    editor.showFormPrivileges(nullptr);
    FormPrivilegesWindow& window = *editor.privilegesWindow();
    window.tabView().selectTabViewItemAtIndex(1);
    drainElementCarriersBenchEvents();
    return window.formPage();
}

void BM_PrivilegesImportOf5000Assignments(benchmark::State& state)
{
    ModelEditorBenchGround& ground = modelEditorBenchGround();
    DBCFormController& page = modelEditorBenchFormsPage();
    for (auto _ : state) {
        // Importing the empty list first clears the assignments of the previous turn, so each
        // timed import writes all 5,000 anew. This reset and its events stay outside the reading,
        // which is why five turns are enough to take far longer than the reported time.
        page.importPrivilegesFromFile(*ground.noPrivilegesFile);
        drainElementCarriersBenchEvents();
        const double start = elementCarriersBenchSeconds();
        if (!page.importPrivilegesFromFile(*ground.privilegesFile))
            state.SkipWithError("the privileges file was refused");
        state.SetIterationTime(elementCarriersBenchSeconds() - start);
        drainElementCarriersBenchEvents();
    }
    state.counters["assignments"] = static_cast<double>(ground.store->privilegesList()->count());
}
BENCHMARK(BM_PrivilegesImportOf5000Assignments)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_AnchorOneFetchOfAllAssignments(benchmark::State& state)
{
    ModelEditorBenchGround& ground = modelEditorBenchGround();
    DBCFormController& page = modelEditorBenchFormsPage();
    // Fills the store here instead of relying on the import benchmark, which a filter may have
    // left out.
    page.importPrivilegesFromFile(*ground.privilegesFile);
    OVEditingContext& context = *as<QuarivoController>(ground.editor->metaController())->editingContext();
    size_t rows = 0;
    for (auto _ : state) {
        const double start = elementCarriersBenchSeconds();
        // Counting the rows uses the result, and the fetched rows are released within the reading.
        rows = metaRows(context, "_User_Form_", nullptr)->count();
        state.SetIterationTime(elementCarriersBenchSeconds() - start);
    }
    state.counters["assignments"] = static_cast<double>(rows);
}
BENCHMARK(BM_AnchorOneFetchOfAllAssignments)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
