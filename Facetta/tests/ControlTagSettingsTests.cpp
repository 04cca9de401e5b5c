/*
 * Checks which settings a control takes from its markup. Most of it is a table: a row pairs a
 * snippet with a closure that inspects the object made from it, and one test loads the rows in
 * turn, looks up the element "c" and hands it to the row's closure. A translation of "Greeting"
 * has to be in place before the rows are loaded, because several of them expect the translated
 * text. What needs several elements at once or a look at the log has its own test after the table.
 */
#include "Appterra/Desktop/Controls/GSButton.h"
#include "Baserik/Formatters/FBDateFormatter.h"
#include "Baserik/Formatters/FBFormatter.h"
#include "Baserik/Formatters/FBNumberFormatter.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Baserik/tests/LogCapture.h"
#include "Facetta/Controls/GSChoiceControls.h"
#include "Facetta/Controls/GSMarkupTagValueViews.h"
#include "Facetta/Controls/GSTextField.h"
#include "Facetta/Controls/GSValueViews.h"
#include "Facetta/tests/ControlTagSupport.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuItem.h"

#include <functional>
#include <vector>

namespace {

// Gives null its own text, so a missing string shows up as a failed comparison instead of a null
// dereference. It also keeps null apart from an empty string, which several rows expect.
std::string text(const String* string)
{
    return string ? string->utf8() : "(nil)";
}

// Puts a language dictionary in place for the test and the previous one back afterwards.
class Translations {
public:
    // The initializer keeps the current dictionary before the body replaces it; the other way
    // round, the destructor would put the test's own entries back.
    explicit Translations(std::initializer_list<std::pair<const char*, const char*>> entries)
        : previous_(SRInfoCenter::infoCenter().languageDic())
    {
        auto dictionary = MutableDictionary::dictionary();
        for (const auto& [key, value] : entries)
            dictionary->setObjectForKey(String::withUTF8(value).get(), key);
        SRInfoCenter::infoCenter().setLanguageDic(dictionary.get());
    }
    // Runs on every way out of the test, also when an ASSERT returns early or a cast throws, so
    // later tests do not see these entries.
    ~Translations() { SRInfoCenter::infoCenter().setLanguageDic(previous_.get()); }

private:
    Ref<Dictionary> previous_;
};

// Adds nothing to its base; it only gives these tests a suite name of their own.
class ControlTagSettings : public ControlTagTest { };

// One control made from markup and what it must show: the element has the id "c".
struct SettingsCase {
    // Added to every failure of the row through SCOPED_TRACE, since a line number inside a closure
    // does not say which markup was loaded.
    const char* what;
    const char* markup;
    // Takes a reference because the caller has already ruled out null. Casting it to a reference
    // is itself a check: the wrong class throws std::bad_cast, which ends the whole test. A failed
    // ASSERT in here leaves only the closure, and the next row still runs.
    std::function<void(Object&)> check;
};

std::vector<SettingsCase> settingsCases()
{
    // What the platform makes of a check box by itself.
    auto platformSwitch = make<GSButton>();
    // The type comes first, so that the bezel and border read below are those of a switch and not
    // of a newly made button.
    platformSwitch->setButtonType(SwitchButton);
    int platformBezel = platformSwitch->bezelStyle();
    bool platformBordered = platformSwitch->isBordered();
    // The closures run after this function has returned, so the row that needs the platform's
    // values captures them by copy; a capture by reference would dangle.
    return {
        {"a label shows the translation of its contents and takes no input", R"(<label id="c">Greeting</label>)",
            [](Object& made) {
                auto& label = dynamic_cast<GSTextField&>(made);
                // The markup says "Greeting"; the German text comes from the dictionary the test
                // puts in place before loading.
                EXPECT_EQ(text(label.stringValue().get()), "Guten Tag");
                EXPECT_FALSE(label.isEditable());
                EXPECT_FALSE(label.isSelectable());
                EXPECT_FALSE(label.drawsBackground());
                EXPECT_FALSE(label.isBordered());
                EXPECT_FALSE(label.isBezeled());
            }},
        {"a label shows its contents decoded once", R"(<label id="c">Salt &amp; Pepper &amp;lt;</label>)",
            [](Object& made) { EXPECT_EQ(text(dynamic_cast<TextField&>(made).stringValue().get()), "Salt & Pepper &lt;"); }},
        {"a button shows its title decoded once", R"(<button id="c" title="a &amp;lt; b &quot;x&quot;"/>)",
            [](Object& made) { EXPECT_EQ(text(dynamic_cast<Button&>(made).title().get()), "a &lt; b \"x\""); }},
        {"the key equivalent \\r is Return, the default button's key", R"(<button id="c" title="OK" keyEquivalent="\r"/>)",
            [](Object& made) { EXPECT_EQ(text(dynamic_cast<Button&>(made).keyEquivalent().get()), "\r"); }},
        {"a text field is editable by default and empty", R"(<textField id="c"/>)",
            [](Object& made) {
                auto& field = dynamic_cast<GSTextField&>(made);
                EXPECT_TRUE(field.isEditable());
                EXPECT_TRUE(field.isSelectable());
                // Expects an empty string, not null: text() would turn null into "(nil)" and fail
                // here.
                EXPECT_EQ(text(field.stringValue().get()), "");
            }},
        {"a text field that is not editable is not selectable either", R"(<textField id="c" editable="no"/>)",
            [](Object& made) {
                auto& field = dynamic_cast<TextField&>(made);
                EXPECT_FALSE(field.isEditable());
                EXPECT_FALSE(field.isSelectable());
            }},
        {"the number format wins over the date format", R"(<textField id="c" numberFormat="#,##0.00" dateFormat="%d.%m.%Y"/>)",
            [](Object& made) {
                // Cast as a pointer, so another formatter class, or none, gives null and stops at
                // the ASSERT instead of throwing.
                auto* formatter = dynamic_cast<FBFormatter*>(dynamic_cast<TextField&>(made).formatter());
                ASSERT_TRUE(formatter);
                ASSERT_TRUE(formatter->numberFormatter());
                EXPECT_EQ(text(formatter->numberFormatter()->format().get()), "#,##0.00");
                // The date format is dropped, not kept beside the number format.
                EXPECT_FALSE(formatter->dateFormatter());
            }},
        {"a date format alone gives a date formatter", R"(<textField id="c" dateFormat="%d.%m.%Y"/>)",
            [](Object& made) { EXPECT_TRUE(dynamic_cast<FBDateFormatter*>(dynamic_cast<TextField&>(made).formatter())); }},
        {"alignment right", R"(<textField id="c" alignment="right"/>)",
            [](Object& made) { EXPECT_EQ(dynamic_cast<TextField&>(made).alignment(), RightTextAlignment); }},
        {"an unknown alignment is left", R"(<textField id="c" alignment="justified"/>)",
            [](Object& made) { EXPECT_EQ(dynamic_cast<TextField&>(made).alignment(), LeftTextAlignment); }},
        {"a secure field by instanceOf takes the field's settings", R"(<textField id="c" instanceOf="GSSecureTextField" editable="no" width="90"/>)",
            [](Object& made) {
                // The cast proves that instanceOf chose the class; the checks after it show that
                // the ordinary field attributes still apply to that class.
                auto& field = dynamic_cast<GSSecureTextField&>(made);
                EXPECT_FALSE(field.isEditable());
                EXPECT_EQ(field.minimumSizeForContent().width, 90);
            }},
        {"the default button is a momentary push-in button with the rounded bezel", R"(<button id="c" title="OK"/>)",
            [](Object& made) {
                auto& button = dynamic_cast<GSButton&>(made);
                EXPECT_EQ(button.buttonType(), MomentaryPushInButton);
                EXPECT_EQ(button.bezelStyle(), RoundedBezelStyle);
                EXPECT_TRUE(button.isEditable());
                EXPECT_EQ(text(button.title().get()), "OK");
                // Compares the whole mask: the four margins and nothing more, so an added width or
                // height flag would fail too.
                EXPECT_EQ(button.autoresizingMask(), unsigned(ViewMinXMargin | ViewMaxXMargin | ViewMinYMargin | ViewMaxYMargin));
            }},
        {"a switch keeps the platform's bezel and border, image or not",
            R"(<button id="c" type="switch" image="ControlDot.png" imagePosition="1" bordered="yes" editable="no"/>)",
            [=](Object& made) {
                auto& button = dynamic_cast<GSButton&>(made);
                EXPECT_EQ(button.buttonType(), SwitchButton);
                // Compared with a switch the platform made, not with fixed constants, so the row
                // holds whatever the platform's defaults are. The image-only position in the
                // markup must not bring in the square bezel, as it does in the next row.
                EXPECT_EQ(button.bezelStyle(), platformBezel);
                EXPECT_EQ(button.isBordered(), platformBordered);
                EXPECT_FALSE(button.isEditable());
            }},
        {"an image-only button with bordered no is borderless with the square bezel",
            R"(<button id="c" image="ControlDot.png" imagePosition="1" bordered="no"/>)",
            [](Object& made) {
                auto& button = dynamic_cast<Button&>(made);
                // The image has to load for the rest to mean anything: without one, the position
                // falls back to NoImage, as a later row shows.
                ASSERT_TRUE(button.image());
                EXPECT_EQ(button.imagePosition(), ImageOnly);
                EXPECT_FALSE(button.isBordered());
                EXPECT_EQ(button.bezelStyle(), RegularSquareBezelStyle);
            }},
        {"an image beside the title keeps the rounded bezel", R"(<button id="c" image="ControlDot.png" imagePosition="2" bordered="no"/>)",
            [](Object& made) {
                auto& button = dynamic_cast<Button&>(made);
                EXPECT_EQ(button.imagePosition(), ImageLeft);
                // This row has bordered="no" as well, but position 2 keeps the title beside the
                // image, and the bezel stays rounded. Only the image-only row gets the square one.
                EXPECT_EQ(button.bezelStyle(), RoundedBezelStyle);
            }},
        {"an image position without an image is no image", R"(<button id="c" imagePosition="1" type="toggle" keyEquivalent="\n"/>)",
            [](Object& made) {
                auto& button = dynamic_cast<GSButton&>(made);
                // The markup asks for position 1, which means ImageOnly when there is an image.
                // With none, the position becomes NoImage and the bezel stays rounded.
                EXPECT_EQ(button.imagePosition(), NoImage);
                EXPECT_EQ(button.bezelStyle(), RoundedBezelStyle);
                EXPECT_EQ(button.buttonType(), ToggleButton);
                // In the raw string the attribute holds two characters, a backslash and an n; the
                // button must end up with the single newline character.
                EXPECT_EQ(text(button.keyEquivalent().get()), "\n");
            }},
        {"a pop-up without items shows Untitled, selected", R"(<popUpButton id="c"/>)",
            [](Object& made) {
                auto& popUp = dynamic_cast<GSPopUpButton&>(made);
                ASSERT_EQ(popUp.numberOfItems(), 1u);
                EXPECT_EQ(text(popUp.titleOfSelectedItem().get()), "Untitled");
                EXPECT_EQ(popUp.indexOfSelectedItem(), 0u);
            }},
        {"pop-up items take their translated titles, tags, actions and keys",
            R"(<popUpButton id="c" autoenablesItems="no"><popUpButtonItem id="a" title="Greeting" tag="4"/>)"
            R"(<popUpButtonItem title="B" action="performActions" key="b"/><popUpButtonItem/></popUpButton>)",
            [](Object& made) {
                auto& popUp = dynamic_cast<PopUpButton&>(made);
                ASSERT_EQ(popUp.numberOfItems(), 3u);
                EXPECT_EQ(text(popUp.itemAtIndex(0)->title().get()), "Guten Tag");
                EXPECT_EQ(popUp.itemAtIndex(0)->tag(), 4);
                // The action is set because some class registers an operation of this name; for an
                // unknown name it stays empty, as a test further down shows.
                EXPECT_EQ(popUp.itemAtIndex(1)->action(), Selector("performActions"));
                EXPECT_EQ(text(popUp.itemAtIndex(1)->keyEquivalent().get()), "b");
                // An item without a title keeps an empty one. "Untitled" stands in only when the
                // control has no items at all.
                EXPECT_EQ(text(popUp.itemAtIndex(2)->title().get()), "");
                EXPECT_EQ(popUp.indexOfSelectedItem(), 0u);
                EXPECT_FALSE(popUp.menu().autoenablesItems());
            }},
        {"a combo box without items offers Untitled and lets the person type", R"(<comboBox id="c" width="70"/>)",
            [](Object& made) {
                auto& comboBox = dynamic_cast<GSComboBox&>(made);
                ASSERT_EQ(comboBox.numberOfItems(), 1);
                EXPECT_EQ(text(as<String>(comboBox.itemObjectValueAtIndex(0))), "Untitled");
                EXPECT_EQ(comboBox.numberOfVisibleItems(), 8);
                EXPECT_TRUE(comboBox.isEditable());
                EXPECT_TRUE(comboBox.completes());
                EXPECT_EQ(comboBox.minimumSizeForContent().width, 70);
            }},
        {"a combo box over a data source takes no items", R"(<comboBox id="c" usesDataSource="yes"><comboBoxItem title="A"/></comboBox>)",
            [](Object& made) {
                auto& comboBox = dynamic_cast<ComboBox&>(made);
                EXPECT_TRUE(comboBox.usesDataSource());
                // The markup does hold an item A; with a data source it is left out of the box's
                // own list.
                EXPECT_TRUE(comboBox.objectValues().empty());
            }},
        {"combo items are translated titles", R"(<comboBox id="c"><comboBoxItem title="Greeting"/><comboBoxItem/></comboBox>)",
            [](Object& made) {
                auto& comboBox = dynamic_cast<ComboBox&>(made);
                EXPECT_FALSE(comboBox.usesDataSource());
                ASSERT_EQ(comboBox.numberOfItems(), 2);
                EXPECT_EQ(text(as<String>(comboBox.itemObjectValueAtIndex(0))), "Guten Tag");
                // The item without a title still takes its place in the list, with an empty string
                // as its value.
                EXPECT_EQ(text(as<String>(comboBox.itemObjectValueAtIndex(1))), "");
            }},
        {"a radio of three items tags its rows 0, 1, 2",
            R"(<radio id="c"><radioItem title="Greeting"/><radioItem title="B"/><radioItem title="C"/></radio>)",
            [](Object& made) {
                auto& matrix = dynamic_cast<GSMatrix&>(made);
                ASSERT_EQ(matrix.numberOfRows(), 3);
                for (int row = 0; row < 3; ++row)
                    EXPECT_EQ(matrix.cellAtRowColumn(row, 0)->tag(), row);
                EXPECT_EQ(text(matrix.cellAtRowColumn(0, 0)->title().get()), "Guten Tag");
                EXPECT_EQ(matrix.mode(), RadioModeMatrix);
                EXPECT_TRUE(matrix.isEditable());
                // Spacing lies only between rows, so three rows have two gaps: cells 18 high with
                // a spacing of 2 would give 3 * 18 + 2 * 2 = 58.
                EXPECT_EQ(matrix.frame().size.height, 3 * matrix.cellSize().height + 2 * matrix.intercellSpacing().height);
            }},
        {"a radio without items has one row Untitled", R"(<radio id="c" editable="no"/>)",
            [](Object& made) {
                auto& matrix = dynamic_cast<GSMatrix&>(made);
                ASSERT_EQ(matrix.numberOfRows(), 1);
                EXPECT_EQ(text(matrix.cellAtRowColumn(0, 0)->title().get()), "Untitled");
                EXPECT_EQ(matrix.cellAtRowColumn(0, 0)->tag(), 0);
                EXPECT_FALSE(matrix.isEditable());
            }},
        {"a slider is at least 20 high", R"(<slider id="c" min="2" max="9.5"/>)",
            [](Object& made) {
                auto& slider = dynamic_cast<GSSlider&>(made);
                // The width is 0 because the markup gives none. The 20 is a default and not a
                // lower limit: the next row asks for a height of 14 and gets it.
                EXPECT_EQ(slider.minimumSizeForContent(), makeSize(0, 20));
                EXPECT_EQ(slider.minValue(), 2);
                EXPECT_EQ(slider.maxValue(), 9.5);
            }},
        {"a slider's height and width are its minimum", R"(<slider id="c" width="120" height="14"/>)",
            [](Object& made) { EXPECT_EQ(dynamic_cast<GSSlider&>(made).minimumSizeForContent(), makeSize(120, 14)); }},
        {"a text view shows its contents decoded and is editable by default", R"(<textView id="c">a &lt; b</textView>)",
            [](Object& made) {
                auto& view = dynamic_cast<GSTextView&>(made);
                EXPECT_EQ(text(view.string().get()), "a < b");
                EXPECT_TRUE(view.isEditable());
                EXPECT_TRUE(view.isSelectable());
                // The frame a text view has when the markup gives no size.
                EXPECT_EQ(view.frame().size, makeSize(100, 100));
            }},
        {"a text view that is not editable may stay selectable", R"(<textView id="c" editable="no" selectable="yes"/>)",
            [](Object& made) {
                auto& view = dynamic_cast<TextView&>(made);
                EXPECT_FALSE(view.isEditable());
                // Unlike a text field, where editable="no" alone also ends selection, a text view
                // takes the two settings separately.
                EXPECT_TRUE(view.isSelectable());
            }},
        {"an image view is 80 by 80 at least unless told", R"(<imageView id="c" width="30" imageScaling="ScaleToFit" imageFrameStyle="ImageFrameGroove"/>)",
            [](Object& made) {
                auto& view = dynamic_cast<GSImageView&>(made);
                // Each side is settled on its own: 30 from the markup, 80 as the default for the
                // missing height.
                EXPECT_EQ(view.minimumSizeForContent(), makeSize(30, 80));
                // The frame right after loading is not the minimum size; the given width of 30
                // goes into the minimum only.
                EXPECT_EQ(view.frame().size, makeSize(20, 20));
                EXPECT_EQ(view.imageScaling(), ScaleToFit);
                EXPECT_EQ(view.imageFrameStyle(), ImageFrameGroove);
            }},
        {"an image resource sets the minimum size and shows", R"(<imageView id="c" resource="ControlDot.png" imageScaling="other"/>)",
            [](Object& made) {
                auto& view = dynamic_cast<GSImageView&>(made);
                ASSERT_TRUE(view.image());
                // The image's own 3 by 2 takes the place of the default 80 by 80.
                EXPECT_EQ(view.minimumSizeForContent(), makeSize(3, 2));
                // The markup's "other" is no known scaling, so the view falls back to proportional
                // scaling.
                EXPECT_EQ(view.imageScaling(), ScaleProportionally);
                EXPECT_EQ(view.imageFrameStyle(), ImageFrameNone);
            }},
        {"a map view takes its minimum size", R"(<mapView id="c" height="50"/>)",
            [](Object& made) { EXPECT_EQ(dynamic_cast<GSMapView&>(made).minimumSizeForContent(), makeSize(80, 50)); }},
        {"a web view takes its minimum size", R"(<webView id="c"/>)",
            [](Object& made) {
                auto& view = dynamic_cast<GSWebView&>(made);
                EXPECT_EQ(view.minimumSizeForContent(), makeSize(80, 80));
                EXPECT_EQ(view.frame().size, makeSize(20, 20));
            }},
    };
}

} // namespace

