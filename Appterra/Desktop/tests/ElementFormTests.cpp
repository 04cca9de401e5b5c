/*
 * Loads forms from a fixture bundle into a test owner and checks the windows, controls and
 * connections that come out. ownerOfLoadedForm() makes the application, registers the bundle and
 * then has the loader fill the owner's outlets through the registered key setters; the tests read
 * the result through the owner's mainWin. Subviews are addressed by index, so the tests depend on
 * the order in which the Person form adds its controls and labels. Label sizes come from a shared
 * measuring function, which one test replaces to get fixed numbers and another leaves alone to
 * measure real text.
 */
#include "DesktopTestSupport.h"

#include "Appterra/Desktop/ElementForms/NSBundleGUIExtension.h"
#include "Appterra/Desktop/ElementForms/NSControlGUIExtension.h"
#include "Appterra/Desktop/ElementForms/NSFlippedView.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/tests/LogCapture.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/ComboBox.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Windows/Window.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// The owner of the fixture's forms: outlets it registers key setters for, an action, and a setter
// registered only as an operation, which outlets must not reach.
class ElementFormTestOwner : public Object {
    OBJECT_CLASS(ElementFormTestOwner)
public:
    void setMainWin(Window* window) { mainWin = window; }
    void setNameField(TextField* field) { nameField = field; }
    void setCityField(ComboBox* combo) { cityField = combo; }
    void setKindPopUp(PopUpButton* popUp) { kindPopUp = popUp; }
    // Counts its calls, so that a count of 0 after loading proves that no outlet got here.
    void setSecret(Object*) { ++secretCalls; }
    void save(Object*) { ++saves; }

    Ref<Window> mainWin;
    Ref<TextField> nameField;
    Ref<ComboBox> cityField;
    Ref<PopUpButton> kindPopUp;
    int secretCalls = 0;
    int saves = 0;
};

void registerElementFormsBundle()
{
    // The static's initialiser runs on the first call only, so the bundle is registered once
    // however many forms the tests load.
    static const bool registered = [] {
        registerResourceBundle(Bundle::bundleWithPath(*String::withUTF8(TEST_FIXTURES_DIR "/ElementForms.bundle")).get(), "ElementFormTests"_s.get());
        return true;
    }();
    ASSERT_TRUE(registered);
}

Ref<ElementFormTestOwner> ownerOfLoadedForm(const char* identifier)
{
    desktopApplication();
    registerElementFormsBundle();
    auto owner = make<ElementFormTestOwner>();
    // Looks the form up by its identifier, so the bundle has to be registered by now. A form that
    // is not found leaves the owner's outlets null and is only logged.
    loadFormWithIdentifier(*String::withUTF8(identifier), *owner);
    return owner;
}

std::vector<double> frameNumbers(const Rect& rect) { return {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height}; }

std::vector<std::string> popUpItemTitles(const PopUpButton& popUp)
{
    std::vector<std::string> titles;
    for (const auto& title : popUp.itemTitles())
        titles.push_back(title->utf8());
    return titles;
}

// Labels of every element measure 35 by 15 points.
Size fixedLabelTextSize(const String&) { return makeSize(35, 15); }

} // namespace

// The loader matches a form's connections against these names: the outlet nameField is set through
// setNameField:, while a button's action finds save: among the plain methods.
DEFINE_CLASS(ElementFormTestOwner, Object,
    c.keySetter("setMainWin:", &ElementFormTestOwner::setMainWin);
    c.keySetter("setNameField:", &ElementFormTestOwner::setNameField);
    c.keySetter("setCityField:", &ElementFormTestOwner::setCityField);
    c.keySetter("setKindPopUp:", &ElementFormTestOwner::setKindPopUp);
    c.method("setSecret:", &ElementFormTestOwner::setSecret);
    c.method("save:", &ElementFormTestOwner::save););

