/*
 * Loads short markup texts and checks what the resulting carrier answers: objects and tags by
 * name, the file's owner, windows, forwarded events and shutdown. Most tests wrap their instances
 * with objectsDocument, pass the text to loadText and then query the carrier by id. Where the
 * order of events matters, a SpyLog is built before the load, because the spies report to
 * whichever log is current when something happens to them. The window test builds its carrier and
 * tags by hand, and the last test runs in a process of its own.
 */
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Markup/GSMarkupDocument.h"
#include "Facetta/Markup/GSMarkupTagTable.h"
#include "Facetta/Markup/GSMarkupLoading.h"
#include "Facetta/Markup/GSMarkupMadeObject.h"
#include "Facetta/Markup/GSMarkupTagObject.h"
#include "Facetta/tests/MarkupSpyTestSupport.h"
#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <typeinfo>
#include <vector>

namespace {

// A null owner, table or anchor is passed on as it is, so a test names only the parts whose effect
// it checks.
Ref<GSMarkupCarrier> loadText(const std::string& markup, Object* owner, const Dictionary* table = nullptr, Object* anchor = nullptr)
{
    return loadGSMarkupFromStringTableAnchorObject(*String::withUTF8(markup), owner, table, anchor);
}

// Callers pass the result as a temporary with get(); it lives until the end of the full
// expression, which covers the whole load.
Ref<Dictionary> tableWith(std::initializer_list<std::pair<const char*, Object*>> entries)
{
    auto table = MutableDictionary::dictionary();
    for (const auto& [name, object] : entries)
        table->setObjectForKey(object, name);
    return table;
}

// Built during static initialization by a function of another source file. That works in any
// initialization order because objectsDocument uses nothing but its arguments and literals.
const std::string spyDocument = objectsDocument(R"(<instance id="spy" instanceOf="Spy"/>)");

// Adopters placed otherwise than Spy: behind another base with a table of its own, and a subclass
// that declares no class of its own (as a subclass without one of a quiet object).
struct Padding {
    // The virtual destructor gives this base a table pointer. With 8-byte pointers and doubles it
    // takes 8 + 3 * 8 = 32 bytes, so in PaddedSpy the Object part does not lie at the start of the
    // whole object.
    virtual ~Padding() = default;
    double values[3] {};
};
// The order of the bases matters: Padding must stay first, or the Object part would move to the
// front and the case would be the same as Spy.
class PaddedSpy : public Padding, public Object, public GSMarkupMadeObject {};
class SpyWithoutClass : public Spy {};
class QuietWithoutClass : public QuietSpy {};

} // namespace

// Whether an object adopts the made-object protocol, and where it lies, is kept per type: each
// object is answered as the cast answers it, also when its type is asked again.
TEST(MarkupCarrier, MadeObjectsAreFoundAsTheCastFindsThem)
{
    // PaddedSpy and Spy stand in the list twice, as separate objects. The later one is answered
    // from what was kept for its type and must still get its own address, not that of the first
    // object.
    const std::vector<Ref<Object>> objects {make<Spy>(), make<PaddedSpy>(), make<QuietSpy>(), make<SpyWithoutClass>(),
        make<QuietWithoutClass>(), make<PaddedSpy>(), make<Spy>()};
    // The second round asks about the same objects once every type in the list has been seen.
    for (int round = 0; round < 2; ++round) {
        for (const auto& object : objects)
            EXPECT_EQ(markupMadeObject(object.get()), dynamic_cast<GSMarkupMadeObject*>(object.get())) << typeid(*object).name() << ", round " << round;
    }
    // Null has no type to look up, so it needs an answer of its own, the same one dynamic_cast
    // gives.
    EXPECT_EQ(markupMadeObject(nullptr), nullptr);
}

