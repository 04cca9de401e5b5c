// Display group descriptions: their records and flag defaults and the three forms of their markup.

#include "Desivo/DisplayGroups/UIDisplayGroup.h"
#include "Desivo/tests/FormTestSupport.h"

namespace {

// Parses the text of one record and reads a display group from it. A failed read is reported with
// the record's text but does not end the test, so the caller still gets the null reference and
// goes on to use it.
Ref<UIDisplayGroup> groupOf(const char* record)
{
    auto group = UIDisplayGroup::displayGroupForPropertyList(*description(record));
    EXPECT_TRUE(group) << record;
    return group;
}

TEST(DisplayGroupDescription, MissingFlagsTakeTheirDefaultsAndAreWrittenBack)
{
    // The record names nothing but its identifier, so the four answers come from the reader's
    // defaults. Writing the group back spells out all four flags, which makes the written record
    // longer than the one read.
    auto defaults = groupOf("{ identifier = 1; }");
    EXPECT_TRUE(defaults->fetchOnLoad());
    EXPECT_FALSE(defaults->observeObjects());
    EXPECT_TRUE(defaults->autoSelect());
    EXPECT_TRUE(defaults->delayed());
    EXPECT_EQ(textOfValue(defaults->propertyList().get()),
        textOfValue(description("{ identifier = 1; fetchOnLoad = 1; observeObjects = 0; autoSelect = 1; delayed = 1; }").get()));

    // The two flags treat negative numbers differently: -1 switches fetchOnLoad on but leaves
    // observeObjects off, while 2 switches observeObjects on. Each row also checks the flag it
    // does not name, which must keep its default.
    struct Case {
        const char* record;
        bool fetchOnLoad;
        bool observeObjects;
    } cases[] = {
        {"{ observeObjects = -1; }", true, false},
        {"{ observeObjects = 2; }", true, true},
        {"{ fetchOnLoad = 0; }", false, false},
        {"{ fetchOnLoad = -1; }", true, false},
    };
    for (const auto& [record, fetchOnLoad, observeObjects] : cases) {
        auto group = groupOf(record);
        EXPECT_EQ(group->fetchOnLoad(), fetchOnLoad) << record;
        EXPECT_EQ(group->observeObjects(), observeObjects) << record;
    }

    auto keys = groupOf("{ singleValueKeys = (name); sortKeys = ({ key = name; }); }");
    EXPECT_EQ(keys->singleValueKeys().count(), 1u);
    EXPECT_TRUE(keys->multiValueKeys().isEmpty());
    EXPECT_FALSE(keys->propertyList()->objectForKey("multiValueKeys")) << "empty lists are not written";
    EXPECT_EQ(textOfValue(keys->markupForSortOrderings().get()), R"( sortOrderings="name:NO")") << "a sort key without ascending sorts descending";
}

// Regenerate deliberately: TESSARINE_REGENERATE_GOLDEN=1 bin/DesivoTests --gtest_filter='DisplayGroupDescription.Markup*'
TEST(DisplayGroupDescription, MarkupInItsThreeForms)
{
    // Group 3 owns the MasterDetail connection to group 2 and so becomes its detail, while groups
    // 1, 2, 4 and 5 have no master. The raw string passes the backslashes on to the property list
    // parser, so group 5 really has a quote in its entity name and sort key.
    auto form = UIForm::formWithPropertyList(*description(R"({
        formPrefix = page;
        displayGroups = (
            { identifier = 1; entityName = Test_Article; },
            { identifier = 2; entityName = Test_Article; fetchOnLoad = 0; observeObjects = 1; autoSelect = 0; ovIdent = articles;
              qualifier = "stock < 5 & name like 'B*'"; sortKeys = ({ key = name; ascending = 1; }, { key = code; ascending = 0; }); },
            { identifier = 3; delayed = 0; fetchOnLoad = 0; sortKeys = ({ key = quantity; ascending = 1; }); },
            { identifier = 4; sortKeys = ({ key = quantity; ascending = 1; }); qualifier = "ignored"; },
            { identifier = 5; entityName = "A\"B<C>"; ovIdent = "x&y"; sortKeys = ({ key = "n\"o"; ascending = 1; }); }
        );
        connections = ({ kind = MasterDetail; owner = 3; target = 2; aspect = parent; outlet = lines; });
    })"));
    std::string markup;
    for (auto* group : form->displayGroups())
        markup += group->markup()->utf8() + "\n";
    // The golden file covers the whole text of the five groups. The two checks after it are
    // spelled out here, so they still hold the escaping and the short form in place when the
    // golden file is regenerated.
    expectGoldenText(markup, "DisplayGroupMarkup.golden.txt");
    EXPECT_NE(markup.find(R"(qualifier="stock &lt; 5 &amp; name like &apos;B*&apos;")"), std::string::npos);
    EXPECT_NE(markup.find(R"(<displaygroup entityName="Test_Article" id="page_1"/>)"), std::string::npos) << "defaults write no optional part";
}

// A group connected to a master is its detail even when it names an entity: rendered over the
// whole entity, rows inserted into it would never join the master's relationship.
TEST(DisplayGroupDescription, AGroupConnectedToAMasterIsItsDetailWhateverEntityItNames)
{
    // Groups 2 and 3 name the same entity and differ in their connection: only group 2 owns one to
    // a master. Group 3 shows that the entity form is still used without it.
    auto form = UIForm::formWithPropertyList(*description(R"({
        formPrefix = page;
        displayGroups = (
            { identifier = 1; entityName = Test_Article; },
            { identifier = 2; entityName = Test_Line; fetchOnLoad = 0; },
            { identifier = 3; entityName = Test_Line; }
        );
        connections = ({ kind = MasterDetail; owner = 2; target = 1; aspect = parent; outlet = lines; });
    })"));
    std::vector<std::string> markup;
    std::vector<bool> details;
    // Both lists are filled in the same pass, so position 1 in each stands for group 2.
    for (auto* group : form->displayGroups()) {
        markup.push_back(group->markup()->utf8());
        details.push_back(group->isDetailDisplayGroup());
    }
    EXPECT_EQ(markup, (std::vector<std::string> {R"(<displaygroup entityName="Test_Article" id="page_1"/>)",
                          R"(<displaygroup parent="page_1" detailKey="lines" fetchOnLoad="NO" id="page_2"/>)",
                          R"(<displaygroup entityName="Test_Line" id="page_3"/>)"}));
    EXPECT_EQ(details, (std::vector<bool> {false, true, false}));
}

} // namespace
