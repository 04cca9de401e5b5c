// The styling pass and the queries on document text built from sections of a database file, with
// formula and image attachments of the test carriers.
#include "Docuvane/tests/DocumentModuleTestSupport.h"

#include "Docuvane/Documents/SDMCharacterAttributes.h"
#include "Docuvane/Documents/SDMDocumentQueries.h"
#include "Docuvane/Documents/SDMDocumentStyling.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Graphics/Text/ParagraphStyle.h"

#include <vector>

namespace {

// Builds small documents from letter patterns, runs the styling pass over them and compares the
// attributes it leaves on the characters with expected strings and values. A pattern becomes text
// whose characters all belong to one root section, with test carriers standing in for formulas and
// images. Tests then either read the outcome back as one mark per character or look directly at
// the carriers, fonts and colours. The last test leaves styling out and puts questions to such
// text at, before and beyond its end. Carriers collect in pattern order across the documents of a
// test, so indexes into them depend on which documents were built first.
class DocumentStylingTest : public DocumentModuleTest {
protected:
    void SetUp() override
    {
        // The base opens the database file and the context, and the root is inserted into that
        // context, so this has to run first. The root's key is new for the process, so formula
        // numbers counted under it start at 1 in this test, whatever ran before.
        DocumentModuleTest::SetUp();
        root = newDocument();
    }

    // Document text of the root from a pattern: "F" a formula, "N" a numbered formula, "I" an
    // image, any other character itself.
    Ref<MutableAttributedString> documentText(const std::string& pattern)
    {
        auto attributes = MutableDictionary::dictionary();
        attributes->setObjectForKey(root.get(), SDMSectionAttributeName());
        // The text starts empty and grows by one character per pattern letter, so an index into
        // the pattern is also an index into the document.
        auto document = make<MutableAttributedString>(*String::string(), nullptr);
        for (char character : pattern) {
            if (character == 'F' || character == 'N' || character == 'I') {
                SDMCarrierRequest request {root.get()};
                auto carrier = character == 'I' ? make<TestCarrier>("image", &SDMImageAttributeName(), nullptr, request)
                                                 : make<TestCarrier>("formula", &SDMFormulaAttributeName(), nullptr, request);
                carrier->numbered = character == 'N';
                // Only a numbered formula gets a record in the database. Plain formulas and images
                // have none, which is why a query for text objects passes over them.
                if (character == 'N')
                    carrier->record = newTextObjectOfSection(*root, "SDM_Formula");
                carriers.push_back(carrier);
                // U+FFFC is the Unicode object replacement character, the one character that
                // stands for an attachment in the text. Its attributes are made from the section
                // attributes, so it belongs to the root like its neighbours.
                document->appendAttributedString(*make<AttributedString>(String::withCharacters(u"\uFFFC"), carrier->attachmentAttributes(*attributes).get()));
            } else {
                // One byte is turned into a string at a time, so a pattern has to be ASCII; a
                // longer UTF-8 sequence would be torn apart.
                document->appendAttributedString(*make<AttributedString>(String::withUTF8(std::string(1, character)), attributes.get()));
            }
        }
        return document;
    }
    // Per character: "D" display formula, "T" text formula, "c" centred, "a" in an equation
    // array, "-" none of these.
    static std::string styles(const AttributedString& text)
    {
        std::string result;
        for (size_t index = 0; index < text.length(); ++index) {
            Dictionary* attributes = text.attributesAtIndex(index, nullptr);
            // Marks are added in a fixed order, formula, centring, array, so a display formula in
            // an array reads "Dca" and its line feed "ca".
            std::string marks;
            if (auto* formula = as<SDMFormulaAttachment>(attributes->objectForKey(SDMFormulaAttributeName())))
                marks += formula->isTextFormula() ? "T" : "D";
            if (auto* style = as<ParagraphStyle>(attributes->objectForKey(ParagraphStyleAttributeName)); style && style->alignment() == 2)
                marks += "c";
            if (attributes->objectForKey(SDMEquationArrayAttributeName()))
                marks += "a";
            result += (result.empty() ? "" : " ") + (marks.empty() ? std::string("-") : marks);
        }
        return result;
    }
    std::string styled(const std::string& pattern)
    {
        auto text = documentText(pattern);
        fixPropertyAttributesInRange(*text, Range {0, text->length()});
        return styles(*text);
    }

    Ref<OVObject> root;
    // Hides the base fixture's member of the same name, which keeps the test carriers registered.
    // This one holds the carriers made from patterns, and nothing empties it between two
    // documents.
    std::vector<Ref<TestCarrier>> carriers;
};

} // namespace

