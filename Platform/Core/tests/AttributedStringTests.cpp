/*
 * Tests attributed strings, which are text whose characters carry attribute dictionaries grouped
 * into runs of equal attributes. The immutable class is checked for lookup and equality, the
 * mutable one for how edits move, split and merge runs. EditRecordingString overrides the edited
 * hook so tests can check which edits are reported, over which range and with what change in
 * length. The last test compares thousands of random edits with a simple per-character model.
 */
#include "Platform/Core/Values/AttributedString.h"
#include "Platform/Core/Values/MutableAttributedString.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

TEST(AttributedString, OneRunCoversTheWholeText)
{
    auto bold = Dictionary::withEntries({{"font"_s, "Helvetica-Bold"_s}});
    auto text = make<AttributedString>("Summe"_s, bold.get());
    EXPECT_EQ(text->length(), 5u);
    // Starts with a range the call would not produce, so the {0, 5} checked below must have been
    // written by it.
    Range run {9, 9};
    EXPECT_TRUE(text->attributesAtIndex(4, &run)->isEqual(bold.get()));
    EXPECT_EQ(run, (Range {0, 5}));
    // The length itself is already out of range, as there is no character at 5.
    EXPECT_THROW(text->attributesAtIndex(5, &run), RangeException);
    EXPECT_EQ(text->description()->utf8(), "Summe{\n    font = Helvetica-Bold;\n}");
    EXPECT_EQ(as<Number>(text->valueForKey(*"length"_s))->intValue(), 5);

    auto empty = make<AttributedString>(""_s, bold.get());
    EXPECT_EQ(empty->length(), 0u);
    // An empty text has no character to carry the attributes it was given, so even index 0 raises.
    EXPECT_THROW(empty->attributesAtIndex(0, nullptr), RangeException);
    EXPECT_THROW(make<AttributedString>(nullptr, bold.get()), InvalidArgumentException);
}

TEST(AttributedString, IsEqualForTheSameTextAndAttributes)
{
    auto bold = Dictionary::withEntries({{"font"_s, "Helvetica-Bold"_s}});
    auto text = make<AttributedString>("Summe"_s, bold.get());
    EXPECT_TRUE(text->isEqual(make<AttributedString>("Summe"_s, Dictionary::withEntries({{"font"_s, "Helvetica-Bold"_s}}).get()).get()));
    // The hash leaves the attributes out, so texts that differ only in attributes share it. That
    // is allowed, because equal strings still hash alike, but isEqual has to tell them apart.
    EXPECT_EQ(text->hash(), make<AttributedString>("Summe"_s, nullptr)->hash());
    EXPECT_FALSE(text->isEqual(make<AttributedString>("Summe"_s, nullptr).get()));
    EXPECT_FALSE(text->isEqual(make<AttributedString>("Summen"_s, bold.get()).get()));
    EXPECT_FALSE(text->isEqual("Summe"_s.get()));
}

namespace {

// Records each edit reported, as a text storage would hear of them.
class EditRecordingString : public MutableAttributedString {
public:
    using MutableAttributedString::MutableAttributedString;
    // The range is in positions after the edit, and change is the signed difference in length. The
    // defaulted comparison lets whole lists of edits be compared at once.
    struct Edit {
        unsigned mask;
        Range range;
        long long change;
        bool operator==(const Edit&) const = default;
    };
    std::vector<Edit> edits;

protected:
    void edited(unsigned editMask, Range newRange, long long changeInLength) override { edits.push_back({editMask, newRange, changeInLength}); }
};

// A new dictionary on each call, so tests can compare attributes that are equal without being the
// same object.
Ref<Dictionary> attributesNamed(const char* name, const char* value)
{
    return Dictionary::withEntries({{String::withUTF8(name), String::withUTF8(value)}});
}

} // namespace

