/*
 * Runs the editing commands of an Edit menu on text fields, a table's cell editor and a text view,
 * and checks the text together with the desktop clipboard. The fixture gives the items no target,
 * so a command has to find the text being edited in the focused window; one test aims an item at a
 * target that refuses it. The clipboard outlives a test, which is why it is emptied before each
 * one. Tests deliver typed text first, then press command keys or ask the menu which items it
 * enables.
 */
#include "GuiTestSupport.h"
#include "ListsTestSupport.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/FieldEditor.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Text/TextView.h"
#include "Platform/Gui/Windows/Window.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <string>

namespace {

// The editing commands of an "Edit" menu in the main menu, reached by their keys as a person
// types them (Ctrl is the command key).
class TextCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto bar = make<Menu>(*"Main"_s);
        edit = make<Menu>(*"Edit"_s);
        // Undo and Redo differ only in the case of their key, "z" and "Z", so the tests must pass
        // the right case to pressCommandKey.
        for (auto [title, action, key] : {std::tuple {"Undo", "undo:", "z"}, std::tuple {"Redo", "redo:", "Z"}, std::tuple {"Cut", "cut:", "x"},
                 std::tuple {"Copy", "copy:", "c"}, std::tuple {"Paste", "paste:", "v"}, std::tuple {"Delete", "delete:", ""},
                 std::tuple {"Select All", "selectAll:", "a"}})
            edit->addItem(*make<MenuItem>(*String::withUTF8(title), Selector(action), *String::withUTF8(key)));
        // A menu bar holds items, not menus, so the Edit menu hangs below an item that has no
        // action of its own.
        auto holder = make<MenuItem>(*"Edit"_s, std::nullopt, *""_s);
        holder->setSubmenu(edit.get());
        bar->addItem(*holder);
        Application::sharedApplication().setMainMenu(bar.get());
        QGuiApplication::clipboard()->clear();
    }
    // The shared application outlives the test. A menu left in place would go on catching command
    // keys in tests that expect none.
    void TearDown() override { Application::sharedApplication().setMainMenu(nullptr); }

    // Whether the Edit menu enables the item now.
    bool enables(const char* title)
    {
        // Validates the items against the present focus, selection and clipboard; without it the
        // answer could date from an earlier state. The title must be one that SetUp added, since
        // the item is used without a null check.
        edit->update();
        return edit->itemWithTitle(*String::withUTF8(title))->isEnabled();
    }
    // Reads through Qt and not through the platform's own classes, so it sees what another program
    // would.
    static std::string clipboardText() { return QGuiApplication::clipboard()->text().toStdString(); }

    Ref<Menu> edit;
};

struct TwoFieldWindow {
    Ref<Window> window = makeShownWindow(makeRect(100, 100, 300, 100));
    Ref<TextField> first = make<TextField>(makeRect(10, 60, 200, 24));
    Ref<TextField> second = make<TextField>(makeRect(10, 20, 200, 24));

    TwoFieldWindow()
    {
        for (auto* field : {first.get(), second.get()})
            window->contentView()->addSubview(*field);
        // The two fields form a loop, so Tab goes from either one to the other.
        first->setNextKeyView(second.get());
        second->setNextKeyView(first.get());
        EXPECT_TRUE(window->makeFirstResponder(first.get()));
    }
    ~TwoFieldWindow() { window->close(); }
    // Reads the text on display rather than the value, because asking a field for its value also
    // takes the text being typed into it.
    std::string shown(TextField& field) const { return field.displayedText()->utf8(); }
};

// Answers selectAll: and refuses its items, so a Select All item that aims at it is disabled.
class RefusingTarget : public Object, public MenuItemValidation {
    OBJECT_CLASS(RefusingTarget)
public:
    // The count is there to stay 0: it shows that a refused item does not run its action.
    void selectAll(Object*) { ++calls; }
    bool validateMenuItem(MenuItem*) override { return false; }
    int calls = 0;
};

} // namespace

// Selectors are looked up by name, so the method has to be registered for the target to answer
// selectAll: at all. The refusal then comes from the adopted validation and not from a missing
// method.
DEFINE_CLASS(RefusingTarget, Object,
    c.adopts<MenuItemValidation>();
    c.method("selectAll:", &RefusingTarget::selectAll););