TEST_F(DocumentStylingTest, FormulasStandInTextOrOnLinesAndFormEquationArrays)
{
    struct Case {
        const char* pattern;
        const char* styles;
    };
    // A formula alone on its line is a display formula; the text after it in "F b" makes it a text
    // formula, while tabs on both sides keep it a display formula without centring. Two formula
    // lines in a row form an array, but an empty line between them or an image beside them
    // prevents it. A numbered formula is an array even when it is alone.
    const Case cases[] = {
        {"a\nF", "- - Dc"},
        {"a\nF b", "- - Tc - -"},
        {"\nFIF\n", "- Dc c Dc c"},
        {"F\nF\n", "Dca ca Dca ca"},
        {"F\n\nF\n", "Dc c - Dc c"},
        {"F\n", "Dc c"},
        {"N\n", "Dca ca"},
        {"x\tF\tb", "- - Dc - -"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.pattern);
        EXPECT_EQ(styled(each.pattern), each.styles);
    }
}

TEST_F(DocumentStylingTest, TextTypedIntoAnArrayEndsItWhenStyledAgain)
{
    auto text = documentText("F\nF\n");
    fixPropertyAttributesInRange(*text, Range {0, text->length()});
    ASSERT_EQ(styles(*text), "Dca ca Dca ca");
    // Typed inside the block, the character carries the block's mark.
    auto typed = documentText("x");
    // The mark's value is taken from the first formula, so the typed character looks like part of
    // the very same block and not of another one.
    typed->addAttribute(SDMEquationArrayAttributeName(), text->attributeAtIndex(SDMEquationArrayAttributeName(), 0, nullptr), Range {0, 1});
    // Index 1 lies between the first formula and its line feed, giving "Fx", line feed, "F", line
    // feed.
    text->insertAttributedString(*typed, 1);
    fixPropertyAttributesInRange(*text, Range {0, text->length()});
    // The old marks must go from all five characters. The first formula now shares its line with
    // text, and the second is left as a single unnumbered line, which is no array, so it is only
    // displayed and centred.
    EXPECT_EQ(styles(*text), "Tc - c Dc c");
}

TEST_F(DocumentStylingTest, NumberedFormulasOfAnArrayAreLabelledAndAligned)
{
    auto text = documentText("N\nF\nN");
    // The carriers stand in pattern order: 0 and 2 are the numbered formulas, 1 is the plain one
    // between them. The values have to be set before the pass, which reads them to align the
    // block.
    carriers[0]->compareMargin = 12;
    carriers[1]->compareMargin = 30;
    carriers[2]->width = 80;
    fixPropertyAttributesInRange(*text, Range {0, text->length()});
    EXPECT_EQ(carriers[0]->label, "1");
    // Only numbered formulas advance the count, so the third line gets "2" and the plain one in
    // the middle keeps an empty label.
    EXPECT_EQ(carriers[2]->label, "2");
    EXPECT_EQ(carriers[1]->label, "");
    for (const auto& carrier : carriers) {
        // The block shares one margin and one width: the 30 set on the second formula wins over
        // the 12 of the first, and the 80 set on the third reaches the other two.
        EXPECT_EQ(carrier->leftMargin, 30);
        EXPECT_EQ(carrier->borderWidth, 80);
    }
    // Outside an array margins and borders are cleared.
    auto single = documentText("a F b");
    // The three earlier carriers are still in the vector, so the last one belongs to the new text.
    // Its margin of 12 must have no effect, as it stands in running text.
    carriers.back()->compareMargin = 12;
    fixPropertyAttributesInRange(*single, Range {0, single->length()});
    EXPECT_EQ(carriers.back()->leftMargin, 0);
}

TEST_F(DocumentStylingTest, TitlesPropertiesAndLinksGetTheirFontsAndColours)
{
    auto text = documentText("Title\nword link");
    // The range of 6 takes in "Title" and its line feed, which belongs to the title.
    text->addAttribute(SDMSectionTitleAttributeName(), Number::numberWithInt(4).get(), Range {0, 6});
    auto emphasised = MutableDictionary::dictionary();
    emphasised->setObjectForKey(Number::numberWithInt(1).get(), "emphasize");
    // The emphasis covers "word link", characters 6 to 14, and the link laid on 11 to 14 overlaps
    // it. Character 12 therefore has both, and has to come out bold and red, while character 6 is
    // bold without a colour.
    text->addAttribute(SDMPropertyAttributeName(), emphasised.get(), Range {6, 9});
    auto link = insertRecord("SDM_Link");
    text->addAttribute(SDMLinkAttributeName(), link.get(), Range {11, 4});
    // A background colour already on the text, which the pass is expected to take away.
    text->addAttribute(*String::withUTF8("NSBackgroundColor"), Color::yellowColor().get(), Range {0, text->length()});
    fixPropertyAttributesInRange(*text, Range {0, text->length()});
    auto font = [&](size_t index) { return as<Font>(text->attributeAtIndex(*String::withUTF8(FontAttributeName), index, nullptr)); };
    auto colour = [&](size_t index) { return as<Color>(text->attributeAtIndex(*String::withUTF8(ForegroundColorAttributeName), index, nullptr)); };
    ASSERT_NE(font(0), nullptr);
    EXPECT_EQ(font(0)->pointSize(), 9);
    EXPECT_EQ(font(0)->fontName()->utf8(), "Helvetica-Bold");
    EXPECT_EQ(font(6)->fontName()->utf8(), "Helvetica-Bold");
    EXPECT_EQ(font(6)->pointSize(), 12);
    EXPECT_EQ(colour(6), nullptr);
    EXPECT_EQ(font(12)->fontName()->utf8(), "Helvetica-Bold");
    ASSERT_NE(colour(12), nullptr);
    EXPECT_TRUE(colour(12)->isEqual(Color::redColor().get()));
    EXPECT_EQ(text->attributeAtIndex(*String::withUTF8("NSBackgroundColor"), 3, nullptr), nullptr);
    EXPECT_EQ(fontSizeForTitleAtLevel(0), 21);
}

