/*
 * Loads the application's real menu markup with a small owner object and checks the menu bar that
 * results. Loading has two effects the test relies on: the shared application receives its main
 * menu and windows menu, and the owner receives the forms menu through a setter registered by
 * name. The test then walks from the bar to submenus and items, comparing titles, actions and
 * keys, and finally takes the menus from the application again.
 */
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Tessarine/tests/TessarineTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

// The owner the application's controller will be: the outlet "formMenu".
class MainMenuOwner : public Object {
    OBJECT_CLASS(MainMenuOwner)
public:
    Object* formMenu() const { return formMenu_.get(); }
    void setFormMenu(Object* menu) { formMenu_ = menu; }

private:
    // A weak reference, so the owner does not keep the menu alive; the menu belongs to the bar it
    // hangs in.
    WeakRef<Object> formMenu_;
};

// Writes separators as "-", so one comparison covers the titles, their order and the places of the
// separators. It does not descend into submenus.
std::vector<std::string> titlesOf(const Menu& menu)
{
    std::vector<std::string> titles;
    for (const auto& item : menu.itemArray())
        titles.push_back(item->isSeparatorItem() ? "-" : item->title()->utf8());
    return titles;
}

} // namespace

// Makes the setter reachable by its name, which the loader needs to connect the outlet; the C++
// method alone could not be found from markup.
DEFINE_CLASS(MainMenuOwner, Object, c.keySetter("setFormMenu:", &MainMenuOwner::setFormMenu););

TEST(MainMenu, TheMenuBarHoldsTheFormsMenuForItsOwnerAnEmptyPlugInMenuAndTheCommands)
{
    auto markup = String::withContentsOfFile(*applicationResource("MainMenu-OSX.gsmarkup"), StringEncoding::UTF8);
    ASSERT_TRUE(markup);
    auto owner = make<MainMenuOwner>();
    auto carrier = loadGSMarkupFromString(*markup, owner.get());
    ASSERT_TRUE(carrier);
    // Nothing here sets the main menu by hand, so a menu found at this point was installed by the
    // loading.
    Menu* bar = Application::sharedApplication().mainMenu();
    ASSERT_TRUE(bar);
    EXPECT_EQ(titlesOf(*bar), (std::vector<std::string> {"Tessarine", "Database", "Edit", "Forms", "Documents", "PlugIn", "Help", "Window"}));

    Menu* forms = bar->itemWithTitle(*text("Forms"))->submenu();
    // Compares pointers: the owner must hold the very menu in the bar, since items added to a copy
    // would never be seen.
    EXPECT_EQ(owner->formMenu(), forms) << "the controller fills the forms menu per user";
    EXPECT_EQ(forms->numberOfItems(), 0u);
    EXPECT_EQ(bar->itemWithTitle(*text("PlugIn"))->submenu()->numberOfItems(), 0u);
    EXPECT_EQ(Application::sharedApplication().windowsMenu(), bar->itemWithTitle(*text("Window"))->submenu());

    struct Command {
        const char* menu;
        const char* item;
        const char* action;
    };
    // The commands the window layer and the form windows answer; those of the controller resolve
    // once it registers them.
    for (const auto& command : {Command {"Tessarine", "Quit Tessarine", "terminate:"}, Command {"Database", "Save", "save:"},
             Command {"Database", "Revert", "revert:"}, Command {"Edit", "Cut", "cut:"}, Command {"Edit", "Copy", "copy:"},
             Command {"Edit", "Paste", "paste:"}, Command {"Edit", "Select All", "selectAll:"}, Command {"Edit", "Make Row", "makeRow:"},
             Command {"Edit", "Make Column", "makeColumn:"}, Command {"Edit", "Same Size", "sameSize:"}}) {
        SCOPED_TRACE(command.item);
        MenuItem* item = bar->itemWithTitle(*text(command.menu))->submenu()->itemWithTitle(*text(command.item));
        ASSERT_TRUE(item);
        // Checked before the name is read, because an item without an action would give a null
        // pointer there.
        ASSERT_TRUE(item->action());
        EXPECT_EQ(item->action()->name(), command.action);
    }
    // The find commands, on the command key as the document window's "PlugIn" items are.
    for (const auto& [title, action, key] : {std::tuple {"Find…", "showFinder", "f"}, std::tuple {"Find Next", "findNext", "g"},
             std::tuple {"Find Previous", "findPrevious", "G"}}) {
        SCOPED_TRACE(title);
        MenuItem* item = bar->itemWithTitle(*text("Edit"))->submenu()->itemWithTitle(*text(title));
        ASSERT_TRUE(item);
        ASSERT_TRUE(item->action());
        EXPECT_EQ(item->action()->name(), action);
        // The case matters: "g" and "G" are all that tells the keys of Find Next and Find Previous
        // apart.
        EXPECT_EQ(item->keyEquivalent()->utf8(), key);
    }
    // The full list in order, so an added or moved item fails too. The "…" is a single character,
    // and three dots would not match.
    EXPECT_EQ(titlesOf(*bar->itemWithTitle(*text("Documents"))->submenu()),
        (std::vector<std::string> {"Create Document", "Create Book", "Open Document", "-", "Palette", "Stroke Map…", "-", "New Code Project…",
            "Code Projects", "-", "Bibliography"}));
    // The application object is shared and outlives the test, so its menus are cleared for
    // whatever runs next in the same process.
    Application::sharedApplication().setMainMenu(nullptr);
    Application::sharedApplication().setWindowsMenu(nullptr);
}
