// An invoice on an SQLite file, logged on through the real database connection, printed in this
// program without windows: its meta class has no template, so it prints with its parent's.

#include "Appterra/tests/PrintTestSupport.h"

#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/MetaObjects/TXBase.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"

#include <string>

namespace {

// The meta rows: module "CRM" with the class "OutgoingDocument" and its sub-class
// "OutgoingInvoice", and the class "Memo" of no module; the invoices' table; one invoice.
class PrintDatabaseTest : public PrintTest {
protected:
    // The order matters: the meta rows are saved first, then the entity gets its table, then the
    // entity is tied to its class, and only then is an invoice inserted. An assertion that fails
    // here ends the set-up early, so the members assigned further down stay null, which TearDown
    // has to allow for.
    void SetUp() override
    {
        PrintTest::SetUp();
        loadSQLiteAdaptor();
        file = folder / "CRM.sqlite";
        ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
        connection = OVDatabaseConnection::connectionWithConnectionDictionary(*connectionDictionary(
            {{"databaseName", text("CRM").get()}, {"pathToDatabase", file.get()}, {"userName", text("root").get()}, {"password", text("").get()}}));
        ASSERT_TRUE(connection);
        // A plain pointer obtained from the connection; nothing here holds the context, so it must
        // not be used once TearDown has let the connection go.
        context = connection->editingContext();

        auto module = metaRow("TXModule", "CRM");
        auto document = metaRow("TXClass", "OutgoingDocument");
        // Kept as members, unlike the module and the parent class, because the tests and the line
        // that ties the entity to its class need these rows later.
        invoiceClass = metaRow("TXClass", "OutgoingInvoice");
        memoClass = metaRow("TXClass", "Memo");
        // Only these two classes get the module. Memo is left out on purpose, so its template
        // names carry no "CRM_" prefix.
        link(*module, "classes", *document);
        link(*module, "classes", *invoiceClass);
        // This link is what the template lookup climbs: from OutgoingInvoice, which has no
        // "Detail" template, to OutgoingDocument, which has one.
        link(*document, "subClasses", *invoiceClass);
        context->saveChanges();
        ASSERT_FALSE(context->hasChanges());

        auto* model = context->model();
        invoices = tableEntity(*model, "CRM_OutgoingInvoice", "CRM_OUTGOINGINVOICE");
        typedAttribute(*invoices, "customerName", "String");
        // The table first: an entity of a class with a parent shares its table class's table.
        ASSERT_TRUE(context->databaseChannel()->updateSchemaForModel(*model, false));
        invoices->setTXClass(as<TXClass>(invoiceClass.get()));

        auto invoice = context->createObjectForEntity(invoices.get());
        ASSERT_TRUE(context->insertObject(*invoice));
        // The value is full of characters that mean something to TeX: ampersand, braces, percent,
        // hash, dollar, underscore, tilde, caret and a backslash. The doubled backslash is one
        // character in the stored value.
        invoice->takeValueForKey(text("Müller & Söhne {50 %} #1 $2 _x ~^\\").get(), "customerName"_key);
        context->saveChanges();
        ASSERT_FALSE(context->hasChanges());
        invoiceKey = as<Number>(invoice->primaryKey())->intValue();
    }

    // Runs even when SetUp stopped at an assertion. The reading contexts are shut down and the
    // entity is detached from its meta row while the connection still exists; the connection goes
    // after them.
    void TearDown() override
    {
        for (auto& reader : readers)
            reader->shutdown();
        // Null if SetUp failed before the table entity was made.
        if (invoices)
            invoices->setTXClass(nullptr);
        connection = nullptr;
        PrintTest::TearDown();
    }

    // The row is only inserted into the context; it reaches the file with the saveChanges in
    // SetUp, after the links are made.
    Ref<OVObject> metaRow(const char* entityName, const char* name)
    {
        auto row = TXBase::insertRow(*context, entityName);
        EXPECT_TRUE(row) << entityName;
        row->takeValueForKey(text(name).get(), "name"_key);
        return row;
    }
    static void link(OVObject& owner, const char* key, OVObject& member)
    {
        EXPECT_TRUE(owner.addObjectToBothSidesOfRelationshipWithKey(&member, *text(key), false, false)) << key;
    }

