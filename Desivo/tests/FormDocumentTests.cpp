// Reading and writing whole form descriptions: the checked-in fixtures, the form-level keys, the
// form table of the reading thread and the limits on what a description can make the reader do.

#include "Desivo/Components/UIElement.h"
#include "Desivo/Controllers/UIFilesOwner.h"
#include "Desivo/Controllers/UISubForm.h"
#include "Desivo/DisplayGroups/UIDisplayGroup.h"
#include "Desivo/tests/FormTestSupport.h"
#include "Entavo/tests/ChannelTestSupport.h"

#include <limits>
#include <map>
#include <set>
#include <thread>

namespace {

// Answers the first connection with the given aspect, passing over those that have none, or null
// if nothing matches. The tests use the result at once, so they rely on the description having
// that connection.
UIConnection* connectionWithAspect(const UIComponent& component, const char* aspect)
{
    for (const auto& connection : component.connections())
        if (connection->aspect() && connection->aspect()->isEqualToASCII(aspect))
            return connection.get();
    return nullptr;
}

// Works for display groups, controllers and sub-forms alike and keeps the order of the list it is
// given, so a comparison also checks that order.
std::vector<int32_t> identifiersOf(const auto& parts)
{
    std::vector<int32_t> identifiers;
    for (auto* part : parts)
        identifiers.push_back(part->identifierValue());
    return identifiers;
}

// Regenerate deliberately: TESSARINE_REGENERATE_GOLDEN=1 bin/DesivoTests --gtest_filter='FormDocument.Fixture*'
TEST(FormDocument, FixtureReadsWithNestedPrefixesAndWritesInTheStatedOrder)
{
    auto form = UIForm::formWithPropertyList(*fixtureDescription("Order.smib"));
    EXPECT_TRUE(UIForm::shouldKillFormDic()) << "the form table lives only as long as the outermost read";

    // The anchor is kept apart from the other display groups: group 1 is found here and is missing
    // from the list below.
    ASSERT_TRUE(form->anchorDisplayGroup());
    EXPECT_EQ(form->anchorDisplayGroup()->identifierValue(), 1);
    EXPECT_EQ(identifiersOf(form->displayGroups()), (std::vector<int32_t> {2}));
    EXPECT_EQ(identifiersOf(form->controllers()), (std::vector<int32_t> {4}));
    EXPECT_EQ(identifiersOf(form->subForms()), (std::vector<int32_t> {5, 7}));
    ASSERT_TRUE(form->filesOwner());
    EXPECT_EQ(form->size(), makeSize(300, 200));
    EXPECT_TRUE(form->isWebForm());
    EXPECT_FALSE(form->isFormEdited());
    // The counter is one past the largest identifier of the form's own parts, which is sub-form 7.
    // Nested forms number their parts themselves and do not count.
    EXPECT_EQ(form->componentCounter(), 8);

    // Sub-form 5 embeds the form lines, whose sub-form 6 embeds notes. These are plain pointers
    // into the outer form, which has to stay alive while they are used.
    UIForm* lines = form->subFormForIdentifier(5)->form();
    UIForm* notes = lines->subFormForIdentifier(6)->form();
    EXPECT_EQ(form->subFormForIdentifier(7)->form(), nullptr) << "a sub-form named by identifier embeds no form";
    EXPECT_EQ(textOfValue(lines->formPrefix()), "lines");
    EXPECT_EQ(textOfValue(notes->formPrefix()), "notes");
    EXPECT_TRUE(lines->suppressMargin());
    EXPECT_TRUE(form->subFormForIdentifier(5)->suppressMargin()) << "taken from the embedded form";

    // Targets written as "<prefix>_<identifier>" reach the parts of the nested forms.
    auto* controller = form->controllerForIdentifier(4);
    EXPECT_EQ(connectionWithAspect(*controller, "action")->target(), form->filesOwner());
    // Both nested forms have a display group 3. Only the prefix in lines_3 and notes_3 tells the
    // two targets apart.
    EXPECT_EQ(connectionWithAspect(*controller, "linesGroup")->target(), lines->displayGroupForIdentifier(3));
    EXPECT_EQ(connectionWithAspect(*controller, "notesGroup")->target(), notes->displayGroupForIdentifier(3));
    EXPECT_EQ(connectionWithAspect(*form->subFormForIdentifier(5), "value")->target(), lines->controllerForIdentifier(4));
    // Targets resolve outwards as well: a group of the innermost form points to a group of the
    // form around it.
    EXPECT_EQ(connectionWithAspect(*notes->displayGroupForIdentifier(3), "linesGroup")->target(), lines->displayGroupForIdentifier(3));
    EXPECT_TRUE(connectionWithAspect(*notes->displayGroupForIdentifier(3), "owner")->target()->isFilesOwner());
    EXPECT_EQ(as<UIMasterDetailConnection>(connectionWithAspect(*form->displayGroupForIdentifier(2), "parent"))->target(), form->anchorDisplayGroup());

    auto written = form->propertyList();
    // Each entry reads owner, target and aspect. A target in a nested form carries that form's
    // prefix, and the connections owned by nested parts are missing here because they belong to
    // the nested records.
    EXPECT_EQ(connectionSummary(*written), (std::vector<std::string> {"-2>4:controller", "2>1:parent", "4>NSOwner:action", "4>lines_3:linesGroup",
                                               "4>notes_3:notesGroup", "5>1:anchor", "5>lines_4:value"}));
    expectGoldenText(PropertyList::openStepText(written.get())->utf8(), "Order.written.smib");

    // Reading what was written and writing it again must change nothing, so nothing is lost or
    // added on the way.
    auto again = UIForm::formWithPropertyList(*written);
    EXPECT_TRUE(UIForm::shouldKillFormDic());
    EXPECT_TRUE(isEqual(again->propertyList(), written)) << textOfValue(again->propertyList().get());
}

TEST(FormDocument, FixtureReadsTheSameThroughAWrittenFileAndAsXMLWithNumbers)
{
    auto written = UIForm::formWithPropertyList(*fixtureDescription("Order.smib"))->propertyList();

    ScratchFolder folder;
    auto file = folder / "Order.smib";
    // The file must exist before it is read back, so a failed write ends the test here.
    ASSERT_TRUE(PropertyList::openStepText(written.get())->writeToFile(*file, true, StringEncoding::UTF8));
    auto fromFile = UIForm::formWithPropertyList(*descriptionInFile(file->utf8()));
    EXPECT_TRUE(isEqual(fromFile->propertyList(), written));

    auto withNumbers = fixtureDescription("OrderWithNumbers.smib");
    // Without numbers in the fixture the comparison below would prove nothing about reading them,
    // so this is checked first.
    ASSERT_TRUE(as<Number>(withNumbers->objectForKey("componentCounter"))) << "the XML fixture stores numbers";
    auto fromNumbers = UIForm::formWithPropertyList(*withNumbers);
    // Sort keys are kept as they were read, so their numbers stay numbers until a writer makes texts of them.
    EXPECT_EQ(PropertyList::openStepText(fromNumbers->propertyList().get())->utf8(), PropertyList::openStepText(written.get())->utf8());
    EXPECT_TRUE(UIForm::shouldKillFormDic());
}

// A form shown (its markup made, which prefixes the parts of nested forms) and then saved reads
// back as it was saved: the anchor of a nested form is prefixed like its other parts, as reading
// the saved prefix does, and a tab page without its form record gets the form an empty record
// reads as.
TEST(FormDocument, AShownFormSavedAndReadAgainSavesTheSameText)
{
    for (const char* fixture : {"markup/SubFormInTabPage.smib", "markup/TabViewWithBoxes.smib"}) {
        auto form = UIForm::formWithPropertyList(*fixtureDescription(fixture));
        // The returned markup is not needed. The call is made for what it does to the form, and it
        // has to come before the form is saved.
        form->markup();
        auto saved = PropertyList::openStepText(form->propertyList().get());
        auto reopened = UIForm::formWithPropertyList(*as<Dictionary>(PropertyList::propertyListFromString(*saved)));
        EXPECT_EQ(PropertyList::openStepText(reopened->propertyList().get())->utf8(), saved->utf8()) << fixture;
    }
}

// Descriptions that read back otherwise once written: a sub-form without its form record now
// reads as one with an empty record (its form's counter was 0 first and 1 after a second
// reading); two elements of one identifier, which left a box holding an element the form no
// longer listed, are refused with the identifier, and so is an element listed by two boxes, or
// twice by one, which was written in the last box that listed it.
TEST(FormDocument, DescriptionsReadAsTheyAreWrittenOrAreRefused)
{
    // The sub-form has an identifier and a title but no form record. The first saved text must
    // already hold what a second reading would produce.
    auto withSubForm = UIForm::formWithPropertyList(*description("{ identifier = F-1; subForms = ({ identifier = 2; title = Lines; }); }"));
    auto saved = PropertyList::openStepText(withSubForm->propertyList().get());
    auto reopened = UIForm::formWithPropertyList(*as<Dictionary>(PropertyList::propertyListFromString(*saved)));
    EXPECT_EQ(PropertyList::openStepText(reopened->propertyList().get())->utf8(), saved->utf8());

    // The exception is caught by hand because its message is checked too. If nothing is thrown,
    // the line after the call reports the failure.
    try {
        UIForm::formWithPropertyList(*description("{ identifier = F-2; name = Twice; elements = ("
                                                  "{ identifier = 1; kind = Value; }, { identifier = 2; kind = Box; elements = (1); },"
                                                  "{ identifier = 1; kind = Box; }); }"));
        ADD_FAILURE() << "the description was read";
    } catch (const InvalidArgumentException& refused) {
        EXPECT_NE(refused.reason().utf8().find("has two elements of the identifier 1; it is not read"), std::string::npos) << refused.reason().utf8();
    }

    // The three lists put element 1 in two separate boxes, in a box and in the box that holds it,
    // and twice in a single box. All of them are refused with the same message, although the last
    // involves only one box.
    for (const char* boxes : {"{ identifier = 2; kind = Box; elements = (1); }, { identifier = 3; kind = Box; elements = (1); }",
             "{ identifier = 2; kind = Box; elements = (1); }, { identifier = 3; kind = Box; elements = (2, 1); }",
             "{ identifier = 2; kind = Box; elements = (1, 1); }"}) {
        // The message does not tell the three cases apart, so a failure is reported with the box
        // list that caused it.
        SCOPED_TRACE(boxes);
        try {
            UIForm::formWithPropertyList(
                *description((std::string("{ identifier = F-3; name = Shared; elements = ({ identifier = 1; kind = Value; }, ") + boxes + "); }").c_str()));
            ADD_FAILURE() << "the description was read";
        } catch (const InvalidArgumentException& refused) {
            EXPECT_NE(refused.reason().utf8().find("lists the element 1 in two boxes; it is not read"), std::string::npos) << refused.reason().utf8();
        }
    }
}

TEST(FormDocument, SizeTextsOfOtherShapesGiveTheDefaultSize)
{
    // A size needs exactly two numbers joined by a comma. One number or three give 350 by 250, and
    // fractions such as 12.25 are kept.
    struct Case {
        const char* size;
        Size expected;
    } cases[] = {{"300,200", makeSize(300, 200)}, {"300", makeSize(350, 250)}, {"1,2,3", makeSize(350, 250)}, {"12.25,7.5", makeSize(12.25, 7.5)}};
    for (const auto& [size, expected] : cases) {
        // The size is put into the dictionary directly, so its comma never passes through the
        // property list parser.
        auto record = MutableDictionary::dictionary();
        record->setObjectForKey(String::withUTF8(size).get(), "size");
        EXPECT_EQ(UIForm::formWithPropertyList(*record)->size(), expected) << size;
    }
}

TEST(FormDocument, ADescriptionWithoutIdentifierGetsANewOneAndIsMarkedEdited)
{
    // Both descriptions are equal, so different identifiers show that the new one is not derived
    // from the contents.
    auto first = UIForm::formWithPropertyList(*description("{ name = Plain; }"));
    auto second = UIForm::formWithPropertyList(*description("{ name = Plain; }"));
    ASSERT_TRUE(first->identifier());
    EXPECT_FALSE(isEqual(first->identifier(), second->identifier()));
    EXPECT_TRUE(first->isFormEdited());

    // A form that brings its identifier keeps it and is not marked as edited.
    auto named = UIForm::formWithPropertyList(*description("{ identifier = F-1; }"));
    EXPECT_EQ(textOfValue(named->identifier()), "F-1");
    EXPECT_FALSE(named->isFormEdited());
}

TEST(FormDocument, TheCounterFollowsTheLargestIdentifierWhateverTheDescriptionSays)
{
    // The stated counter of 3 is ignored. The largest identifier is 40, that of the anchor, so the
    // counter becomes 41 even though the ordinary display group only reaches 12.
    auto form = UIForm::formWithPropertyList(*description(
        "{ componentCounter = 3; anchorDisplayGroup = { identifier = 40; entityName = A; }; displayGroups = ({ identifier = 12; }); "
        "controllers = ({ identifier = 7; }); filesOwner = { identifier = -2; }; }"));
    EXPECT_EQ(form->componentCounter(), 41);
    // An added part takes the counter's current value, and the counter then moves on by one.
    auto added = make<UIController>();
    form->addControl(added.get());
    EXPECT_EQ(added->identifierValue(), 41);
    EXPECT_EQ(form->componentCounter(), 42);

    // Without any parts the counter of a form just read is 1, whatever the description states.
    // Emptying a form sets it to 0 instead, so the two states differ.
    EXPECT_EQ(UIForm::formWithPropertyList(*description("{ componentCounter = 99; }"))->componentCounter(), 1);
    form->removeAllItems();
    EXPECT_EQ(form->componentCounter(), 0);
    EXPECT_TRUE(form->filesOwner()) << "removeAllItems keeps the files owner";
}

TEST(FormDocument, SettingThePropertyListKeepsAnExistingFilesOwner)
{
    auto form = make<UIForm>();
    // The owner is created and named before the description is applied. The one in the record is
    // then passed over as a whole, including its class name, while the rest of the description,
    // such as the controller, is still read.
    auto* owner = form->filesOwnerCreateIfNotExists(true);
    owner->setClassName("Kept"_s.get());
    form->setPropertyList(*description("{ filesOwner = { identifier = -2; className = Ignored; }; controllers = ({ identifier = 1; }); }"));
    EXPECT_EQ(form->filesOwner(), owner);
    EXPECT_EQ(textOfValue(form->filesOwner()->bareClassName()), "Kept");
    EXPECT_EQ(form->numberOfControllers(), 1u);
}

TEST(FormDocument, AConnectionWithAnUnresolvableTargetIsDroppedAndTheRestRead)
{
    LogCapture log;
    // Group 2 owns three connections. The first targets an identifier the form does not have, the
    // second a prefix no form has, and the third an existing group. Only the third survives.
    auto form = UIForm::formWithPropertyList(*description(
        "{ name = Broken; displayGroups = ({ identifier = 1; entityName = A; }, { identifier = 2; }); "
        "connections = ({ kind = Outlet; owner = 2; target = 9; aspect = lost; }, { kind = Outlet; owner = 2; target = ghost_1; aspect = lost; }, "
        "{ kind = MasterDetail; owner = 2; target = 1; aspect = parent; outlet = lines; }); }"));
    auto* detail = form->displayGroupForIdentifier(2);
    // Stops the test unless exactly one connection is left, since the next line reads the first
    // entry.
    ASSERT_EQ(detail->connections().size(), 1u);
    EXPECT_EQ(detail->connections()[0]->target(), form->displayGroupForIdentifier(1));
    EXPECT_TRUE(log.contains("Warning: Could not determine control for identifier 9"));
    EXPECT_TRUE(log.contains("Warning: No targetedForm for formPrefix ghost"));
    // The form is named once for each dropped connection, which makes two lines here.
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "Ups.....! form Broken"), 2);
    EXPECT_TRUE(log.containsText("connectionDic {"));
}

