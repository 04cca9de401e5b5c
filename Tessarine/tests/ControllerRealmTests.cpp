// The document framework in the program: its module's tables made by the first log-on as ROOT, the
// formula realm seeded there, and its classes and resources at hand after the launch.

#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Docuvane/Formulas/Contexts/SDMReadOnlyContext.h"
#include "Docuvane/Formulas/Tables/SDMRealmManager.h"
#include "Tessarine/tests/ControllerTestSupport.h"

#include <string>
#include <vector>

TEST_F(ControllerTest, TheFirstROOTLogOnMakesTheDocumentTablesAndSeedsTheFormulaRealmOnce)
{
    LogCapture realmLog;
    // The table of a class of the module "SDM", as the schema names it after the class row.
    auto documentTable = [&](const char* className) {
        const std::string query = std::string("SELECT c.TXCLASSID FROM TXCLASS c JOIN TXMODULE m ON m.TXMODULEID = c.BACKTOTXMODULECLASSESID "
                                              "WHERE m.NAME = 'SDM' AND c.NAME = '")
            + className + "'";
        return "C" + std::to_string(countInFile(query.c_str()));
    };
    launch();
    ASSERT_TRUE(controller->databaseConnection()) << "the first start makes the database as ROOT";
    // Documents share the table of sections, formulas and pictures that of the text objects.
    for (const char* className : {"Section", "TextObject", "Link", "Identifier", "Bibliography", "Book", "Chapter", "ImbeddedDatabase",
             "CodingProject", "FunctionGraph2DKeyValuePair"}) {
        const std::string table = documentTable(className);
        EXPECT_EQ(countInFile(("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = '" + table + "'").c_str()), 1) << className;
    }
    auto seeded = [&] {
        std::vector<long long> counts;
        for (const char* className : {"IdentifierClass", "Operator", "DocumentClass"})
            counts.push_back(countInFile(("SELECT count(*) FROM " + documentTable(className)).c_str()));
        return counts;
    };
    const std::vector<long long> first = seeded();
    EXPECT_EQ(first, (std::vector<long long> {8, 52, 3})) << ::testing::PrintToString(realmLog.lines);
    SDMRealmManager& realm = SDMRealmManager::sharedManager();
    EXPECT_TRUE(realm.isInitialized());
    ASSERT_TRUE(realm.flatFileContext()) << "document files have a context to open in";
    EXPECT_EQ(realm.flatFileContext()->parentContext(), controller->editingContext());
    EXPECT_TRUE(realm.identifierClassNamed(nullptr)) << "StandardScalar";
    EXPECT_TRUE(registeredResourceKeys()->containsObject(&*"Docuvane"_s));
    quit();

    answers = {{"ROOT", ""}};
    launch();
    ASSERT_TRUE(controller->databaseConnection());
    EXPECT_EQ(seeded(), first) << "a second log-on adds nothing";
}
