/*
 * Checks how an association binds aspects to keys of a display group and how it hears of changes
 * there. The fixture holds one group of articles with the first one selected, and recorderOn
 * connects a recorder that notes a mask for each refresh. Changes of the group are gathered until
 * endOfEvent, so the tests change first, end the event and then read the masks. Writes go the
 * other way, through setValueForAspect, and their outcome shows in the return value, the stored
 * value and the masks of writer and sibling.
 */
#include "BoundTestSupport.h"

#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Gui/Controls/TextField.h"

#include <gtest/gtest.h>

namespace {

class AssociationBaseTest : public BoundControlTest {
protected:
    void SetUp() override
    {
        BoundControlTest::SetUp();
        // ID and name give the same order, so index 0 is Anvil, 1 is Bolt and 2 is Chain.
        runSQL(*file, "INSERT INTO TEST_ARTICLE (ID, NAME, STOCK) VALUES (1, 'Anvil', 1), (2, 'Bolt', 2), (3, 'Chain', 3);");
        articles = fetchedGroup("Test_Article", "name");
        articles->selectObjectAtIndex(0);
        // Lets the first selection go out before a test connects a recorder, so that the masks
        // hold only the changes of the test.
        endOfEvent();
    }

    Ref<RefreshRecorder> recorderOn(const char* key)
    {
        auto recorder = FBAssociation::associationWithObject<RefreshRecorder>(make<TextField>().get());
        recorder->bindAspect(&"value"_key, articles.get(), text(key).get());
        return connect(recorder);
    }

    Ref<OVDisplayGroup> articles;
};

} // namespace

TEST_F(AssociationBaseTest, BindingKeepsTheLastBindingOfAnAspectAndRefusesOthers)
{
    auto other = fetchedGroup("Test_Customer", "name");
    auto recorder = FBAssociation::associationWithObject<RefreshRecorder>(make<TextField>().get());
    recorder->bindAspect(&"value"_key, articles.get(), text("name").get());
    // The second binding replaces both the group and the key of the first.
    recorder->bindAspect(&"value"_key, other.get(), text("code").get());
    EXPECT_EQ(recorder->displayGroupForAspect("value"_key), other.get());
    EXPECT_EQ(recorder->displayGroupKeyForAspect("value"_key)->utf8(), "code");

    // Capturing starts after the accepted bindings, so the one line expected below can only come
    // from the refused aspect.
    LogCapture log;
    recorder->bindAspect(&"titles"_key, articles.get(), text("name").get());
    EXPECT_EQ(recorder->displayGroupForAspect("titles"_key), nullptr);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("RefreshRecorder does not support titles!"), std::string::npos) << log.lines[0];

    EXPECT_EQ(FBAssociation::associationWithObject<RefreshRecorder>(nullptr), nullptr);
    struct Case {
        const String* aspect;
        OVDisplayGroup* group;
        const char* reason;
    };
    // Both cases also pass a null key, yet the reasons name the aspect and the group, so a missing
    // key does not hide these two checks.
    for (const Case& each : {Case {nullptr, articles.get(), "Invalid parameter not satisfying: aspectName != nil"},
             Case {&"value"_key, nullptr, "Invalid parameter not satisfying: displayGroup != nil"}}) {
        try {
            recorder->bindAspect(each.aspect, each.group, nullptr);
            // Without this a call that returns normally would pass unnoticed.
            ADD_FAILURE() << "no exception for " << each.reason;
        } catch (const InternalInconsistencyException& exception) {
            EXPECT_EQ(exception.reason().utf8(), each.reason);
        }
    }
}

TEST_F(AssociationBaseTest, ChangesWithinOneEventReachTheAssociationOnceWithTheirMasksJoined)
{
    auto recorder = recorderOn("name");
    for (int change = 0; change < 10; ++change) {
        // Odd changes select the rows 1, 0, 2, 1, 0 and even ones rename the selected article, so
        // both kinds of change alternate within the event.
        if (change % 2)
            articles->selectObjectAtIndex(change % 3);
        else
            articles->setSelectedObjectValue(text(("Name " + std::to_string(change)).c_str()).get(), *text("name"));
    }
    EXPECT_TRUE(recorder->masks.empty()) << "nothing is shown within the event";
    endOfEvent();
    ASSERT_EQ(recorder->masks.size(), 1u);
    // Bit 1 stands for a changed selection and bit 2 for changed values, as the tests with only
    // one kind of change show. Further bits are let through here.
    EXPECT_EQ(recorder->masks[0] & 3u, 3u) << "selection and values";

    recorder->masks.clear();
    recorder->subjectChanged();
    EXPECT_EQ(recorder->masks, (std::vector<uint32_t> {0})) << "a direct call sees no mask";
}