    // The invoice as a fresh context reads it from the file.
    Ref<OVObject> storedInvoice()
    {
        // A new context for each call, so the values come from the stored row and not from the
        // object that SetUp filled in memory.
        auto reader = make<OVDatabaseEditingContext>();
        // The reader shares the model, and with it the invoices entity. Giving that entity another
        // class therefore also changes the template name of an invoice already fetched.
        EXPECT_TRUE(reader->initWithModel(context->model(), true));
        // Held so that the context outlives the returned invoice and TearDown can shut it down.
        readers.push_back(reader);
        auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(text("CRM_OutgoingInvoice").get(), nullptr, nullptr);
        auto found = reader->objectsWithFetchSpecification(*specification);
        EXPECT_EQ(found ? found->count() : 0u, 1u);
        // Any count other than one gives null, which the tests stop on.
        return found && found->count() == 1 ? Ref<OVObject>(static_cast<OVObject*>(found->objectAtIndex(0))) : nullptr;
    }

    // Declared first and so destroyed last: the folder with the database file outlasts the members
    // that work on the file.
    ScratchFolder folder;
    Ref<String> file;
    Ref<OVDatabaseConnection> connection;
    OVDatabaseEditingContext* context = nullptr;
    Ref<OVObject> invoiceClass;
    Ref<OVObject> memoClass;
    Ref<OVEntity> invoices;
    int invoiceKey = 0;
    std::vector<Ref<OVDatabaseEditingContext>> readers;
};

} // namespace

TEST_F(PrintDatabaseTest, AnInvoicePrintsThroughItsParentClasssTemplateWithItsCustomerLiterally)
{
    auto invoice = storedInvoice();
    ASSERT_TRUE(invoice);
    // The name is made of module, class and suffix, here with the parent's class name in place of
    // OutgoingInvoice.
    EXPECT_EQ(printTemplateName(*invoice, "Detail"_s.get())->utf8(), "CRM_OutgoingDocument_Detail");
    EXPECT_TRUE(log.containsText("Found no tex template for name CRM_OutgoingInvoice_Detail! We try the super class ..."));

    auto path = print(*invoice, "Detail");
    ASSERT_TRUE(path) << bufferedMessages();
    // From here on this is the directory of the print, hiding the fixture's scratch folder of the
    // same name that holds the database.
    auto folder = path->stringByDeletingLastPathComponent();
    auto files = filesIn(*folder);
    for (const char* expected : {"output.tex", "output.pdf", "tesshead.sty", "Footer.tex", "Logo.pdf"})
        EXPECT_TRUE(contains(files, expected)) << expected;
    // The local string hides the text() helper for the rest of the test.
    auto text = textOfPDF(path.get());
    EXPECT_TRUE(textHolds(text, "Rechnung für: Müller & Söhne {50 %} #1 $2 _x ~^\\")) << text;
    EXPECT_TRUE(textHolds(text, "Tessarine Handelshaus")) << "the copied package";
    EXPECT_TRUE(textHolds(text, "Vielen Dank für Ihren Auftrag.")) << "the copied footer";
    EXPECT_EQ(pageCountOfPDF(*path), 1);
}

TEST_F(PrintDatabaseTest, TemplateNamesOfMetaClassesAndOtherObjects)
{
    auto invoice = storedInvoice();
    ASSERT_TRUE(invoice);
    // Without any template the lookup walks up to the class without parent and ends there.
    EXPECT_EQ(printTemplateName(*invoice, "Summary"_s.get())->utf8(), "CRM_OutgoingDocument_Summary");
    // An empty suffix adds neither a part nor a trailing underscore.
    EXPECT_EQ(printTemplateName(*invoice, ""_s.get())->utf8(), "CRM_OutgoingDocument");

    // The invoice was fetched before this change, yet follows it, because the class is looked up
    // through the shared entity.
    invoices->setTXClass(as<TXClass>(memoClass.get()));
    EXPECT_EQ(printTemplateName(*invoice, "Detail"_s.get())->utf8(), "Memo_Detail") << "a class of no module";
    EXPECT_EQ(printTemplateName(*invoiceClass, "Detail"_s.get())->utf8(), "TXClass_Detail") << "a meta row prints by its class name";
}
