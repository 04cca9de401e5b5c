// Connection kinds: what each offers the designer, its record and its own connector markup.

#include "Desivo/Controllers/UIFilesOwner.h"
#include "Desivo/DisplayGroups/UIDisplayGroup.h"
#include "Desivo/tests/FormTestSupport.h"

namespace {

// Exercises connections, which link an aspect of an owner to a target and, for many kinds, to a
// named outlet. A kind number selects the connection class, and that class decides the aspects,
// masks, observation and markup checked here. The helpers turn an array into comparable strings
// and build a connection that has neither owner nor target yet. Tests of markup and records
// therefore set a target and add the connection to an owner first, because both outputs take
// identifiers from those two controls.
std::vector<std::string> textsIn(const Array& texts)
{
    std::vector<std::string> result;
    for (const auto& text : texts)
        result.push_back(textOfValue(text.get()));
    return result;
}

// A null aspect or outlet is passed on as null, so a test can tell a missing text from a given
// one. The caller must still set the target and add the result to an owner where the tested call
// needs them.
Ref<UIConnection> connection(int kind, const char* aspect, const char* outlet = nullptr)
{
    auto made = UIConnection::createConnectionForKind(kind);
    made->setAspect(aspect ? String::withUTF8(aspect).get() : nullptr);
    made->setOutlet(outlet ? String::withUTF8(outlet).get() : nullptr);
    return made;
}

TEST(Connection, KindsNameTheirClassesInTableOrder)
{
    auto kinds = UIConnection::kinds();
    ASSERT_EQ(kinds->count(), 19u);
    // The table position is the kind number, and the name at that position must also form the
    // class name: position 13 holds "Outlet", so the class is UIOutletConnection. Turning the
    // number into its name and back must give the same number, which a duplicate name would break.
    for (int kind = 0; kind < 19; ++kind) {
        auto made = UIConnection::createConnectionForKind(kind);
        EXPECT_EQ(made->connectionKind(), kind);
        EXPECT_EQ(made->className(), "UI" + textOfValue(kinds->objectAtIndex(kind)) + "Connection");
        EXPECT_EQ(UIConnection::kindForString(UIConnection::stringForKind(kind).get()), kind);
    }
    LogCapture log;
    // The last valid kind is 18, so 19 is the first number past the table. It is logged and then
    // refused with an exception, as is asking the plain base class for its kind.
    EXPECT_THROW(UIConnection::classForKind(19), InternalInconsistencyException);
    EXPECT_TRUE(log.contains("classForKind 19 failed"));
    EXPECT_THROW(make<UIConnection>()->kind(), InternalInconsistencyException);
    EXPECT_TRUE(UIConnection::supportedConnectionKindsForComponentCarrier(nullptr)->isEmpty()) << "no kind accepts an owner unless the designer says so";
}

TEST(Connection, ActionsOfferOneArgumentAspectPerColon)
{
    // The number of colons in the outlet sets the number of arguments. A single argument is called
    // "argument" without a number; numbering from 1 starts with two, so "copy:to:" gives argument1
    // and argument2.
    struct Case {
        const char* outlet;
        std::vector<std::string> aspects;
    } cases[] = {
        {"close", {"action"}},
        {"print:", {"action", "argument"}},
        {"copy:to:", {"action", "argument1", "argument2"}},
    };
    for (const auto& [outlet, aspects] : cases) {
        auto action = connection(0, "action", outlet);
        EXPECT_EQ(textsIn(*action->aspectsForConnections({action})), aspects) << outlet;
    }
    // The count is read from the action's outlet, not from the argument connections present, so an
    // argument on its own still gives 0.
    EXPECT_EQ(UIActionConnection::numberOfArgumentsForConnections({connection(0, "argument")}), 0) << "no action connection";
}

TEST(Connection, ValidatingDropsArgumentsTheActionNoLongerTakes)
{
    auto button = make<UIController>();
    // "print:" takes one argument, whose aspect is the unnumbered "argument", so argument1 and
    // argument2 have to go. The value connection called "argumentless" must stay, which shows that
    // an aspect merely beginning with "argument" is not enough to be dropped.
    auto action = connection(0, "action", "print:");
    for (const auto& made : {action, connection(0, "argument1", "first"), connection(0, "argument2", "second"), connection(0, "argument", "kept"),
             connection(1, "argumentless", "value")})
        button->addConnection(made.get());
    // Fetched before validating, because afterwards index 1 is the kept "argument". The variable
    // lets the test check that removal also cleared the link back to the owner.
    auto dropped = button->connections()[1];
    button->validateConnections();
    std::vector<std::string> left;
    for (const auto& kept : button->connections())
        left.push_back(textOfValue(kept->aspect()));
    EXPECT_EQ(left, (std::vector<std::string> {"action", "argument", "argumentless"}));
    EXPECT_EQ(dropped->owner(), nullptr);
}

TEST(Connection, MasksTellWhichOutletsFitAnAspect)
{
    // A mask depends on both kind and aspect. Kind 0 answers 2 for "action" but 24 for
    // "argument1", and "enabled" on kind 8 sets no bit at all.
    EXPECT_EQ(connection(8, nullptr)->maskForAspect("selectedObject"_s.get()), 20u);
    EXPECT_EQ(connection(8, nullptr)->maskForAspect("enabled"_s.get()), 0u);
    EXPECT_EQ(connection(0, nullptr)->maskForAspect("action"_s.get()), 2u);
    EXPECT_EQ(connection(0, nullptr)->maskForAspect("argument1"_s.get()), 24u);
    EXPECT_EQ(connection(17, nullptr)->maskForAspect("titles"_s.get()), 88u);
    EXPECT_TRUE(connection(3, nullptr)->isDirectAspect("displayGroup"_s.get()));
    EXPECT_FALSE(connection(1, nullptr)->isDirectAspect("value"_s.get()));
    EXPECT_EQ(textOfValue(connection(16, nullptr)->classForAspect("anchor1"_s.get()).get()), "DisplayGroupCarrier");
    EXPECT_FALSE(connection(15, nullptr)->classForAspect("anchor"_s.get()));

    // Value, enabled, table, outline, container and upload connections observe their control.
    const std::vector<std::pair<const char*, bool>> observed {{"value", false}, {"value", true}, {"enabled", true}, {"displayGroup", true},
        {"displayGroup", true}, {"handler", false}, {"displayGroup", true}, {"parent", false}, {"titles", false}, {"value", false}, {"value", false},
        {"text", false}, {"value", false}, {"key", false}, {"matchKey1", false}, {"anchor", false}, {"anchor1", false}, {"titles", false}, {"data", true}};
    // The position in the list is the kind number. The assertion stops the test on a wrong count,
    // since the loop below would otherwise read past the end of a shorter list.
    ASSERT_EQ(observed.size(), 19u);
    for (int kind = 0; kind < 19; ++kind)
        EXPECT_EQ(connection(kind, observed[kind].first)->needsControlDidChangeObservation(), observed[kind].second) << kind;
}

TEST(Connection, OwnMarkupOfTheKindsEscapesEveryText)
{
    auto owner = make<UIController>();
    owner->setIdentifier(4);
    // Only the owner gets a prefix, so the expected source is "p_4" while the target stays a bare
    // "3".
    owner->setFormPrefix("p"_s.get());
    auto target = make<UIDisplayGroup>();
    target->setIdentifier(3);
    // The kind decides the tag and where the outlet goes: into "action" for kind 0, into "key" for
    // kinds such as 1 and 2. Kind 5 has no outlet and writes no key, and kind 13 writes its aspect
    // as the key, passing over the outlet "ignored". The last row puts quotes and angle brackets
    // into the outlet, which must remain text inside the attribute instead of ending it.
    struct Case {
        int kind;
        const char* aspect;
        const char* outlet;
        const char* markup;
    } cases[] = {
        {0, "action", "save:", R"(<action source="p_4" target="3" action="save:"/>)"},
        {1, "value", "name", R"(<value source="p_4" target="3" key="name"/>)"},
        {2, "enabled", "@count", R"(<enabled source="p_4" target="3" key="@count"/>)"},
        {5, "handler", nullptr, R"(<dragHandler source="p_4" target="3"/>)"},
        {9, "value", "done", R"(<value source="p_4" target="3" key="done"/>)"},
        {10, "value", "choice", R"(<value source="p_4" target="3" key="choice"/>)"},
        {11, "text", "note", R"(<value source="p_4" target="3" key="note"/>)"},
        {12, "value", "picture", R"(<image source="p_4" target="3" key="picture"/>)"},
        {13, "lines", "ignored", R"(<outlet source="p_4" target="3" key="lines"/>)"},
        {1, "value", "a\"/><x y='1' & <z>", R"(<value source="p_4" target="3" key="a&quot;/&gt;&lt;x y=&apos;1&apos; &amp; &lt;z&gt;"/>)"},
    };
    for (const auto& [kind, aspect, outlet, markup] : cases) {
        auto made = connection(kind, aspect, outlet);
        made->setTarget(target.get());
        owner->addConnection(made.get());
        EXPECT_EQ(textOfValue(made->markup().get()), markup) << kind;
    }
    auto relinked = connection(1, "value", "name");
    relinked->setTarget(target.get());
    // The alternative identifier takes the place of the target's own in the markup: "0" is written
    // although the target is still control 3.
    relinked->setAlternativeTargetIdent("0"_s.get());
    owner->addConnection(relinked.get());
    EXPECT_EQ(textOfValue(relinked->markup().get()), R"(<value source="p_4" target="0" key="name"/>)");

    EXPECT_FALSE(connection(7, "parent", "lines")->markup()) << "the display group writes the master-detail link";
    LogCapture log;
    // Kind 8 supplies no markup itself, so the request is answered with null and a log line asking
    // for an override.
    EXPECT_FALSE(connection(8, "titles")->markup());
    EXPECT_TRUE(log.containsText("Please override markup in"));
}

TEST(Connection, RecordsNameOwnerByIdentifierAndTargetByPrefixedText)
{
    auto owner = make<UIController>();
    owner->setIdentifier(4);
    owner->setFormPrefix("p"_s.get());
    auto target = make<UIDisplayGroup>();
    target->setIdentifier(3);
    // Different prefixes on the two controls show which one is written: the owner appears as plain
    // 4, the target as q_3. The outlet was never set, so the record has no outlet entry.
    target->setFormPrefix("q"_s.get());
    auto made = connection(13, "group");
    made->setTarget(target.get());
    owner->addConnection(made.get());
    EXPECT_EQ(textOfValue(made->propertyList().get()), textOfValue(description("{ kind = Outlet; owner = 4; target = q_3; aspect = group; }").get()));

    LogCapture log;
    // Neither owner nor target is set here. The record is still made, without those two entries,
    // and the missing target is logged.
    auto untargeted = connection(1, "value", "name");
    EXPECT_EQ(textOfValue(untargeted->propertyList().get()), textOfValue(description("{ kind = Value; aspect = value; outlet = name; }").get()));
    EXPECT_TRUE(log.contains("Tried to create propertylist for connection without target!!! <========="));

    // The controls must be in the form before the connection is read, because the record names
    // them only by text. "NSOwner" finds the files owner and 1 finds the controller.
    auto form = UIForm::formWithPropertyList(*description("{ filesOwner = { identifier = -2; }; controllers = ({ identifier = 1; }); }"));
    auto bound = UIConnection::connectionForPropertyList(*description("{ kind = Outlet; owner = 1; target = NSOwner; aspect = owner; }"), *form);
    ASSERT_TRUE(bound);
    EXPECT_EQ(bound->target(), static_cast<UIControl*>(form->filesOwner()));
    EXPECT_EQ(bound->owner(), static_cast<UIComponent*>(form->controllerForIdentifier(1)));
    // A missing control and an unknown kind are handled differently: owner 9 is not in the form
    // and gives null, so a caller must check the result, while the kind "Wire" throws.
    EXPECT_FALSE(UIConnection::connectionForPropertyList(*description("{ kind = Outlet; owner = 9; target = 1; aspect = lost; }"), *form));
    EXPECT_THROW(UIConnection::connectionForPropertyList(*description("{ kind = Wire; owner = 1; target = 1; }"), *form), InternalInconsistencyException);
}

// A form record from the database may name the files owner as owner without a files-owner record:
// the form makes its files owner, which keeps the connection (it was made on a stand-in that was
// freed while the connection was added to it).
TEST(Connection, AFilesOwnerConnectionWithoutItsRecordIsKeptByTheFormsFilesOwner)
{
    // The connection names owner -2, but the record has no filesOwner entry, so the form has to
    // supply that control while reading.
    auto form = UIForm::formWithPropertyList(*description(R"({
        displayGroups = ({ identifier = 1; entityName = Test_Article; });
        connections = ({ kind = Outlet; owner = -2; target = 1; aspect = articles; });
    })"));
    ASSERT_TRUE(form->filesOwner());
    ASSERT_EQ(form->filesOwner()->connections().size(), 1U);
    EXPECT_EQ(form->filesOwner()->connections()[0]->target(), static_cast<UIControl*>(form->displayGroupForIdentifier(1)));
    // The summary reads owner, target, aspect. It is taken from the form's written record, so the
    // connection must survive saving as well as reading.
    EXPECT_EQ(connectionSummary(*form->propertyList()), (std::vector<std::string> {"-2>1:articles"}));
}

} // namespace
