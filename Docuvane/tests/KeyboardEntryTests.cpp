// Keyboard entry: key presses through the stroke manager and its stroke map, the binding table,
// and the row's state machine, replayed into a root row and read back as the children's MathML,
// the row's status and its current index; copy, cut and paste through an in-memory pasteboard.
#include "Docuvane/tests/FormulaTestSupport.h"

#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/tests/LogCapture.h"
#include "Docuvane/Formulas/Entry/SDMBindingManager.h"
#include "Docuvane/Formulas/Entry/SDMPasteboard.h"
#include "Docuvane/Formulas/Entry/SDMStrokeManager.h"
#include "Docuvane/Formulas/Kinds/SDMBlockParts.h"
#include "Docuvane/Formulas/Kinds/SDMDerivationParts.h"
#include "Docuvane/Formulas/Kinds/SDMFunctionParts.h"
#include "Docuvane/Formulas/Kinds/SDMScriptParts.h"
#include "Docuvane/Formulas/Kinds/SDMStackParts.h"
#include "Docuvane/Formulas/MathML/SDMPartGeneration.h"
#include "Entavo/DisplayGroups/OVInterfaceSignals.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Values/Data.h"

#include <string>
#include <vector>

namespace {

// One key press: the key's text and the modifier flags.
struct KeyPress {
    std::u16string text;
    uint32_t flags = 0;
};

KeyPress key(char16_t character) { return {std::u16string(1, character)}; }
// Ctrl with a letter: the key's text is the control character.
KeyPress ctrl(char letter) { return key(static_cast<char16_t>(letter - 96)); }
KeyPress shifted(char16_t character) { return {std::u16string(1, character), SDMStrokeManager::ShiftKeyMask}; }
const KeyPress returnKey = key(SDMStroke::CarriageReturn);
const KeyPress right = key(SDMStroke::RightArrow);
const KeyPress left = key(SDMStroke::LeftArrow);
const KeyPress up = key(SDMStroke::UpArrow);
const KeyPress tab = key(u'\t');

// Typed characters, one key each.
std::vector<KeyPress> typed(const std::u16string& characters)
{
    std::vector<KeyPress> keys;
    for (char16_t character : characters)
        keys.push_back(key(character));
    return keys;
}

std::vector<KeyPress> operator+(std::vector<KeyPress> keys, const std::vector<KeyPress>& more)
{
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
}

std::string codeOf(const SDMStroke* stroke) { return stroke ? String::format("%04X", static_cast<int>(stroke->strokecode()))->utf8() : "none"; }

std::string parametersOf(const SDMStroke& stroke)
{
    std::string text;
    for (size_t index = 0; index < stroke.numberOfParameters(); ++index)
        text += (index ? "," : "") + stroke.parameterAtIndex(index)->utf8();
    return text;
}

} // namespace

// Key presses -------------------------------------------------------------------------------------