TEST(MutableAttributedString, PlainCharactersTakeTheAttributesOfWhatTheyReplaceOrFollow)
{
    auto red = attributesNamed("color", "red");
    auto text = make<MutableAttributedString>(*"Summe"_s, red.get());
    text->addAttribute(*"font"_s, "bold"_s.get(), Range {0, 2});
    // "Su" bold and red, "mme" red.
    struct Case {
        Range range;
        const char* inserted;
        const char* expected;
    };
    // The cases run in order on the same text, each starting from the result of the one before:
    // "XSumme", "XSuYmme", "XYmme", "Xabme". An insertion at the start takes the attributes of the
    // first character, and one further in takes those of the character before it, so "Y" is bold
    // like "u". A replacement takes the attributes of the first character replaced: "ab" replaces
    // "Ym" and becomes bold like "Y".
    const Case cases[] = {
        {{0, 0}, "X", "XSu{\n    color = red;\n    font = bold;\n}mme{\n    color = red;\n}"},
        {{3, 0}, "Y", "XSuY{\n    color = red;\n    font = bold;\n}mme{\n    color = red;\n}"},
        {{1, 2}, "", "XY{\n    color = red;\n    font = bold;\n}mme{\n    color = red;\n}"},
        {{1, 2}, "ab", "Xab{\n    color = red;\n    font = bold;\n}me{\n    color = red;\n}"},
    };
    for (const Case& each : cases) {
        text->replaceCharactersInRange(each.range, *String::withUTF8(each.inserted));
        EXPECT_EQ(text->description()->utf8(), each.expected) << each.inserted;
    }
    // {4, 2} would end at 6 in a text of 5. The refused edit leaves the text unchanged, as the
    // next line checks.
    EXPECT_THROW(text->replaceCharactersInRange(Range {4, 2}, *"x"_s), RangeException);
    EXPECT_EQ(text->string()->utf8(), "Xabme");
}

TEST(MutableAttributedString, AttributeChangesSplitAndMergeRuns)
{
    auto text = make<MutableAttributedString>(*"abcdef"_s, nullptr);
    text->addAttribute(*"color"_s, "red"_s.get(), Range {1, 3});
    Range run;
    // A missing attribute reads as nil, but the run is still reported: it ends at 1, where the red
    // characters begin.
    EXPECT_EQ(text->attributeAtIndex(*"color"_s, 0, &run), nullptr);
    EXPECT_EQ(run, (Range {0, 1}));
    EXPECT_TRUE(text->attributeAtIndex(*"color"_s, 2, &run)->isEqual("red"_s.get()));
    EXPECT_EQ(run, (Range {1, 3}));
    text->removeAttribute(*"color"_s, Range {1, 3});
    text->attributesAtIndex(0, &run);
    // Without the colour the three runs have equal attributes again. Unless they were joined, the
    // run at 0 would still end at 1.
    EXPECT_EQ(run, (Range {0, 6})) << "equal neighbours merge again";

    text->setAttributes(attributesNamed("font", "bold").get(), Range {0, 6});
    auto copy = as<AttributedString>(text->copy());
    EXPECT_TRUE(copy->isEqual(make<AttributedString>("abcdef"_s, attributesNamed("font", "bold").get()).get()));
    // Changes the text after the copy was made, so the checks below fail if the two share any
    // state.
    text->deleteCharactersInRange(Range {0, 3});
    EXPECT_EQ(copy->string()->utf8(), "abcdef") << "a copy keeps its text";
    EXPECT_EQ(as<AttributedString>(copy->attributedSubstringFromRange(Range {4, 2}))->description()->utf8(), "ef{\n    font = bold;\n}");
    // {5, 2} would end at 7, past the six characters of the copy.
    EXPECT_THROW(copy->attributedSubstringFromRange(Range {5, 2}), RangeException);
}

TEST(MutableAttributedString, ACopyMadeFromAnotherIsEditedApart)
{
    auto original = make<MutableAttributedString>(*"abc"_s, attributesNamed("font", "bold").get());
    auto copy = make<MutableAttributedString>(*original);
    // Changes the length from 3 to 18, so both the text and the runs of the copy change while the
    // original must keep its own.
    copy->replaceCharactersInRange(Range {0, 3}, *"a much longer text"_s);
    EXPECT_EQ(original->string()->utf8(), "abc");
    EXPECT_EQ(original->description()->utf8(), "abc{\n    font = bold;\n}");
    EXPECT_EQ(copy->length(), 18u);
}

TEST(MutableAttributedString, EditsAreReportedOnceEachOrOncePerEditingGroup)
{
    auto text = make<EditRecordingString>(*"Summe"_s, nullptr);
    text->replaceCharactersInRange(Range {0, 1}, *"Xy"_s);
    text->addAttribute(*"color"_s, "red"_s.get(), Range {1, 2});
    using Edit = EditRecordingString::Edit;
    // Outside a group each call reports at once. Replacing "S" by "Xy" gives the new range {0, 2}
    // and a change of 1. Setting an attribute never changes the length, so its change is 0.
    EXPECT_EQ(text->edits, (std::vector<Edit> {{MutableAttributedString::EditedCharacters, {0, 2}, 1},
                               {MutableAttributedString::EditedAttributes, {1, 2}, 0}}));
    text->edits.clear();

    // Groups nest, and only the endEditing that matches the outermost beginEditing reports. After
    // the inner one the list must still be empty.
    text->beginEditing();
    text->beginEditing();
    text->appendAttributedString(*make<AttributedString>("!"_s, nullptr));
    text->endEditing();
    text->deleteCharactersInRange(Range {0, 2});
    EXPECT_TRUE(text->edits.empty());
    text->endEditing();
    // "Xyumme" + "!" less "Xy": the group covers all of "umme!", one shorter overall.
    EXPECT_EQ(text->edits, (std::vector<Edit> {{MutableAttributedString::EditedCharacters | MutableAttributedString::EditedAttributes, {0, 5}, -1}}));
    EXPECT_EQ(text->string()->utf8(), "umme!");
}

