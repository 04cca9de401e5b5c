// The part tree: levels and font sizes, child access, the cursor, stroke and click routing,
// identifiers left and right of "=", slots from MathML child lists, identifier dictionaries and
// the notifications that climb the tree.
#include "Docuvane/tests/FormulaTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Docuvane/Formulas/Decorations/SDMRectObject.h"
#include "Docuvane/Formulas/Kinds/SDMDerivationParts.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/Qualifiers/OVQualifierSupport.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Key.h"

namespace {

// Makes an identifier unless another kind is given; the kind is what the tests on "=" and on
// identifier names depend on.
Ref<SDMTextPart> textPart(const char* contents, int32_t kind = SDMPart::IdentifierKind)
{
    auto part = make<SDMTextPart>();
    part->setContents(*String::withUTF8(contents));
    part->setKind(kind);
    return part;
}

// A row of text parts: identifiers, and operators for "=", "+" and "-".
Ref<SDMExpressionPart> rowOf(std::initializer_list<const char*> contents)
{
    auto row = make<SDMExpressionPart>();
    for (const char* text : contents) {
        // Only these three texts become operators; any other text, "*" included, would be an
        // identifier and turn up in the name lists.
        const bool isOperator = std::string(text) == "=" || std::string(text) == "+" || std::string(text) == "-";
        row->appendPart(textPart(text, isOperator ? SDMPart::OperatorKind : SDMPart::IdentifierKind));
    }
    return row;
}

// Keeps the array's order, so comparing with a list of names checks the order as well as the
// names.
std::vector<std::string> namesOf(const Array& names)
{
    std::vector<std::string> texts;
    for (const Ref<Object>& name : names.elements())
        texts.push_back(utf8Of(name.get()));
    return texts;
}

// A child that refuses every stroke, as a leaf that cannot take a character does.
class RefusingPart : public SDMPart {
    OBJECT_CLASS(RefusingPart)
public:
    // Answering false hands the stroke back to the parent, whose own handling the arrow and letter
    // tests are about.
    bool handleStroke(SDMStroke&) override { return false; }
};

} // namespace

// Completes the OBJECT_CLASS declaration in RefusingPart and names the same superclass. It stands
// outside the anonymous namespace, whose names can still be used in this source.
DEFINE_CLASS(RefusingPart, SDMPart);

TEST(PartTree, DefaultFontSizeShrinksWithTheLevelDownToFourPoints)
{
    struct Case {
        int16_t level;
        float fontSize;
    };
    // The size is 12 - 2 · level, but at least 4: level 3 gives 6 and level 4 gives 4, while
    // levels 6 and 9 would come to 0 and -6 without the lower bound.
    for (const Case& c : {Case {0, 12}, Case {1, 10}, Case {3, 6}, Case {4, 4}, Case {6, 4}, Case {9, 4}}) {
        auto part = make<SDMPart>();
        part->setLevel(c.level);
        EXPECT_EQ(part->defaultFontSize(), c.fontSize) << "level " << c.level;
        EXPECT_EQ(part->symbolFont().size, c.fontSize);
    }
}

TEST(PartTree, ParentGivesItsLevelToChildrenAlsoWhenTheyComeLater)
{
    auto row = rowOf({"a"});
    // The level is set between the two children: "a" gets it from the change, "b" on being
    // appended. At level 2 the font size is 12 - 2 · 2 = 8.
    row->setLevel(2);
    row->appendPart(textPart("b"));
    for (const Ref<SDMPart>& child : row->parts())
        EXPECT_EQ(child->level(), 2);
    EXPECT_EQ(row->parts().back()->defaultFontSize(), 8);
}

TEST(PartTree, OutOfRangeIndexesAndRangesAnswerNothing)
{
    auto row = rowOf({"a", "+", "b"});
    EXPECT_EQ(row->partAtIndex(-1), nullptr);
    EXPECT_EQ(row->partAtIndex(3), nullptr);
    EXPECT_EQ(row->partAtIndex(2), row->parts()[2].get());
    // The row has the indexes 0 to 2. A range that reaches past the end is refused as a whole and
    // not cut to the parts that exist.
    EXPECT_FALSE(row->partsInRange(1, 3).has_value());
    ASSERT_TRUE(row->partsInRange(1, 2).has_value());
    EXPECT_EQ(row->partsInRange(1, 2)->size(), 2u);
    // A refused index also leaves the row without an active child, so callers can test the answer
    // alone.
    EXPECT_FALSE(row->activatePartAtIndex(5, true, false));
    EXPECT_EQ(row->activePart(), nullptr);
}

