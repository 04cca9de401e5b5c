// The model editor's model file: the class model, forms and boxes written as one property list and
// read back into the editor, which marks them for the next save; files of another shape are refused.

#include "Appterra/Meta/FBMetaController.h"
#include "Desivo/Forms/UIForm.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Objekto/Converter/OBModelConverter.h"
#include "Platform/Core/Files/FileWrapper.h"
#include "Platform/Gui/tests/WorkspaceTestSupport.h"
#include "Quarivo/ModelEditor/PlatformAccessory.h"
#include "Quarivo/tests/ModelEditorTestSupport.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

// Moves the editor's class model and forms out to files in the test's folder and checks what comes
// back or is refused. The results are mostly judged from outside the editor: an export is parsed
// as a property list, model directories are read with OVModel, and an uploaded bundle is fetched
// with plain SQLite calls. Refusals must report once and leave model, forms and edited mark alone.
// Messages and opened files are caught through process-wide hooks, which are set just before the
// calls they watch.
class ModelFileTest : public ModelEditorTest {
protected:
    std::string path(const char* name) { return (folder / name)->utf8(); }
    // Sorted by name alone, so two lists are equal whenever the editor holds forms of the same
    // names, whatever order it keeps them in.
    std::vector<std::string> formNames()
    {
        std::vector<std::string> names;
        for (const auto& form : editor->sortedForms())
            names.push_back(textOfValue(static_cast<UIForm*>(form.get())->name()));
        std::sort(names.begin(), names.end());
        return names;
    }
    // Takes the model as an argument, so that it serves both the model read from disk and the
    // converted one. Sorting takes the entities' order out of the comparison, while a duplicate
    // would still show.
    static std::vector<std::string> sortedEntityNames(const OVModel& model)
    {
        std::vector<std::string> names;
        for (const auto& entity : model.entities())
            names.push_back(textOfValue(entity->name().get()));
        std::sort(names.begin(), names.end());
        return names;
    }
    // The file's text.
    std::string written(const std::string& file)
    {
        // A file that cannot be opened gives empty text and no error; callers notice it when the
        // parse or the search on that text fails.
        std::ifstream in(file);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

} // namespace

TEST_P(ModelFileTest, AnExportReadBackGivesTheSameModelAndFormsMarkedForSaving)
{
    const auto file = path("all.orvanta");
    ASSERT_TRUE(editor->writeToFile(*String::withUTF8(file)));
    // The file is examined before it is read back, because a writer and a reader that share the
    // same mistake would still agree with each other.
    auto contents = as<Dictionary>(PropertyList::propertyListFromString(*String::withUTF8(written(file))));
    ASSERT_TRUE(contents);
    EXPECT_TRUE(contents->objectForKey("obmodel"));
    EXPECT_EQ(as<Dictionary>(contents->objectForKey("formDic"))->count(), 2u);
    EXPECT_FALSE(contents->objectForKey("boxDic")) << "no boxes, no key";

    // Taken before the next class is created, so that it describes the state that was exported.
    const auto model = editor->obmodel().propertyList();
    const auto forms = formNames();
    // Payment makes the editor differ from the file, and the save clears the mark. Only from there
    // do the marks after the reading prove that the reading set them.
    answerPanel("Payment", [&] { editor->createClass(nullptr); });
    editor->saveEditor();
    ASSERT_FALSE(editor->mainWin()->isDocumentEdited());

    ASSERT_TRUE(editor->readFromFile(*String::withUTF8(file)));
    EXPECT_TRUE(editor->obmodel().propertyList()->isEqual(model.get())) << "the file's model again";
    EXPECT_EQ(formNames(), forms);
    EXPECT_TRUE(editor->isModelEdited());
    EXPECT_TRUE(editor->isFormsEdited());
    EXPECT_TRUE(editor->mainWin()->isDocumentEdited());
    EXPECT_EQ(column(0), (std::vector<std::string> {"Customer", "Invoice", "Mid", "Zeta"}));

    // Clears the marks once more. The editor now holds the very model of the file, so a difference
    // cannot be what sets the mark in the second reading.
    editor->saveEditor();
    ASSERT_TRUE(editor->readFromFile(*String::withUTF8(file)));
    EXPECT_TRUE(editor->isModelEdited()) << "an equal model is marked too";
}

TEST_P(ModelFileTest, AFileOfAnotherShapeIsRefusedAndChangesNothing)
{
    struct Case {
        const char* name;
        const char* contents;
    };
    // The cases go from the outside in: text that does not parse, a top level that is no
    // dictionary, then a wrong type under each of the three keys. In the last two the forms or the
    // model before the bad part are well formed, so a reader that applied parts as it went would
    // have changed something by then.
    const Case cases[] = {
        {"no property list", "(("},
        {"a list", "(a, b)"},
        {"a model that is no list", "{obmodel = {a = b;}; formDic = {};}"},
        {"forms that are no dictionary", "{obmodel = (); formDic = (x);}"},
        {"boxes that are no dictionary", "{formDic = {}; boxDic = text;}"},
    };
    const auto model = editor->obmodel().propertyList();
    const auto forms = formNames();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stream is a temporary that closes at the end of this statement, so the text is
        // completely in the file before it is read. Truncating removes the previous case's text.
        std::ofstream(path("case.orvanta"), std::ios::trunc) << c.contents;
        std::vector<std::string> said;
        SRErrorManager::setOutputStep([&](const String& message) { said.push_back(message.utf8()); });
        EXPECT_FALSE(editor->readFromFile(*String::withUTF8(path("case.orvanta"))));
        // The step refers to the local list, so it is taken off before that list goes out of
        // scope.
        SRErrorManager::setOutputStep(nullptr);
        EXPECT_EQ(said, (std::vector<std::string> {path("case.orvanta") + " holds no model and forms: nothing was changed."}));
        EXPECT_TRUE(editor->obmodel().propertyList()->isEqual(model.get()));
        EXPECT_EQ(formNames(), forms);
        EXPECT_FALSE(editor->isModelEdited());
        EXPECT_FALSE(editor->mainWin()->isDocumentEdited());
    }
    std::vector<std::string> said;
    SRErrorManager::setOutputStep([&](const String& message) { said.push_back(message.utf8()); });
    // The folder "missing" is never made, so the file cannot be created in it.
    EXPECT_FALSE(editor->writeToFile(*String::withUTF8((folder / "missing")->utf8() + "/all.orvanta")));
    SRErrorManager::setOutputStep(nullptr);
    EXPECT_EQ(said.size(), 1u) << "a failed export is reported";
}