TEST_F(TextCommandTest, TextCopiedInOneFieldPastesInAnotherAndTravelsThroughTheDesktopClipboard)
{
    TwoFieldWindow fields;
    postText(*fields.window, "Ada");
    deliverPostedInput();
    EXPECT_FALSE(enables("Copy")) << "nothing is selected";
    pressCommandKey(*fields.window, 'a');
    EXPECT_TRUE(enables("Copy"));
    pressCommandKey(*fields.window, 'c');
    EXPECT_EQ(clipboardText(), "Ada") << "a plain reader of the clipboard sees the text";

    pressKey(*fields.window, Qt::Key_Tab);
    ASSERT_EQ(fields.window->firstResponder(), fields.second.get());
    pressCommandKey(*fields.window, 'v');
    EXPECT_EQ(fields.shown(*fields.second), "Ada");
    EXPECT_TRUE(fields.second->isEditing()) << "a paste is an edit like typing";

    // Text another program put on the clipboard pastes too, over the selection.
    QGuiApplication::clipboard()->setText("Grace");
    pressCommandKey(*fields.window, 'a');
    pressCommandKey(*fields.window, 'v');
    EXPECT_EQ(fields.shown(*fields.second), "Grace");
    // Tab ends the edit, after which the value is read instead of the displayed text.
    pressKey(*fields.window, Qt::Key_Tab);
    EXPECT_EQ(fields.second->stringValue()->utf8(), "Grace") << "the field took the pasted text";

    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(enables("Paste")) << "an empty clipboard has nothing to paste";
}

TEST_F(TextCommandTest, CutEmptiesTheSelectionAndUndoAndRedoFollowTheEdits)
{
    TwoFieldWindow fields;
    postText(*fields.window, "Lovelace");
    deliverPostedInput();
    EXPECT_TRUE(enables("Undo"));
    EXPECT_FALSE(enables("Redo"));
    pressCommandKey(*fields.window, 'a');
    pressCommandKey(*fields.window, 'x');
    EXPECT_EQ(fields.shown(*fields.first), "");
    EXPECT_EQ(clipboardText(), "Lovelace");
    // The cut left a caret without a selection, and Cut needs one.
    EXPECT_FALSE(enables("Cut"));
    EXPECT_FALSE(enables("Select All")) << "an empty field has nothing to select";

    pressCommandKey(*fields.window, 'z');
    EXPECT_EQ(fields.shown(*fields.first), "Lovelace");
    EXPECT_TRUE(enables("Redo"));
    pressCommandKey(*fields.window, 'Z');
    EXPECT_EQ(fields.shown(*fields.first), "");

    // Delete removes the selection without touching the clipboard.
    postText(*fields.window, "Ada");
    deliverPostedInput();
    pressCommandKey(*fields.window, 'a');
    ASSERT_TRUE(enables("Delete"));
    edit->itemWithTitle(*"Delete"_s)->performAction();
    EXPECT_EQ(fields.shown(*fields.first), "");
    // The clipboard still holds the word cut earlier. Had Delete worked like Cut, it would now
    // read "Ada".
    EXPECT_EQ(clipboardText(), "Lovelace");
}

TEST_F(TextCommandTest, ASecureFieldGivesNothingToTheClipboard)
{
    auto window = makeShownWindow(makeRect(100, 100, 300, 60));
    auto secret = make<SecureTextField>(makeRect(10, 20, 200, 24));
    window->contentView()->addSubview(*secret);
    ASSERT_TRUE(window->makeFirstResponder(secret.get()));
    postText(*window, "hidden");
    deliverPostedInput();
    pressCommandKey(*window, 'a');
    EXPECT_FALSE(enables("Copy"));
    EXPECT_FALSE(enables("Cut"));
    // Calls the command on the editor directly, past the disabled menu item, with an empty
    // reference as its sender. The clipboard was emptied in SetUp, so any text found there would
    // have come from this field.
    secret->currentEditor()->perform(Selector("copy:"), {Ref<Object>()});
    EXPECT_EQ(clipboardText(), "") << "sent by name, the command refuses too";
    window->close();
}