TEST(PartTree, EnteringDeepFromEitherSide)
{
    // The first argument names the side, true for the left, and the second asks to go on into a
    // child. With no child to enter, the answer is false, yet the row itself holds the focus and
    // its index stays -1.
    auto empty = make<SDMExpressionPart>();
    EXPECT_FALSE(empty->activateFromLeft(true, true));
    EXPECT_EQ(empty->status(), SDMPart::FocusedFromLeft);
    EXPECT_EQ(empty->currentIndex(), -1);

    auto row = rowOf({"a", "b", "c"});
    // Coming from the right enters the last child, which is focused on its right side; the row
    // only records that the cursor is in a child and which one.
    EXPECT_TRUE(row->activateFromLeft(false, true));
    EXPECT_EQ(row->status(), SDMPart::CursorInChild);
    EXPECT_EQ(row->currentIndex(), 2);
    EXPECT_EQ(row->parts()[2]->status(), SDMPart::FocusedFromRight);
    EXPECT_EQ(row->parts()[0]->status(), SDMPart::Inactive);

    // Not deep: the whole part is focused.
    auto other = rowOf({"x"});
    EXPECT_TRUE(other->activateFromLeft(false, false));
    EXPECT_EQ(other->status(), SDMPart::FocusedFromRight);
}

TEST(PartTree, LeavingStatusTwoDeactivatesTheActiveChild)
{
    auto row = rowOf({"a", "b"});
    // The child is entered from its left side; this must succeed, or the deactivation below would
    // have nothing to clear.
    ASSERT_TRUE(row->activatePartAtIndex(1, true, false));
    SDMPart* child = row->parts()[1].get();
    EXPECT_EQ(child->status(), SDMPart::FocusedFromLeft);
    // Deactivating the row must reach the child too, or the child would keep a cursor that no
    // parent knows of.
    row->deactivate();
    EXPECT_EQ(child->status(), SDMPart::Inactive);
    EXPECT_EQ(row->currentIndex(), -1);
}

TEST(PartTree, ArrowsThatTheChildRefusesMoveThroughTheRowAndOutOfItsEnds)
{
    struct Case {
        int32_t activeIndex;
        char16_t arrow;
        int32_t status;
        int32_t currentIndex;
    };
    // From the last child the right arrow leaves the row, which is then focused on its right; the
    // left arrow from child 0 mirrors this. Inside the row the index moves by one: 0 to 1, or 2 to
    // 1. The up arrow leaves to the row from any position, here the middle, and focuses it on its
    // right.
    const Case cases[] = {
        {2, SDMStroke::RightArrow, SDMPart::FocusedFromRight, -1},
        {0, SDMStroke::LeftArrow, SDMPart::FocusedFromLeft, -1},
        {0, SDMStroke::RightArrow, SDMPart::CursorInChild, 1},
        {2, SDMStroke::LeftArrow, SDMPart::CursorInChild, 1},
        {1, SDMStroke::UpArrow, SDMPart::FocusedFromRight, -1},
    };
    for (const Case& c : cases) {
        // A new row for each case, since the stroke changes both the row's status and its
        // children's.
        auto row = make<SDMParentPart>();
        for (int index = 0; index < 3; ++index)
            row->appendPart(make<RefusingPart>());
        ASSERT_TRUE(row->activatePartAtIndex(c.activeIndex, true, false));
        auto stroke = SDMStroke::strokeWithUnicode(c.arrow);
        // The row answers true although its child refused, also when the cursor leaves at an end:
        // the row itself has taken the stroke.
        EXPECT_TRUE(row->handleStroke(*stroke));
        EXPECT_EQ(row->status(), c.status) << "arrow " << int(c.arrow) << " from " << c.activeIndex;
        EXPECT_EQ(row->currentIndex(), c.currentIndex) << "arrow " << int(c.arrow) << " from " << c.activeIndex;
    }
}

