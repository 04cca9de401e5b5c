// The bases of every form part: identifiers and their texts, anchor rectangles, key access, the
// element kinds and the order in which a form writes its elements.

#include "Desivo/Components/UIElement.h"
#include "Desivo/Components/UIGroupBox.h"
#include "Desivo/Controllers/UIFilesOwner.h"
#include "Desivo/DisplayGroups/UIDisplayGroup.h"
#include "Desivo/Elements/UIBoxElement.h"
#include "Desivo/Elements/UISpaceElement.h"
#include "Desivo/tests/FormTestSupport.h"

#include <algorithm>

namespace {

// Builds controls, elements and boxes by hand or from property-list text, then compares their
// texts, rectangles, records and order with literal values. The helper gives a new element its
// identifier and, if a box is passed, puts the element into that box. Joining a box does not join
// a form, so the ordering test adds its elements to the form in a separate step. Where a log
// message is checked, the capture is created before the call that writes it.
template <class Element>
Ref<Element> elementWithIdentifier(int32_t identifier, UIElement* box = nullptr)
{
    auto element = make<Element>();
    element->setIdentifier(identifier);
    if (box)
        box->addElement(element.get());
    return element;
}

TEST(Component, IdentifiersAreSetOnceAndReplacedOnlyOnPurpose)
{
    auto control = make<UIControl>();
    EXPECT_FALSE(control->identifier());
    control->setIdentifier(12);
    // This second call changes nothing, because 12 is already set. An identifier in use can be
    // changed only through setNewIdentifier, which gives 14 below.
    control->setIdentifier(13);
    EXPECT_EQ(control->identifierValue(), 12);
    control->setNewIdentifier(14);
    EXPECT_EQ(control->identifierValue(), 14);

    // Both part types receive setIdentifier(12), but a files owner already carries -2 and keeps
    // it. Its texts depend on the prefix: without one both read "NSOwner", with "page" they read
    // "-2" and "page_-2". A display group's plain text stays "12" with or without a prefix.
    struct Case {
        Ref<UIControl> part;
        const char* prefix;
        const char* identifierText;
        const char* prefixedText;
    } cases[] = {
        {make<UIDisplayGroup>(), nullptr, "12", "12"},
        {make<UIDisplayGroup>(), "0x7f31", "12", "0x7f31_12"},
        {make<UIFilesOwner>(), nullptr, "NSOwner", "NSOwner"},
        {make<UIFilesOwner>(), "page", "-2", "page_-2"},
    };
    for (auto& [part, prefix, identifierText, prefixedText] : cases) {
        part->setIdentifier(12);
        part->setFormPrefix(prefix ? String::withUTF8(prefix).get() : nullptr);
        EXPECT_EQ(textOfValue(part->identifierString().get()), identifierText);
        EXPECT_EQ(textOfValue(part->prefixedIdentifierString().get()), prefixedText);
    }
    // This lookup is given no form, so it can answer for the reserved numbers -2 and -1 but gives
    // null for an ordinary identifier such as 3.
    EXPECT_TRUE(UIControl::controlForIdentifier(-2)->isFilesOwner());
    EXPECT_TRUE(UIControl::controlForIdentifier(-1)->isEditingContext());
    EXPECT_FALSE(UIControl::controlForIdentifier(3));
}

TEST(Component, AnchorRectanglesRoundEachValueHalfAwayFromZero)
{
    auto element = make<UISpaceElement>();
    // The values tell the rounding rules apart: half to even would turn 10.5 into 10, and adding a
    // half and taking the floor would turn -0.5 into 0. Expected are 11 and -1, while 20.49 goes
    // down to 20.
    element->setAnchorRect(makeRect(10.5, 20.49, 100.5, -0.5));
    EXPECT_EQ(element->anchorRect(), makeRect(11, 20, 101, -1));
    element->setAnchorOrigin(makePoint(1.25, 2.75));
    EXPECT_EQ(element->anchorOrigin(), makePoint(1.25, 2.75)) << "the origin alone is stored unchanged";
}

TEST(Component, KeysReachOnlyRegisteredAccessorsAndOthersAnswerNil)
{
    auto group = make<UIDisplayGroup>();
    group->setEntityName("Test_Article"_s.get());
    group->setIdentifier(3);
    EXPECT_EQ(textOfValue(group->valueForKey(*"entityName"_s).get()), "Test_Article");
    EXPECT_EQ(textOfValue(group->valueForKey(*"prefixedIdentifierString"_s).get()), "3");
    // A key names a value to read, so names that look like setters, list changes or memory
    // management must give null just as an unknown name does.
    for (const char* key : {"launchMissiles", "setEntityName:", "removeAllItems", "dealloc", "release"})
        EXPECT_FALSE(group->valueForKey(*String::withUTF8(key))) << key;
}

TEST(Component, RecordsOfElementsKeepRectangleAndStyle)
{
    auto element = make<UISpaceElement>();
    // Reading a record keeps 1.5 as it is, unlike setAnchorRect, which would round it to 2.
    // Writing uses six decimals and adds the kind and the two flags the input left out.
    ASSERT_TRUE(element->initWithPropertyList(*description("{ identifier = 7; rect = \"1.5,2,30,40\"; htmlStyle = wide; }")));
    EXPECT_EQ(element->anchorRect(), makeRect(1.5, 2, 30, 40));
    EXPECT_EQ(textOfValue(element->propertyList().get()),
        textOfValue(description("{ identifier = 7; kind = Space; rect = \"1.500000,2.000000,30.000000,40.000000\"; htmlStyle = wide; horizontal = 0; vertical = 0; }").get()));

    // Three numbers do not make a rectangle. The record is still accepted, but the whole rectangle
    // stays zero instead of taking 1, 2 and 3 for its first fields.
    auto unshaped = make<UISpaceElement>();
    ASSERT_TRUE(unshaped->initWithPropertyList(*description("{ rect = \"1,2,3\"; }")));
    EXPECT_EQ(unshaped->anchorRect(), Rect {});
    EXPECT_EQ(unshaped->identifierValue(), 0) << "a record without identifier gives 0";
}

TEST(Component, ElementKindsOutsideTheTableCannotBeRead)
{
    // With 20 entries the valid kinds are 0 to 19, so "MapView" at 19 is the last one.
    EXPECT_EQ(UIElement::categories()->count(), 20u);
    EXPECT_EQ(textOfValue(UIElement::stringForKind(12).get()), "TabView");
    EXPECT_EQ(UIElement::kindForString("MapView"_s.get()), 19);
    EXPECT_EQ(UIElement::kindForString("Gauge"_s.get()), UIElement::notFound);
    auto form = make<UIForm>();
    LogCapture log;
    // Looking up an unknown name merely returns notFound, which is the -1 in the log text.
    // Building an element from such a record logs and throws, since there is no class to create.
    // The plain base class has no kind either and throws when asked.
    EXPECT_THROW(UIElement::elementForPropertyList(*description("{ kind = Gauge; }"), *form), InternalInconsistencyException);
    EXPECT_TRUE(log.contains("kindForString Gauge -1 failed"));
    EXPECT_THROW(make<UIElement>()->kind(), InternalInconsistencyException);
}

TEST(Component, ElementsAreWrittenWithEveryBoxAfterTheBoxesItHolds)
{
    // Box 1 holds box 9, which holds box 5 and the plain element 2; box 3 holds nothing.
    auto form = make<UIForm>();
    auto outer = elementWithIdentifier<UIBoxElement>(1);
    auto middle = elementWithIdentifier<UIBoxElement>(9, outer.get());
    auto inner = elementWithIdentifier<UIBoxElement>(5, middle.get());
    auto loose = elementWithIdentifier<UIBoxElement>(3);
    auto plain = elementWithIdentifier<UISpaceElement>(2, middle.get());
    auto other = elementWithIdentifier<UISpaceElement>(8);
    // The list type is spelled out because the pointers have different element types, from which
    // the compiler could not deduce one.
    for (UIElement* element : std::initializer_list<UIElement*> {outer.get(), middle.get(), inner.get(), loose.get(), plain.get(), other.get()})
        form->addControl(element);

    std::vector<int32_t> order;
    for (auto* element : form->elementsInWritingOrder())
        order.push_back(element->identifierValue());
    // The plain elements come first by identifier, 2 then 8, although 2 lies inside box 9. Box 5
    // must precede its holder 9, and 9 its holder 1. Box 3 is tied to none of them and follows 1
    // by identifier.
    EXPECT_EQ(order, (std::vector<int32_t> {2, 8, 5, 9, 1, 3}));

    EXPECT_EQ(plain->compare(*outer), ComparisonResult::Ascending);
    // Holding outweighs the number here: 5 comes before 1 because box 1 holds it through box 9.
    EXPECT_EQ(inner->compare(*outer), ComparisonResult::Ascending) << "held at any depth";
    EXPECT_EQ(outer->compare(*inner), ComparisonResult::Descending);
    EXPECT_EQ(outer->compare(*loose), ComparisonResult::Ascending) << "by identifier";
    EXPECT_EQ(other->compare(*plain), ComparisonResult::Descending);
}

TEST(Component, GroupBoxesHoldThePartsTheirRecordNames)
{
    auto form = UIForm::formWithPropertyList(*description("{ displayGroups = ({ identifier = 1; }, { identifier = 2; }); }"));
    LogCapture log;
    // The views are looked up in the form, so its display groups must exist before the box is
    // read. Identifier 7 is logged and skipped, which leaves 2 and 1 in the record's order, and
    // the record written back no longer names 7.
    auto box = UIGroupBox::boxForPropertyList(*description("{ type = vbox; views = (2, 7, 1); }"), *form);
    ASSERT_TRUE(box);
    ASSERT_EQ(box->views().size(), 2u);
    EXPECT_EQ(box->views()[0].get(), form->displayGroupForIdentifier(2));
    EXPECT_TRUE(log.contains("Control 7 not yet in form!"));
    EXPECT_EQ(box->type(), UIGroupBox::verticalType);
    EXPECT_EQ(box->identifierValue(), 0) << "the record's missing identifier reads as 0";
    EXPECT_EQ(textOfValue(box->propertyList().get()), textOfValue(description("{ identifier = 0; type = vbox; views = (2, 1); }").get()));
    // An unknown type does not fail the reading; the box becomes horizontal.
    EXPECT_EQ(UIGroupBox::boxForPropertyList(*description("{ type = grid; }"), *form)->type(), UIGroupBox::horizontalType);

    auto left = make<UISpaceElement>();
    left->setAnchorRect(makeRect(0, 10, 20, 5));
    auto right = make<UISpaceElement>();
    right->setAnchorRect(makeRect(30, 0, 10, 10));
    // The box takes the smallest rectangle around its parts. Across, 0 to 20 and 30 to 40 give 0
    // to 40 with the gap included; the other way, 10 to 15 and 0 to 10 give 0 to 15.
    EXPECT_EQ(UIGroupBox::horizontalBoxForControls({left, right})->anchorRect(), makeRect(0, 0, 40, 15));
    EXPECT_EQ(UIGroupBox::verticalBoxForControls({})->anchorRect(), Rect {});
}

} // namespace
