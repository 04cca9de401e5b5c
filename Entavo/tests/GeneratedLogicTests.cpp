/*
 * Checks a pair of generated logic classes from their registration down to a computed value. The
 * class-level facts come first: lookup by name, rule arrays and derived key accessors, none of
 * which needs a data object. Then a fixture inserts Test_Invoice objects, which are passed as
 * arguments to the separately made logic object.
 */
#include "Entavo/tests/fixtures/GeneratedLogic/Codegen_Invoice.h"

#include "Entavo/tests/ObjectTestSupport.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"

#include <gtest/gtest.h>

// The generated custom logic compiled into the tests (its sources are checked against the
// generator by CustomLogicGeneratorTests): the classes register under their entity names, build
// their rules once, and answer their derived keys through the registered functions.
TEST(GeneratedCustomLogic, RegistersItsKeysAndBuildsItsRulesOnce)
{
    ASSERT_TRUE(classNamed("Codegen_Invoice"));
    ASSERT_TRUE(classNamed("Codegen_Document"));
    EXPECT_TRUE(Codegen_Invoice::staticClass().isSubclassOf(OVCustomClassProtocol::staticClass()));

    auto invoiceLogic = make<Codegen_Invoice>();
    auto documentLogic = make<Codegen_Document>();
    EXPECT_TRUE(invoiceLogic->implementsCustomLogicValues());
    EXPECT_FALSE(documentLogic->implementsCustomLogicValues());
    // A null array ends the test here, because the next lines dereference it.
    ASSERT_TRUE(invoiceLogic->saveObjectRules());
    EXPECT_EQ(invoiceLogic->saveObjectRules()->count(), 1u) << "the parent's rule";
    // Comparing pointers rather than contents shows that a second call returns the same array
    // instead of building another.
    EXPECT_EQ(invoiceLogic->saveObjectRules().get(), invoiceLogic->saveObjectRules().get());
    EXPECT_EQ(invoiceLogic->deleteObjectRules()->count(), 1u);
    EXPECT_FALSE(documentLogic->deleteObjectRules());
    EXPECT_FALSE(invoiceLogic->changePropertyRules());
    EXPECT_EQ(Codegen_Invoice::revision(), 1);

    for (const char* key : {"total", "label", "positions"})
        EXPECT_TRUE(Codegen_Invoice::staticClass().derivedKeyAccessor(Key::named(key))) << key;
    EXPECT_FALSE(Codegen_Invoice::staticClass().derivedKeyAccessor("summary"_key)) << "no code, no key";

    ObjectFixture fixture;
    auto invoice = fixture.insert("Test_Invoice", {{"amount", Number::numberWithInt(21)}});
    // An amount of 21 must give a total of 42.
    auto total = as<Number>(invoiceLogic->valueForKey("total"_key, *invoice));
    ASSERT_TRUE(total);
    EXPECT_EQ(total->intValue(), 42);
    // A result that tests true is a refusal; the invoice holding 21 yields none and passes.
    EXPECT_TRUE(invoiceLogic->validateForSave(*fixture.insert("Test_Invoice"))) << "no amount";
    EXPECT_FALSE(invoiceLogic->validateForSave(*invoice));
}