TEST(PartTree, RefusedLetterIsSwallowedWhileARefusedPlusDeactivatesTheChild)
{
    // Set up before the strokes so that it receives the message checked at the end.
    LogCapture log;
    auto row = make<SDMParentPart>();
    row->appendPart(make<RefusingPart>());
    ASSERT_TRUE(row->activatePartAtIndex(0, true, false));
    SDMPart* child = row->parts()[0].get();

    // The answer true ends the stroke here, and the cursor stays in the child as if nothing had
    // been typed.
    EXPECT_TRUE(row->handleStroke(*SDMStroke::strokeWithUnicode(u'q')));
    EXPECT_EQ(child->status(), SDMPart::FocusedFromLeft);
    EXPECT_EQ(row->status(), SDMPart::CursorInChild);

    // For an operator the answer is false, which leaves the stroke to the caller; the child gives
    // up its cursor first.
    EXPECT_FALSE(row->handleStroke(*SDMStroke::strokeWithUnicode(u'+')));
    EXPECT_EQ(child->status(), SDMPart::Inactive);
    EXPECT_TRUE(log.containsText("did not handle stroke"));
}

TEST(PartTree, FocusedParentIsEnteredByTheDownArrowFromItsSide)
{
    auto row = make<SDMParentPart>();
    for (int index = 0; index < 3; ++index)
        row->appendPart(make<RefusingPart>());
    // The status is set directly, so no child is active and the row has to answer the strokes
    // itself.
    row->setStatus(SDMPart::FocusedFromRight);
    // A letter means nothing to a focused parent and is refused, unlike the letter that a child
    // inside it refused in the test above.
    EXPECT_FALSE(row->handleStroke(*SDMStroke::strokeWithUnicode(u'a')));
    // The row was focused on its right, so the down arrow enters the last of the three children,
    // also from the right.
    EXPECT_TRUE(row->handleStroke(*SDMStroke::strokeWithUnicode(SDMStroke::DownArrow)));
    EXPECT_EQ(row->currentIndex(), 2);
    EXPECT_EQ(row->parts()[2]->status(), SDMPart::FocusedFromRight);
}

TEST(PartTree, IdentifiersLeftAndRightOfTheEqualSign)
{
    auto single = rowOf({"a", "=", "b", "+", "c"});
    EXPECT_EQ(namesOf(*single->leftIdentifiers()), (std::vector<std::string> {"a"}));
    EXPECT_EQ(namesOf(*single->rightIdentifiers()), (std::vector<std::string> {"b", "c"}));

    // With two equal signs the left side ends at the first and the right side begins after the
    // last, so "b" belongs to neither.
    auto chained = rowOf({"a", "=", "b", "=", "c", "+", "d"});
    EXPECT_EQ(namesOf(*chained->leftIdentifiers()), (std::vector<std::string> {"a"}));
    EXPECT_EQ(namesOf(*chained->rightIdentifiers()), (std::vector<std::string> {"c", "d"}));

    // A name that occurs twice is listed once.
    auto repeated = rowOf({"a", "+", "a"});
    EXPECT_EQ(namesOf(*repeated->identifiers()), (std::vector<std::string> {"a"}));
}

TEST(PartTree, QualifiedChildListsKeepTheirSlotsAndPlainOnesFillTheRest)
{
    // The list named "uplimit" goes to slot 2, whatever the plain lists are; these fill the slots
    // 0 and 1 in their order. The third slot exists only because this list is given: without lists
    // the part has two.
    SDMQualifiedPartLists qualified {{"uplimit"_s, SDMPartList {textPart("n")}}};
    std::vector<SDMPartList> plain {SDMPartList {textPart("a")}, SDMPartList {textPart("b"), textPart("c")}};
    auto part = SDMSchemePart::createPart<TestSlotPart>(&plain, &qualified, nullptr);
    ASSERT_EQ(part->numberOfParts(), 3);
    // Answers "none" if the slot is no row or the child no text part, so that a misplaced child
    // shows up as a failed comparison and not as a null dereference.
    auto contentsAt = [&](int32_t slot, int32_t child) {
        auto* row = as<SDMParentPart>(part->partAtIndex(slot));
        auto* text = row ? as<SDMTextPart>(row->partAtIndex(child)) : nullptr;
        return text ? text->contents()->utf8() : std::string("none");
    };
    EXPECT_EQ(contentsAt(0, 0), "a");
    EXPECT_EQ(contentsAt(1, 0), "b");
    EXPECT_EQ(contentsAt(1, 1), "c");
    EXPECT_EQ(contentsAt(2, 0), "n");
    // A slot with one child is written as that child, one with two as their product in an apply
    // element.
    EXPECT_EQ(part->mathml()->utf8(), "<apply><slots/><uplimit><ci>n</ci></uplimit><ci>a</ci><apply><times/><ci>b</ci><ci>c</ci></apply></apply>")
        << "qualified slots first, in their elements";
    // A kind without an element name of its own writes what its slots hold, not an empty name.
    auto numerator = make<SDMDerivationEnumerator>();
    numerator->init();
    numerator->setSubParts({textPart("a")});
    EXPECT_EQ(numerator->mathml()->utf8(), "<ci>a</ci>");

    auto bare = SDMSchemePart::createPart<TestSlotPart>();
    ASSERT_EQ(bare->numberOfParts(), 2);
    // Slots without contents are empty expression rows, not null, so later code can append to them
    // directly.
    for (const Ref<SDMPart>& slot : bare->parts()) {
        ASSERT_TRUE(as<SDMExpressionPart>(slot.get()));
        EXPECT_TRUE(as<SDMExpressionPart>(slot.get())->isEmpty());
    }
}