// Shows which source supplies a name after a load: the owner, the caller's table, the anchor or
// the tags of the document. The three lookups differ in what they accept, so an entry of the table
// is found as an object but not as a tag.
TEST(MarkupCarrier, NamesOfTheLoad)
{
    auto owner = make<OwnerSpy>();
    auto stranger = make<QuietSpy>();
    auto anchor = make<QuietSpy>();
    auto minusOne = make<QuietSpy>();
    // The table claims NSOwner for the stranger on purpose, so the check below can tell which of
    // the two wins.
    auto withAnchor = loadText(spyDocument, owner.get(), tableWith({{"NSOwner", stranger.get()}, {"other", stranger.get()}}).get(), anchor.get());
    ASSERT_TRUE(withAnchor);
    EXPECT_EQ(withAnchor->objectForKey("NSOwner"_s.get()), owner.get()) << "the owner passed, not the table's entry";
    EXPECT_EQ(withAnchor->objectForKey("other"_s.get()), stranger.get());
    // The anchor is reached under the name "0"; without an anchor that name stays empty, as the
    // second load shows.
    EXPECT_EQ(withAnchor->platformObjectForKey("0"_s.get()), anchor.get());
    EXPECT_TRUE(as<Spy>(withAnchor->platformObjectForKey("spy"_s.get())));
    EXPECT_TRUE(withAnchor->tagObjectForKey("spy"_s.get()));
    EXPECT_FALSE(withAnchor->tagObjectForKey("other"_s.get()));
    EXPECT_FALSE(withAnchor->objectForKey(nullptr));

    // This owner has no editing context, so what "-1" gives can come from the table alone.
    auto withoutAnchor = loadText(spyDocument, owner.get(), tableWith({{"-1", minusOne.get()}}).get());
    ASSERT_TRUE(withoutAnchor);
    EXPECT_FALSE(withoutAnchor->objectForKey("0"_s.get()));
    EXPECT_EQ(withoutAnchor->platformObjectForKey("-1"_s.get()), minusOne.get());
    EXPECT_FALSE(withoutAnchor->objectForKey("editingContext"_s.get())) << "an owner without context registers none";
    // With neither a table entry nor a context, "-1" leads to nothing.
    auto noContext = loadText(spyDocument, owner.get());
    EXPECT_FALSE(noContext->platformObjectForKey("-1"_s.get()));
}

// Writers encode the five entities in every attribute value; names and values read them back.
TEST(MarkupCarrier, AttributeValuesAreDecoded)
{
    // The two attributes cover all five entities between them: the ampersand in the id, the other
    // four in the title, which reads back as five characters. The decoded id is also the key for
    // the lookup, so a&b finds the tag.
    auto carrier = loadText(objectsDocument(R"(<instance id="a&amp;b" instanceOf="Spy" title="&lt;&quot;x&apos;&gt;"/>)"), nullptr);
    ASSERT_TRUE(carrier);
    GSMarkupTagObject* tag = carrier->tagObjectForKey("a&b"_s.get());
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->valueForAttribute("title")->utf8(), "<\"x'>");
}

// A parent and a child of the same id leave the parent, registered after its children.
TEST(MarkupCarrier, TheParentKeepsAnIdItSharesWithItsChild)
{
    // The two instances differ in class so that the result shows which one the name kept: as<Spy>
    // gives null for the inner QuietSpy.
    auto carrier = loadText(objectsDocument(R"(<instance id="x" instanceOf="Spy"><instance id="x" instanceOf="QuietSpy"/></instance>)"), nullptr);
    ASSERT_TRUE(carrier);
    EXPECT_TRUE(as<Spy>(carrier->platformObjectForKey("x"_s.get())));
}

class MarkupCarrierContext : public DatabaseContextTest {};

// Loads twice with the same context, first with an anchor and then without. The order matters,
// because the second load switches the context to the unreliable read channel and the first check
// needs it still off.
TEST_F(MarkupCarrierContext, TheOwnersContextIsNamedAndMayReadTheReplicaOnlyWithoutAnchor)
{
    auto owner = make<OwnerSpy>(context.get());
    auto anchor = make<QuietSpy>();
    // Without this starting state the check after the anchored load would say nothing about the
    // load.
    ASSERT_FALSE(context->couldUseUnreliableReadChannel());

    auto withAnchor = loadText(spyDocument, owner.get(), nullptr, anchor.get());
    ASSERT_TRUE(withAnchor);
    EXPECT_FALSE(context->couldUseUnreliableReadChannel());
    EXPECT_EQ(withAnchor->objectForKey("editingContext"_s.get()), context.get());
    EXPECT_EQ(withAnchor->platformObjectForKey("-1"_s.get()), context.get()) << "nothing else is registered as -1";

    auto withoutAnchor = loadText(spyDocument, owner.get());
    ASSERT_TRUE(withoutAnchor);
    EXPECT_TRUE(context->couldUseUnreliableReadChannel());
}

// The platform object belongs to its tag: the first request or the load makes it, and later
// requests give the same object back.
TEST(MarkupCarrier, PlatformObjectsAreMadeOnce)
{
    // The log has to exist before the load, since a spy made without a current log leaves no
    // trace.
    SpyLog log;
    auto carrier = loadText(objectsDocument(R"(<instance id="spy" instanceOf="Spy"/><instance id="none"/>)"), nullptr);
    ASSERT_TRUE(carrier);
    GSMarkupTagObject* spy = carrier->tagObjectForKey("spy"_s.get());
    Object* first = spy->platformObject();
    EXPECT_EQ(spy->platformObject(), first);
    // The count covers the load and both requests above, so one "make" means that neither request
    // built another spy.
    EXPECT_EQ(log.count("make"), 1u);
    // The second instance names no class, so its tag exists but has no platform object.
    EXPECT_FALSE(carrier->tagObjectForKey("none"_s.get())->platformObject());
}

