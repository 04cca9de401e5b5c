// The section tree of a database file with the document module as the program imports it, as one
// document text and back: the text of a tree, its titles and bodies written back into the rows,
// stored text and ranges of sections; the order of sub-sections and the identifier dictionary.
#include "Docuvane/tests/DocumentModuleTestSupport.h"

#include "Docuvane/Documents/SDMDocumentQueries.h"
#include "Docuvane/Documents/SDMSection.h"
#include "Entavo/Identities/OVGlobalID.h"
#include "OVSQLiteBundle/tests/SQLiteTestSupport.h"
#include "Platform/Core/Collections/Array.h"

#include <map>

namespace {

// Builds a small tree of section records in a database file and checks its way into one attributed
// text and back into the rows. Each character of that text carries its section, and title
// characters also carry a level; ranges, stored markup and writing back are checked on that text.
// Further tests cover sort indexes and nesting, and the dictionary that maps identifier names to
// class records. The last one covers state held by the section class itself, which outlives a
// single test. Most tests call buildDocument() first, since the fixture's records are null until
// then.
Ref<String> treeText(const std::string& utf8) { return String::withUTF8(utf8); }

class SectionTreeTest : public DocumentModuleTest {
protected:
    // A document of three levels: the root's body, "Erster" with a formula and "Unter" below it,
    // "Zweiter".
    void buildDocument()
    {
        // The root has a body but no title, so the document text begins directly with "Vorwort"
        // and its characters have no title level.
        root = newSection(nullptr, nullptr, "Vorwort");
        first = newSection(root.get(), "Erster", nullptr);
        formula = newTextObjectOfSection(*first, "SDM_Formula");
        // The body names the formula by its key, so the formula record has to exist before this
        // text can be put together.
        first->takeValueForKey(treeText("Es gilt <formula txobjectId=" + keyOf(*formula) + "><ci>x</ci></formula> hier").get(), treeText("body").get());
        below = newSection(first.get(), "Unter", "unten");
        second = newSection(root.get(), "Zweiter", "zwei");
        // Sort indexes count among siblings: "Erster" gets 0 and "Zweiter" 1 under the root, and
        // "Unter" gets 0 as the single child of "Erster".
        second->takeValueForKey(Number::numberWithInt(1).get(), treeText("sortIndex").get());
        for (OVObject* section : {first.get(), below.get()})
            section->takeValueForKey(Number::numberWithInt(0).get(), treeText("sortIndex").get());
        names = {{root.get(), 'R'}, {first.get(), 'E'}, {below.get(), 'U'}, {second.get(), 'Z'}};
    }
    // Per character: its section's letter, and its title level or "-".
    std::string sectionsAndLevels(const AttributedString& text)
    {
        // Gives two marks per character: "E1" is a title character of "Erster" at level 1, "E-"
        // one of its body. A character without a section shows as "?". The level is written as one
        // digit, so this holds for levels 0 to 9.
        std::string marks;
        for (size_t index = 0; index < text.length(); ++index) {
            OVObject* section = sectionAtIndex(text, index);
            marks += section ? names[section] : '?';
            auto* level = as<Number>(text.attributeAtIndex(SDMSectionTitleAttributeName(), index, nullptr));
            marks += level ? static_cast<char>('0' + level->intValue()) : '-';
        }
        return marks;
    }
    // Repeats a mark once per byte of the piece, so the pieces must be plain ASCII. The formula's
    // U+FFFC is one character in the text but three bytes in UTF-8, which is why expected pieces
    // have an "x" in its place.
    static std::string marksOf(const std::vector<std::pair<std::string, std::string>>& pieces)
    {
        std::string marks;
        for (const auto& [mark, characters] : pieces)
            for (size_t index = 0; index < characters.size(); ++index)
                marks += mark;
        return marks;
    }

