/*
 * Checks how an "enabled" connector switches a control on and off. Most tests load one button with
 * one connector, change the selected person and read the button's state. The connector's target
 * selects the path: the editing context is asked for a state word, while a display group gets a
 * control association. The last test skips markup and asks the state function directly.
 */
#include "Facetta/tests/ConnectorTestSupport.h"

#include "Appterra/Desktop/Associations/FBControlAssociation.h"
#include "Facetta/Connectors/GSMarkupAssociationConnector.h"
#include "Facetta/Connectors/GSMarkupEnabledExtension.h"
#include "Platform/Gui/Controls/Control.h"

#include <gtest/gtest.h>

namespace {

class ConnectorEnabled : public ConnectorTest {
protected:
    // The target and key are pasted into the connector element: "-1" and "hasChanges" give
    // <enabled source="button" target="-1" key="hasChanges"/>. They are not escaped, so they must
    // not contain quotes or other markup characters.
    Control& loadButtonEnabledBy(const char* target, const char* key)
    {
        load(R"(<button id="button" title="Save"/>)",
            std::string(R"(<enabled source="button" target=")") + target + R"(" key=")" + key + R"("/>)");
        return *named<Control>("button");
    }
    void editSelectedName(const char* name)
    {
        persons->selectedObject()->takeValueForKey(text(name).get(), *text("name"));
        // The button follows change notifications, so the event has to end before a test reads its
        // state.
        endOfEvent();
    }
};

} // namespace

TEST_F(ConnectorEnabled, ASaveButtonFollowsTheContextsChanges)
{
    Control& button = loadButtonEnabledBy("-1", "hasChanges");
    EXPECT_FALSE(button.isEnabled()) << "nothing changed yet";
    editSelectedName("Anne");
    EXPECT_TRUE(button.isEnabled()) << "the edit's change notification enables it";
    context->saveChanges();
    endOfEvent();
    EXPECT_FALSE(button.isEnabled()) << "the save disables it";
}

TEST_F(ConnectorEnabled, AKeyTheContextDoesNotKnowKeepsTheControlDisabled)
{
    // The owner registers "editingContext" as a key, so this target names the context in words
    // where the other tests use "-1".
    Control& button = loadButtonEnabledBy("editingContext", "hasChangesSoon");
    EXPECT_FALSE(button.isEnabled());
    editSelectedName("Anne");
    EXPECT_FALSE(button.isEnabled());
}

TEST_F(ConnectorEnabled, ShutdownStopsListeningToTheContext)
{
    Control& button = loadButtonEnabledBy("-1", "hasChanges");
    // The test holds its own reference so that the button can still be read after the carrier has
    // shut down.
    Ref<Control> kept(&button);
    carrier->shutdown();
    // The same edit enables the button in the first test, so a connector still listening would
    // show here.
    editSelectedName("Anne");
    EXPECT_FALSE(kept->isEnabled());
}

TEST_F(ConnectorEnabled, ADisplayGroupKeyEnablesThroughAControlAssociation)
{
    loadButtonEnabledBy("persons", "age");
    // The markup holds a single connector element, so the last connector is the one under test.
    auto* connector = as<GSMarkupAssociationConnector>(carrier->connectors().back().get());
    auto* association = as<FBControlAssociation>(connector->association());
    ASSERT_TRUE(association);
    EXPECT_EQ(association->displayGroupForAspect("enabled"_key), persons.get());
    EXPECT_EQ(association->displayGroupKeyForAspect("enabled"_key)->utf8(), "age");
}

TEST_F(ConnectorEnabled, TheStateWordsOfAnEditingContext)
{
    struct Case {
        const char* key;
        bool unchanged;
        bool changed;
    };
    // Each word is read before and after an edit: "hasNoChanges" goes from true to false,
    // "calendarDate" stays true. Words are case-sensitive, so "HasChanges" counts as unknown and
    // gives false both times, as does the empty word.
    const Case words[] = {{"hasChanges", false, true}, {"hasNoChanges", true, false}, {"calendarDate", true, true}, {"true", true, true},
        {"false", false, false}, {"HasChanges", false, false}, {"", false, false}};
    for (const Case& word : words) {
        SCOPED_TRACE(word.key);
        EXPECT_EQ(enabledForKey(*context, *text(word.key)), word.unchanged);
    }
    editSelectedName("Anne");
    for (const Case& word : words) {
        SCOPED_TRACE(word.key);
        EXPECT_EQ(enabledForKey(*context, *text(word.key)), word.changed);
    }

    struct Level {
        int32_t level;
        bool update;
        bool insert;
        bool remove;
    };
    // Level 0 permits nothing, level 1 permits update and insert, and delete needs level 2.
    const Level levels[] = {{0, false, false, false}, {1, true, true, false}, {2, true, true, true}};
    for (const Level& level : levels) {
        SCOPED_TRACE(level.level);
        context->setAccesslevel(level.level);
        EXPECT_EQ(enabledForKey(*context, *text("isUpdateEnabled")), level.update);
        EXPECT_EQ(enabledForKey(*context, *text("isInsertEnabled")), level.insert);
        EXPECT_EQ(enabledForKey(*context, *text("isDeleteEnabled")), level.remove);
    }
}
