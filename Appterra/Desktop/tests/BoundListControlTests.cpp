/*
 * Tests pop-up buttons and combo boxes that list the objects of one display group and write the
 * choice into the selected object of another. The helpers bind the titles to the list and a
 * selection aspect to the target, then announce a change of the list and end the event so that the
 * control is filled. After that the tests select a target row, choose or type in the control, and
 * compare the stored value with what the control shows.
 */
#include "BoundTestSupport.h"

#include "Appterra/Desktop/Associations/FBComboAssociation.h"
#include "Appterra/Desktop/Associations/FBPopUpAssociation.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Gui/Controls/ComboBox.h"
#include "Platform/Gui/Controls/FieldEditor.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuItem.h"

#include <gtest/gtest.h>

namespace {

class BoundListControlTest : public BoundControlTest {
protected:
    void SetUp() override
    {
        BoundControlTest::SetUp();
        // The names are chosen to collide: two customers are called Box, a third already has the
        // name Box_, and the fourth has none. Anvil belongs to the second customer, Bolt to
        // nobody.
        runSQL(*file, "INSERT INTO TEST_CUSTOMER (ID, NAME) VALUES (1, 'Box'), (2, 'Box'), (3, 'Box_'), (4, NULL);"
                      "INSERT INTO TEST_ARTICLE (ID, NAME, CUSTOMERID, CODE) VALUES (1, 'Anvil', 2, 'Box_'), (2, 'Bolt', NULL, NULL);"
                      "INSERT INTO TEST_PERSON (ID, NAME) VALUES (1, 'Ann'), (2, 'Ben'), (3, 'Cid');"
                      "INSERT INTO TEST_CONTACTLINK (ID, TITLE, PERSONID) VALUES (1, 'Link A', 1), (2, 'Link B', 2), (3, 'Link C', 3);"
                      "INSERT INTO TEST_ADDRESS (ID, STREET, PERSONID) VALUES (1, 'Main Street', 3);");
        customers = fetchedGroup("Test_Customer", "id");
        articles = fetchedGroup("Test_Article", "name");
    }

    // A pop-up listing the customers by name, choosing the selected article's customer.
    Ref<FBPopUpAssociation> customerPopUp(PopUpButton& popUp)
    {
        auto association = FBAssociation::associationWithObject<FBPopUpAssociation>(&popUp);
        association->bindAspect(&"titles"_key, customers.get(), text("name").get());
        association->bindAspect(&"selectedObject"_key, articles.get(), text("customer").get());
        connect(association);
        // Nothing in the list has really changed. The announcement only makes the association fill
        // the control when the event ends.
        OVObserverCenter::notifyObserversObjectWillChange(customers.get());
        endOfEvent();
        return association;
    }

    // Binds a combo box to a list and to a target. The aspect decides what is written:
    // selectedObject stands for the chosen object, selectedTitle for its text.
    Ref<FBComboAssociation> comboOf(ComboBox& box, OVDisplayGroup* list, const char* titleKey, const char* aspect, OVDisplayGroup* target, const char* key)
    {
        auto association = FBAssociation::associationWithObject<FBComboAssociation>(&box);
        association->bindAspect(&"titles"_key, list, text(titleKey).get());
        association->bindAspect(text(aspect).get(), target, text(key).get());
        connect(association);
        OVObserverCenter::notifyObserversObjectWillChange(list);
        endOfEvent();
        return association;
    }

    void select(OVDisplayGroup& group, int64_t index)
    {
        group.selectObjectAtIndex(index);
        endOfEvent();
    }

    // Gives null both for a missing customer and for the null value. An article must be selected.
    Object* customerOfArticle() const { return nilForNull(articles->selectedObject()->valueForKey(*text("customer")).get()); }

    Ref<OVDisplayGroup> customers;
    Ref<OVDisplayGroup> articles;
};

std::vector<std::string> titlesOf(const PopUpButton& popUp)
{
    std::vector<std::string> titles;
    for (const auto& title : popUp.itemTitles())
        titles.push_back(title->utf8());
    return titles;
}

} // namespace

TEST_F(BoundListControlTest, APopUpListsTheObjectsUnderUniqueTitlesOrTheirDescriptions)
{
    auto popUp = make<PopUpButton>(makeRect(10, 100, 160, 24), false);
    customerPopUp(*popUp);
    auto titles = titlesOf(*popUp);
    ASSERT_EQ(titles.size(), 4u);
    // The second Box becomes Box_ to be unique. The third customer's own name Box_ is then taken,
    // so it is listed as Box__.
    EXPECT_EQ(std::vector<std::string>(titles.begin(), titles.begin() + 3), (std::vector<std::string> {"Box", "Box_", "Box__"}));
    EXPECT_EQ(titles[3], descriptionOf(customers->displayedObjectAtIndex(3))->utf8()) << "no title: its description";
    // Choices go by the represented object, not by the title: the item shown as Box_ is the second
    // customer, although the third one bears that name.
    EXPECT_EQ(popUp->itemAtIndex(1)->representedObject(), customers->displayedObjectAtIndex(1));
}