TEST_P(ModelFileTest, ModelDirectoriesReadBackWithTheConvertedEntities)
{
    struct Case {
        const char* name;
        // Selects both the way of writing and the model whose entities are expected.
        bool generated;
    };
    auto connection = editor->metaController()->connectionDictionary();
    connection->setObjectForKey(text("s3cret").get(), "password");
    // Asks for the dictionary again, to be sure that the password is in the one the controller
    // hands out. Otherwise its absence from the written index would prove nothing.
    ASSERT_TRUE(editor->metaController()->connectionDictionary()->objectForKey("password"));
    for (const Case& c : {Case {"Written.eomodeld", false}, Case {"Generated.eomodeld", true}}) {
        SCOPED_TRACE(c.name);
        const auto directory = String::withUTF8(path(c.name));
        ASSERT_TRUE(c.generated ? editor->generateEOModelToPath(*directory) : editor->writeEOModelToPath(*directory));
        auto read = OVModel::modelWithPath(*directory);
        ASSERT_TRUE(read);
        const auto names = sortedEntityNames(*read);
        // The expected entities follow the way of writing: a fresh conversion including meta for a
        // generated directory, the editor's own fbmodel() for a written one. The Ref around the
        // latter gives both branches one type.
        auto converted = c.generated ? make<OBModelConverter>(&editor->obmodel())->fbmodelIncludingMeta(true) : Ref<OVModel>(editor->fbmodel());
        EXPECT_EQ(names, sortedEntityNames(*converted));
        // Two empty lists would be equal as well, so one known entity must be among the names.
        EXPECT_NE(std::find(names.begin(), names.end(), "Invoice"), names.end());
        if (!c.generated) {
            const std::string index = written(path(c.name) + "/index.eomodeld");
            // Shows that the connection was written at all, so that the missing password is a
            // matter of leaving it out.
            EXPECT_NE(index.find("pathToDatabase"), std::string::npos) << index;
            EXPECT_EQ(index.find("s3cret"), std::string::npos) << "no password in the written connection";
        }
    }
    // Beneath a plain file no folder can be made.
    std::ofstream(path("plain")) << "x";
    EditorAlerts alerts(SRAlertPanel::Answer::DefaultButton);
    EXPECT_FALSE(editor->generateEOModelToPath(*String::withUTF8(path("plain") + "/Generated.eomodeld")));
    ASSERT_EQ(alerts.asked.size(), 1u) << "a failed generation shows its alert";
    EXPECT_NE(alerts.asked[0].find("|OK|"), std::string::npos) << alerts.asked[0];
}