// Runs the rows one after another in a single test; each load makes a new element with the same id
// "c".
TEST_F(ControlTagSettings, EachControlTagShowsItsMarkup)
{
    // Has to stand before the first load and live until the loop ends, as titles are looked up
    // while the markup is loaded.
    Translations translations {{"Greeting", "Guten Tag"}};
    for (const auto& test : settingsCases()) {
        SCOPED_TRACE(test.what);
        load(test.markup);
        Object* made = named("c");
        // Unlike an ASSERT inside a row's closure, this one leaves the test itself, so the rows
        // after it do not run.
        ASSERT_TRUE(made);
        test.check(*made);
    }
}

// The item tags' platform objects are the items their control made for them.
TEST_F(ControlTagSettings, ItemTagsStandForTheirItems)
{
    load(R"(<vbox><popUpButton id="p"><popUpButtonItem id="pi" title="A"/></popUpButton>)"
         R"(<radio id="r"><radioItem title="A"/><radioItem id="ri" title="B"/></radio></vbox>)");
    // Compares pointers: the id must lead to the very item inside the pop-up, not to an equal one.
    EXPECT_EQ(named("pi"), named<PopUpButton>("p")->itemAtIndex(0));
    // The second radioItem is row 1 of the only column; the first has no id, so the row must come
    // from the item's place among its siblings.
    EXPECT_EQ(named("ri"), named<Matrix>("r")->cellAtRowColumn(1, 0));
}

