#include "Facetta/Desktop/GSMarkupTagControl.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Markup/GSMarkupConnector.h"
#include "Facetta/Markup/GSMarkupDocument.h"
#include "Facetta/tests/MarkupSpyTestSupport.h"
#include "Baserik/tests/LogCapture.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/Control.h"
#include "Platform/Gui/Menus/Menu.h"

#include <gtest/gtest.h>

namespace {

// An action connector that notes each action it performs.
class PerformingConnectorSpy : public GSMarkupConnector, public GSMarkupPerformingConnector {
    OBJECT_CLASS(PerformingConnectorSpy)
public:
    void performAction() override { SpyLog::record(nullptr, "performed " + std::to_string(number)); }
    int number = 0;
};

class ControlTags : public ::testing::Test {
protected:
    void SetUp() override { ensureApplication(); }

    // A control tag read from the element text, as the loader makes one.
    Ref<GSMarkupTagControl> controlTag(const std::string& element)
    {
        GSMarkupDocument document(String::withUTF8(element));
        auto tag = make<GSMarkupTagControl>();
        tag->initWithContents(document.elements().at(0), *carrier, 7);
        return tag;
    }

    Ref<GSMarkupCarrier> carrier = GSMarkupCarrier::carrierWithDictionary(nullptr);
};

} // namespace

DEFINE_CLASS(PerformingConnectorSpy, GSMarkupConnector, );

// "instanceOf" reaches only classes of the tag's own family; anything else makes the default.
TEST_F(ControlTags, InstanceOfChoosesOnlyAClassOfTheFamily)
{
    struct Case {
        const char* instanceOf;
        const char* made;
        bool logged;
    };
    for (const auto& test : {Case {"Button", "Button", false}, Case {"NoSuchButton", "Control", true}, Case {"Spy", "Control", true},
             Case {"Menu", "Control", true}}) {
        SCOPED_TRACE(test.instanceOf);
        LogCapture log;
        auto tag = controlTag(std::string("<button instanceOf=\"") + test.instanceOf + "\"/>");
        Object* control = tag->platformObject();
        ASSERT_TRUE(control);
        EXPECT_EQ(control->objectClass().name(), test.made);
        EXPECT_EQ(log.containsText("names no class of its kind"), test.logged);
    }
}

// A replaced default class is made for every tag of that class until it is replaced again; a class
// outside the tag's family is refused and the tag keeps its default.
TEST_F(ControlTags, AReplacedDefaultClassIsMadeInPlaceOfTheTagsOwn)
{
    const Class& tagClass = GSMarkupTagControl::staticClass();
    GSMarkupTagObject::replaceDefaultPlatformClass(tagClass, Button::staticClass());
    EXPECT_EQ(controlTag("<button/>")->platformObject()->objectClass().name(), "Button");
    EXPECT_EQ(controlTag("<button instanceOf=\"PopUpButton\"/>")->platformObject()->objectClass().name(), "PopUpButton")
        << "a class of the tag's own family, also beside the replaced default";
    {
        LogCapture log;
        GSMarkupTagObject::replaceDefaultPlatformClass(tagClass, Menu::staticClass());
        EXPECT_TRUE(log.containsText("cannot replace the default platform class"));
        EXPECT_EQ(controlTag("<button/>")->platformObject()->objectClass().name(), "Button");
    }
    GSMarkupTagObject::replaceDefaultPlatformClass(tagClass, Control::staticClass());
    EXPECT_EQ(controlTag("<button/>")->platformObject()->objectClass().name(), "Control");
}

TEST_F(ControlTags, EnabledAndTagComeFromTheMarkup)
{
    struct Case {
        const char* attributes;
        bool enabled;
        int tag;
    };
    for (const auto& test : {Case {R"(enabled="no" tag="5")", false, 5}, Case {R"(enabled="YES")", true, 0}, Case {"", true, 0},
             Case {R"(enabled="maybe" tag="x")", true, 0}}) {
        SCOPED_TRACE(test.attributes);
        auto tag = controlTag(std::string("<button ") + test.attributes + "/>");
        auto* control = as<Control>(tag->platformObject());
        ASSERT_TRUE(control);
        EXPECT_EQ(control->isEnabled(), test.enabled);
        EXPECT_EQ(control->tag(), test.tag);
    }
}

// The control's action runs the tag's action connectors in the order they were added; after the
// tag shut down, a late click reaches nobody.
TEST_F(ControlTags, TheControlPerformsTheConnectorsUntilShutdown)
{
    SpyLog log;
    auto tag = controlTag("<button/>");
    auto* control = as<Control>(tag->platformObject());
    ASSERT_TRUE(control);
    for (int number : {1, 2}) {
        auto connector = make<PerformingConnectorSpy>();
        connector->number = number;
        tag->addActionConnector(*connector);
    }
    EXPECT_EQ(control->target(), tag.get());
    ASSERT_TRUE(control->action());
    EXPECT_TRUE(control->sendAction(control->action(), control->target()));
    EXPECT_EQ(log.lines(nullptr), (std::vector<std::string> {"performed 1", "performed 2"}));

    tag->shutdown();
    EXPECT_FALSE(control->target());
    EXPECT_TRUE(tag->actionConnectors().empty());
}