TEST_F(AssociationBaseTest, AWriteRefreshesTheOtherAssociationsOfTheGroupOnceButNotTheWriter)
{
    auto writer = recorderOn("name");
    auto sibling = recorderOn("stock");

    EXPECT_TRUE(writer->setValueForAspect(text("Axe").get(), "value"_key));
    EXPECT_TRUE(sibling->masks.empty());
    endOfEvent();
    // The sibling is bound to the stock, yet it is refreshed by a write to the name, because the
    // change is announced for the group and not for a key.
    EXPECT_EQ(sibling->masks, (std::vector<uint32_t> {2}));
    EXPECT_TRUE(writer->masks.empty());
    EXPECT_EQ(textOfValue(articles->selectedObject()->valueForKey(*text("name")).get()), "Axe");

    sibling->masks.clear();
    EXPECT_TRUE(writer->setValueForAspect(text("Axe").get(), "value"_key)) << "an equal value is taken as written";
    endOfEvent();
    EXPECT_TRUE(sibling->masks.empty());
    EXPECT_TRUE(writer->masks.empty());

    EXPECT_FALSE(writer->setValueForAspect(text("x").get(), "enabled"_key)) << "an aspect not bound writes nothing";
    EXPECT_EQ(writer->masks, (std::vector<uint32_t> {0})) << "and shows the model again at once";
}

TEST_F(AssociationBaseTest, ARefusedWriteShowsTheStoredValueWithinTheSameEvent)
{
    auto writer = recorderOn("name");
    logic->refusedKeys.insert("name");
    EXPECT_FALSE(writer->setValueForAspect(text("Refused").get(), "value"_key));
    // Read before the event ends: a refused write refreshes the writer itself at once, unlike an
    // accepted one.
    EXPECT_EQ(writer->masks.size(), 1u);
    EXPECT_EQ(textOfValue(articles->selectedObject()->valueForKey(*text("name")).get()), "Anvil");
}

TEST_F(AssociationBaseTest, AWriteThatRaisesLeavesTheAssociationObservingItsGroup)
{
    auto writer = recorderOn("name");
    logic->raisingKeys.insert("name");
    EXPECT_THROW(writer->setValueForAspect(text("Boom").get(), "value"_key), InternalInconsistencyException);
    // The exception leaves in the middle of the write, and the writer must be registered with its
    // group all the same.
    EXPECT_TRUE(OVObserverCenter::observersForObject(articles.get())->containsObject(writer.get()));

    logic->raisingKeys.clear();
    // Takes up whatever the failed write left pending, so that the single 1 below comes from the
    // new selection alone.
    endOfEvent();
    writer->masks.clear();
    articles->selectObjectAtIndex(2);
    endOfEvent();
    EXPECT_EQ(writer->masks, (std::vector<uint32_t> {1})) << "the group's next change reaches it";
}

TEST_F(AssociationBaseTest, ABrokenConnectionHearsNothingMore)
{
    auto recorder = recorderOn("name");
    recorder->breakConnection();
    articles->selectObjectAtIndex(1);
    articles->setSelectedObjectValue(text("Bar").get(), *text("name"));
    endOfEvent();
    EXPECT_TRUE(recorder->masks.empty());
    EXPECT_FALSE(OVObserverCenter::observersForObject(articles.get())->containsObject(recorder.get()));
}

TEST_F(AssociationBaseTest, TenFieldsAndAThousandChangesInOneEventRefreshEachFieldOnce)
{
    std::vector<Ref<RefreshRecorder>> fields;
    for (int field = 0; field < 10; ++field)
        fields.push_back(recorderOn("stock"));
    // The last round selects row 999 % 3 = 0, which was selected before the loop. The fields are
    // refreshed nevertheless, since the announced changes count and not the difference between
    // start and end.
    for (int change = 0; change < 1000; ++change)
        articles->selectObjectAtIndex(change % 3);
    endOfEvent();
    for (const auto& field : fields)
        EXPECT_EQ(field->masks, (std::vector<uint32_t> {1}));
}
