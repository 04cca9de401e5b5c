// BibTeX files from fixtures read into bibliography entries on a database file: what is read and
// what is not, the order of types, duplicates, malformed entries and the files' encodings.
#include "Docuvane/tests/DocumentModuleTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Baserik/tests/StringTestSupport.h"
#include "Docuvane/Documents/SDMBibTeXImport.h"
#include "Docuvane/Documents/SDMBibliography.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"

namespace {

class BibTeXImportTest : public DocumentModuleTest {
protected:
    size_t importFixture(const char* name)
    {
        Ref<Data> contents = Data::withContentsOfFile(*text((std::string(TEST_FIXTURES_DIR) + "/bibtex/" + name).c_str()));
        EXPECT_TRUE(contents) << name;
        Ref<String> read = contents ? SDMBibTeXImport::textOfFile(*contents) : nullptr;
        EXPECT_TRUE(read) << name;
        return read ? SDMBibTeXImport::importEntries(SDMBibTeXImport::entriesInText(*read), *context, *text("SDM_Bibliography")) : 0;
    }
    // Each entry as "type|author|year|title|other fields", in the order they were inserted.
    std::vector<std::string> entries()
    {
        std::vector<Ref<OVObject>> found;
        Ref<Array> all = context->objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(text("SDM_Bibliography").get(), nullptr, nullptr));
        for (const Ref<Object>& each : all->elements())
            found.emplace_back(as<OVObject>(each.get()));
        std::sort(found.begin(), found.end(), [](const Ref<OVObject>& a, const Ref<OVObject>& b) {
            return as<Number>(a->primaryKey())->longLongValue() < as<Number>(b->primaryKey())->longLongValue();
        });
        std::vector<std::string> shown;
        for (const Ref<OVObject>& entry : found) {
            const auto value = [&](const char* key) {
                Ref<Object> stored = nilForNull(entry->valueForKey(*text(key)));
                return stored ? textOf(stored.get()) : std::string();
            };
            shown.push_back(utf8OrNil(SDMBibliography::inputTypeAtIndex(std::stoi(value("inputType")))) + "|" + value("author") + "|" + value("year") + "|"
                + value("title") + "|" + value("fieldString"));
        }
        return shown;
    }
};

} // namespace

TEST_F(BibTeXImportTest, FixtureEntriesAreReadGroupedByTypeWithoutDuplicatesOrMalformedOnes)
{
    LogCapture log;
    EXPECT_EQ(importFixture("mixed.bib"), 3u);
    // Articles first (the table's order), the book after them; the quoted author and the field
    // without blanks are not read, the citation keys not kept, the 401-character abstract dropped,
    // the second "Müller" entry a duplicate, the unclosed misc entry skipped.
    EXPECT_EQ(entries(), (std::vector<std::string> {
                             "article||2001|Quoted fields|volume!=!7",
                             "article|Müller, Jérôme|1999|Nested Braces Inside Title|journal!=!Journal of Tests",
                             "book|Donald Knuth|1984|The TeXbook|publisher!=!Addison-Wesley!#!url!=!https://example.org/texbook",
                         }));
    EXPECT_TRUE(log.containsText("Missing closing bracket b ! :-("));

    EXPECT_EQ(importFixture("mixed.bib"), 0u) << "a second import finds every entry there";
    for (const char* file : {"utf16.bib", "macroman.bib"}) {
        SCOPED_TRACE(file);
        const size_t before = entries().size();
        EXPECT_EQ(importFixture(file), std::string(file) == "utf16.bib" ? 1u : 0u);
        EXPECT_EQ(entries().size(), before + (std::string(file) == "utf16.bib" ? 1 : 0));
        EXPECT_EQ(entries().back(), "article|José Grün|2020|Äpfel und Birnen|") << "the same entry from either encoding";
    }
}

// The brace that closes an entry or a value: nested pairs are skipped; none without one.
TEST_F(BibTeXImportTest, ClosingBracesAreFoundAcrossNestedPairs)
{
    struct Case {
        std::u16string text;
        size_t from;
        std::optional<size_t> closing;
    };
    const Case cases[] = {
        {u"{a}", 1, 2}, {u"{a{b}c}d", 1, 6}, {u"{a{b}c", 1, std::nullopt}, {u"{", 1, std::nullopt}, {u"}", 0, 0}, {u"", 0, std::nullopt},
    };
    for (const Case& each : cases)
        EXPECT_EQ(SDMBibTeXImport::closingBrace(each.text, each.from), each.closing) << String::withCharacters(each.text)->utf8();
    std::string huge(SDMBibTeXImport::LargestFile + 1, ' ');
    EXPECT_FALSE(SDMBibTeXImport::textOfFile(*Data::withBytes(huge.data(), huge.size()))) << "a file above 16 MiB is not read";
}