TEST(PartTree, ClickGoesToTheChildWhoseRectangleHoldsThePoint)
{
    std::vector<SDMPartList> lists {SDMPartList {textPart("a")}, SDMPartList {textPart("b")}};
    auto part = SDMSchemePart::createPart<TestSlotPart>(&lists);
    // The rectangles come from the layout, so the size has to be asked for before a point can be
    // matched to a child.
    part->size();
    // The point x = 14 lies in the second slot, x = 4 below in the first, and x = 25 beyond both.
    part->clickedOnPoint(makePoint(14, 5));
    EXPECT_EQ(part->status(), SDMPart::CursorInChild);
    EXPECT_EQ(part->currentIndex(), 1);
    auto* row = as<SDMParentPart>(part->partAtIndex(1));
    EXPECT_EQ(row->status(), SDMPart::CursorInChild) << "the row is entered deep";
    EXPECT_EQ(row->parts()[0]->status(), SDMPart::FocusedFromLeft);

    // An empty row refuses the cursor: the part keeps its status.
    auto empty = SDMSchemePart::createPart<TestSlotPart>();
    empty->size();
    empty->clickedOnPoint(makePoint(4, 5));
    EXPECT_EQ(empty->status(), SDMPart::Inactive);
    // An empty row answers false to being entered but takes the focus itself, as in
    // EnteringDeepFromEitherSide. The part goes by the answer and stays inactive, while its first
    // slot is left focused.
    EXPECT_EQ(empty->parts()[0]->status(), SDMPart::FocusedFromLeft);

    auto missed = SDMSchemePart::createPart<TestSlotPart>();
    missed->size();
    missed->clickedOnPoint(makePoint(25, 5));
    EXPECT_EQ(missed->status(), SDMPart::Inactive);
}