TEST_F(BoundListControlTest, ChoosingInAPopUpSelectsTheObjectAndWritesItAndARefusedWriteShowsTheOldChoice)
{
    auto popUp = make<PopUpButton>(makeRect(10, 100, 160, 24), false);
    customerPopUp(*popUp);
    EXPECT_FALSE(popUp->isEnabled()) << "no article selected";
    select(*articles, 0);
    // Anvil's customer has the ID 2, which is index 1 in the list ordered by ID.
    EXPECT_EQ(popUp->indexOfSelectedItem(), 1u) << "the article's customer";
    EXPECT_TRUE(popUp->isEnabled());

    int clicks = 0;
    auto token = NotificationCenter::defaultCenter().observe(&FBPopUpClickedNotification, popUp.get(), [&](Notification&) { ++clicks; });
    // One choice has three effects: the list's selection moves, the article gets the customer, and
    // the notification is sent once.
    popUp->nativeChose(2);
    EXPECT_EQ(customers->selectedObject(), customers->displayedObjectAtIndex(2));
    EXPECT_EQ(customerOfArticle(), customers->displayedObjectAtIndex(2));
    EXPECT_EQ(clicks, 1);

    logic->refusedKeys.insert("customer");
    popUp->nativeChose(0);
    EXPECT_EQ(customerOfArticle(), customers->displayedObjectAtIndex(2));
    // The event has not ended yet, so the old choice must come back within the call itself.
    EXPECT_EQ(popUp->indexOfSelectedItem(), 2u) << "the refused choice is taken back at once";
}

TEST_F(BoundListControlTest, AClickWithOptionClearsTheChoiceOfAComboBox)
{
    auto box = make<ComboBox>(makeRect(10, 100, 160, 24));
    auto association = comboOf(*box, customers.get(), "name", "selectedObject", articles.get(), "customer");
    select(*articles, 0);
    // The combo box shows the plain name for index 1, where the pop-up would show Box_.
    EXPECT_EQ(box->stringValue()->utf8(), "Box");
    EXPECT_EQ(box->indexOfSelectedItem(), 1);

    // The list gets a selection first, so that its loss after the click can be seen.
    customers->selectObjectAtIndex(1);
    association->mouseDownWithCommandAndControl();
    EXPECT_EQ(customers->selectedObject(), nullptr);
    EXPECT_EQ(customerOfArticle(), nullptr);
    EXPECT_EQ(box->stringValue()->utf8(), "");
}

TEST_F(BoundListControlTest, AComboBoxInModeOneTakesOnlyTitlesAndInModeTwoStoresNoValueForOtherText)
{
    auto box = make<ComboBox>(makeRect(10, 100, 160, 24));
    auto association = comboOf(*box, customers.get(), "name", "selectedTitle", articles.get(), "code");
    Window& window = showInWindow(*box);
    select(*articles, 0);
    EXPECT_EQ(box->stringValue()->utf8(), "Box_");

    struct Case {
        int mode;
        const char* typed;
        bool ends;
        const char* stored;
    };
    // In mode 1 Crate is no title, so the box keeps the focus, while Box is accepted and stored.
    // In mode 2 Crate may end the edit but stores no value. Empty text ends the edit even in mode
    // 1 and stores no value.
    for (const Case& each : {Case {1, "Crate", false, "Box_"}, Case {1, "Box", true, "Box"}, Case {2, "Crate", true, "nil"}, Case {1, "", true, "nil"}}) {
        association->setMode(each.mode);
        // Each round starts from Box_ again, so that an expected nil comes from this round and not
        // from the one before.
        articles->setSelectedObjectValue(text("Box_").get(), *text("code"));
        endOfEvent();
        ASSERT_TRUE(window.makeFirstResponder(box.get()));
        // The typed letter starts the edit; its text is then replaced by the text of the case.
        postText(window, "x");
        deliverPostedInput();
        box->currentEditor()->setString(*text(each.typed));
        EXPECT_EQ(window.makeFirstResponder(nullptr), each.ends) << "mode " << each.mode << " " << each.typed;
        if (!each.ends) {
            // The refused edit is still open and has to be dropped, so that the next round can
            // begin a new one.
            box->abortEditing();
            continue;
        }
        auto code = articles->selectedObject()->valueForKey(*text("code"));
        EXPECT_EQ(code ? textOfValue(code.get()) : "nil", each.stored) << "mode " << each.mode << " " << each.typed;
    }
}

TEST_F(BoundListControlTest, AComboOverContactLinksShowsTheLinkToTheChosenPerson)
{
    auto links = fetchedGroup("Test_ContactLink", "title");
    auto addresses = fetchedGroup("Test_Address", "street");
    auto box = make<ComboBox>(makeRect(10, 100, 160, 24));
    // The list holds links, but the address stores a person. The association therefore has to
    // translate between a link and the person it points to, in both directions.
    auto association = comboOf(*box, links.get(), "title", "selectedObject", addresses.get(), "person");
    // The address belongs to person 3, and the link to that person is Link C.
    select(*addresses, 0);
    EXPECT_EQ(box->stringValue()->utf8(), "Link C");
    EXPECT_TRUE(box->isEnabled());

    box->selectItemAtIndex(0);
    // The item was chosen by code and not by the user, so the choice is carried to the address by
    // an explicit call. Link A points to person 1, which is Ann.
    association->populateSelectionToDisplayGroup();
    EXPECT_EQ(textOfValue(addresses->selectedObject()->valueForKey(*text("person.name")).get()), "Ann") << "the person the link points to";

    // Disabling by hand must outlast the next refresh: the box follows to Link B but is not
    // enabled again, although an address is selected.
    association->setComboBoxEnabled(false);
    addresses->setSelectedObjectValue(links->displayedObjectAtIndex(1)->valueForKey(*text("person")).get(), *text("person"));
    endOfEvent();
    EXPECT_EQ(box->stringValue()->utf8(), "Link B");
    EXPECT_FALSE(box->isEnabled());
}