// The full name is tried first. If that fails, the failure is logged and the part after the module
// prefix is tried, so Mod_Spy ends at Spy with one line logged, while Mod_Nothing fails both times
// and logs a second line.
TEST(MarkupCarrier, InstanceClassesAreFoundByNameAndModulePrefix)
{
    struct Case {
        const char* instanceOf;
        // Name of the class the object must have, or null if no object may be made.
        const char* made;
        // Lines that must be among those captured; other lines do not matter.
        std::vector<std::string> logged;
    };
    const Case cases[] = {
        {"Spy", "Spy", {}},
        {"Mod_Spy", "Spy", {"Search for class Mod_Spy failed!"}},
        {"Mod_Nothing", nullptr, {"Search for class Mod_Nothing failed!", "No class for classname Mod_Nothing"}},
        // Classes without a factory are never made from markup.
        {"Facetta", nullptr, {"Search for class Facetta failed!", "No class for classname Facetta"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.instanceOf);
        // A capture for each row keeps the lines of earlier rows from satisfying this one.
        LogCapture log;
        auto carrier = loadText(objectsDocument(std::string(R"(<instance id="i" instanceOf=")") + test.instanceOf + "\"/>"), nullptr);
        ASSERT_TRUE(carrier);
        Object* made = carrier->platformObjectForKey("i"_s.get());
        // A missing object counts as an empty class name here, so the row fails with a readable
        // message instead of following a null pointer.
        if (test.made)
            EXPECT_EQ(made ? made->objectClass().name() : "", test.made);
        else
            EXPECT_FALSE(made);
        for (const auto& line : test.logged)
            EXPECT_TRUE(log.contains(line)) << line;
    }
}

// The file's owner is the first top-level instance whose id has no underscore, and an instance
// without an id qualifies. In the first row Sub_Form is passed over for "owner", in the second a_b
// for the instance without id, and in the third nothing remains.
TEST(MarkupCarrier, FilesOwnerSkipsIdsWithUnderscores)
{
    struct Case {
        const char* instances;
        // The test looks only at whether this is null. The right object is recognised by its
        // class, because the instance expected as owner is the Spy and the skipped ones are
        // QuietSpy objects.
        const char* filesOwner;
    };
    const Case cases[] = {
        {R"(<instance id="Sub_Form" instanceOf="QuietSpy"/><instance id="owner" instanceOf="Spy"/>)", "owner"},
        {R"(<instance id="a_b" instanceOf="QuietSpy"/><instance instanceOf="Spy"/>)", "(no id)"},
        {R"(<instance id="a_b" instanceOf="QuietSpy"/>)", nullptr},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.instances);
        auto carrier = loadText(objectsDocument(test.instances), nullptr);
        ASSERT_TRUE(carrier);
        Object* owner = carrier->filesOwner();
        if (!test.filesOwner) {
            EXPECT_FALSE(owner);
            continue;
        }
        ASSERT_TRUE(owner);
        EXPECT_TRUE(as<Spy>(owner));
    }
}

// A window tag of the tests: its platform object stands for the window.
class WindowTagSpy : public GSMarkupTagObject {
    OBJECT_CLASS(WindowTagSpy)
public:
    // The window elements of the test carry nothing but an id, so this default class is what gives
    // their tags a platform object, without a real window or an application.
    const Class* defaultPlatformObjectClass() const override { return &QuietSpy::staticClass(); }
};

DEFINE_CLASS(WindowTagSpy, GSMarkupTagObject, );

// The first window tag offered is the root window; the others are the windows without it.
TEST(MarkupCarrier, TheFirstWindowTagIsTheRoot)
{
    // No loader is involved; the loop below takes each tag through its setup, its registration and
    // the offer as root window.
    auto carrier = GSMarkupCarrier::carrierWithDictionary(nullptr);
    GSMarkupDocument document(String::withUTF8(R"(<window id="first"/><window id="second"/>)"));
    std::vector<Ref<WindowTagSpy>> tags;
    for (const auto& element : document.elements()) {
        auto tag = make<WindowTagSpy>();
        // The tag gets its element and carrier before it is added, so its id is readable when the
        // carrier takes it in.
        tag->initWithContents(element, *carrier, GSMarkupTagKind::Window);
        carrier->addObject(*tag);
        // Both tags are offered. The second offer must change nothing, which the check of
        // rootMarkupTagWindow after the loop confirms.
        carrier->setRootMarkupTagWindow(tag.get());
        tags.push_back(tag);
        // At this point a single window exists, and the list of the others is null rather than an
        // empty array, so callers have to test for null before counting.
        if (tags.size() == 1) {
            EXPECT_EQ(carrier->rootWindow(), tag->platformObject());
            EXPECT_FALSE(carrier->windowsWithoutRootWindow()) << "one window leaves none besides the root";
        }
    }
    EXPECT_EQ(carrier->rootMarkupTagWindow(), tags[0].get());
    ASSERT_TRUE(carrier->windows());
    EXPECT_EQ(carrier->windows()->count(), 2u);
    ASSERT_TRUE(carrier->windowsWithoutRootWindow());
    ASSERT_EQ(carrier->windowsWithoutRootWindow()->count(), 1u);
    EXPECT_EQ(carrier->windowsWithoutRootWindow()->objectAtIndex(0), tags[1]->platformObject());
}