TEST(MutableAttributedString, AttributeChangesThatLeaveTheRunsAsTheyWereAreNoEdit)
{
    auto text = make<EditRecordingString>(*"int x;"_s, nullptr);
    text->addAttribute(*"color"_s, "red"_s.get(), Range {0, 3});
    // Forgets the report of the setup, so only what follows is checked.
    text->edits.clear();
    // Colouring again after a keystroke sets most colours as they were.
    text->beginEditing();
    // None of these three calls changes a run: the colour is already red, no character has a font,
    // and the last sets red inside the red part. The group therefore ends without a report.
    text->addAttribute(*"color"_s, "red"_s.get(), Range {0, 3});
    text->removeAttribute(*"font"_s, Range {0, 6});
    text->addAttributes(*attributesNamed("color", "red"), Range {1, 2});
    text->endEditing();
    EXPECT_TRUE(text->edits.empty());
    text->addAttribute(*"color"_s, "red"_s.get(), Range {0, 4});
    using Edit = EditRecordingString::Edit;
    // Only the character at 3 is new to the colour, yet addAttribute reports the whole range it
    // was given. takeAttributesOfText and setAttributeValues, tested below, narrow the report to
    // where attributes differ.
    EXPECT_EQ(text->edits, (std::vector<Edit> {{MutableAttributedString::EditedAttributes, {0, 4}, 0}}));
}

TEST(MutableAttributedString, TakingTheAttributesOfTheSameCharactersIsOneAttributeEditOfWhereTheyDiffer)
{
    // "abcdefgh": "ab" plain, "cdef" red, "gh" bold.
    const auto original = [] {
        // Builds a fresh text on each call, so no case sees the changes of another.
        auto text = make<MutableAttributedString>(*"abcdefgh"_s, nullptr);
        text->addAttribute(*"color"_s, "red"_s.get(), Range {2, 4});
        text->addAttribute(*"font"_s, "bold"_s.get(), Range {6, 2});
        return text;
    };
    struct Case {
        const char* what;
        std::function<void(MutableAttributedString&)> change; // applied to a copy that is then taken
        std::vector<EditRecordingString::Edit> edits;
    };
    using Mask = MutableAttributedString::EditMask;
    // A case's change makes the wanted text, and its edits are what taking the attributes from
    // that text must report. An empty list means no report at all.
    const Case cases[] = {
        {"equal attributes, equal but not the same dictionaries", [](MutableAttributedString& text) {
             // Sets an equal dictionary that is a different object. The comparison has to be by
             // value, or this would count as an edit.
             text.setAttributes(attributesNamed("color", "red").get(), Range {2, 4});
         }, {}},
        {"the first character", [](MutableAttributedString& text) { text.addAttribute(*"size"_s, "9"_s.get(), Range {0, 1}); },
            {{Mask::EditedAttributes, {0, 1}, 0}}},
        {"the last character", [](MutableAttributedString& text) { text.removeAttribute(*"font"_s, Range {7, 1}); },
            {{Mask::EditedAttributes, {7, 1}, 0}}},
        {"inside one run", [](MutableAttributedString& text) { text.addAttribute(*"size"_s, "9"_s.get(), Range {3, 2}); },
            {{Mask::EditedAttributes, {3, 2}, 0}}},
        {"two places: from the first to the last", [](MutableAttributedString& text) {
             // The differences are at 2 and at 6. One report spans both, {2, 5}, and includes the
             // unchanged characters 3 to 5 between them.
             text.removeAttribute(*"color"_s, Range {2, 1});
             text.addAttribute(*"size"_s, "9"_s.get(), Range {6, 1});
         }, {{Mask::EditedAttributes, {2, 5}, 0}}},
    };
    for (const Case& each : cases) {
        auto wanted = make<MutableAttributedString>(*original());
        each.change(*wanted);
        // The recorder starts from an unchanged text, and its list is still empty when the
        // attributes are taken, so all recorded edits come from that one call.
        auto text = make<EditRecordingString>(*original());
        text->takeAttributesOfText(*wanted);
        EXPECT_EQ(text->edits, each.edits) << each.what;
        EXPECT_TRUE(text->isEqual(wanted.get())) << each.what << ": " << text->description()->utf8();
        EXPECT_EQ(text->string()->utf8(), "abcdefgh");
    }
    auto text = make<EditRecordingString>(*original());
    // The texts must have the same characters: one differs in its last letter, the other in
    // length. Both are refused before anything is changed or reported, as the two checks after
    // them show.
    EXPECT_THROW(text->takeAttributesOfText(*make<AttributedString>("abcdefgX"_s, nullptr)), InvalidArgumentException);
    EXPECT_THROW(text->takeAttributesOfText(*make<AttributedString>("abc"_s, nullptr)), InvalidArgumentException);
    EXPECT_TRUE(text->edits.empty());
    EXPECT_TRUE(text->isEqual(original().get()));
}

