// The model editor's model file: the class model, forms and boxes written as one property list and
// read back into the editor, which marks them for the next save; files of another shape are refused.

#include "Desivo/Forms/UIForm.h"
#include "Quarivo/tests/ModelEditorTestSupport.h"

#include <fstream>

namespace {

class ModelFileTest : public ModelEditorTest {
protected:
    std::string path(const char* name) { return (folder / name)->utf8(); }
    std::vector<std::string> formNames()
    {
        std::vector<std::string> names;
        for (const auto& form : editor->sortedForms())
            names.push_back(textOfValue(static_cast<UIForm*>(form.get())->name()));
        std::sort(names.begin(), names.end());
        return names;
    }
    // The file's text.
    std::string written(const std::string& file)
    {
        std::ifstream in(file);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

} // namespace

TEST_F(ModelFileTest, AnExportReadBackGivesTheSameModelAndFormsMarkedForSaving)
{
    const auto file = path("all.orvanta");
    ASSERT_TRUE(editor->writeToFile(*String::withUTF8(file)));
    auto contents = as<Dictionary>(PropertyList::propertyListFromString(*String::withUTF8(written(file))));
    ASSERT_TRUE(contents);
    EXPECT_TRUE(contents->objectForKey("obmodel"));
    EXPECT_EQ(as<Dictionary>(contents->objectForKey("formDic"))->count(), 2u);
    EXPECT_FALSE(contents->objectForKey("boxDic")) << "no boxes, no key";

    const auto model = editor->obmodel().propertyList();
    const auto forms = formNames();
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

    editor->saveEditor();
    ASSERT_TRUE(editor->readFromFile(*String::withUTF8(file)));
    EXPECT_TRUE(editor->isModelEdited()) << "an equal model is marked too";
}

TEST_F(ModelFileTest, AFileOfAnotherShapeIsRefusedAndChangesNothing)
{
    struct Case {
        const char* name;
        const char* contents;
    };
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
        std::ofstream(path("case.orvanta"), std::ios::trunc) << c.contents;
        std::vector<std::string> said;
        SRErrorManager::setOutputStep([&](const String& message) { said.push_back(message.utf8()); });
        EXPECT_FALSE(editor->readFromFile(*String::withUTF8(path("case.orvanta"))));
        SRErrorManager::setOutputStep(nullptr);
        EXPECT_EQ(said, (std::vector<std::string> {path("case.orvanta") + " holds no model and forms: nothing was changed."}));
        EXPECT_TRUE(editor->obmodel().propertyList()->isEqual(model.get()));
        EXPECT_EQ(formNames(), forms);
        EXPECT_FALSE(editor->isModelEdited());
        EXPECT_FALSE(editor->mainWin()->isDocumentEdited());
    }
    std::vector<std::string> said;
    SRErrorManager::setOutputStep([&](const String& message) { said.push_back(message.utf8()); });
    EXPECT_FALSE(editor->writeToFile(*String::withUTF8((folder / "missing")->utf8() + "/all.orvanta")));
    SRErrorManager::setOutputStep(nullptr);
    EXPECT_EQ(said.size(), 1u) << "a failed export is reported";
}