// Waking runs children first and the top level in document order; events reach instance objects
// that answer them and pass over those that do not.
TEST(MarkupCarrier, EventsReachThePlatformObjectsThatAnswerThem)
{
    auto owner = make<OwnerSpy>();
    auto manager = make<QuietSpy>();
    // Declared before the carrier, so it is destroyed after it and still takes what the spies
    // report while the carrier goes.
    SpyLog log;
    auto carrier = loadText(objectsDocument(R"(<instance id="outer" instanceOf="Spy"><instance id="inner" instanceOf="Spy"/></instance>)"
                                            R"(<instance id="quiet" instanceOf="QuietSpy"/><instance id="last" instanceOf="Spy"/>)"),
        owner.get());
    ASSERT_TRUE(carrier);
    carrier->windowDidBecomeKey();
    // Leaves no line in the log, since the spy merely stores the manager; the loop at the end
    // reads it back.
    carrier->setFormManager(manager.get());
    // The top-level objects are made first, in document order; the nested spy is made later, when
    // waking reaches it, and wakes before its parent. The QuietSpy shows up with its "make" alone
    // because it answers neither waking nor the window event.
    EXPECT_EQ(log.lines(carrier.get()),
        (std::vector<std::string> {"make outer", "make quiet", "make last", "make inner", "awake inner", "awake outer", "awake last",
            "becameKey inner", "becameKey outer", "becameKey last"}));
    // The nested spy is included to show that the form manager and the owner, as form controller,
    // reach more than the top level.
    for (const char* name : {"outer", "inner", "last"}) {
        auto* spy = as<Spy>(carrier->platformObjectForKey(String::withUTF8(name).get()));
        EXPECT_EQ(spy->formManager(), manager.get());
        EXPECT_EQ(spy->formController(), owner.get());
    }
}

// A kept connector goes before any tag object shuts down, so a binding never sees a control that
// has shut down; then every platform object powers down and shuts down in creation order.
TEST(MarkupCarrier, ShutdownLetsTheConnectorsGoFirst)
{
    SpyLog log;
    auto carrier = loadText(objectsDocument(R"(<instance id="outer" instanceOf="Spy"><instance id="inner" instanceOf="Spy"/></instance>)"), nullptr);
    ASSERT_TRUE(carrier);
    // The temporary reference ends with this statement, so the connector lives on through the
    // carrier's reference and its destructor marks the moment the carrier drops it.
    carrier->addConnector(*make<ConnectorSpy>());
    // The ids must be collected now, because the carrier has no tags left after shutdown and the
    // spies would then appear as "?".
    log.nameSpiesOf(*carrier);
    // Drops the events of the load but keeps the names just collected.
    log.clear();
    carrier->shutdown();
    // Each spy finishes both steps before the next one starts, with the nested spy ahead of its
    // parent. The connector's line has no id because it is recorded without an object.
    EXPECT_EQ(log.lines(carrier.get()),
        (std::vector<std::string> {"connector let go", "powerdown inner", "shutdown inner", "powerdown outer", "shutdown outer"}));
    EXPECT_TRUE(carrier->tagObjects().empty());
    EXPECT_TRUE(carrier->objectForKey("outer"_s.get())) << "the name table stays until the carrier goes";
}

// The named loader needs the application object. Run in a fresh process, where no test made one.
TEST(MarkupCarrierDeathTest, TheNamedLoaderNeedsTheApplication)
{
    // In this style the test program is started anew for the child and runs this test alone, so an
    // application object made by an earlier test cannot be present.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child turns the result into its exit code: 0 if the loader gave nil, 1 if it returned a
    // carrier. The message must also appear on its standard error output.
    EXPECT_EXIT(
        {
            bool loaded = loadGSMarkupNamed(*"AnyMarkup"_s, nullptr) != nullptr;
            std::exit(loaded ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "Create a shared NSApp instance first!");
}