TEST_P(ModelFileTest, TheDiagramOfTheChosenClassesGoesToAPrivateFolderAndOpensThere)
{
    RecordingLauncher launcher;
    // From here an opened file is only recorded, and no program is started.
    Workspace::setLauncher(&launcher);
    editor->showEOModel(nullptr);
    EXPECT_TRUE(launcher.calls.empty()) << "no class chosen, nothing written or opened";

    clickClass(1, 0); // Invoice, which refers to Customer
    // Calling this step directly gives the test the path, which showEOModel() does not return.
    auto first = editor->writeDiagramModel();
    auto second = editor->writeDiagramModel();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(textOfValue(first->lastPathComponent().get()), "temp.eomodeld");
    EXPECT_NE(textOfValue(first.get()), textOfValue(second.get())) << "a fresh folder each time";
    struct stat folderStatus {};
    ASSERT_EQ(stat(first->stringByDeletingLastPathComponent()->utf8().c_str(), &folderStatus), 0);
    // The mask drops the file type bits from st_mode; 0700 leaves reading, writing and entering to
    // the owner alone.
    EXPECT_EQ(folderStatus.st_mode & 0777, 0700u);
    auto read = OVModel::modelWithPath(*first);
    ASSERT_TRUE(read);
    EXPECT_EQ(sortedEntityNames(*read), (std::vector<std::string> {"Customer", "Invoice"})) << "the chosen class with the one it refers to";

    editor->showEOModel(nullptr);
    Workspace::setLauncher(nullptr);
    ASSERT_EQ(launcher.calls.size(), 1u);
    ASSERT_EQ(launcher.calls[0].second.size(), 1u);
    EXPECT_EQ(std::filesystem::path(launcher.calls[0].second[0]).filename(), "temp.eomodeld");
    // Three folders were made: two by the direct calls, and a third by showEOModel() that is known
    // only from the recorded path. The test removes them itself.
    for (const auto& written : {first, second})
        std::filesystem::remove_all(written->stringByDeletingLastPathComponent()->utf8());
    std::filesystem::remove_all(std::filesystem::path(launcher.calls[0].second[0]).parent_path());
}

TEST_P(ModelFileTest, AnUploadedBundleLandsInThePlatformRowAndOtherPathsAreRefused)
{
    const std::string bundle = path("Accounting.bundle");
    std::filesystem::create_directories(bundle + "/Contents/Linux");
    std::ofstream(bundle + "/Contents/Info.plist") << "{ name = Accounting; }";
    // The length of 3000 bytes is checked again at the end, after the way through the database.
    std::ofstream(bundle + "/Contents/Linux/Accounting.so") << std::string(3000, '\x7f');
    std::filesystem::create_directories(path("Plain"));

    struct Case {
        const char* what;
        std::string path;
        bool stored;
        // Part of the single message a refusal must give; for a stored bundle it is not looked at.
        const char* said;
    };
    const Case cases[] = {
        {"a folder of another kind", path("Plain"), false, "is no classes bundle"},
        {"a bundle that is not there", path("Missing.bundle"), false, "cannot be read as a classes bundle"},
        {"a bundle", bundle, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so that the count of messages starts at zero.
        ReportedMessages reported;
        EXPECT_EQ(editor->uploadBundleAtPath(*String::withUTF8(c.path), PlatformAccessory::LinuxAArch64), c.stored);
        if (!c.stored) {
            ASSERT_EQ(reported.said.size(), 1u);
            EXPECT_NE(reported.said[0].find(c.said), std::string::npos) << reported.said[0];
        }
    }
    EXPECT_EQ(textOfValue(editor->defaultUploadPath()), bundle) << "offered at the next upload";

    // Read back with the sqlite3 API: one row of the platform, its data the folder as it was.
    sqlite3* handle = nullptr;
    // A second connection to the file sees only committed data, so a row found here has really
    // been stored.
    ASSERT_EQ(sqlite3_open_v2((folder / "Forms.sqlite")->utf8().c_str(), &handle, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(handle, "SELECT PLATFORMIDENT, CLASSESBUNDLE FROM META__PLATFORM_", -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(handle);
    std::vector<int> platforms;
    Ref<Data> stored;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        platforms.push_back(sqlite3_column_int(statement, 0));
        // SQLite's blob pointer is good only until the next step or finalize, so the bytes go into
        // a Data inside the loop.
        stored = Data::withBytes(sqlite3_column_blob(statement, 1), size_t(sqlite3_column_bytes(statement, 1)));
    }
    // The statement goes before the connection, because sqlite3_close() refuses to close while one
    // is still open.
    sqlite3_finalize(statement);
    sqlite3_close(handle);
    EXPECT_EQ(platforms, std::vector<int> {PlatformAccessory::LinuxAArch64});
    ASSERT_TRUE(stored);
    // The blob is a whole folder in serialized form. Walking down through Contents and Linux to
    // the library shows that the nested levels came through, not just the top one.
    auto wrapper = FileWrapper::withSerializedRepresentation(*stored);
    ASSERT_TRUE(wrapper && wrapper->isDirectory());
    auto* contents = as<FileWrapper>(wrapper->fileWrappers()->objectForKey("Contents"));
    ASSERT_TRUE(contents && contents->isDirectory());
    auto* linux = as<FileWrapper>(contents->fileWrappers()->objectForKey("Linux"));
    auto* library = linux ? as<FileWrapper>(linux->fileWrappers()->objectForKey("Accounting.so")) : nullptr;
    ASSERT_TRUE(library && library->regularFileContents());
    EXPECT_EQ(library->regularFileContents()->length(), 3000u);
}

INSTANTIATE_TEST_SUITE_P(EachEditor, ModelFileTest, ModelEditorClasses);
