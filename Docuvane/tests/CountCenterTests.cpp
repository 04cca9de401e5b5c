// Formula and figure numbers of documents on a database file and of a document file read beside
// it, asked for in order and from several threads.
#include "Docuvane/tests/DocumentModuleTestSupport.h"

#include "Docuvane/Documents/SDMCountCenter.h"
#include "Docuvane/Documents/SDMSection.h"
#include "Docuvane/Formulas/Contexts/SDMReadOnlyContext.h"
#include "Entavo/Identities/OVGlobalID.h"
#include "Platform/Core/Collections/Array.h"

#include <set>
#include <thread>
#include <vector>

// Numbers are handed out when a label is first asked for, not when the record is made, and a label
// once given must come back unchanged. Formulas and figures are expected to count apart within one
// document.
TEST_F(DocumentModuleTest, DocumentsAndTheirFormulasAndFiguresAreNumberedInTheOrderAsked)
{
    auto first = newDocument();
    auto second = newDocument();
    auto firstCenter = SDMSection::countCenterForDocument(*first);
    auto secondCenter = SDMSection::countCenterForDocument(*second);
    ASSERT_NE(firstCenter, nullptr);
    ASSERT_NE(secondCenter, nullptr);
    // Nothing else may ask for a new centre between the two lookups above, since this expects
    // consecutive document numbers.
    EXPECT_EQ(secondCenter->documentNumber(), firstCenter->documentNumber() + 1);
    // Reopened, the first keeps its centre and number.
    EXPECT_EQ(SDMSection::countCenterForDocument(*first), firstCenter);
    // The identity string alone must lead to the same number as the centre reached through the
    // record.
    EXPECT_EQ(SDMCountCenter::documentNumberForIdentity(*OVGlobalID::globalIDForObject(*first)->stringRepresentation()), firstCenter->documentNumber());

    auto formula = newTextObjectOfSection(*second, "SDM_Formula");
    auto other = newTextObjectOfSection(*second, "SDM_Formula");
    // The later record is asked for first, so it takes 1 and the earlier one 2; asking for it
    // again must not use up a 3.
    EXPECT_EQ(textOf(secondCenter->labelForFormula(*other).get()), "1");
    EXPECT_EQ(textOf(secondCenter->labelForFormula(*formula).get()), "2");
    EXPECT_EQ(textOf(secondCenter->labelForFormula(*other).get()), "1");
    std::string label;
    for (int figure = 0; figure < 3; ++figure)
        label = textOf(secondCenter->labelForFigure(*newTextObjectOfSection(*second, "SDM_Image")).get());
    // Only the third label is kept. With document number 7 it reads "7.3": the two formulas
    // numbered before have not moved the figure count.
    EXPECT_EQ(label, std::to_string(secondCenter->documentNumber()) + ".3");
    EXPECT_FALSE(make<SDMCountCenter>()->initWithIdentity(*String::string()));
}

TEST_F(DocumentModuleTest, AFileDocumentAndADatabaseDocumentWithEqualKeysCountApart)
{
    auto root = newDocument();
    auto formula = newTextObjectOfSection(*root, "SDM_Formula");
    auto flat = make<SDMReadOnlyContext>();
    ASSERT_TRUE(flat->initWithParentContext(*context));
    auto opened = SDMSection::sectionForFileXMLRepresentation(
        *String::withUTF8("<section txobjectId=1>\n<textObjects>\n<formula txobjectId=" + keyOf(*formula) + "/>\n</textObjects>\n</section>\n"), *flat);
    ASSERT_NE(opened, nullptr);
    // Giving the file's section and its formula the database records' keys forces a collision, so
    // a centre found by key alone would be shared by both documents. This has to happen before any
    // centre is asked for.
    opened->setPrimaryKey(root->primaryKey().get());
    // Records read from a file get keys of the read-only context's: given the same keys here.
    auto* fileFormula = as<OVObject>(membersOf(*opened, "textObjects")->objectAtIndex(0));
    fileFormula->setPrimaryKey(formula->primaryKey().get());

    auto databaseCenter = SDMSection::countCenterForDocument(*root);
    auto fileCenter = SDMSection::countCenterForDocument(*opened);
    ASSERT_NE(databaseCenter, nullptr);
    ASSERT_NE(fileCenter, nullptr);
    EXPECT_NE(databaseCenter, fileCenter);
    EXPECT_NE(databaseCenter->documentNumber(), fileCenter->documentNumber());
    // Both formulas carry the same key and each is the first figure of its own document, so the
    // labels differ just in the document number before ".1".
    EXPECT_EQ(textOf(fileCenter->labelForFigure(*fileFormula).get()), std::to_string(fileCenter->documentNumber()) + ".1");
    EXPECT_EQ(textOf(databaseCenter->labelForFigure(*formula).get()), std::to_string(databaseCenter->documentNumber()) + ".1");
}

TEST_F(DocumentModuleTest, LabelsAskedForFromFourThreadsStayUnique)
{
    auto root = newDocument();
    std::vector<Ref<OVObject>> formulas;
    for (int index = 0; index < 200; ++index)
        formulas.push_back(newTextObjectOfSection(*root, "SDM_Formula"));
    // Records belong to the main thread: the threads count by identity and keys read here.
    const Ref<String> identity = OVGlobalID::globalIDForObject(*root)->stringRepresentation();
    std::vector<long long> keys;
    for (const auto& formula : formulas)
        keys.push_back(as<Number>(formula->primaryKey().get())->longLongValue());
    // The outer vector has its full size before the threads start and each thread appends to its
    // own inner list, so the lists need no lock.
    std::vector<std::vector<std::string>> labels(4);
    std::vector<std::thread> threads;
    // The thread number is captured by value because the loop goes on changing it; the rest is
    // captured by reference and outlives the threads, which are joined below.
    for (size_t thread = 0; thread < labels.size(); ++thread)
        threads.emplace_back([&, thread] {
            auto center = SDMSection::countCenterForDocumentIdentity(*identity);
            // Stepping by four deals out the keys without overlap: thread 1 takes 1, 5, 9 and so
            // on up to 197, 50 keys in all.
            for (size_t index = thread; index < keys.size(); index += labels.size())
                labels[thread].push_back(center->labelForFormulaWithKey(keys[index])->utf8());
        });
    for (auto& thread : threads)
        thread.join();
    std::set<std::string> distinct;
    for (const auto& list : labels)
        distinct.insert(list.begin(), list.end());
    // Two keys sharing a label would collapse in the set and leave it with fewer than 200 entries.
    EXPECT_EQ(distinct.size(), formulas.size());
    // The set sorts as text, where "1" comes before "10" and "2", so the first entry shows that
    // counting began at 1.
    EXPECT_EQ(*distinct.begin(), "1");
    auto center = SDMSection::countCenterForDocument(*root);
    // Thread 3 began with key 3, so its first label belongs to that formula. Asking through the
    // record must give the same label as asking by identity and key did.
    EXPECT_EQ(textOf(center->labelForFormula(*formulas[3]).get()), labels[3][0]);
}
