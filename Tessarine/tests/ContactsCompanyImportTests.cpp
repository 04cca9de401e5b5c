// The companies' property-list import on a real SQLite file: the numbers of another program's file.

#include "Platform/Core/Collections/Array.h"
#include "TessarineBundle/Contacts/Logic/CompanyPropertyListImport.h"
#include "Tessarine/tests/ContactsModuleTestSupport.h"

#include <clocale>
#include <fstream>
#include <string>

class ContactsCompanyImport : public ContactsLoggedOnTest {};

// Numbers are read in the C notation whatever the process's locale (the program runs in the
// user's); one that is not finite, or a whole number beyond 64 bits, is a value of the wrong type.
TEST_F(ContactsCompanyImport, NumbersAreReadAlikeInEveryLocaleAndOnlyFiniteOnesAreTaken)
{
    const std::string path = (folder / "companies.plist")->utf8();
    std::ofstream(path) << "({ name = Neu; woodSize = 2.5; creditingDiscount = \"3,5\"; debitingDiscount = nan; creditingPayment = inf;\n"
                           "   remotePrimaryKey = 1e999; pefcCerticiation = 1e300; woodKinds = \"-1e400\"; agricultureSize = \"0x10\"; },\n"
                           " { name = Zweiter; remotePrimaryKey = -1e300; debitingPayment = \"1e3\"; })\n";
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale installed";
    auto imported = CompanyPropertyListImport::importFile(*text(path.c_str()), *context, *Array::array());
    std::setlocale(LC_NUMERIC, previous.c_str());
    ASSERT_TRUE(imported.newCompanies);
    ASSERT_EQ(imported.newCompanies->count(), 2u);
    auto* neu = static_cast<OVObject*>(imported.newCompanies->objectAtIndex(0));
    auto* second = static_cast<OVObject*>(imported.newCompanies->objectAtIndex(1));
    EXPECT_EQ(valueText(neu, "woodSize"), "2.5");
    for (const char* key : {"creditorDiscount", "debitorDiscount", "creditorPayment", "remotePrimaryKey", "pefcCertification", "woodKinds", "agricultureSize"})
        EXPECT_EQ(valueText(neu, key), "(nil)") << key;
    EXPECT_EQ(valueText(second, "remotePrimaryKey"), "(nil)");
    EXPECT_EQ(valueText(second, "debitorPayment"), "1000");
}