TEST(FormDocument, TheFormTableIsEmptyAfterAReadThatRaised)
{
    // The unknown kind Gauge stands in the nested form, so the exception passes through two reads,
    // the inner and the outer. The table has to be cleared on that way out too, or the prefix
    // inner would still be found.
    auto broken = description(
        "{ subForms = ({ identifier = 1; form = { formPrefix = inner; displayGroups = ({ identifier = 3; }); elements = ({ identifier = 4; kind = Gauge; }); }; }); }");
    LogCapture log;
    EXPECT_THROW(UIForm::formWithPropertyList(*broken), InternalInconsistencyException);
    EXPECT_TRUE(log.contains("kindForString Gauge -1 failed"));
    EXPECT_TRUE(UIForm::shouldKillFormDic());
    EXPECT_FALSE(UIForm::formForFormPrefix("inner"_s.get()));
}

TEST(FormDocument, EachThreadReadsWithAFormTableOfItsOwn)
{
    auto elsewhere = make<UIForm>();
    // Files an unrelated form under lines, a prefix the fixture uses itself. With a shared table
    // the thread would find this form, or its own read would replace it.
    UIForm::setFormForFormPrefix(elsewhere.get(), "lines"_s.get());
    // Starts as true so that the expectation fails if the thread never sets it.
    bool threadSawOtherTable = true;
    Ref<Dictionary> writtenOnThread;
    std::thread reader([&] {
        threadSawOtherTable = UIForm::formForFormPrefix("lines"_s.get()) != nullptr;
        writtenOnThread = UIForm::formWithPropertyList(*fixtureDescription("Order.smib"))->propertyList();
    });
    // The thread writes to local variables through references, so it must have ended before they
    // are checked.
    reader.join();
    EXPECT_FALSE(threadSawOtherTable);
    EXPECT_EQ(UIForm::formForFormPrefix("lines"_s.get()), elsewhere.get()) << "the thread's read left this thread's table alone";
    // This entry was filed by hand and no read on this thread has cleared it. Left in place, it
    // would still be there for the tests that follow.
    UIForm::killFormDic();
    // An unresolved target would have dropped its connection, so the full count of the seven in
    // the fixture shows that none was lost.
    EXPECT_EQ(connectionSummary(*writtenOnThread).size(), 7u) << "every prefixed target resolved on the reading thread";
}