TEST(PartTree, IdentifierDictionaryReachesTheTextPartsOnceAndNilKeepsTheirClasses)
{
    auto model = make<OVModel>();
    addFormulaEntities(*model);
    auto context = make<OVFlatFileEditingContext>();
    // The steps build on each other: the entities must be in the model before the context starts
    // with it, and the identifier classes must exist in the context before they can be fetched by
    // name.
    ASSERT_TRUE(context->initWithModel(model.get(), nullptr));
    SDMRealmManager::sharedManager().ensureExistenceOfWellKnownIdentifierClassesWithEditingContext(*context);
    // Fetches the record by its name, so that the dictionary holds the context's own objects.
    auto classNamed = [&](const char* name) {
        auto specification = OVFetchSpecification::fetchSpecificationWithEntityName("SDM_IdentifierClass"_s.get(),
            OVKeyValueQualifier::qualifierWithKey("name"_key, qualifier_detail::isEqualToSelector(), String::withUTF8(name)), nullptr);
        return Ref<OVObject>(as<OVObject>(context->objectsWithFetchSpecification(*specification)->lastObject()));
    };
    auto dictionary = MutableDictionary::dictionary();
    dictionary->setObjectForKey(classNamed("StandardScalar").get(), "StandardScalar"_key);
    dictionary->setObjectForKey(classNamed("StandardVector").get(), "StandardVector"_key);
    // An entry under an identifier's own name goes before the two standard entries, which serve
    // the names not listed: one for plain parts, one for vectors.
    dictionary->setObjectForKey(classNamed("Standard3Vector").get(), "v_1"_key);

    auto row = make<SDMExpressionPart>();
    // The subscript character ₁ is looked up as "_1", so this text finds the entry "v_1".
    auto indexed = textPart("v\u2081");
    auto plain = textPart("a");
    auto vector = textPart("w");
    // Set before the dictionary is handed out, because the flag decides which standard entry the
    // part takes.
    vector->setVector(true);
    for (const auto& part : {indexed, plain, vector})
        row->appendPart(part);
    row->setIdentifierClassesWithIdentifierDic(dictionary.get());
    EXPECT_EQ(utf8Of(indexed->identifierClassName().get()), "Standard3Vector");
    EXPECT_EQ(utf8Of(plain->identifierClassName().get()), "StandardScalar");
    EXPECT_EQ(utf8Of(vector->identifierClassName().get()), "StandardVector");

    // The same dictionary again does nothing: a class set by hand stays.
    plain->setIdentifierClass(classNamed("Standard2Vector").get());
    row->setIdentifierClassesWithIdentifierDic(dictionary.get());
    EXPECT_EQ(utf8Of(plain->identifierClassName().get()), "Standard2Vector");

    LogCapture log;
    // With nil the row lets go of its dictionary and logs it, but the text parts keep the classes
    // they have.
    row->setIdentifierClassesWithIdentifierDic(nullptr);
    EXPECT_TRUE(log.contains("Attention: setIdentifierClassesWithIdentifierDic called with nil"));
    EXPECT_EQ(row->identifierDic(), nullptr);
    EXPECT_EQ(utf8Of(indexed->identifierClassName().get()), "Standard3Vector");

    // A new child takes the held dictionary.
    row->setIdentifierClassesWithIdentifierDic(dictionary.get());
    // The row took the dictionary again just before, so a part appended now gets its class without
    // another call.
    auto later = textPart("v\u2081");
    row->appendPart(later);
    EXPECT_EQ(utf8Of(later->identifierClassName().get()), "Standard3Vector");

    plain->setIdentifierClass("not a record"_s.get());
    // The class set by hand is gone by now: after nil the same dictionary counted as new and was
    // given to the parts again, which set this one back to the scalar class. The string then
    // changes nothing.
    EXPECT_EQ(utf8Of(plain->identifierClassName().get()), "StandardScalar") << "an object that is no record is ignored";
    // Comes last because the parts' class names are read from records of this context.
    context->shutdown();
}

TEST(PartTree, OneDeepEditPostsOneModificationPerAncestor)
{
    auto root = make<SDMExpressionPart>();
    auto slots = SDMSchemePart::createPart<TestSlotPart>();
    auto* slotRow = as<SDMExpressionPart>(slots->partAtIndex(0));
    auto leaf = textPart("x");
    slotRow->appendPart(leaf);
    root->appendPart(slots);
    // Called once on the root after the tree is built; it reaches the leaf three levels down.
    root->addObserversInParts();

    // Created after the tree is built, so that the notifications from building it are not counted.
    PartNotificationCounter counter;
    leaf->setContents("y"_key);
    // The list's type is written out because the four pointers have different classes. Each part
    // on the path posts once, although the change passes through all levels below it.
    for (const SDMPart* part : std::initializer_list<const SDMPart*> {leaf.get(), slotRow, slots.get(), root.get()}) {
        EXPECT_EQ(counter.modifiedCount(*part), 1) << descriptionOf(part)->utf8();
        EXPECT_EQ(counter.redrawCount(*part), 1) << descriptionOf(part)->utf8();
        EXPECT_FALSE(part->isSizeValid());
    }

    // A redraw alone invalidates nothing.
    counter.clear();
    // The layouts are made valid again first; otherwise the checks below could not tell a redraw
    // from a change that is still waiting for layout.
    root->size();
    slots->size();
    leaf->size();
    leaf->partModified(false);
    EXPECT_EQ(counter.modifiedCount(*root), 0);
    EXPECT_EQ(counter.redrawCount(*root), 1);

    // A laid-out child's modification is a repeat: its parent drops it.
    counter.clear();
    // Posted by hand while the leaf's size is still valid. A real change invalidates the size
    // before its parent hears of it, and this is how the parent tells them apart.
    NotificationCenter::defaultCenter().postNotificationName(SDMPartModifiedNotification, leaf.get());
    EXPECT_EQ(counter.modifiedCount(*slotRow), 0);
    EXPECT_EQ(counter.modifiedCount(*root), 0);

    // Without observation nothing climbs.
    root->removeObserversInParts();
    counter.clear();
    // The leaf still posts its own notification; only the way up to its parents is cut.
    leaf->setContents("z"_key);
    EXPECT_EQ(counter.modifiedCount(*leaf), 1);
    EXPECT_EQ(counter.modifiedCount(*root), 0);
}