TEST_F(TextCommandTest, TheKeyOfADisabledItemReachesTheField)
{
    TwoFieldWindow fields;
    auto refusing = make<RefusingTarget>();
    edit->itemWithTitle(*"Select All"_s)->setTarget(refusing.get());
    postText(*fields.window, "Ada");
    deliverPostedInput();
    // Makes sure that nothing is selected beforehand, so the three characters selected later are
    // the work of the key.
    ASSERT_EQ(fields.first->currentEditor()->selectedRange().length, 0u);
    pressCommandKey(*fields.window, 'a');
    EXPECT_EQ(refusing->calls, 0);
    Range selected = fields.first->currentEditor()->selectedRange();
    EXPECT_EQ(selected.location, 0u);
    EXPECT_EQ(selected.length, 3u) << "the line editor selected its text itself";
}

TEST_F(TextCommandTest, ATableCellEditorCopiesCutsPastesAndUndoes)
{
    TableWindow list(10, 3, 10);
    // Opens a cell for editing with two clicks and returns its field, or null if no edit began.
    // The pointer is not an owning one and is fetched again for the second cell.
    auto editCell = [&](long column, long row) {
        auto [x, y] = list.cellPoint(column, row);
        for (int click = 0; click < 2; ++click) {
            postMousePress(*list.window, x, y);
            postMouseRelease(*list.window, x, y);
        }
        deliverPostedInput();
        return list.table->editingField();
    };
    TextField* field = editCell(1, 4);
    ASSERT_NE(field, nullptr);
    pressCommandKey(*list.window, 'a');
    pressCommandKey(*list.window, 'c');
    EXPECT_EQ(clipboardText(), "r4cB");
    pressCommandKey(*list.window, 'x');
    EXPECT_EQ(field->displayedText()->utf8(), "");
    pressCommandKey(*list.window, 'z');
    EXPECT_EQ(field->displayedText()->utf8(), "r4cB");
    // Escape gives up the first edit, so the record checked at the end holds nothing from row 4.
    pressKey(*list.window, Qt::Key_Escape);

    field = editCell(2, 6);
    ASSERT_NE(field, nullptr);
    pressCommandKey(*list.window, 'a');
    pressCommandKey(*list.window, 'v');
    pressKey(*list.window, Qt::Key_Return);
    // The text came from column B in row 4 and is written to column C in row 6.
    EXPECT_EQ(list.source->edits, (std::vector<std::string> {"r4cB C 6"}));
}

TEST_F(TextCommandTest, ATextViewCopiesCutsPastesAndUndoesOnItsStorage)
{
    auto window = makeShownWindow(makeRect(100, 100, 300, 200));
    auto textView = make<TextView>(makeRect(0, 0, 300, 200));
    window->contentView()->addSubview(*textView);
    ASSERT_TRUE(window->makeFirstResponder(textView.get()));
    postText(*window, "one");
    deliverPostedInput();
    pressCommandKey(*window, 'a');
    pressCommandKey(*window, 'c');
    EXPECT_EQ(clipboardText(), "one");
    // Puts the caret behind the three letters, so the paste adds to "one" instead of replacing the
    // selection.
    textView->setSelectedRange(Range {3, 0});
    pressCommandKey(*window, 'v');
    EXPECT_EQ(textView->string()->utf8(), "oneone") << "the storage follows the editor";

    textView->setSelectedRange(Range {0, 3});
    pressCommandKey(*window, 'x');
    EXPECT_EQ(textView->string()->utf8(), "one");
    pressCommandKey(*window, 'z');
    EXPECT_EQ(textView->string()->utf8(), "oneone");

    // Lines leave the view as lines.
    textView->setString(*"first\nsecond"_s);
    pressCommandKey(*window, 'a');
    pressCommandKey(*window, 'c');
    // The line break must arrive as a newline. Qt's own text cursor gives the paragraph separator
    // U+2029 for it in a selected text.
    EXPECT_EQ(clipboardText(), "first\nsecond");
    textView->setEditable(false);
    EXPECT_TRUE(enables("Copy"));
    // The clipboard holds the two lines just copied, so Paste is off because of the view and not
    // for want of text.
    EXPECT_FALSE(enables("Paste")) << "a view that is not editable takes nothing";
    window->close();
}
