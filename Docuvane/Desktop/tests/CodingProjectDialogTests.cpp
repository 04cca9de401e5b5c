// The code-project dialog: every template in the code-project tools' order, the proposed name,
// and the answer of OK, Return and Cancel.

#include "Docuvane/Desktop/CreateCodingProjectController.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Projekta/Projects/ProjectMaker.h"
#include "Quarivo/tests/PanelsTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Drives the shared code-project dialog through three modal runs and compares what it shows and
// answers with the templates of ProjectMaker. Each run installs its answer before opening the
// dialog, because the opening call returns only once a button or Return has ended it. What the
// answer saw and what the dialog returned are gathered in one record, which the test reads
// afterwards.
struct DialogRun {
    std::string shownName;
    std::string shownTemplate;
    Ref<Dictionary> answer;
};

// Runs the dialog with the proposed name; the answer types the text over what it shows, chooses
// the template (nil: as shown) and ends with the button of that title, or Return for nil.
DialogRun runDialog(const char* proposed, const char* typed, const char* chosenTemplate, const char* button)
{
    CreateCodingProjectController& dialog = CreateCodingProjectController::controller();
    DialogRun run;
    {
        // The lambda runs while the modal call below is still waiting, and it reads both shown
        // values before typing or selecting can change them.
        ModalAnswer answer([&] {
            run.shownName = dialog.nameField()->stringValue()->utf8();
            run.shownTemplate = dialog.templatePopUp()->titleOfSelectedItem()->utf8();
            // An empty text keeps the proposed name. Otherwise the field is emptied first, so that
            // the typed characters do not join the name already there.
            if (*typed) {
                dialog.nameField()->setStringValue(*String::string());
                postText(*dialog.mainWin(), QString::fromUtf8(typed));
                // Posted keys only wait in a queue; they must reach the field before the button or
                // Return ends the dialog.
                deliverPostedInput();
            }
            if (chosenTemplate)
                dialog.templatePopUp()->selectItemWithTitle(*String::withUTF8(chosenTemplate));
            if (button)
                buttonTitled(*dialog.mainWin()->contentView(), button)->performClick(nullptr);
            else
                pressKey(*dialog.mainWin(), Qt::Key_Return);
        });
        run.answer = proposed ? dialog.runWithName(String::withUTF8(proposed).get()) : dialog.run();
    }
    return run;
}

std::string valueOf(const Dictionary& answer, const char* key)
{
    // A value that is not a String gives "(none)", so a wrong answer fails a comparison instead of
    // dereferencing null.
    auto* value = as<String>(answer.objectForKey(key));
    return value ? value->utf8() : "(none)";
}

} // namespace

TEST(CodingProjectDialog, ListsEveryTemplateInOrderAndAnswersTheNameAndTheChosenTemplate)
{
    CreateCodingProjectController& dialog = CreateCodingProjectController::controller();
    ASSERT_TRUE(dialog.mainWin() && dialog.templatePopUp() && dialog.nameField());
    std::vector<std::string> expected;
    for (const auto& name : ProjectMaker::projectTemplatesArray())
        expected.push_back(as<String>(name.get())->utf8());
    std::vector<std::string> listed;
    for (const auto& title : dialog.templatePopUp()->itemTitles())
        listed.push_back(title->utf8());
    // The fixed count catches a template that is missing from both lists, which the comparison of
    // the two would let pass.
    EXPECT_EQ(listed.size(), 12u);
    EXPECT_EQ(listed, expected);

    DialogRun proposed = runDialog("Base", "", nullptr, "OK");
    EXPECT_EQ(proposed.shownName, "Base");
    EXPECT_EQ(proposed.shownTemplate, "ZidivOruDovuvod");
    ASSERT_TRUE(proposed.answer);
    EXPECT_EQ(valueOf(*proposed.answer, "name"), "Base");
    EXPECT_EQ(valueOf(*proposed.answer, "template"), "ZidivOruDovuvod");

    DialogRun chosen = runDialog(nullptr, "Blinker", "ATMega8", nullptr);
    EXPECT_EQ(chosen.shownName, "") << "no proposed name, an empty field";
    ASSERT_TRUE(chosen.answer) << "Return is OK";
    EXPECT_EQ(valueOf(*chosen.answer, "name"), "Blinker");
    EXPECT_EQ(valueOf(*chosen.answer, "template"), "ATMega8");

    // Name and template are both changed before Cancel, so the null answer shows that neither
    // change gets out.
    DialogRun cancelled = runDialog("Kept", "Typed", "Tool", "Cancel");
    EXPECT_FALSE(cancelled.answer) << "Cancel answers nothing even after typing";
    EXPECT_FALSE(dialog.mainWin()->isVisible());
}