TEST(PartTree, ChildrenThatComeAndGoKeepTheObservationConsistent)
{
    auto root = make<SDMExpressionPart>();
    // The root is observed while still empty, so the leaf's observation can only come from being
    // appended.
    root->addObserversInParts();
    auto leaf = textPart("x");
    root->appendPart(leaf);
    PartNotificationCounter counter;
    leaf->setContents("y"_key);
    EXPECT_EQ(counter.modifiedCount(*root), 1) << "an inserted child is observed";

    root->removePart(leaf.get());
    counter.clear();
    leaf->setContents("z"_key);
    EXPECT_EQ(counter.modifiedCount(*root), 0) << "a removed child is no longer observed";

    auto replacement = textPart("r");
    root->appendPart(textPart("old"));
    // The earlier removal emptied the root, so index 0 is the part just appended. The replacement
    // has to be observed like an appended child.
    root->replacePartAtIndex(0, replacement);
    counter.clear();
    replacement->setContents("s"_key);
    EXPECT_EQ(counter.modifiedCount(*root), 1);
}

TEST(PartTree, NewChildrenAreToldOnceAndOnlyLaidOutOrMovedChildrenHearOfTheirLevel)
{
    auto row = rowOf({"old"});
    auto fresh = textPart("a");
    auto laidOut = textPart("b");
    // Asking for the size makes the layout valid; "fresh" is never asked and still waits for its
    // first one.
    laidOut->size();
    auto deeper = textPart("c");
    // This part differs in two ways, being laid out and one level too deep for the row, and still
    // must be told only once.
    deeper->setLevel(1);
    deeper->size();
    // Holds a reference of its own, so that the part outlives its removal and can be checked
    // afterwards.
    auto outgoing = row->parts().front();

    PartNotificationCounter counter;
    // Replaces the whole list in one call; appending the parts one by one would tell the row's
    // observers for each of them.
    row->setParts({fresh, laidOut, deeper});
    EXPECT_EQ(counter.modifiedCount(*row), 1) << "the whole list changes at once";
    EXPECT_EQ(counter.redrawCount(*row), 1);
    EXPECT_EQ(counter.modifiedCount(*fresh), 0) << "a part waiting for its layout at the same level";
    EXPECT_EQ(counter.modifiedCount(*laidOut), 1) << "a laid-out part is laid out anew";
    EXPECT_EQ(counter.modifiedCount(*deeper), 1);
    EXPECT_EQ(counter.modifiedCount(*outgoing), 0);
    for (const Ref<SDMPart>& child : row->parts()) {
        EXPECT_EQ(child->level(), 0);
        EXPECT_FALSE(child->isSizeValid());
    }

    // The list may be the row's own.
    counter.clear();
    // The argument may refer to the list that is being replaced, so the row must not empty its
    // list before it has taken over the children; all three have to survive.
    row->setParts(row->parts());
    EXPECT_EQ(row->numberOfParts(), 3);
    EXPECT_EQ(counter.modifiedCount(*row), 1);
}

TEST(PartTree, UnimplementedOperationsLogAndAnswerNothing)
{
    LogCapture log;
    // A plain SDMPart, so the answers are those of the base class that a subclass gets if it does
    // not override them.
    auto part = make<SDMPart>();
    EXPECT_EQ(part->scalarForCoefficientDic(nullptr, nullptr), nullptr);
    EXPECT_TRUE(log.containsText("does not implement scalarForCoefficientDic:argumentKey:"));
    part->clickedOnPoint(makePoint(1, 2));
    EXPECT_TRUE(log.containsText("overwrite clickedOnPoint"));
    // Unlike the other operations this one has a usable answer, the part itself, and logs the call
    // all the same.
    EXPECT_EQ(part->singlePart(), part.get());
    EXPECT_TRUE(log.containsText("singlePart called. This is strange"));
    // The answer is an empty string and not nil, so a parent can join its children's markup
    // without a check.
    EXPECT_EQ(part->mathml()->utf8(), "");
}