// A description whose forms nest `depth` deep: each form holds one sub-form embedding the next.
Ref<Dictionary> nestedDescription(int depth)
{
    // Built from the inside out: the loop wraps the current form depth - 1 times, so a depth of 1
    // gives the innermost form alone. Only that one has an identifier, by which a test can tell
    // that it arrived at the bottom.
    Ref<MutableDictionary> innermost = MutableDictionary::dictionary();
    innermost->setObjectForKey("F-INNERMOST"_s.get(), "identifier");
    Ref<MutableDictionary> current = innermost;
    for (int level = 1; level < depth; ++level) {
        auto subForm = MutableDictionary::dictionary();
        subForm->setObjectForKey("1"_s.get(), "identifier");
        subForm->setObjectForKey(current.get(), "form");
        auto holder = MutableDictionary::dictionary();
        holder->setObjectForKey(Array::withObjects({subForm}).get(), "subForms");
        current = holder;
    }
    return current;
}

TEST(FormDocument, NestingBeyondTheLimitIsRefusedWithAMessage)
{
    // Exactly the maximum is still read. Going down through the first sub-form 63 times reaches
    // the innermost form, which proves that no level was cut off.
    auto deepest = UIForm::formWithPropertyList(*nestedDescription(UIForm::maximumNesting));
    UIForm* form = deepest.get();
    for (int level = 1; level < UIForm::maximumNesting; ++level)
        form = form->subForms().at(0)->form();
    EXPECT_EQ(textOfValue(form->identifier()), "F-INNERMOST");

    try {
        UIForm::formWithPropertyList(*nestedDescription(UIForm::maximumNesting + 1));
        ADD_FAILURE() << "a description nested too deep was read";
    } catch (const InvalidArgumentException& refused) {
        // The limit is written out as 64 in this text, so a change of maximumNesting has to be
        // made here too.
        EXPECT_NE(refused.reason().utf8().find("nest deeper than 64 forms"), std::string::npos) << refused.reason().utf8();
    }
    EXPECT_TRUE(UIForm::shouldKillFormDic());
}