TEST(ElementForm, ControlsAndTheirLabelsStandWhereTheElementsSayInAFlippedWindow)
{
    // With text of 35 by 15 points each label comes out 39 by 19, 4 more each way, and ends where
    // its control begins. For the control at x 120, y 20 the label stands at x 120 - 39 = 81 and,
    // 3 points lower, at y 23.
    setLabelTextMeasure(&fixedLabelTextSize);
    // Runs on every way out, a failed ASSERT included, so that the fixed size does not leak into
    // later tests; the ink test needs the real measure.
    ScopeGuard restoreMeasure([] { setLabelTextMeasure(nullptr); });
    auto owner = ownerOfLoadedForm("Person");
    ASSERT_TRUE(owner->mainWin);
    Window& window = *owner->mainWin;
    EXPECT_EQ(frameNumbers(window.contentRectForFrame()), (std::vector<double> {100, 100, 100, 100})) << "a form without size";
    EXPECT_EQ(window.styleMask(), unsigned(TitledWindowMask | MiniaturizableWindowMask));
    ASSERT_TRUE(as<NSFlippedView>(window.contentView()));
    EXPECT_TRUE(window.contentView()->isFlipped());

    // The shapeless, unknown and empty elements show nothing, neither control nor label.
    struct Shown {
        const Class& viewClass;
        std::vector<double> frame;
        const char* text;
    };
    // Listed in subview order: a control comes directly before its label, and the two buttons have
    // none. A null text leaves the text unchecked, whereas "" demands an empty one.
    const std::vector<Shown> expected = {
        {TextField::staticClass(), {120, 20, 200, 22}, ""},
        {TextField::staticClass(), {81, 23, 39, 19}, "Name"},
        {ComboBox::staticClass(), {120, 50, 200, 24}, nullptr},
        {TextField::staticClass(), {81, 53, 39, 19}, "City"},
        {PopUpButton::staticClass(), {120, 80, 120, 22}, nullptr},
        {TextField::staticClass(), {81, 83, 39, 19}, "Kind"},
        {PopUpButton::staticClass(), {250, 80, 70, 22}, nullptr},
        {TextField::staticClass(), {211, 83, 39, 19}, "Tax"},
        {Button::staticClass(), {240, 110, 80, 24}, "Untitled"},
        {Button::staticClass(), {150, 110, 80, 24}, "Save"},
    };
    const auto& subviews = window.contentView()->subviews();
    // Fatal on purpose: the loop and the casts below index the subviews up to 9.
    ASSERT_EQ(subviews.size(), expected.size());
    for (size_t index = 0; index < expected.size(); ++index) {
        SCOPED_TRACE("subview " + std::to_string(index));
        View& view = *subviews[index];
        // Compares the class objects by address, so a subclass of the expected class does not
        // pass.
        EXPECT_EQ(&view.objectClass(), &expected[index].viewClass);
        EXPECT_EQ(frameNumbers(view.frame()), expected[index].frame);
        if (!expected[index].text)
            continue;
        // A button shows its title, the other controls checked here their string value.
        auto* button = as<Button>(&view);
        auto shown = button ? button->title() : static_cast<Control&>(view).stringValue();
        EXPECT_EQ(shown->utf8(), expected[index].text);
    }

    auto& field = static_cast<TextField&>(*subviews[0]);
    EXPECT_TRUE(field.isEditable());
    EXPECT_TRUE(field.isBezeled());
    EXPECT_FALSE(field.isBordered());
    EXPECT_TRUE(field.drawsBackground());
    EXPECT_EQ(field.alignment(), LeftTextAlignment);
    auto& label = static_cast<TextField&>(*subviews[1]);
    EXPECT_FALSE(label.isEditable());
    EXPECT_FALSE(label.isBezeled());
    EXPECT_FALSE(label.isBordered());
    EXPECT_FALSE(label.drawsBackground());
    EXPECT_EQ(label.alignment(), RightTextAlignment);

    EXPECT_EQ(popUpItemTitles(static_cast<PopUpButton&>(*subviews[4])), (std::vector<std::string> {"Private", "Business"}));
    EXPECT_EQ(popUpItemTitles(static_cast<PopUpButton&>(*subviews[6])), (std::vector<std::string> {"Only"})) << "a pop-up with one item";
    EXPECT_EQ(static_cast<Button&>(*subviews[8]).bezelStyle(), RoundedBezelStyle);
}

namespace {

// The dark pixels of the label's frame in a picture of the view.
size_t inkInFrame(View& content, const Rect& frame)
{
    Ref<BitmapImageRep> bitmap = content.bitmapImageRepForCachingDisplayInRect(frame);
    content.cacheDisplayInRect(frame, *bitmap);
    size_t ink = 0;
    std::array<unsigned, 4> pixel {};
    for (size_t y = 0; y < bitmap->pixelsHigh(); ++y) {
        for (size_t x = 0; x < bitmap->pixelsWide(); ++x) {
            bitmap->getPixel(pixel, x, y);
            // A pixel counts when its fourth sample is above 0 and its first below 200. So (0, 0,
            // 0, 255) adds one, while (255, 255, 255, 255) and an untouched (0, 0, 0, 0) add
            // nothing.
            ink += pixel[3] > 0 && pixel[0] < 200 ? 1 : 0;
        }
    }
    return ink;
}

} // namespace