TEST(MutableAttributedString, ValuesGivenPerCharacterAreOneEditOfTheCharactersThatChanged)
{
    // "abcdefgh": "cdef" red.
    auto red = "red"_s;
    // The same text as red in another object, for the case where values are equal but not
    // identical.
    auto equalRed = "red"_s;
    auto blue = "blue"_s;
    struct Case {
        const char* what;
        Range range;
        // One value for each character of the range, with nil meaning that the character has no
        // such attribute. These are bare pointers, kept alive by the references declared above.
        std::vector<Object*> values;
        const char* expected;
        std::vector<EditRecordingString::Edit> edits;
    };
    using Mask = MutableAttributedString::EditMask;
    // In the case across runs, "b" gains red, "f" loses it and "h" becomes blue, while "a" stays
    // plain. The report therefore starts at 1 and runs to the end, {1, 7}, although the call named
    // {0, 8}. Where each value equals what is there, nothing is reported.
    const Case cases[] = {
        {"as they were", {1, 4}, {nullptr, red.get(), red.get(), red.get()}, "ab{}cdef{\n    color = red;\n}gh{}", {}},
        {"equal, not the same", {2, 2}, {equalRed.get(), equalRed.get()}, "ab{}cdef{\n    color = red;\n}gh{}", {}},
        {"inside one run", {3, 2}, {blue.get(), blue.get()}, "ab{}c{\n    color = red;\n}de{\n    color = blue;\n}f{\n    color = red;\n}gh{}",
            {{Mask::EditedAttributes, {3, 2}, 0}}},
        {"across runs, only the changed part reported", {0, 8}, {nullptr, red.get(), red.get(), red.get(), red.get(), nullptr, nullptr, blue.get()},
            "a{}bcde{\n    color = red;\n}fg{}h{\n    color = blue;\n}", {{Mask::EditedAttributes, {1, 7}, 0}}},
        {"removed at both ends", {2, 4}, {nullptr, red.get(), red.get(), nullptr}, "abc{}de{\n    color = red;\n}fgh{}",
            {{Mask::EditedAttributes, {2, 4}, 0}}},
    };
    for (const Case& each : cases) {
        auto text = make<EditRecordingString>(*"abcdefgh"_s, nullptr);
        text->addAttribute(*"color"_s, red.get(), Range {2, 4});
        // Drops the report of the red set up above.
        text->edits.clear();
        text->setAttributeValues(*"color"_s, each.range, each.values);
        EXPECT_EQ(text->description()->utf8(), each.expected) << each.what;
        EXPECT_EQ(text->edits, each.edits) << each.what;
    }
    auto text = make<MutableAttributedString>(*"abc"_s, nullptr);
    // Two characters but only one value: the counts must match. In the next line they do, but the
    // range ends at 4 in a text of 3.
    EXPECT_THROW(text->setAttributeValues(*"color"_s, Range {0, 2}, {red.get()}), InvalidArgumentException);
    EXPECT_THROW(text->setAttributeValues(*"color"_s, Range {2, 2}, {red.get(), red.get()}), RangeException);
}