TEST(FormDocument, IdentifiersThatAreNo32BitIntegersSkipTheirRecords)
{
    LogCapture log;
    // An identifier must be a whole number in its entire text: trailing letters and a leading
    // space are both refused. 4294967297 is one more than 2 to the power of 32 and would become 1
    // if cut to 32 bits. Negative numbers and the largest 32-bit value are accepted.
    auto form = UIForm::formWithPropertyList(*description(
        "{ displayGroups = ({ identifier = 12abc; }, { identifier = 4294967297; }, { identifier = \" 5\"; }, { identifier = 2147483647; }, { identifier = -3; }); "
        "controllers = ({ identifier = x; }); }"));
    // The groups come in the order of their identifiers, not in that of the description, where -3
    // stands last.
    EXPECT_EQ(identifiersOf(form->displayGroups()), (std::vector<int32_t> {-3, std::numeric_limits<int32_t>::max()}));
    EXPECT_EQ(form->numberOfControllers(), 0u);
    EXPECT_TRUE(log.contains("Identifier 12abc is no 32-bit integer: the UIDisplayGroup record is skipped"));
    EXPECT_TRUE(log.contains("Identifier x is no 32-bit integer: the UIController record is skipped"));

    // The counter is 2147483648 here and needs more than 32 bits. No identifier is left for a new
    // part, so adding one is refused and the form keeps its two groups.
    EXPECT_EQ(form->componentCounter(), int64_t {std::numeric_limits<int32_t>::max()} + 1) << "the counter does not wrap";
    EXPECT_THROW(form->addControl(make<UIDisplayGroup>().get()), InvalidArgumentException);
    EXPECT_EQ(form->numberOfDisplayGroups(), 2u);
}