TEST_F(DocumentStylingTest, QueriesFollowTheIndexConvention)
{
    auto text = documentText("ab");
    auto empty = documentText("");
    // Starts with a value that none of the expected ranges has, so a query that leaves it
    // unwritten would show.
    Range range {7, 7};
    // The index just after the last character answers with the attributes of the last character,
    // as for an insertion point at the end. One further, or in an empty text, there is nothing.
    EXPECT_EQ(attributesAtIndex(*text, 2), text->attributesAtIndex(1, nullptr));
    EXPECT_EQ(attributesAtIndex(*text, 3), nullptr);
    EXPECT_EQ(attributesAtIndex(*empty, 0), nullptr);
    // Asking for a single attribute does not reach back in this way: index 2 of "ab" gives nil,
    // and the variant with a range reports the empty range {2, 0} there.
    EXPECT_EQ(attributeAtIndex(*text, SDMSectionAttributeName(), 2), nullptr);
    EXPECT_EQ(attributeAtIndexLongestEffectiveRange(*text, SDMSectionAttributeName(), 1, range), root.get());
    EXPECT_EQ(range, (Range {0, 2}));
    EXPECT_EQ(attributeAtIndexLongestEffectiveRange(*text, SDMSectionAttributeName(), 2, range), nullptr);
    EXPECT_EQ(range, (Range {2, 0}));
    // The last argument decides whether the end of the text counts as part of the last section.
    // Without it the answer is nil and the range {0, 0}.
    EXPECT_EQ(sectionAtIndexLongestEffectiveRange(*text, 2, range, true), root.get());
    EXPECT_EQ(sectionAtIndexLongestEffectiveRange(*text, 2, range, false), nullptr);
    EXPECT_EQ(range, (Range {0, 0}));
    EXPECT_EQ(sectionAtIndexLongestEffectiveRange(*text, 3, range, true), nullptr);
    EXPECT_EQ(range, (Range {0, 0}));
    EXPECT_FALSE(sectionLevelAtIndex(*text, 2, range).has_value());
    // An empty range at the end still finds the section before it, so typing at the end of a
    // document is attributed to a section.
    EXPECT_EQ(sectionsInEditedRange(*text, Range {2, 0}), std::vector<OVObject*> {root.get()});

    auto titled = documentText("Tt\nbody");
    titled->addAttribute(SDMSectionTitleAttributeName(), Number::numberWithInt(1).get(), Range {0, 3});
    EXPECT_EQ(sectionLevelAtIndex(*titled, 1, range), std::optional<int>(1));
    EXPECT_EQ(range, (Range {0, 3}));
    EXPECT_FALSE(sectionLevelAtIndex(*titled, 4, range).has_value());
    // Without a title the range runs from the index asked for to the end, 4 to 7 here, and not
    // from 3, where the body begins.
    EXPECT_EQ(range, (Range {4, 3}));
    EXPECT_TRUE(sectionTitleAtIndex(*titled, 2));
    EXPECT_FALSE(sectionTitleAtIndex(*titled, 7));

    auto withFormulas = documentText("aNbF");
    // The plain formula at index 3 has no record, so only the numbered one at index 1 is listed.
    // Its carrier can still be found by position.
    EXPECT_EQ(textObjectsInRange(*withFormulas, Range {0, 4}), std::vector<OVObject*> {carriers[0]->textObject()});
    EXPECT_EQ(formulaCarrierForFormula(*withFormulas, *carriers[0]->textObject()), carriers[0].get());
    EXPECT_EQ(rangeOfTextAttachment(*withFormulas, *carriers[1]), (Range {3, 1}));
    EXPECT_EQ(formulaCarrierAtIndex(*withFormulas, 3), carriers[1].get());
    // Touching the end is still inside: {1, 2} ends at 3 like the outer range, while {1, 3} ends
    // at 4.
    EXPECT_TRUE(SARangeInRange(Range {1, 2}, Range {0, 3}));
    EXPECT_FALSE(SARangeInRange(Range {1, 3}, Range {0, 3}));
    EXPECT_TRUE(isDecimal(*"3.14"_s));
    EXPECT_FALSE(isDecimal(*""_s));
    EXPECT_FALSE(isDecimal(*"3a"_s));
}