TEST(StrokeManager, KeysBecomeStrokesThroughTheMap)
{
    struct Case {
        const char* name;
        std::vector<KeyPress> keys;
        bool formulaMode;
        std::vector<std::string> codes; // one per key: the stroke's code, "none", or "pre" for a prefix
    } cases[] = {
        {"quick stroke", {ctrl('u')}, true, {"E001"}},
        {"Ctrl letter without entry", {ctrl('c')}, true, {"0003"}},
        {"plain character", {key(u'x')}, true, {"0078"}},
        {"select stroke", {ctrl('b'), key(u'[')}, true, {"pre", "E04F"}},
        {"select stroke, unknown choice", {ctrl('b'), key(u'q')}, true, {"pre", "0071"}},
        {"parameter stroke", {ctrl('x'), key(u'2'), key(u','), key(u'3'), returnKey}, true, {"pre", "none", "none", "none", "E00F"}},
        {"Ctrl-D outside formulas", {ctrl('d')}, false, {"0004"}},
        {"tab outside formulas", {key(9)}, false, {"0009"}},
        {"empty key text", {KeyPress {}}, true, {"none"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto manager = make<SDMStrokeManager>();
        std::vector<std::string> codes;
        for (const KeyPress& press : c.keys) {
            Ref<SDMStroke> stroke = manager->strokeForKeyDown(*String::withCharacters(press.text), c.formulaMode, press.flags);
            codes.push_back(stroke && stroke->prestroke() ? "pre" : codeOf(stroke.get()));
        }
        EXPECT_EQ(codes, c.codes);
        EXPECT_FALSE(manager->hasPendingPrefix());
    }
}

TEST(StrokeManager, ParametersAreSplitAtCommasAndShiftIsCarried)
{
    struct Case {
        std::u16string typedParameters;
        size_t count;
        std::string parameters;
    } cases[] = {
        {u"2,3", 2, "2,3"},
        {u"0,-1", 2, "0,-1"},
        {u"", 0, ""},
        {u"x", 1, "x"},
    };
    for (const Case& c : cases) {
        auto manager = make<SDMStrokeManager>();
        ASSERT_TRUE(manager->strokeForKeyDown(*String::withCharacter(24), true, 0)->prestroke());
        for (char16_t character : c.typedParameters)
            EXPECT_FALSE(manager->strokeForKeyDown(*String::withCharacter(character), true, 0));
        Ref<SDMStroke> stroke = manager->strokeForKeyDown(*String::withCharacter(13), true, 0);
        ASSERT_TRUE(stroke);
        EXPECT_EQ(stroke->numberOfParameters(), c.count);
        EXPECT_EQ(parametersOf(*stroke), c.parameters);
        EXPECT_EQ(stroke->parameters() == nullptr, c.count == 0);
    }
    auto manager = make<SDMStrokeManager>();
    EXPECT_TRUE(manager->strokeForKeyDown(*String::withCharacter(SDMStroke::LeftArrow), true, SDMStrokeManager::ShiftKeyMask)->shiftPressed());
    EXPECT_FALSE(manager->strokeForKeyDown(*String::withCharacter(SDMStroke::LeftArrow), true, 1u << 18)->shiftPressed());
}

TEST(StrokeManager, HexadecimalCodes)
{
    EXPECT_EQ(SDMStrokeManager::strokecodeOfHexText(String::withUTF8("E00F").get()), 0xE00F);
    EXPECT_EQ(SDMStrokeManager::strokecodeOfHexText(String::withUTF8("0xe001").get()), 0xE001);
    EXPECT_EQ(SDMStrokeManager::strokecodeOfHexText(String::withUTF8("2a junk").get()), 0x2A);
    EXPECT_EQ(SDMStrokeManager::strokecodeOfHexText(String::withUTF8("zz").get()), 0);
    EXPECT_EQ(SDMStrokeManager::strokecodeOfHexText(nullptr), 0);
}

TEST(StrokeManager, TheResourceMapIsTheBuiltInMap)
{
    Ref<String> path = pathForResource(*"default"_s, "strokemap"_s.get(), *"Docuvane"_s);
    ASSERT_TRUE(path) << "default.strokemap is not among the Docuvane resources";
    ASSERT_TRUE(SDMStrokeManager::initializeStrokesFromPath(*path));
    EXPECT_TRUE(SDMStrokeManager::strokes().isEqual(SDMStrokeManager::builtInStrokes().get()));
}

TEST(StrokeManager, AnUnreadableMapLeavesTheMapAsItWasWithALogLine)
{
    FileManager& files = FileManager::defaultManager();
    Ref<String> folder = files.createPrivateTemporaryDirectory();
    ASSERT_TRUE(folder);
    const std::string base = folder->utf8() + "/";
    struct Case {
        const char* file;
        const char* contents; // none: the file does not exist
    } cases[] = {
        {"missing.strokemap", nullptr},
        {"broken.strokemap", "( { controlChar = l; "},
        {"dictionary.strokemap", "{ controlChar = l; }"},
    };
    Ref<String> before = descriptionOf(&SDMStrokeManager::strokes());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Ref<String> path = String::withUTF8(base + c.file);
        if (c.contents)
            ASSERT_TRUE(files.createFileAtPath(*path, Data::withString(c.contents).get()));
        LogCapture log;
        EXPECT_FALSE(SDMStrokeManager::initializeStrokesFromPath(*path));
        EXPECT_TRUE(log.containsText("could not read a stroke map"));
        EXPECT_EQ(descriptionOf(&SDMStrokeManager::strokes())->utf8(), before->utf8());
        auto manager = make<SDMStrokeManager>();
        EXPECT_EQ(manager->strokeForKeyDown(*String::withCharacter(21), true, 0)->strokecode(), 0xE001);
    }
    files.removeItemAtPath(*folder);
}

TEST(StrokeManager, AReadableMapReplacesTheEntries)
{
    FileManager& files = FileManager::defaultManager();
    Ref<String> folder = files.createPrivateTemporaryDirectory();
    ASSERT_TRUE(folder);
    Ref<String> path = String::withUTF8(folder->utf8() + "/mine.strokemap");
    ASSERT_TRUE(files.createFileAtPath(*path,
        Data::withString("( { controlChar = c; StrokeType = SelectStroke; latex = x; Selection = ( { selectChar = r; strokecode = E010; } ); } )").get()));
    ASSERT_TRUE(SDMStrokeManager::initializeStrokesFromPath(*path));
    auto manager = make<SDMStrokeManager>();
    EXPECT_TRUE(manager->strokeForKeyDown(*String::withCharacter(3), true, 0)->prestroke());
    EXPECT_EQ(manager->strokeForKeyDown(*"r"_s, true, 0)->strokecode(), 0xE010);
    // Ctrl-U is not in this map: a plain control stroke.
    EXPECT_EQ(manager->strokeForKeyDown(*String::withCharacter(21), true, 0)->strokecode(), 21);

    ASSERT_TRUE(SDMStrokeManager::initializeStrokesFromPath(*pathForResource(*"default"_s, "strokemap"_s.get(), *"Docuvane"_s)));
    files.removeItemAtPath(*folder);
}

TEST(BindingManager, LookupsAnswerTheLastMatchingRow)
{
    struct Case {
        const char* name;
        Ref<SDMBinding> binding;
        const char* className; // none: no binding
    } cases[] = {
        {"power stroke finds the power row", SDMBindingManager::bindingForStroke(0xE001), "SDMSuperPart"},
        {"subscript stroke has no row", SDMBindingManager::bindingForStroke(0xE000), nullptr},
        {"tag sub", SDMBindingManager::bindingForMathML(*"sub"_s), "SDMSubPart"},
        {"tag partialdiff", SDMBindingManager::bindingForMathML(*"partialdiff"_s), "SDMPartialDerivationPart"},
        {"class name", SDMBindingManager::bindingForClassName(*"SDMRootPart"_s), "SDMRootPart"},
        {"unknown tag", SDMBindingManager::bindingForMathML(*"plus"_s), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.binding != nullptr, c.className != nullptr);
        if (c.binding)
            EXPECT_EQ(c.binding->className()->utf8(), c.className);
    }
    EXPECT_EQ(SDMBindingManager::bindingForClassName(*"SDMRootPart"_s)->mathml()->utf8(), "root");
    EXPECT_EQ(utf8Of(SDMBindingManager::bindingForStroke(0xE003)->valueForKey("strokeNumber"_key).get()), "57347");
    // Every row names a part class the runtime knows.
    for (const char* tag : {"pv", "sub", "power", "divide", "int", "dint", "sint", "lint", "abs", "rightbar", "bracket", "curly", "spiky",
             "determined", "root", "partialdiff", "diff", "sum", "prod", "binom"}) {
        Ref<SDMBinding> binding = SDMBindingManager::bindingForMathML(*String::withUTF8(tag));
        ASSERT_TRUE(binding) << tag;
        EXPECT_TRUE(classNamed(binding->className()->utf8())) << tag;
    }
}

// The row's state machine ---------------------------------------------------------------------------

class KeyboardEntry : public OperatorTableTest {
protected:
    void SetUp() override
    {
        OperatorTableTest::SetUp();
        root = make<SDMExpressionPart>();
        root->setIdentifierClassesWithIdentifierDic(identifierDictionary().get());
        root->setCursorToIndex(0);
        SDMPasteboard::setCurrentPasteboard(pasteboard.get());
    }
    void TearDown() override
    {
        SDMPasteboard::setCurrentPasteboard(nullptr);
        OperatorTableTest::TearDown();
    }

    // The answers of the strokes the keys make (prefix and parameter keys make none).
    std::vector<bool> press(const std::vector<KeyPress>& keys)
    {
        std::vector<bool> answers;
        for (const KeyPress& press : keys) {
            Ref<SDMStroke> stroke = manager->strokeForKeyDown(*String::withCharacters(press.text), true, press.flags);
            if (stroke && !stroke->prestroke())
                answers.push_back(root->handleStroke(*stroke));
        }
        return answers;
    }
    bool stroke(char16_t code, bool shift = false) { return root->handleStroke(*SDMStroke::strokeWithUnicode(code, shift)); }
    std::string childrenMathML(SDMExpressionPart& row)
    {
        row.determineOperatorsAndIdentifierClasses();
        return row.isEmpty() ? "" : SDMExpressionPart::mathmlForParts(row.parts())->utf8();
    }
    std::string childrenMathML() { return childrenMathML(*root); }
    // A root row holding the MathML's parts, the caret at the index.
    void startWith(const char* mathml, int32_t caret)
    {
        SDMPartGeneration::setMathml(*root, *String::withUTF8(mathml), identifierDictionary().get());
        root->setCursorToIndex(caret);
    }

    Ref<SDMStrokeManager> manager = make<SDMStrokeManager>();
    Ref<SDMExpressionPart> root;
    Ref<SDMMemoryPasteboard> pasteboard = make<SDMMemoryPasteboard>();
};

std::vector<KeyPress> keys(std::initializer_list<KeyPress> presses) { return presses; }

TEST_F(KeyboardEntry, StrokesReplayedIntoARootRow)
{
    const KeyPress power = ctrl('u');
    const KeyPress deleteBackward = key(SDMStroke::DeleteBackward);
    struct Case {
        const char* name;
        const char* start; // MathML of the row's children; empty: an empty row
        int32_t caret;
        std::vector<KeyPress> keys;
        const char* mathml;
        int32_t status;
        int32_t index;
    } cases[] = {
        {"x, power, 2, up out of the exponent, right, +, 1", "", 0, typed(u"x") + keys({power}) + typed(u"2") + keys({up, right}) + typed(u"+1"),
            "<apply><plus/><apply><power/><ci>x</ci><cn>2</cn></apply><cn>1</cn></apply>", SDMPart::CursorInChild, 2},
        {"printable on the focused row replaces its children", "<apply><plus/><ci>a</ci><ci>b</ci></apply>", 0, keys({left, key(u'z')}), "<ci>z</ci>",
            SDMPart::CursorInChild, 0},
        {"f(x, y) becomes a mapping", "", 0, typed(u"f(x, y)"), "<apply><ci>f</ci><ci>x</ci><ci>y</ci></apply>", SDMPart::CaretInside, 1},
        {"a known function name becomes a function part", "", 0, typed(u"sinx"), "<apply><sin/><ci>x</ci></apply>", SDMPart::CursorInChild, 0},
        {"slash makes the child a numerator", "", 0, typed(u"a/b"), "<apply><divide/><ci>a</ci><ci>b</ci></apply>", SDMPart::CursorInChild, 0},
        {"exclamation mark makes a factorial", "", 0, typed(u"3!"), "<apply><factorial/><cn>3</cn></apply>", SDMPart::CaretInside, 1},
        {"subscript stroke in a text part, then the index", "", 0, typed(u"x") + keys({ctrl('l')}) + typed(u"1"),
            "<ci><msub><mi>x</mi><mi>1</mi></msub></ci>", SDMPart::CursorInChild, 0},
        {"delete backward focuses the left child, then removes it", "<apply><times/><ci>a</ci><ci>b</ci></apply>", 2, keys({deleteBackward, deleteBackward}),
            "<ci>a</ci>", SDMPart::CaretInside, 1},
        {"fraction stroke on the focused row wraps all children", "<apply><plus/><ci>a</ci><ci>b</ci></apply>", 0, keys({left, ctrl('f')}) + typed(u"2"),
            "<apply><divide/><apply><plus/><ci>a</ci><ci>b</ci></apply><cn>2</cn></apply>", SDMPart::CursorInChild, 0},
        {"Return at the caret focuses the row", "<ci>a</ci>", 1, keys({returnKey}), "<ci>a</ci>", SDMPart::FocusedFromLeft, -1},
        {"a Ctrl letter without entry changes nothing", "<ci>a</ci>", 1, keys({ctrl('c')}), "<ci>a</ci>", SDMPart::CaretInside, 1},
        {"a structure stroke after a text part's caret goes behind it", "", 0, typed(u"x") + keys({ctrl('r')}) + typed(u"2"),
            "<apply><times/><ci>x</ci><apply><root/><cn>2</cn></apply></apply>", SDMPart::CursorInChild, 1},
        {"a selection wrapped in parentheses", "<apply><plus/><ci>a</ci><ci>b</ci></apply>", 0,
            keys({right, shifted(SDMStroke::RightArrow), shifted(SDMStroke::RightArrow), ctrl('b'), key(u'(')}), "<apply><plus/><ci>a</ci><ci>b</ci></apply>",
            SDMPart::CaretInside, 1},
        {"power on the focused row takes all children as base", "<apply><plus/><ci>a</ci><ci>b</ci></apply>", 0, keys({left, ctrl('u')}) + typed(u"2"),
            "<apply><power/><apply><plus/><ci>a</ci><ci>b</ci></apply><cn>2</cn></apply>", SDMPart::CursorInChild, 0},
        {"unit vector from its index", "", 0, keys({ctrl('y'), key(u'3'), returnKey}),
            "<ci identifierClass=\"StandardVector\"><msub><mi>e</mi><mi>3</mi></msub></ci>", SDMPart::CaretInside, 1},
        {"identifier from its name", "", 0, keys({ctrl('q')}) + typed(u"rho") + keys({returnKey}), "<ci>rho</ci>", SDMPart::CaretInside, 1},
        {"physical value from a number", "", 0, typed(u"9") + keys({right, ctrl('p')}) + typed(u"m"),
            "<pv><pv_value><cn>9</cn></pv_value><pv_unit><cu>m</cu></pv_unit></pv>", SDMPart::CursorInChild, 0},
        {"vector accent on the identifier left of the caret", "<ci>v</ci>", 1, keys({ctrl('t'), key(u'v')}), "<ci identifierClass=\"StandardVector\">v</ci>",
            SDMPart::CaretInside, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root->removeAllParts();
        startWith(c.start, c.caret);
        press(c.keys);
        EXPECT_EQ(childrenMathML(), c.mathml);
        EXPECT_EQ(root->status(), c.status);
        EXPECT_EQ(root->currentIndex(), c.index);
    }
}

TEST_F(KeyboardEntry, PowerStrokeTakesTheLeftPartAsBaseOrInsertsAnEmptyPower)
{
    startWith("<apply><times/><ci>a</ci><ci>b</ci></apply>", 2);
    EXPECT_TRUE(stroke(0xE001));
    auto* power = as<SDMSuperPart>(root->partAtIndex(1));
    ASSERT_TRUE(power);
    EXPECT_EQ(childrenMathML(*power->basePart()), "<ci>b</ci>");
    EXPECT_EQ(root->status(), SDMPart::CursorInChild);
    EXPECT_EQ(root->currentIndex(), 1);
    EXPECT_EQ(power->currentIndex(), 1);
    EXPECT_TRUE(power->superPart()->isFocused());
    // The next character goes into the exponent.
    EXPECT_TRUE(stroke(u'3'));
    EXPECT_EQ(childrenMathML(), "<apply><times/><ci>a</ci><apply><power/><ci>b</ci><cn>3</cn></apply></apply>");

    root->removeAllParts();
    startWith("<apply><times/><ci>a</ci><ci>b</ci></apply>", 0);
    EXPECT_TRUE(stroke(0xE001));
    auto* empty = as<SDMSuperPart>(root->partAtIndex(0));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->basePart()->isEmpty());
    EXPECT_TRUE(empty->superPart()->isEmpty());
    EXPECT_EQ(empty->status(), SDMPart::FocusedFromLeft);
    EXPECT_EQ(root->currentIndex(), 0);
    EXPECT_EQ(root->numberOfParts(), 3);
}

TEST_F(KeyboardEntry, ShiftArrowsGrowAndShrinkTheSelection)
{
    startWith("<apply><times/><ci>a</ci><ci>b</ci><ci>c</ci></apply>", 2);
    press({right});
    ASSERT_EQ(root->status(), SDMPart::CursorInChild);
    ASSERT_EQ(root->currentIndex(), 2);
    struct Step {
        KeyPress key;
        bool answer;
        int32_t status;
        int32_t index;
        uint32_t length;
    } steps[] = {
        {shifted(SDMStroke::LeftArrow), true, SDMPart::ChildrenSelected, 1, 2},
        {shifted(SDMStroke::LeftArrow), true, SDMPart::ChildrenSelected, 0, 3},
        {shifted(SDMStroke::LeftArrow), false, SDMPart::ChildrenSelected, 0, 3},
        {shifted(SDMStroke::RightArrow), true, SDMPart::ChildrenSelected, 1, 2},
        {shifted(SDMStroke::RightArrow), true, SDMPart::CursorInChild, 2, 1},
        {shifted(SDMStroke::RightArrow), false, SDMPart::CursorInChild, 2, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(root->selectionLength());
        EXPECT_EQ(press({step.key}), std::vector<bool> {step.answer});
        EXPECT_EQ(root->status(), step.status);
        EXPECT_EQ(root->currentIndex(), step.index);
        EXPECT_EQ(root->selectionLength(), step.length);
    }
    // The last refusal deactivated the child; a printable stroke on a selection replaces it.
    press({shifted(SDMStroke::LeftArrow), key(u'z')});
    EXPECT_EQ(childrenMathML(), "<apply><times/><ci>a</ci><ci>z</ci></apply>");
}

TEST_F(KeyboardEntry, TheIndexRowTakesLettersAndDigitsUntilUpgraded)
{
    press(typed(u"x") + keys({ctrl('l')}) + typed(u"1"));
    auto* subscript = as<SDMSubPart>(root->partAtIndex(0));
    ASSERT_TRUE(subscript);
    SDMExpressionPart& index = *subscript->subPart();
    EXPECT_FALSE(index.handleStroke(*SDMStroke::strokeWithUnicode(u'+')));
    EXPECT_TRUE(index.allowLettersAndDigitsOnly());
    EXPECT_TRUE(index.handleStroke(*SDMStroke::strokeWithUnicode(SDMStroke::Subscript)));
    EXPECT_TRUE(index.handleStroke(*SDMStroke::strokeWithUnicode(SDMStroke::Upgrade)));
    EXPECT_FALSE(index.allowLettersAndDigitsOnly());
    EXPECT_TRUE(index.handleStroke(*SDMStroke::strokeWithUnicode(SDMStroke::RightArrow)));
    EXPECT_TRUE(index.handleStroke(*SDMStroke::strokeWithUnicode(u'+')));
    EXPECT_EQ(index.numberOfParts(), 2);

    // From the root, the refused plus lands behind the subscripted identifier.
    root->removeAllParts();
    root->setCursorToIndex(0);
    press(typed(u"x") + keys({ctrl('l')}) + typed(u"1+"));
    EXPECT_EQ(root->numberOfParts(), 2);
    EXPECT_EQ(as<SDMSubPart>(root->partAtIndex(0))->subPart()->numberOfParts(), 1);
}

TEST_F(KeyboardEntry, ATypedMappingDropsTheSpacesOfItsArguments)
{
    press(typed(u"f(x, y)"));
    auto* mapping = as<SDMMappingPart>(root->partAtIndex(0));
    ASSERT_TRUE(mapping);
    EXPECT_EQ(utf8Of(mapping->arguments().get()), utf8Of(Array::withObjects({"x"_s, "y"_s}).get()));
    EXPECT_EQ(mapping->functionNamePart()->contents()->utf8(), "f");

    // A subscripted name to the left: x₁(t).
    root->removeAllParts();
    root->setCursorToIndex(0);
    press(typed(u"x") + keys({ctrl('l')}) + typed(u"1(t)"));
    ASSERT_EQ(root->numberOfParts(), 1);
    auto* subscripted = as<SDMMappingPart>(root->partAtIndex(0));
    ASSERT_TRUE(subscripted);
    ASSERT_TRUE(subscripted->subPart());
    EXPECT_EQ(utf8Of(subscripted->arguments().get()), utf8Of(Array::withObjects({"t"_s}).get()));
}

// What is typed is saved as MathML and reopened as it was: texts with markup characters are
// escaped where they are written and decoded where they are read, and an empty matrix cell is
// written as an empty cell (the whole formula read back as nothing before).
TEST_F(KeyboardEntry, TypedFormulasSavedAndReopenedAreEqual)
{
    struct Case {
        const char* name;
        std::vector<KeyPress> keys;
        const char* saved;
    } cases[] = {
        {"an identifier with a less-than sign", keys({ctrl('q')}) + typed(u"a<b") + keys({returnKey}), "<ci>a&lt;b</ci>"},
        {"an identifier holding tags", keys({ctrl('q')}) + typed(u"x</ci><ci>y") + keys({returnKey}), "<ci>x&lt;/ci&gt;&lt;ci&gt;y</ci>"},
        // What followed a comma in a typed name was neither shown nor saved; a name of a comma alone
        // was empty, and its subscript refused.
        {"an identifier holding a comma", keys({ctrl('q')}) + typed(u"a,b") + keys({returnKey}), "<ci>a,b</ci>"},
        {"a subscript of an identifier named by a comma", keys({ctrl('q')}) + typed(u",") + keys({returnKey, ctrl('l')}) + typed(u"y"),
            "<ci><msub><mi>,</mi><mi>y</mi></msub></ci>"},
        {"a matrix with empty cells", keys({ctrl('x')}) + typed(u"2,2") + keys({returnKey}) + typed(u"1"),
            "<matrix><matrixrow><cn>1</cn><mrow/></matrixrow><matrixrow><mrow/><mrow/></matrixrow></matrix>"},
        // Applied to x alone, the operator read back as x.
        {"an operator without its right operand", typed(u"x<"), "<apply><lt/><ci>x</ci><mrow/></apply>"},
        {"an operator alone", typed(u"<"), "<apply><lt*/></apply>"},
        // Applied to its left operand alone, a minus read back as its negation ("−x", "−ab").
        {"a minus without its right operand", typed(u"x-"), "<apply><minus/><ci>x</ci><mrow/></apply>"},
        {"a minus after a product", typed(u"ab-"), "<apply><minus/><apply><times/><ci>a</ci><ci>b</ci></apply><mrow/></apply>"},
        // Applied to its left operand alone, a minus followed by another operator read back as the
        // left operand's negation, and all typed after it was lost.
        {"a minus followed by a minus", typed(u"ab--cd"),
            "<apply><plus/><apply><times/><ci>a</ci><ci>b</ci></apply><apply><minus/><mrow/></apply>"
            "<apply><minus/><apply><times/><ci>c</ci><ci>d</ci></apply></apply></apply>"},
        {"two minuses typed first", typed(u"--c"), "<apply><plus/><apply><minus/><mrow/></apply><apply><minus/><ci>c</ci></apply></apply>"},
        {"two minuses typed last", typed(u"ab--"),
            "<apply><plus/><apply><times/><ci>a</ci><ci>b</ci></apply><apply><minus/><mrow/></apply><apply><minus/></apply></apply>"},
        // An opening parenthesis refused by the part left of it still put that part in mapping
        // mode: all typed after it went into that part, and an operator's was not written.
        {"a parenthesis after a minus", typed(u"a-(b)"), "<apply><plus/><ci>a</ci><apply><minus/><ci>(b)</ci></apply></apply>"},
        {"a parenthesis after a plus", typed(u"a+(-b)"), "<apply><plus/><ci>a</ci><ci>(-b)</ci></apply>"},
        {"a parenthesis after two minuses", typed(u"a--(a"),
            "<apply><plus/><ci>a</ci><apply><minus/><mrow/></apply><apply><minus/><ci>(a</ci></apply></apply>"},
        {"a parenthesis after a number", typed(u"3(b)"), "<apply><times/><cn>3</cn><ci>(b)</ci></apply>"},
        // Read back as an identifier's subscript, it was written inside <ci> the second time.
        {"a subscript of a factorial", typed(u"33!") + keys({ctrl('l')}), "<msub><mi><apply><factorial/><cn>33</cn></apply></mi><mi></mi></msub>"},
        // The empty operand between two operators of one chain was left out: "a+−b" was saved as
        // "a−b" (the minus read as the difference), "a++b" as "a+b".
        {"a minus after a plus", typed(u"a+-b"), "<apply><plus/><ci>a</ci><mrow/><apply><minus/><ci>b</ci></apply></apply>"},
        {"a minus typed last after a plus", typed(u"a+-"), "<apply><plus/><ci>a</ci><mrow/><apply><minus/></apply></apply>"},
        {"a plus after a plus", typed(u"a++b-c*d"),
            "<apply><plus/><ci>a</ci><mrow/><ci>b</ci><apply><minus/><apply><times/><ci>c*</ci><ci>d</ci></apply></apply></apply>"},
        {"two equal signs", typed(u"a==b"), "<apply><eq/><ci>a</ci><mrow/><ci>b</ci></apply>"},
        // An explicit dot between a scalar and a vector read back as the scalar product.
        {"a number times a vector", typed(u"x3A"), "<apply><times/><ci>x</ci><cn>3</cn><ci>A</ci></apply>"},
        {"a physical value after a number", typed(u"3x") + keys({ctrl('p')}) + typed(u"+b"),
            "<apply><times/><cn>3</cn><ci>x</ci><pv><pv_value><apply><plus*/><ci>b</ci></apply></pv_value><pv_unit></pv_unit></pv></apply>"},
        // The argument of a function in an index was written as bare text, which is not read.
        {"a function in a subscript's index", typed(u"x") + keys({ctrl('l')}) + typed(u"sinv"),
            "<ci><msub><mi>x</mi><mi><apply><sin/><mi>v</mi></apply></mi></msub></ci>"},
        // Letters typed into an index are parts of their own, written as one text, as read back.
        {"letters in a subscript's index", typed(u"x") + keys({ctrl('l')}) + typed(u"ab"), "<ci><msub><mi>x</mi><mi>ab</mi></msub></ci>"},
        {"letters of a function's argument in an index", typed(u"x") + keys({ctrl('l')}) + typed(u"sinvw"),
            "<ci><msub><mi>x</mi><mi><apply><sin/><mi>vw</mi></apply></mi></msub></ci>"},
        // The factorial took over its text's kind and class but not its vector mark, so the class
        // was lost when read back.
        {"a vector's factorial", typed(u"x!") + keys({ctrl('t'), key(u'v')}), "<apply><factorial/><ci identifierClass=\"StandardVector\">x</ci></apply>"},
        // An empty pair of parentheses wrote nothing: a product of one factor.
        {"empty parentheses after a number", typed(u"3") + keys({ctrl('b'), key(u'(')}), "<cn>3</cn>"},
        // "f(", an index and ")" made the argument a subscript without base, which is not read.
        {"an index after an opening parenthesis", typed(u"f(") + keys({ctrl('l')}) + typed(u"y)"), "<ci><msub><mi>f(</mi><mi>y</mi></msub></ci>"},
        // A mapping named by a unit vector (Ctrl-Y): its subscript did not take the name's class.
        {"a mapping named by a unit vector", keys({ctrl('y')}) + typed(u"3") + keys({returnKey}) + typed(u"(x, y)"),
            "<apply><ci identifierClass=\"StandardVector\"><msub><mi>e</mi><mi>3</mi></msub></ci><ci>x</ci><ci>y</ci></apply>"},
        // In a mapping's subscripted name a factorial wrote its number bare, which is not read.
        {"a factorial in a mapping's name", typed(u"33!") + keys({ctrl('l')}) + typed(u"3(x, y)"),
            "<apply><ci><msub><mi><apply><factorial/><mi>33</mi></apply></mi><mi>3</mi></msub></ci><ci>x</ci><ci>y</ci></apply>"},
        // In a mapping's subscripted name every text takes the name's kind, written bare: text
        // within a structure there was not read back.
        {"a fraction in a mapping's name", typed(u"z/") + keys({ctrl('l')}) + typed(u"e(x, y)"),
            "<apply><ci><msub><mi><apply><divide/><mi>z</mi></apply></mi><mi>e</mi></msub></ci><ci>x</ci><ci>y</ci></apply>"},
        {"a mapping in a mapping's name", typed(u"x") + keys({ctrl('l')}) + typed(u"3(x, y)") + keys({ctrl('l')}) + typed(u"3(x, y)"),
            "<apply><ci><msub><mi><apply><ci><msub><mi>x</mi><mi>3</mi></msub></ci><mi>x</mi><mi>y</mi></apply></mi><mi>3</mi></msub></ci><ci>x</ci><ci>y</ci></apply>"},
        {"a physical value in a mapping's name", typed(u"33") + keys({ctrl('p'), ctrl('l')}) + typed(u"3(x, y)"),
            "<apply><ci><msub><mi><pv><pv_value><mi>33</mi></pv_value><pv_unit></pv_unit></pv></mi><mi>3</mi></msub></ci><ci>x</ci><ci>y</ci></apply>"},
        // Three or more parts side by side, one without a class yet (a root): the row's first
        // determination of its operators took that part for one without class, the next for its
        // class, so the operators chosen while typing were not those chosen after reopening.
        {"a chain whose operand ends in a root", typed(u"a+b--c*dd") + keys({ctrl('r')}) + typed(u"/ec*d/e"),
            "<apply><plus/><ci>a</ci><ci>b</ci><apply><minus/><mrow/></apply><apply><minus/><apply><times/><ci>c*</ci>"
            "<ci>dd</ci><apply><root/><apply><times/><ci>/</ci><ci>e</ci><ci>c*</ci><ci>d/</ci><ci>e</ci></apply></apply></apply></apply></apply>"},
        // A factorial of an operator was written as the operator alone.
        {"a factorial typed after an operator", typed(u"33+!") + keys({ctrl('l')}), "<apply><plus/><cn>33</cn><ci>!</ci></apply>"},
        // Parentheses holding an operator alone wrote the bare operator, which read back as one of
        // the operators around it: "4 <" for a factor, a longer chain within a chain.
        {"an operator in parentheses after a number", typed(u"4") + keys({ctrl('b'), key(u'(')}) + typed(u"<"), "<apply><times/><cn>4</cn><apply><lt*/></apply></apply>"},
        {"a minus in parentheses after a number", typed(u"4") + keys({ctrl('b'), key(u'(')}) + typed(u"-"), "<apply><times/><cn>4</cn><apply><minus/></apply></apply>"},
        {"an operator in parentheses within a chain", typed(u"a+") + keys({ctrl('b'), key(u'(')}) + typed(u"<"), "<apply><plus/><ci>a</ci><apply><lt*/></apply></apply>"},
        // An empty pair of parentheses, which writes nothing, counted as a factor without class
        // when the operators were chosen: the minus before it became a vector's, and the chain was
        // nested otherwise once reopened.
        {"empty parentheses ending a chain", typed(u"a++b-c*d") + keys({ctrl('b'), key(u'(')}),
            "<apply><plus/><ci>a</ci><mrow/><ci>b</ci><apply><minus/><apply><times/><ci>c*</ci><ci>d</ci></apply></apply></apply>"},
        // Counted by the writer, it made the operand of a minus two parts, and the minus was written
        // within a plus of its own.
        {"empty parentheses after a minus after a plus", typed(u"+-4") + keys({ctrl('b'), key(u'(')}), "<apply><plus*/><mrow/><apply><minus/><cn>4</cn></apply></apply>"},
        // An equal sign within a factor's parentheses was written as one more factor of the
        // product, and lost.
        {"an equal sign in parentheses after a number", typed(u"4") + keys({ctrl('b'), key(u'(')}) + typed(u"-b="),
            "<apply><times/><cn>4</cn><apply><eq/><apply><minus/><ci>b</ci></apply><mrow/></apply></apply>"},
        // A base of several parts (what parentheses held) was not read: the whole formula read
        // back as nothing. Read back, its number is an identifier's, as it is once typed.
        {"a subscript of parentheses holding a product", typed(u"4") + keys({ctrl('b'), key(u'('), ctrl('l')}) + typed(u"si4")
                + keys({ctrl('b'), ctrl('x'), ctrl('l')}) + typed(u"sinv"),
            "<apply><times/><cn>4</cn><ci><msub><mi><apply><times/><ci>si</ci><ci>4</ci></apply></mi><mi><apply><sin/><mi>v</mi></apply></mi></msub></ci></apply>"},
        // Texts side by side in a mapping's name are written as one text, as it reads back: as
        // elements of their own in the base, only the first was read back; within a structure
        // there, the second filled the structure's next slot (the suffix of angle brackets).
        {"texts side by side in a mapping's name", typed(u"4") + keys({ctrl('b'), key(u'('), ctrl('l')}) + typed(u"si4")
                + keys({ctrl('b'), ctrl('x'), ctrl('l')}) + typed(u"sin3") + keys({returnKey}) + typed(u"(x, y)"),
            "<apply><times/><cn>4</cn><apply><ci><msub><mi>si4</mi><mi><apply><sin/><mi>3</mi></apply></mi></msub></ci><ci>x</ci><ci>y</ci></apply></apply>"},
        {"texts side by side in angle brackets in a mapping's name", typed(u"4") + keys({ctrl('b'), key(u'<')}) + typed(u"si4")
                + keys({ctrl('b'), ctrl('x'), ctrl('l')}) + typed(u"sin3") + keys({returnKey}) + typed(u"(x, y)"),
            "<apply><times/><cn>4</cn><apply><ci><msub><mi><apply><spiky/><mi>si4</mi></apply></mi><mi><apply><sin/><mi>3</mi></apply></mi></msub></ci>"
            "<ci>x</ci><ci>y</ci></apply></apply>"},
        // A text beside parentheses in a mapping's name, not a factor of a product, was left out
        // when the parentheses were written as the one factor.
        {"a text beside parentheses in a mapping's name", typed(u"4") + keys({ctrl('b'), key(u'('), ctrl('l')}) + typed(u"4")
                + keys({ctrl('b'), key(u'('), ctrl('l')}) + typed(u"ssi4") + keys({ctrl('b'), ctrl('x'), ctrl('l')}) + typed(u"sin3") + keys({returnKey})
                + typed(u"(x, y)"),
            "<apply><times/><cn>4</cn><apply><ci><msub><mi>4ssi4</mi><mi><apply><sin/><mi>3</mi></apply></mi></msub></ci><ci>x</ci><ci>y</ci></apply></apply>"},
        // A negation of parentheses holding a product is written as the negation of all the row,
        // as "−ab" is: as a plus applied to it, it read back without the parentheses and was
        // written otherwise.
        {"a negation of parentheses holding a product", typed(u"-") + keys({ctrl('b'), key(u'(')}) + typed(u"si4"),
            "<apply><minus/><apply><times/><ci>si</ci><cn>4</cn></apply></apply>"},
        // Elements side by side where one is read (a text beside a function, as a function's
        // argument) stand in a row element: the text was left out, and, once written, the
        // function.
        {"a text beside a function in a function's argument", typed(u"x") + keys({ctrl('l')}) + typed(u"x") + keys({ctrl('l')}) + typed(u"sinvsin"),
            "<ci><msub><mi>x</mi><mi><msub><mi>x</mi><mi><apply><sin/><mrow><mi>v</mi><apply><sin/></apply></mrow></apply></mi></msub></mi></msub></ci>"},
        {"a text beside a function in an index", typed(u"x") + keys({ctrl('l')}) + typed(u"sisinn"),
            "<ci><msub><mi>x</mi><mi><mrow><mi>si</mi><apply><sin/><mi>n</mi></apply></mrow></mi></msub></ci>"},
        // Parentheses around a subscript's base write nothing of their own: around one identifier
        // they wrote its element, which read back as the bare base.
        {"parentheses around a subscript's base", typed(u"4") + keys({ctrl('b'), key(u'(')}) + typed(u"s") + keys({ctrl('o'), ctrl('b'), key(u'('), ctrl('l')}) + typed(u"v"),
            "<apply><times/><cn>4</cn><ci><msub><mi>s</mi><mi>v</mi></msub></ci></apply>"},
        // A subscript that is no identifier's keeps its kind to itself, as read back: given to a
        // mapping in its base, the mapping's arguments were written as text, read back as
        // identifiers.
        {"a mapping in a number's subscript", typed(u"33!") + keys({ctrl('l')}) + typed(u"3(x, y)") + keys({ctrl('l')}) + typed(u"3"),
            "<msub><mi><apply><ci><msub><mi><apply><factorial/><mi>33</mi></apply></mi><mi>3</mi></msub></ci><ci>x</ci><ci>y</ci></apply></mi><mi>3</mi></msub>"},
        // The subscript took its class before its base, so the vector class of a vector's factorial
        // came only with reading it back.
        {"a subscript of a vector's factorial", typed(u"x!") + keys({ctrl('t'), key(u'v'), ctrl('l')}),
            "<ci identifierClass=\"StandardVector\"><msub><mi><apply><factorial/><ci identifierClass=\"StandardVector\">x</ci></apply></mi><mi></mi></msub></ci>"},
        // Parentheses holding a product with its explicit dot, after a vector: read back into the
        // product around them, whose operator was chosen for other classes, and written as a
        // scalar product.
        {"a product in parentheses within a product", typed(u"A") + keys({ctrl('b'), key(u'(')}) + typed(u"b4"),
            "<apply><times/><ci>A</ci><apply><times/><ci>b</ci><cn>4</cn></apply></apply>"},
        // A subscript's base keeps its accent and its vector mark: the accent was lost, and the
        // vector's class with the mark.
        {"an accent on a subscript's base", typed(u"b") + keys({ctrl('t'), key(u'-'), ctrl('l')}) + typed(u"c"),
            "<ci accentGlyph=\"bar\"><msub><mi>b</mi><mi>c</mi></msub></ci>"},
        {"a vector's subscript", typed(u"x") + keys({ctrl('t'), key(u'v'), ctrl('l')}) + typed(u"1"),
            "<ci identifierClass=\"StandardVector\"><msub><mi>x</mi><mi>1</mi></msub></ci>"},
        // A mapping named by a unit vector was a scalar while typed and a vector once reopened:
        // the operators of the chain before it were chosen otherwise.
        {"a mapping named by a unit vector ending a chain", typed(u"a++b-") + keys({ctrl('y')}) + typed(u"3") + keys({returnKey}) + typed(u"(x, y)"),
            "<apply><plus/><ci>a</ci><mrow/><ci>b</ci><apply><minus/><apply><ci identifierClass=\"StandardVector\"><msub><mi>e</mi><mi>3</mi></msub></ci>"
            "<ci>x</ci><ci>y</ci></apply></apply></apply>"},
        // Parentheses holding a minus of the plus around them are a row element holding their
        // content as one application: written bare, the minus read back as one of the plus, and
        // the parentheses were lost.
        {"a lone minus in parentheses after an operand", typed(u"a+") + keys({ctrl('b'), key(u'(')}) + typed(u"-"),
            "<apply><plus/><ci>a</ci><mrow><apply><minus/></apply></mrow></apply>"},
        {"a negation in parentheses after a plus typed first", typed(u"+") + keys({ctrl('b'), key(u'(')}) + typed(u"-c"),
            "<apply><plus*/><mrow><apply><minus/><ci>c</ci></apply></mrow></apply>"},
        {"a negation in parentheses after a plus in a physical value", typed(u"4") + keys({ctrl('b'), key(u'(')}) + typed(u"-") + keys({ctrl('p')})
                + typed(u"+") + keys({ctrl('b'), key(u'(')}) + typed(u"-") + keys({ctrl('p')}) + typed(u"+"),
            "<apply><times/><cn>4</cn><apply><minus/><pv><pv_value><apply><plus*/><mrow><apply><minus/><pv><pv_value><apply><plus*/></apply>"
            "</pv_value><pv_unit></pv_unit></pv></apply></mrow></apply></pv_value><pv_unit></pv_unit></pv></apply></apply>"},
        {"a lone minus in two pairs of parentheses", typed(u"a+") + keys({ctrl('b'), key(u'('), ctrl('b'), key(u'(')}) + typed(u"-"),
            "<apply><plus/><ci>a</ci><mrow><apply><minus/></apply></mrow></apply>"},
        {"a difference in parentheses before a minus", typed(u"ab-c") + keys({up, ctrl('b'), key(u'(')}) + typed(u"-d"),
            "<apply><plus/><mrow><apply><plus/><apply><times/><ci>a</ci><ci>b</ci></apply><apply><minus/><ci>c</ci></apply></apply></mrow><apply><minus/><ci>d</ci></apply></apply>"},
        {"a minus typed last after parentheses holding a minus", typed(u"a+") + keys({ctrl('b'), key(u'(')}) + typed(u"-") + keys({tab}) + typed(u"-"),
            "<apply><plus/><ci>a</ci><apply><minus/><mrow><apply><minus/></apply></mrow><mrow/></apply></apply>"},
        // A plus alone in parentheses continuing the chain's plus wrote nothing.
        {"a plus alone in parentheses within a chain", typed(u"a++") + keys({up, ctrl('b'), key(u'(')}) + typed(u"-c="),
            "<apply><eq/><apply><plus/><apply><plus/><ci>a</ci><apply><plus*/></apply></apply><apply><minus/><ci>c</ci></apply></apply><mrow/></apply>"},
        {"a minus typed last in parentheses after a plus", typed(u"a+") + keys({ctrl('b'), key(u'(')}) + typed(u"b--"),
            "<apply><plus/><ci>a</ci><mrow><apply><plus/><ci>b</ci><apply><minus/><mrow/></apply><apply><minus/></apply></apply></mrow></apply>"},
        {"a minus in parentheses before an equal sign", typed(u"ab-") + keys({up, ctrl('b'), key(u'(')}) + typed(u"-c="),
            "<apply><eq/><apply><plus/><mrow><apply><minus/><apply><times/><ci>a</ci><ci>b</ci></apply><mrow/></apply></mrow>"
            "<apply><minus/><ci>c</ci></apply></apply><mrow/></apply>"},
        // A vector mark typed last on a part of a root: the chain's operators were chosen for the
        // root's old class, and otherwise once reopened.
        {"a vector mark in a root ending a chain", typed(u"a+b--c*dd") + keys({ctrl('r')}) + typed(u"ecx!") + keys({ctrl('t'), key(u'v')}),
            "<apply><plus/><ci>a</ci><ci>b</ci><apply><minus/><mrow/></apply><apply><minus/><apply><times/><ci>c*</ci><ci>dd</ci><apply><root/>"
            "<apply><times/><ci>e</ci><ci>c</ci><apply><factorial/><ci identifierClass=\"StandardVector\">x</ci></apply></apply></apply></apply></apply></apply>"},
        // A vector's empty rows were left out: read back with fewer rows, it was of another class,
        // and the chain before it was nested otherwise.
        {"a vector with empty rows ending a chain", typed(u"a++b-") + keys({ctrl('v')}) + typed(u"3") + keys({returnKey}) + typed(u"("),
            "<apply><plus/><ci>a</ci><mrow/><ci>b</ci><apply><minus/><vector><ci>(</ci><mrow/><mrow/></vector></apply></apply>"},
        // Parentheses in an index write the text they hold, and nothing when empty: as an element of
        // their own, the index's text read back as its bare text.
        {"an index holding parentheses of text", typed(u"x") + keys({ctrl('l')}) + typed(u"a") + keys({ctrl('g'), ctrl('b'), key(u'(')}) + typed(u"b"),
            "<ci><msub><mi>x</mi><mi>ab</mi></msub></ci>"},
        {"an index holding empty parentheses", typed(u"x") + keys({ctrl('l')}) + typed(u"a") + keys({ctrl('g')}) + typed(u"+") + keys({ctrl('b'), key(u'(')}),
            "<ci><msub><mi>x</mi><mi>a+</mi></msub></ci>"},
        // Parentheses before a minus are the minus's left operand of their own: written bare among
        // the operands of the minus's plus, a chain they held read back into parentheses holding
        // the minus too ("(a + b − c) + d"), and the star of a plus typed first was lost.
        {"a chain in parentheses before a minus and a plus", keys({ctrl('b'), key(u'(')}) + typed(u"a+b") + keys({tab}) + typed(u"-c+d"),
            "<apply><plus/><apply><plus/><apply><plus/><ci>a</ci><ci>b</ci></apply><apply><minus/><ci>c</ci></apply></apply><ci>d</ci></apply>"},
        {"two pluses typed first in parentheses before a minus", keys({ctrl('b'), key(u'(')}) + typed(u"++a") + keys({tab}) + typed(u"-c"),
            "<apply><plus/><apply><plus*/><mrow/><ci>a</ci></apply><apply><minus/><ci>c</ci></apply></apply>"},
        // Written bare after a plus, the outer parentheses gave their last operand the minus after
        // them once read back, and that operand was written bare the second time.
        {"parentheses in parentheses before a minus", typed(u"a+") + keys({ctrl('b'), key(u'(')}) + typed(u"e+") + keys({ctrl('b'), key(u'(')}) + typed(u"e+")
                + keys({ctrl('b'), key(u'(')}) + typed(u"-f") + keys({tab, tab}) + typed(u"-c"),
            "<apply><plus/><ci>a</ci><apply><plus/><ci>e</ci><apply><plus/><ci>e</ci><mrow><apply><minus/><ci>f</ci></apply></mrow></apply></apply>"
            "<apply><minus/><ci>c</ci></apply></apply>"},
        // A derivative's variable typed with its "d" is written without it, as one whose "d" the
        // derivative put in front: "du" was written as itself and read back as the variable u.
        {"a derivative's variable typed with its d", typed(u"x") + keys({ctrl('l')}) + typed(u"c") + keys({ctrl('z')}) + typed(u"dtdu-d/"),
            "<apply><diff/><bvar><ci>t</ci></bvar><bvar><ci>u</ci></bvar><bvar><ci>-</ci></bvar><bvar><ci>/</ci></bvar><ci><msub><mi>x</mi><mi>c</mi></msub></ci></apply>"},
        // "dd" written with one "d" left read back as that d's variable, without name: every sign
        // in front goes.
        {"a derivative's variable typed as two d's", typed(u"x") + keys({ctrl('l')}) + typed(u"c") + keys({ctrl('z')}) + typed(u"dddx"),
            "<apply><diff/><bvar><ci></ci></bvar><bvar><ci>x</ci></bvar><ci><msub><mi>x</mi><mi>c</mi></msub></ci></apply>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root->removeAllParts();
        root->setCursorToIndex(0);
        press(c.keys);
        const std::string saved = childrenMathML();
        EXPECT_EQ(saved, c.saved);
        root->removeAllParts();
        startWith(saved.c_str(), 0);
        EXPECT_EQ(childrenMathML(), saved);
    }
    startWith("<ci>a&lt;b</ci>", 0);
    auto* identifier = as<SDMTextPart>(root->partAtIndex(0));
    ASSERT_TRUE(identifier);
    EXPECT_EQ(identifier->contents()->utf8(), "a<b");
}

// A vector mark typed last on a factorial in a root: the chain's operators are chosen for the
// root's new class while typing, as reading the formula back chooses them (the minus before the
// root was still the scalar's).
TEST_F(KeyboardEntry, AVectorMarkTypedInARootChoosesTheChainsOperatorsAsReadingBack)
{
    press(typed(u"a+b--c*dd") + keys({ctrl('r')}) + typed(u"ecx!") + keys({ctrl('t'), key(u'v')}));
    const std::string saved = childrenMathML();
    auto recordNames = [](SDMExpressionPart& row) {
        row.determineOperatorsAndIdentifierClasses();
        std::vector<std::string> names;
        for (const Ref<SDMPart>& part : row.parts()) {
            auto* text = as<SDMTextPart>(part.get());
            OVObject* record = text ? text->operatorRecord() : nullptr;
            names.push_back(record ? utf8Of(record->valueForKey("name"_key).get()) : "");
        }
        return names;
    };
    const std::vector<std::string> typedNames = recordNames(*root);
    EXPECT_EQ(typedNames[4], "MinusVector");
    startWith(saved.c_str(), 0);
    EXPECT_EQ(recordNames(*root), typedNames);
}

namespace {

struct CountedBeeps : OVInterfaceSignals {
    void beep() override { ++count; }
    int count = 0;
};

} // namespace

// A subscript's base must read back as itself, whichever way the subscript is asked for (at the
// caret, on the active child, in a text part): one that writes nothing made a subscript without
// base, and the whole formula read back as nothing; an operator read back as an identifier, and
// the chain around it was nested otherwise. Such a subscript is refused with a beep, and what is
// typed next lands where it would have without the Ctrl-L.
TEST_F(KeyboardEntry, ASubscriptWhoseBaseWouldNotReadBackIsRefused)
{
    struct Case {
        const char* name;
        std::vector<KeyPress> keys; // ending in the refused Ctrl-L
        std::u16string typedAfter;
        const char* saved;
    } cases[] = {
        {"empty parentheses, caret inside", typed(u"4") + keys({ctrl('b'), key(u'('), ctrl('l')}), u"sinv",
            "<apply><times/><cn>4</cn><apply><sin/><ci>v</ci></apply></apply>"},
        {"empty parentheses, caret behind", typed(u"4") + keys({ctrl('b'), key(u'('), right, ctrl('l')}), u"v",
            "<apply><times/><cn>4</cn><ci>v</ci></apply>"},
        {"a minus, caret inside", typed(u"ab-b-") + keys({ctrl('l')}), u"-c",
            "<apply><plus/><apply><times/><ci>a</ci><ci>b</ci></apply><apply><minus/><ci>b</ci></apply>"
            "<apply><minus/><mrow/></apply><apply><minus/><ci>c</ci></apply></apply>"},
        {"a plus, caret inside", typed(u"a+") + keys({ctrl('l')}), u"+b-c",
            "<apply><plus/><ci>a</ci><mrow/><ci>b</ci><apply><minus/><ci>c</ci></apply></apply>"},
        {"a plus, caret behind", typed(u"a+") + keys({right, ctrl('l')}), u"b", "<apply><plus/><ci>a</ci><ci>b</ci></apply>"},
    };
    CountedBeeps beeps;
    OVInterfaceSignals* installed = OVInterfaceSignals::installed();
    OVInterfaceSignals::install(&beeps);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root->removeAllParts();
        root->setCursorToIndex(0);
        beeps.count = 0;
        press(c.keys);
        EXPECT_EQ(beeps.count, 1);
        press(typed(c.typedAfter));
        const std::string saved = childrenMathML();
        EXPECT_EQ(saved, c.saved);
        root->removeAllParts();
        startWith(saved.c_str(), 0);
        EXPECT_EQ(childrenMathML(), saved);
    }
    OVInterfaceSignals::install(installed);
}

TEST_F(KeyboardEntry, ParameterStrokesBuildMatricesAndDerivatives)
{
    struct Case {
        char control;
        std::u16string parameters;
        bool answer;
        const char* className; // none: nothing inserted
        int rows;
        int columns;
    } cases[] = {
        {'x', u"2,3", true, "SDMMatrixPart", 2, 3},
        {'x', u"0,-1", true, "SDMMatrixPart", 1, 1},
        {'x', u"100,100", true, "SDMMatrixPart", 100, 100},
        {'x', u"101,2", false, nullptr, 0, 0},
        {'x', u"2,1000000000", false, nullptr, 0, 0},
        {'x', u"1,2,3", true, nullptr, 0, 0},
        {'x', u"", true, "SDMPartialDerivationPart", 0, 0},
        {'x', u"x", true, "SDMPartialDerivationPart", 0, 0},
        {'v', u"3", true, "SDMVectorPart", 3, 1},
        {'v', u"", true, "SDMVectorPart", 1, 1},
        {'v', u"5000", false, nullptr, 0, 0},
        {'k', u"2", true, "SDMCaseStructurePart", 2, 2},
        {'k', u"101", false, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(String::withCharacters(c.parameters)->utf8());
        root->removeAllParts();
        root->setCursorToIndex(0);
        LogCapture log;
        EXPECT_EQ(press(keys({ctrl(c.control)}) + typed(c.parameters) + keys({returnKey})), std::vector<bool> {c.answer});
        if (!c.className) {
            EXPECT_TRUE(root->isEmpty());
            EXPECT_EQ(log.containsText("at most 100 are allowed"), !c.answer);
            continue;
        }
        ASSERT_EQ(root->numberOfParts(), 1);
        SDMPart* part = root->partAtIndex(0);
        EXPECT_EQ(part->objectClass().name(), std::string(c.className));
        if (auto* block = as<SDMBlockPart>(part)) {
            EXPECT_EQ(block->numberOfRows(), c.rows);
            EXPECT_EQ(block->numberOfColumns(), c.columns);
            EXPECT_EQ(block->numberOfParts(), c.rows * c.columns);
        } else if (auto* vector = as<SDMVectorPart>(part)) {
            EXPECT_EQ(vector->numberOfParts(), c.rows);
        } else if (auto* derivative = as<SDMPartialDerivationPart>(part)) {
            SDMDerivationDenominator* denominator = derivative->denominator();
            ASSERT_TRUE(denominator);
            if (c.parameters.empty()) {
                EXPECT_TRUE(denominator->isEmpty());
            } else {
                ASSERT_EQ(denominator->numberOfParts(), 1);
                EXPECT_EQ(as<SDMTextPart>(denominator->partAtIndex(0))->contents()->characters(), u"\u2202" + c.parameters);
                // The sign belongs to the differential: the variable is written without it.
                EXPECT_NE(derivative->mathml()->utf8().find("<bvar><ci>x</ci></bvar>"), std::string::npos) << derivative->mathml()->utf8();
            }
        }
    }
}

TEST_F(KeyboardEntry, CopyCutAndPasteGoThroughThePasteboardAsMathML)
{
    startWith("<apply><eq/><apply><plus/><ci>a</ci><ci>b</ci></apply><ci>c</ci></apply>", 0);
    const std::string sum = "<apply><plus/><ci>a</ci><ci>b</ci></apply>";

    // Nothing selected: nothing copied.
    EXPECT_FALSE(root->handleCommand(*"c"_s));
    EXPECT_FALSE(pasteboard->string());

    press({right, shifted(SDMStroke::RightArrow), shifted(SDMStroke::RightArrow)});
    ASSERT_EQ(root->selectionLength(), 3u);
    EXPECT_TRUE(root->handleCommand(*"c"_s));
    ASSERT_TRUE(pasteboard->string());
    EXPECT_EQ(pasteboard->string()->utf8(), sum);
    EXPECT_EQ(root->numberOfParts(), 5);

    EXPECT_TRUE(root->handleCommand(*"x"_s));
    EXPECT_EQ(childrenMathML(), "<apply><eq*/><ci>c</ci></apply>");
    EXPECT_EQ(root->status(), SDMPart::CaretInside);
    EXPECT_EQ(root->currentIndex(), 0);

    // Pasted at the caret, the parts come back and the caret goes behind them.
    EXPECT_TRUE(root->handleCommand(*"v"_s));
    EXPECT_EQ(childrenMathML(), "<apply><eq/><apply><plus/><ci>a</ci><ci>b</ci></apply><ci>c</ci></apply>");
    EXPECT_EQ(root->currentIndex(), 3);

    // A focused row copies all its children, and a paste replaces them all.
    root->setStatus(SDMPart::FocusedFromLeft);
    EXPECT_TRUE(root->handleCommand(*"c"_s));
    EXPECT_EQ(pasteboard->string()->utf8(), "<apply><eq/><apply><plus/><ci>a</ci><ci>b</ci></apply><ci>c</ci></apply>");
    pasteboard->setString(*"<cn>7</cn>"_s);
    EXPECT_TRUE(root->handleCommand(*"v"_s));
    EXPECT_EQ(childrenMathML(), "<cn>7</cn>");

    // Text that is no formula changes nothing; an empty pasteboard or an unknown command is refused.
    pasteboard->setString(*"<apply><plus/>"_s);
    EXPECT_TRUE(root->handleCommand(*"v"_s));
    EXPECT_EQ(childrenMathML(), "<cn>7</cn>");
    std::string deep;
    for (int level = 0; level < 300; ++level)
        deep += "<apply><minus/>";
    deep += "<ci>a</ci>";
    for (int level = 0; level < 300; ++level)
        deep += "</apply>";
    pasteboard->setString(*String::withUTF8(deep));
    EXPECT_TRUE(root->handleCommand(*"v"_s));
    EXPECT_EQ(childrenMathML(), "<cn>7</cn>");
    SDMPasteboard::setCurrentPasteboard(make<SDMMemoryPasteboard>().get());
    EXPECT_FALSE(root->handleCommand(*"v"_s));
    EXPECT_FALSE(root->handleCommand(*"q"_s));
}

TEST_F(KeyboardEntry, AFocusedRowIsCutWhole)
{
    startWith("<apply><plus/><ci>a</ci><ci>b</ci></apply>", 0);
    root->setStatus(SDMPart::FocusedFromRight);
    EXPECT_TRUE(root->handleCommand(*"x"_s));
    EXPECT_TRUE(root->isEmpty());
    EXPECT_EQ(pasteboard->string()->utf8(), "<apply><plus/><ci>a</ci><ci>b</ci></apply>");
}