TEST(FormDocument, PartsAreFiledByKindAndRemovedWithTheConnectionsToThem)
{
    auto form = UIForm::formWithPropertyList(*description(
        "{ anchorDisplayGroup = { identifier = 0; entityName = A; }; displayGroups = ({ identifier = 1; }); controllers = ({ identifier = 2; }); "
        "subForms = ({ identifier = 3; }); connections = ({ kind = Outlet; owner = 2; target = 1; aspect = group; }, "
        "{ kind = SubForm; owner = 3; target = 1; aspect = anchor; }, { kind = Outlet; owner = 2; target = 0; aspect = anchor; }); }"));
    // Identifier 0 is an ordinary one and finds the anchor. The negative ones are reserved: -1
    // stands for the editing context and -2 for the files owner.
    EXPECT_EQ(form->controlForIdentifier(0).get(), form->anchorDisplayGroup());
    EXPECT_TRUE(form->controlForIdentifier(-1)->isEditingContext());
    EXPECT_TRUE(as<UIFilesOwner>(form->controlForIdentifier(-2).get())) << "a stand-alone files owner without one in the form";
    // The editing context is not filed among the form's parts, so there is nothing to remove.
    EXPECT_FALSE(form->removeControl(UIControl::editingContext().get()));

    // Removing group 1 also removes the connections other parts have to it. Controller 2 had two
    // and keeps the one to the anchor, while sub-form 3 had only the one and is left with none.
    EXPECT_TRUE(form->removeControl(form->displayGroupForIdentifier(1)));
    EXPECT_EQ(form->numberOfDisplayGroups(), 0u);
    EXPECT_EQ(form->controllerForIdentifier(2)->connections().size(), 1u);
    EXPECT_TRUE(form->subFormForIdentifier(3)->connections().empty());

    bool created = false;
    // The anchor already has the entity A, so it is answered as it is and nothing is created.
    EXPECT_EQ(form->anchorDisplayGroupForEntityNamed("A"_s.get(), &created), form->anchorDisplayGroup());
    EXPECT_FALSE(created);
    // Another entity makes a new anchor in place of the old one. It takes the identifier 4, one
    // past the largest in the description, which was 3.
    auto* replaced = form->anchorDisplayGroupForEntityNamed("B"_s.get(), &created);
    EXPECT_TRUE(created);
    EXPECT_EQ(textOfValue(replaced->title()), "B");
    EXPECT_EQ(replaced->identifierValue(), 4);
}