    Ref<OVObject> root, first, formula, below, second;
    // Keyed by raw pointers that stay valid because the references above hold the records. Looking
    // up a section that buildDocument() did not enter adds a zero character, which makes the
    // comparison fail.
    std::map<OVObject*, char> names;
};

TEST_F(SectionTreeTest, TheRootsTextCarriesEachCharactersSectionAndTheTitleLevels)
{
    buildDocument();
    auto documentText = SDMSection::attributedStringForLevel(0, false, *root, nullptr);
    // Titles end with a line feed, but bodies get no separator, so "hier" runs straight into
    // "Unter". The boundary between sections is in the attributes, not in the characters.
    EXPECT_EQ(documentText->string()->utf8(), "VorwortErster\nEs gilt \uFFFC hierUnter\nuntenZweiter\nzwei");
    EXPECT_EQ(sectionsAndLevels(*documentText), marksOf({{"R-", "Vorwort"}, {"E1", "Erster\n"}, {"E-", "Es gilt x hier"}, {"U2", "Unter\n"},
                                                    {"U-", "unten"}, {"Z1", "Zweiter\n"}, {"Z-", "zwei"}}));
    EXPECT_EQ(textObjectsInRange(*documentText, Range {0, documentText->length()}), std::vector<OVObject*> {formula.get()});

    const Range firstOnly = SDMSection::rangeOfSection(first.get(), *documentText);
    const Range firstWhole = SDMSection::rangeOfSection(first.get(), true, *documentText);
    // "Vorwort" takes 7 characters. "Erster" with its line feed is 7 more and its body 14, the
    // formula counting as one, which gives 21.
    EXPECT_EQ(firstOnly, (Range {7, 21}));
    // Adds "Unter" with its line feed, 6, and "unten", 5, to the 21 of the section alone.
    EXPECT_EQ(firstWhole, (Range {7, 32}));
    EXPECT_EQ(SDMSection::rangeOfSection(root.get(), true, *documentText), (Range {0, documentText->length()}));
    // "Zweiter" has no sub-sections, so including them changes nothing.
    EXPECT_EQ(SDMSection::rangeOfSection(second.get(), true, *documentText), SDMSection::rangeOfSection(second.get(), *documentText));
    EXPECT_EQ(SDMSection::rangeOfSection(nullptr, true, *documentText), (Range {0, 0}));

    const std::string stored = "Es gilt <formula txobjectId=" + keyOf(*formula) + "><ci>x</ci></formula> hier";
    // With the flag set, a title is wrapped in a tag and loses its line feed; without it, the
    // title stays plain text and keeps it. The formula is written out as its stored element in
    // both cases, not as the single placeholder character.
    EXPECT_EQ(SDMSection::xmlForAttributedString(*documentText, firstWhole, true)->utf8(), "<title>Erster</title>" + stored + "<title>Unter</title>unten");
    EXPECT_EQ(SDMSection::xmlForAttributedString(*documentText, firstWhole, false)->utf8(), "Erster\n" + stored + "Unter\nunten");

    // A root without text of its own spans the whole text of its sub-sections.
    root->takeValueForKey(nullptr, treeText("body").get());
    auto withoutBody = SDMSection::attributedStringForLevel(0, false, *root, nullptr);
    // Without a title or body the root has no characters of its own, so its own range is empty,
    // while the range with sub-sections still covers the whole text.
    EXPECT_EQ(SDMSection::rangeOfSection(root.get(), *withoutBody), (Range {0, 0}));
    EXPECT_EQ(SDMSection::rangeOfSection(root.get(), true, *withoutBody), (Range {0, withoutBody->length()}));
}

TEST_F(SectionTreeTest, EditedTitlesAndBodiesWrittenBackAreInTheRows)
{
    buildDocument();
    // Saves the tree first, so the later save writes changes to rows that already exist.
    context->saveChanges();
    auto documentText = SDMSection::attributedStringForLevel(0, false, *root, nullptr);
    const Range underTitle = SDMSection::rangeOfSection(below.get(), *documentText);
    // The length 5 covers "Unter" without its line feed, so the title's end stays in place.
    documentText->replaceCharactersInRange(Range {underTitle.location, 5}, *treeText("Darunter"));
    // Read after the first replacement, which made the text three characters longer; a position
    // found earlier would point to the wrong place.
    const std::u16string& characters = documentText->string()->characters();
    // The search is case-sensitive and so passes over the title "Zweiter" to the body. The new
    // text contains characters that are special in markup.
    documentText->replaceCharactersInRange(Range {characters.find(u"zwei"), 4}, *treeText("zwei & <drei>"));
    // A title without line end stays the title; a body keeps its formula.
    SDMSection::encodeAttributedString(*documentText, Range {0, documentText->length()});
    // The rows are read from the file below, so the changes have to be saved first.
    context->saveChanges();
    // Ordered by key to give the rows a fixed order, which here is the order in which
    // buildDocument() made the sections.
    const std::string select = "SELECT " + columnOf("SDM_Section", "title") + ", " + columnOf("SDM_Section", "body") + " FROM " + tableOf("SDM_Section")
        + " ORDER BY " + columnOf("SDM_Section", "txobjectId");
    const auto rows = rowsInFile(*file, select.c_str());
    // The missing title of the root reads as NULL, and the ampersand and angle brackets are in the
    // column just as they were typed.
    const std::vector<std::vector<std::string>> expected = {
        {"NULL", "Vorwort"},
        {"Erster", "Es gilt <formula txobjectId=" + keyOf(*formula) + "><ci>x</ci></formula> hier"},
        {"Darunter", "unten"},
        {"Zweiter", "zwei & <drei>"},
    };
    EXPECT_EQ(rows, expected);
}

TEST_F(SectionTreeTest, TreeOperations)
{
    buildDocument();
    auto third = newSection(root.get(), "Dritter", nullptr);
    auto fourth = newSection(root.get(), "Vierter", nullptr);
    // Equal sort indexes: numbered by key.
    for (OVObject* section : {third.get(), fourth.get()})
        section->takeValueForKey(Number::numberWithInt(1).get(), treeText("sortIndex").get());
    // Before this call "Zweiter", "Dritter" and "Vierter" all have index 1. The numbering keeps
    // "Erster" at 0 and gives the three 1, 2 and 3 in the order of their keys.
    SDMSection::updateSortIndexesForSubsectionsOfSection(*root);
    auto sortIndex = [](OVObject& section) { return as<Number>(section.valueForKey(*treeText("sortIndex")).get())->intValue(); };
    EXPECT_EQ((std::vector<int> {sortIndex(*first), sortIndex(*second), sortIndex(*third), sortIndex(*fourth)}), (std::vector<int> {0, 1, 2, 3}));
    EXPECT_EQ(SDMSection::subsectionsWithSortIndexGreaterThanOrEqualTo(2, *root), (std::vector<OVObject*> {third.get(), fourth.get()}));
    // Moves the indexes from 1 upwards by one: 1, 2, 3 become 2, 3, 4 and "Erster" stays at 0.
    // Index 1 is now free for a section to be inserted there.
    SDMSection::incrementSortIndexOfSubsectionsWithSortIndexGreaterThanOrEqualTo(1, *root);
    EXPECT_EQ((std::vector<int> {sortIndex(*first), sortIndex(*second), sortIndex(*third), sortIndex(*fourth)}), (std::vector<int> {0, 2, 3, 4}));

    struct Case {
        const char* what;
        OVObject* section;
        int level;
        // The section named for taking over when this one is dismantled: the preceding sibling
        // where there is one, as "Zweiter" for "Dritter", otherwise the parent. The root has
        // neither and gives null.
        OVObject* dismantlingTarget;
    };
    const Case cases[] = {
        {"root", root.get(), 0, nullptr},
        {"first below the root", first.get(), 1, root.get()},
        {"two levels below the root", below.get(), 2, first.get()},
        {"a later sibling", third.get(), 1, second.get()},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(SDMSection::levelForSection(*each.section), each.level) << each.what;
        EXPECT_EQ(SDMSection::targetSectionForDismantlingSection(*each.section), each.dismantlingTarget) << each.what;
        // A section counts as its own sub-section, so a caller that wants true descendants has to
        // rule out equality itself.
        EXPECT_TRUE(SDMSection::sectionHasSubSection(*each.section, *each.section)) << each.what;
        EXPECT_TRUE(SDMSection::sectionHasSubSection(*root, *each.section)) << each.what;
    }
    EXPECT_TRUE(SDMSection::sectionHasSubSection(*first, *below));
    // The relation runs downwards: a parent is not below its child, and in the next check a
    // section is not below its parent's sibling.
    EXPECT_FALSE(SDMSection::sectionHasSubSection(*below, *first));
    EXPECT_FALSE(SDMSection::sectionHasSubSection(*second, *below));
}

TEST_F(SectionTreeTest, IdentifierDictionary)
{
    buildDocument();
    auto identifierClass = [&](const char* name) {
        auto record = insertRecord("SDM_IdentifierClass");
        record->takeValueForKey(treeText(name).get(), treeText("name").get());
        return record;
    };
    auto vector = identifierClass("Vector");
    auto scalar = identifierClass("StandardScalar");
    // The parameter hides the lambda of the same name above. Without a class the key is left
    // unset, and the record is still attached to the root.
    auto identifier = [&](const char* name, OVObject* identifierClass) {
        auto record = insertRecord("SDM_Identifier");
        record->takeValueForKey(treeText(name).get(), treeText("name").get());
        if (identifierClass)
            record->takeValueForKey(identifierClass, treeText("identifierClass").get());
        root->addObjectToBothSidesOfRelationshipWithKey(record.get(), *treeText("identifiers"));
    };
    // A name of two single letters joined by a hyphen stands for the whole span, so "a-e" yields
    // five entries. "ab-x" does not have that form and yields none.
    identifier("a-e", vector.get());
    identifier("ab-x", vector.get());
    identifier("F", vector.get());
    // An identifier without a class gets no entry.
    identifier("G", nullptr);
    // This name is also that of a class record. The entry must be that class and not the Vector
    // assigned here.
    identifier("StandardScalar", vector.get());
    auto dictionary = SDMSection::buildIdentifierDicForSection(*root);
    std::map<std::string, std::string> entries;
    for (const auto& [key, value] : *dictionary)
        entries[as<String>(key.get())->utf8()] = textOf(value->valueForKey(*treeText("name")).get());
    const std::map<std::string, std::string> expected = {{"a", "Vector"}, {"b", "Vector"}, {"c", "Vector"}, {"d", "Vector"}, {"e", "Vector"},
        {"F", "Vector"}, {"StandardScalar", "StandardScalar"}};
    EXPECT_EQ(entries, expected);
    // The map above compares class names; this checks that the value is the very record.
    EXPECT_EQ(dictionary->objectForKey(*treeText("StandardScalar")), scalar.get());
}

// The editor's text view that marked a link's source, as the section class relays to it.
class MarkedTextView : public Object, public SDMLinkCreationView {
public:
    // The prefix tells the two callbacks apart, so one list shows which was called, with what and
    // in which order.
    void completeLinkCreationWithURL(const String& url) override { made.push_back("url " + url.utf8()); }
    void completeLinkCreationForTargetWithObjectID(OVGlobalID& objectID) override { made.push_back("record " + objectID.stringRepresentation()->utf8()); }
    std::vector<std::string> made;
};

TEST(SectionClassState, TheHighestSectionTagAndTheMarkedTextViewRelay)
{
    EXPECT_EQ(SDMSection::highestSectionTag()->utf8(), "section");
    SDMSection::setHighestSectionTag(*"chapter"_s);
    EXPECT_EQ(SDMSection::highestSectionTag()->utf8(), "chapter");
    // The tag belongs to the section class, not to an instance, so it is put back for tests that
    // run later in the same process.
    SDMSection::setHighestSectionTag(*"section"_s);

    auto marked = make<MarkedTextView>();
    auto other = make<MarkedTextView>();
    auto identity = make<OVGlobalID>("SDM_Section"_s, Number::numberWithInt(4), "db"_s);
    SDMSection::setMarkedTextView(marked.get());
    // A view that is not the marked one cannot clear the mark, so both calls below still reach the
    // first view.
    SDMSection::unsetMarkedTextView(other.get());
    SDMSection::createLinkWithURL(*"https://example.org/a"_s);
    SDMSection::createLinkForTargetWithObjectID(*identity);
    EXPECT_EQ(marked->made, (std::vector<std::string> {"url https://example.org/a", "record " + identity->stringRepresentation()->utf8()}));
    EXPECT_TRUE(other->made.empty());

    SDMSection::unsetMarkedTextView(marked.get());
    SDMSection::createLinkWithURL(*"https://example.org/b"_s);
    EXPECT_EQ(marked->made.size(), 2u) << "unset: nobody is asked";
    SDMSection::setMarkedTextView(other.get());
    // Drops the test's reference while the view is still marked. The next call must cope with a
    // view that no longer exists.
    other = nullptr;
    SDMSection::createLinkWithURL(*"https://example.org/c"_s);
    SDMSection::setMarkedTextView(make<Object>().get());
    SDMSection::createLinkWithURL(*"https://example.org/d"_s);
    EXPECT_EQ(marked->made.size(), 2u) << "a freed view and an object that makes no links are never asked";
}

} // namespace