// An unknown action does not stop the loading: the item is still made, its action stays empty, and
// the log names both the operation and the item.
TEST_F(ControlTagSettings, APopUpItemActionMustBeAnOperationSomeClassRegisters)
{
    // Opened before the load, since the message is written while the markup is read.
    LogCapture log;
    load(R"(<popUpButton id="p"><popUpButtonItem title="A" action="noOperationOfThatNameAnywhere:"/></popUpButton>)");
    EXPECT_FALSE(named<PopUpButton>("p")->itemAtIndex(0)->action());
    EXPECT_TRUE(log.containsText("noOperationOfThatNameAnywhere: of pop-up item A is no operation of any class"));
}

// Forced minimum sizes replace only the component they force; the rest is the control's natural
// minimum.
TEST_F(ControlTagSettings, ForcedMinimumSizesReplaceTheirComponent)
{
    load(R"(<vbox><textField id="natural"/><textField id="wide" width="200"/><textField id="both" width="50" height="40"/>)"
         R"(<popUpButton id="popUp" height="33"/></vbox>)");
    // Measured on a field without forced sizes from the same load, so that no number depending on
    // the platform's text metrics is written down here.
    Size natural = named<GSTextField>("natural")->minimumSizeForContent();
    // Guards the comparisons below: with a natural height of 0, a wide field that lost its height
    // would pass unnoticed.
    EXPECT_GT(natural.width, 0);
    EXPECT_GT(natural.height, 0);
    // Only the width is forced: 200 by whatever height the natural field has.
    EXPECT_EQ(named<GSTextField>("wide")->minimumSizeForContent(), makeSize(200, natural.height));
    EXPECT_EQ(named<GSTextField>("both")->minimumSizeForContent(), makeSize(50, 40));
    auto* popUp = named<GSPopUpButton>("popUp");
    EXPECT_EQ(popUp->minimumSizeForContent().height, 33);
    // Nothing forces the pop-up's width, so it only has to be there; a forced height must not
    // reset it to 0.
    EXPECT_GT(popUp->minimumSizeForContent().width, 0);
}