// Each element's box by identifier (0 for none), over the kinds of the form's elements.
std::map<int32_t, int32_t> boxOfEachElement(const UIForm& form)
{
    std::map<int32_t, int32_t> boxes;
    for (auto* element : form.elements())
        boxes[element->identifierValue()] = element->foundation() ? element->foundation()->identifierValue() : 0;
    return boxes;
}

TEST(FormDocument, EveryElementKindComesBackInItsBox)
{
    // Boxes 1 to 4 hold each other (1 holds 2, which holds 3) and the twenty kinds, all with higher identifiers.
    auto form = UIForm::formWithPropertyList(*fixtureDescription("AllKinds.smib"));
    // A set keeps each kind once, so its size is the number of different kinds, however many
    // elements share one.
    std::set<int> kinds;
    for (auto* element : form->elements())
        kinds.insert(element->kind());
    EXPECT_EQ(kinds.size(), 20u);
    auto boxes = boxOfEachElement(*form);
    // The index operator adds an entry of 0 for an identifier the form does not have. Such an
    // entry would also be counted as an element without a box below.
    EXPECT_EQ(boxes[3], 2);
    EXPECT_EQ(boxes[13], 3);
    EXPECT_EQ(boxes[2], 1);
    EXPECT_EQ(std::count_if(boxes.begin(), boxes.end(), [](const auto& entry) { return entry.second == 0; }), 1) << "only the master box";

    auto written = form->propertyList();
    std::vector<int32_t> boxOrder;
    for (const auto& entry : *as<Array>(written->objectForKey("elements")))
        if (textOfValue(as<Dictionary>(entry.get())->objectForKey("kind")) == "Box")
            boxOrder.push_back(std::stoi(textOfValue(as<Dictionary>(entry.get())->objectForKey("identifier"))));
    EXPECT_EQ(boxOrder, (std::vector<int32_t> {3, 2, 4, 1})) << "every box after the boxes it holds";

    // The second reading has to give the same boxes and the same text, so the changed order of the
    // elements must not affect which box holds which.
    auto again = UIForm::formWithPropertyList(*written);
    EXPECT_EQ(boxOfEachElement(*again), boxes);
    EXPECT_EQ(textOfValue(again->propertyList().get()), textOfValue(written.get()));
}

} // namespace
