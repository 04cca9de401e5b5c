/*
 * Loads menu markup and checks the real menu objects it produces: titles, main and windows menu,
 * item attributes and enabling. The fixture makes sure the application exists before a test loads
 * anything, because menus are attached to it and it answers actions. That application and the
 * translation dictionary are shared by the whole process, so the test that changes them puts the
 * dictionary back and detaches its menus.
 */
#include "Baserik/Translations/SRInfoCenter.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/tests/MarkupSpyTestSupport.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuItem.h"

#include <gtest/gtest.h>

namespace {

class MenuTags : public ::testing::Test {
protected:
    // The first test to get here creates the application; for later ones the call returns at once.
    void SetUp() override { ensureApplication(); }

    Ref<GSMarkupCarrier> load(const std::string& objects) { return loadGSMarkupFromString(*String::withUTF8(objectsDocument(objects)), nullptr); }
    // Gives null both for an unknown id and for an object that is no menu.
    Menu* menuNamed(const GSMarkupCarrier& carrier, const char* name) { return as<Menu>(carrier.platformObjectForKey(String::withUTF8(name).get())); }
};

} // namespace

TEST_F(MenuTags, TheMainMenuHoldsItsSubmenusUnderTranslatedTitles)
{
    auto& infoCenter = SRInfoCenter::infoCenter();
    // The reference keeps the earlier dictionary alive while the German one is installed.
    Ref<Dictionary> previous = infoCenter.languageDic();
    auto german = MutableDictionary::dictionary();
    // The translation is the value and the title written in the markup is the key.
    german->setObjectForKey("Datei"_s.get(), "File");
    german->setObjectForKey("Bearbeiten"_s.get(), "Edit");
    german->setObjectForKey("Fenster"_s.get(), "Window");
    infoCenter.setLanguageDic(german.get());
    auto carrier = load(R"(<menu id="main" type="main"><menu title="File"><menuItem title="Open"/></menu><menu title="Edit"/>)"
                        R"(<menu id="windows" title="Window" type="windows"/></menu>)");
    // Restored before the first assertion, since a failing one would leave the test and keep
    // German for the tests after it. The titles checked below were therefore translated during the
    // load.
    infoCenter.setLanguageDic(previous.get());
    ASSERT_TRUE(carrier);

    Menu* main = menuNamed(*carrier, "main");
    ASSERT_TRUE(main);
    EXPECT_EQ(Application::sharedApplication().mainMenu(), main);
    EXPECT_EQ(Application::sharedApplication().windowsMenu(), menuNamed(*carrier, "windows"));
    std::vector<std::string> titles;
    for (const auto& item : main->itemArray()) {
        ASSERT_TRUE(item->submenu());
        // The item in the main menu takes over the translated title of its submenu, and it opens
        // that submenu instead of sending an action.
        EXPECT_EQ(item->title()->utf8(), item->submenu()->title()->utf8());
        EXPECT_FALSE(item->action());
        titles.push_back(item->title()->utf8());
    }
    EXPECT_EQ(titles, (std::vector<std::string> {"Datei", "Bearbeiten", "Fenster"}));
    EXPECT_EQ(main->itemAtIndex(0)->submenu()->numberOfItems(), 1u);
    // The application outlives this test, so it must not go on using these menus.
    Application::sharedApplication().setMainMenu(nullptr);
    Application::sharedApplication().setWindowsMenu(nullptr);
}

TEST_F(MenuTags, ItemsTakeTheirAttributes)
{
    auto carrier = load(R"(<menu id="m"><menuItem id="right" title="Next" key="NSRightArrowFunctionKey" tag="7" state="mixed"/>)"
                        R"(<menuItem id="left" key="NSLeftArrowFunctionKey" state="half"/><menuSeparator/>)"
                        R"(<menuItem id="plain" key="s" state="on" action="stop:"/><instance instanceOf="QuietSpy"/></menu>)");
    ASSERT_TRUE(carrier);
    Menu* menu = menuNamed(*carrier, "m");
    ASSERT_TRUE(menu);
    // Right, left, the separator and plain make four; the separator counts and takes index 2.
    ASSERT_EQ(menu->numberOfItems(), 4u) << "the instance child is no item";
    EXPECT_TRUE(menu->itemAtIndex(2)->isSeparatorItem());

    auto* right = as<MenuItem>(carrier->platformObjectForKey("right"_s.get()));
    // A key given by its function key name becomes the single character of that key, while "s"
    // below stays as written.
    EXPECT_EQ(right->keyEquivalent()->characters(), u"\uF703");
    EXPECT_EQ(right->title()->utf8(), "Next");
    EXPECT_EQ(right->tag(), 7);
    // The states map to numbers: mixed to -1, on to 1, and the unknown word "half" to 0.
    EXPECT_EQ(right->state(), -1);
    auto* left = as<MenuItem>(carrier->platformObjectForKey("left"_s.get()));
    EXPECT_EQ(left->keyEquivalent()->characters(), u"\uF702");
    // A missing title reads as an empty string, not as null.
    EXPECT_EQ(left->title()->utf8(), "");
    EXPECT_EQ(left->state(), 0);
    auto* plain = as<MenuItem>(carrier->platformObjectForKey("plain"_s.get()));
    EXPECT_EQ(plain->keyEquivalent()->utf8(), "s");
    EXPECT_EQ(plain->state(), 1);
    ASSERT_TRUE(plain->action());
    EXPECT_EQ(plain->action()->name(), "stop:");
}

// Automatic enabling asks the responder chain (the application answers "stop:", nobody
// "unansweredAction:"); without it the items keep the states the markup gives them. An action that
// is no operation of any class leaves its item off either way.
TEST_F(MenuTags, AutomaticEnablingFollowsTheResponderChainUnlessSwitchedOff)
{
    struct Case {
        // The attribute text goes into the menu tag unchanged; the empty row shows that enabling
        // is automatic by default.
        const char* autoenables;
        bool answeredEnabled;
        bool unansweredEnabled;
    };
    for (const auto& test : {Case {"", true, false}, Case {R"(autoenablesItems="yes")", true, false}, Case {R"(autoenablesItems="no")", false, true}}) {
        SCOPED_TRACE(test.autoenables);
        // The markup states are the opposite of what the responder chain would give: the answered
        // action is written as off, the unanswered one as on. So each result shows which side
        // decided: true and false when automatic, false and true when switched off.
        auto carrier = load(std::string(R"(<menu id="m" )") + test.autoenables + R"(><menuItem id="answered" action="stop:" enabled="no"/>)"
            + R"(<menuItem id="unanswered" action="awakeFromSleep" enabled="yes"/>)"
            + R"(<menuItem id="unknown" action="noOperationOfAnyClass:" enabled="yes"/></menu>)");
        ASSERT_TRUE(carrier);
        Menu* menu = menuNamed(*carrier, "m");
        // Runs in all three rows, so the last one shows that an update leaves the markup states
        // alone when automatic enabling is off.
        menu->update();
        EXPECT_EQ(as<MenuItem>(carrier->platformObjectForKey("answered"_s.get()))->isEnabled(), test.answeredEnabled);
        EXPECT_EQ(as<MenuItem>(carrier->platformObjectForKey("unanswered"_s.get()))->isEnabled(), test.unansweredEnabled);
        // Stays off in all three rows although its markup says enabled.
        EXPECT_FALSE(as<MenuItem>(carrier->platformObjectForKey("unknown"_s.get()))->isEnabled());
    }
}