TEST(ElementForm, ALabelShowsAllTheInkOfItsTextInAFrameOfTheTextWidthAndFourPoints)
{
    desktopApplication();
    for (const char* text : {"Name", "Bemerkung zum Kunden"}) {
        SCOPED_TRACE(text);
        // The element is built by hand, so the label comes straight from labelForElementDic()
        // without a form being loaded.
        auto element = Dictionary::withEntries({{"kind"_s, "Value"_s}, {"rect"_s, "300,20,200,22"_s}, {"label"_s, String::withUTF8(text)}});
        Ref<TextField> label = labelForElementDic(*element);
        ASSERT_TRUE(label);
        auto window = make<Window>(makeRect(100, 100, 520, 60), TitledWindowMask);
        auto content = make<NSFlippedView>(makeRect(0, 0, 520, 60));
        window->setContentView(content.get());
        content->addSubview(*label);
        Rect frame = label->frame();
        // Counted before the frame is widened, since this is the tight frame under test.
        size_t shown = inkInFrame(*content, frame);
        // The same text, right-aligned at the same edge, with room to spare on the left.
        label->setFrame(makeRect(frame.minX() - 100, frame.minY(), frame.size.width + 100, frame.size.height));
        // Reads the frame again to cover the widened area. Its right edge has not moved: a frame
        // from 250 to 300 would now run from 150 to 300, so right-aligned text stays in place and
        // ink cut off on the left would show up as a higher count.
        size_t whole = inkInFrame(*content, label->frame());
        // Without this check a label that draws nothing would pass the comparison below with 0
        // equal to 0.
        EXPECT_GT(whole, 20u) << "the text shows";
        EXPECT_EQ(shown, whole) << "ink cut off by the frame of " << frame.size.width << " points";
        window->close();
    }
}

TEST(ElementForm, OutletsAndActionsReachTheOwnerOnlyThroughWhatItRegisters)
{
    // Capturing starts before the form is loaded, because the messages about refused outlets are
    // written during loading.
    LogCapture log;
    auto owner = ownerOfLoadedForm("Person");
    ASSERT_TRUE(owner->mainWin);
    const auto& subviews = owner->mainWin->contentView()->subviews();
    ASSERT_EQ(subviews.size(), 10u);

    EXPECT_EQ(owner->nameField.get(), subviews[0].get()) << "a pop-up offered to the name field's setter is refused";
    EXPECT_EQ(owner->cityField.get(), subviews[2].get());
    EXPECT_EQ(owner->kindPopUp.get(), subviews[4].get());
    EXPECT_EQ(owner->secretCalls, 0) << "an operation named like a setter is no outlet";
    EXPECT_TRUE(log.containsText("no key setter for the outlet secret"));
    EXPECT_TRUE(log.containsText("no key setter for the outlet noSuchOutletAnywhere"));
    EXPECT_TRUE(log.containsText("the outlet nameField of ElementFormTestOwner is not set"));

    auto& save = static_cast<Button&>(*subviews[9]);
    EXPECT_EQ(save.target(), owner.get());
    // Clicks through the button's own target and action, so the count of 1 shows that the
    // connection works and not merely that it is stored.
    save.performClick(nullptr);
    EXPECT_EQ(owner->saves, 1);
    auto& untitled = static_cast<Button&>(*subviews[8]);
    EXPECT_FALSE(untitled.action()) << "an action no class has";
    EXPECT_EQ(untitled.target(), nullptr);
}

TEST(ElementForm, TheWindowTakesTheFormsSizeAtOneHundredOneHundred)
{
    struct Case {
        const char* form;
        std::vector<double> contentRect;
    };
    // A size needs both numbers: the form with only one falls back to 100 by 100, the same content
    // size as the Person form, which has none.
    const std::vector<Case> cases = {
        {"Sized", {100, 100, 300, 200}},
        {"OneNumber", {100, 100, 100, 100}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.form);
        auto owner = ownerOfLoadedForm(testCase.form);
        ASSERT_TRUE(owner->mainWin);
        EXPECT_EQ(frameNumbers(owner->mainWin->contentRectForFrame()), testCase.contentRect);
        EXPECT_TRUE(owner->mainWin->contentView()->subviews().empty());
    }

    LogCapture log;
    auto owner = ownerOfLoadedForm("NoSuchForm");
    EXPECT_FALSE(owner->mainWin) << "a form that is not there builds no window";
    EXPECT_TRUE(log.containsText("holds no form NoSuchForm"));
}

TEST(ElementForm, KindsNameTheirControlClasses)
{
    struct Case {
        const char* kind;
        const char* className;
    };
    // Switch stands for a kind without a control class, for which a nil name is expected.
    const Case cases[] = {{"Button", "NSButton"}, {"Value", "NSTextField"}, {"Combo", "NSComboBox"}, {"PopUp", "NSPopUpButton"}, {"Switch", nullptr}};
    for (const auto& testCase : cases) {
        auto name = classNameForKind(*String::withUTF8(testCase.kind));
        // Both sides turn nil into "(nil)", because a string cannot be compared with a null
        // character pointer.
        EXPECT_EQ(name ? name->utf8() : "(nil)", testCase.className ? testCase.className : "(nil)") << testCase.kind;
    }
}