// Random edits of every kind against a plain model that keeps each character's attributes: every
// character answers the model's attributes, and its run reaches exactly as far as equal ones do.
TEST(MutableAttributedString, RunsFoundByIndexAgreeWithEachCharactersAttributesAfterRandomEdits)
{
    // Keeps the colour strings alive for the whole test. The model stores pointers to these
    // objects only, so one colour is always one pointer and the run check can compare pointers.
    const std::vector<Ref<String>> colours {"red"_s, "green"_s, "blue"_s};
    std::vector<const String*> model; // each character's colour, nil for none
    auto text = make<MutableAttributedString>();
    // A fixed seed gives the same sequence of edits on every run, so a failure can be repeated
    // from the step it prints.
    unsigned seed = 12345;
    // A linear congruential generator that relies on unsigned overflow wrapping around. Its low
    // bits repeat after short periods, so they are shifted out before the remainder is taken. The
    // result lies below the given bound, and a bound of 0 gives 0 instead of a division by zero.
    auto next = [&seed](size_t below) { seed = seed * 1103515245u + 12345u; return below == 0 ? size_t {0} : (seed >> 8) % below; };
    auto randomRange = [&] {
        // The location may equal the length and the range may be empty, so insertions at the end
        // occur too. The range always fits the text, so no edit here should raise.
        const size_t location = next(model.size() + 1);
        return Range {location, next(model.size() - location + 1)};
    };
    for (int step = 0; step < 3000; ++step) {
        const Range range = randomRange();
        const String* colour = next(4) == 0 ? nullptr : colours[next(colours.size())].get();
        // Values 3 and 4 both reach the default case, so setting values per character is drawn
        // twice as often as each other kind of edit.
        switch (next(5)) {
        case 0: { // plain characters take the attributes of what they replace, else of the one before
            const size_t count = next(4);
            // Read before the erase, which would remove the character whose colour is needed. With
            // a range {3, 0} the colour comes from index 2, with {0, 0} from index 0, and with {3,
            // 2} from index 3. In an empty text there is nothing to take.
            const String* taken = model.empty() ? nullptr : model[range.length > 0 ? range.location : (range.location > 0 ? range.location - 1 : 0)];
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(range.location), model.begin() + static_cast<std::ptrdiff_t>(range.end()));
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(range.location), count, taken);
            text->replaceCharactersInRange(range, *String::withUTF8(std::string(count, 'x')));
            break;
        }
        case 1: {
            // From 0 to 3 characters, and 0 makes the replacement a plain deletion.
            const size_t count = next(4);
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(range.location), model.begin() + static_cast<std::ptrdiff_t>(range.end()));
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(range.location), count, colour);
            // The inserted text brings its own attributes, so here the model takes the drawn
            // colour and not that of the neighbours. No colour means no dictionary.
            Ref<Dictionary> attributes = colour ? Dictionary::withEntries({{"color"_s, Ref<Object>(const_cast<String*>(colour))}}) : nullptr;
            text->replaceCharactersInRange(range, *make<AttributedString>(String::withUTF8(std::string(count, 'y')), attributes.get()));
            break;
        }
        case 2:
            std::fill(model.begin() + static_cast<std::ptrdiff_t>(range.location), model.begin() + static_cast<std::ptrdiff_t>(range.end()), colour);
            if (colour)
                text->addAttribute(*"color"_s, const_cast<String*>(colour), range);
            else
                text->removeAttribute(*"color"_s, range);
            break;
        default: {
            std::vector<Object*> values;
            for (size_t index = 0; index < range.length; ++index) {
                // About a third of the characters get no colour, which gives many short runs and
                // neighbours that have to merge.
                const String* each = next(3) == 0 ? nullptr : colours[next(colours.size())].get();
                values.push_back(const_cast<String*>(each));
                model[range.location + index] = each;
            }
            text->setAttributeValues(*"color"_s, range, values);
            break;
        }
        }
        // Checked first, and fatal, because the loop below uses the model's size to index the
        // text.
        ASSERT_EQ(text->length(), model.size()) << "step " << step;
        for (size_t index = 0; index < model.size(); ++index) {
            Range run;
            Object* shown = text->attributeAtIndex(*"color"_s, index, &run);
            ASSERT_EQ(shown ? as<String>(shown)->utf8() : "", model[index] ? model[index]->utf8() : "") << "step " << step << " index " << index;
            // Works out the expected run by walking from the index in both directions while the
            // colour stays the same. For red, red, blue, blue, blue and index 3 the start moves to
            // 2 and the end to 5, which gives {2, 3}. Colour is the only attribute used, so equal
            // colours mean equal attributes, and two equal neighbouring runs left unmerged would
            // fail here.
            size_t start = index;
            size_t end = index + 1;
            while (start > 0 && model[start - 1] == model[index])
                --start;
            while (end < model.size() && model[end] == model[index])
                ++end;
            ASSERT_EQ(run, (Range {start, end - start})) << "step " << step << " index " << index;
        }
    }
}
