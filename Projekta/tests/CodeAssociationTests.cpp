// The code view bound to a meta class's stored code on a real SQLite file: property markers shown
// as names in their colour, unchanged code saved byte-equal, markers kept by typing elsewhere,
// removed with removeProperty, and an empty text stored as nil.

#include "Projekta/CodeView/SRCodeTextView.h"
#include "Projekta/CodeView/SRCodeTextViewAssociation.h"

#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/MetaObjects/TXModule.h"
#include "Entavo/MetaObjects/TXProperty.h"
#include "Facetta/Connectors/GSMarkupAssociationConnector.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Markup/GSMarkupLoading.h"
#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/tests/GuiTestSupport.h"

#include <sqlite3.h>

namespace {

// The stored code of the class as SQLite reads it from the file; "<null>" for none.
std::string storedCode(const String& file, long long id)
{
    // Opens the file a second time and read-only, beside the context's own connection, so the
    // answer is what was really committed and not what the context holds in memory.
    sqlite3* db = nullptr;
    // Stays the answer when opening, preparing or stepping fails, so a failed read can be told
    // from a stored null, which gives "<null>".
    std::string text = "<no row>";
    if (sqlite3_open_v2(file.utf8().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        const std::string sql = "SELECT CLASSIMPLEMENTATION FROM TXCLASS WHERE TXCLASSID = " + std::to_string(id);
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW) {
            auto* value = sqlite3_column_text(statement, 0);
            // The text is copied into the string here because SQLite's pointer is no longer valid
            // once the statement is finalized.
            text = value ? reinterpret_cast<const char*>(value) : "<null>";
        }
        // Finalizing is also right after a failed prepare: the statement is then still null, and
        // SQLite takes that as a no-op.
        sqlite3_finalize(statement);
    }
    // Outside the if, since SQLite wants the handle closed even when opening it failed.
    sqlite3_close(db);
    return text;
}

// The text as the SQLite store keeps it: a double quote as "#34;" (the code here holds no "'" or "ß").
std::string inStore(std::string text)
{
    // The search goes on 4 characters further, just behind the inserted "#34;". For example @"a"
    // becomes @#34;a#34;.
    for (size_t at = text.find('"'); at != std::string::npos; at = text.find('"', at + 4))
        text.replace(at, 1, "#34;");
    return text;
}

// Builds a new database for each test with one class, Order, whose code holds two property
// markers, and binds a code view to that code through a display group. The tests edit in the view,
// call save() and then compare storedCode() with inStore() of the text they expect.
class CodeAssociation : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadSQLiteAdaptor();
        file = folder / "Code.sqlite";
        // Holds until SetUp returns, so it covers the connecting and all the saving done here, but
        // not the test body.
        ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
        connection = OVDatabaseConnection::connectionWithConnectionDictionary(
            *connectionDictionary({{"databaseName", text("Shop").get()}, {"pathToDatabase", file.get()}, {"userName", text("root").get()},
                {"password", text("").get()}}),
            true);
        // A failed ASSERT leaves SetUp at once and the test body is skipped, but TearDown still
        // runs; the members set further down are then null.
        ASSERT_TRUE(connection);
        auto& context = *connection->editingContext();
        auto application = context.createApplication(*text("Shop"));
        auto crm = context.createModule(*text("CRM"));
        context.addModuleToApplication(*crm, *application);
        order = context.createClass(*text("Order"), *crm);
        context.addAttribute(*text("number"), *text("Integer"), *order, *crm);
        context.addAttribute(*text("amount"), *text("Integer"), *order, *crm);
        context.saveChanges();
        endOfEvent();
        // Builds the stored form of a property reference, the class's identification and the
        // property's own representation joined by "#" inside a propkey element. The view shows
        // just the property's name in its place.
        auto marker = [&](const char* path) {
            return String::format("<propkey>%@#%@</propkey>", order->text("identification"_key).get(), order->propIDRepresentationForString(*text(path)).get())->utf8();
        };
        // Each marker stands inside an @"..." literal, so the quotes belong to the code around it
        // and stay when the marker is shown as a name.
        stored = "- (int)sum\n{\n   return [[self valueForKey:@\"" + marker("number") + "\"] intValue] + [[self valueForKey:@\"" + marker("amount")
            + "\"] intValue];\n}\n";
        // Saved before the view is bound, so the file already holds the markers when the view
        // first reads the code.
        order->takeValueForKey(text(stored.c_str()).get(), &"classImplementation"_key);
        context.saveChanges();
        endOfEvent();

        group = OVDisplayGroup::createDisplayGroupForEntityNamed(*text("TXClass"), &context);
        ASSERT_TRUE(group);
        // The group holds this one object and has it selected; the association reads and writes
        // the code of the selected object.
        group->setObjectArray(Array::withObjects({order}).get());
        ASSERT_TRUE(group->selectObject(order.get()));

        // A shown window is needed because typing and save() work through its first responder.
        window = makeShownWindow(makeRect(100, 100, 700, 300));
        view = make<SRCodeTextView>(makeRect(0, 0, 700, 300));
        window->setContentView(view.get());
        association = textViewAssociationForView(*view);
        association->setDisplayObjectIsEditable(true);
        association->bindAspect(&"value"_key, group.get(), text("classImplementation").get());
        association->establishConnection();
        // Brings the code into the view now, so that a test can read shown() as its first step
        // without running the run loop.
        association->subjectChanged();
        // The primary key is read after the saves; storedCode() finds the row in the file by it.
        auto* key = as<Number>(order->valueForKey(*text("txclassId")).get());
        ASSERT_TRUE(key);
        id = key->longLongValue();
    }
    // Tests both members for null because SetUp may have stopped early. The association is
    // disconnected while its view and window still exist.
    void TearDown() override
    {
        if (association)
            association->breakConnection();
        if (window)
            window->close();
    }

    std::string shown() const { return view->string()->utf8(); }
    // Ends the edit under way and saves; answers whether nothing was left unsaved.
    bool save()
    {
        window->makeFirstResponder(nullptr);
        connection->editingContext()->saveChanges();
        endOfEvent();
        return !connection->editingContext()->hasChanges();
    }

    // Declared first and so destroyed last, after the connection whose database file lies in it.
    ScratchFolder folder;
    Ref<String> file;
    Ref<OVDatabaseConnection> connection;
    Ref<TXClass> order;
    // The code with its markers and plain double quotes, as given to the class. Comparing it with
    // the file needs inStore() first.
    std::string stored;
    Ref<OVDisplayGroup> group;
    Ref<Window> window;
    Ref<SRCodeTextView> view;
    Ref<FBTextViewAssociation> association;
    // Stays 0 until the end of SetUp.
    long long id = 0;
};

} // namespace

// Goes through markup instead of the fixture's own association, to show that the kind of
// association follows from the view class named in instanceOf.
TEST_F(CodeAssociation, AFormsTextViewNamingTheCodeViewEditsTheCode)
{
    // The connectors in the markup name their target "classes"; this table resolves that name to
    // the fixture's group.
    auto table = Dictionary::withEntries({Dictionary::Entry(String::withUTF8("classes"), group)});
    auto carrier = loadGSMarkupFromStringTable(*String::withUTF8(R"(<markup><objects><textView id="code" instanceOf="SRCodeTextView" editable="yes"/>)"
                                                                  R"(<textView id="plain" editable="yes"/></objects><connectors>)"
                                                                  R"(<value source="code" target="classes" key="classImplementation"/>)"
                                                                  R"(<value source="plain" target="classes" key="name"/></connectors></markup>)"),
        nullptr, table.get());
    ASSERT_TRUE(carrier);
    auto* code = as<SRCodeTextView>(carrier->platformObjectForKey(String::withUTF8("code").get()));
    ASSERT_TRUE(code);
    // Fatal on a wrong count, because front() and back() below rely on both connectors being
    // there, in the order of the markup.
    ASSERT_EQ(carrier->connectors().size(), 2u);
    auto* codeConnector = as<GSMarkupAssociationConnector>(carrier->connectors().front().get());
    auto* plainConnector = as<GSMarkupAssociationConnector>(carrier->connectors().back().get());
    EXPECT_TRUE(as<SRCodeTextViewAssociation>(codeConnector->association()));
    // The second view names no class and gets the general association, so both lines are needed:
    // not the code one, but still a text view one.
    EXPECT_FALSE(as<SRCodeTextViewAssociation>(plainConnector->association()));
    EXPECT_TRUE(as<FBTextViewAssociation>(plainConnector->association()));
    // Waits for the text instead of reading it at once. The quotes right around the name show that
    // no marker text is left between them.
    EXPECT_TRUE(runUntil([&] { return code->string()->utf8().find("@\"number\"") != std::string::npos; })) << code->string()->utf8();
    carrier->shutdown();
}

TEST_F(CodeAssociation, MarkersShowAsNamesInTheirColourAndUnchangedCodeSavesByteEqual)
{
    EXPECT_EQ(shown(), "- (int)sum\n{\n   return [[self valueForKey:@\"number\"] intValue] + [[self valueForKey:@\"amount\"] intValue];\n}\n");
    // An offset into the shown text. It would be wrong in the stored text, where the markers are
    // longer than the names.
    const size_t number = shown().find("number");
    auto* color = as<Color>(view->textStorage().attributeAtIndex(*String::withUTF8(ForegroundColorAttributeName), number, nullptr));
    EXPECT_TRUE(isEqual(color, &SRCodeTextView::propStringColor()));
    // Checks the starting point: the file holds the markers although the view shows names.
    EXPECT_EQ(storedCode(*file, id), inStore(stored));

    // Written back without a change: the same bytes.
    ASSERT_TRUE(association->populateToDisplayGroup());
    EXPECT_TRUE(save());
    EXPECT_EQ(storedCode(*file, id), inStore(stored));
}

TEST_F(CodeAssociation, TypingElsewhereKeepsTheMarkers)
{
    window->makeFirstResponder(view.get());
    // Puts the caret at the end of the return line, before the line break in front of the closing
    // brace and outside both names.
    view->setSelectedRange(Range {shown().find("\n}"), 0});
    postText(*window, QStringLiteral(" // ok"));
    deliverPostedInput();
    ASSERT_NE(shown().find("// ok"), std::string::npos);
    EXPECT_TRUE(save());
    std::string expected = stored;
    // The place is searched again in the stored text, since the longer markers shift all offsets
    // behind them.
    expected.insert(expected.find("\n}"), " // ok");
    EXPECT_EQ(storedCode(*file, id), inStore(expected));
}

TEST_F(CodeAssociation, RemovingAPropertyWritesItsNameWithoutMarkerAndAnEmptyTextStoresNil)
{
    // A caret inside the name, after "am", without a selection: removeProperty finds the whole
    // property from there.
    view->setSelectedRange(Range {shown().find("amount") + 2, 0});
    view->removeProperty(nullptr);
    EXPECT_TRUE(save());
    const std::string written = storedCode(*file, id);
    EXPECT_NE(written.find(inStore("@\"amount\"")), std::string::npos) << written;
    // The inner search finds the first marker and the outer one starts a character behind it, so
    // finding nothing means that there is no second marker.
    EXPECT_EQ(written.find("<propkey>", written.find("<propkey>") + 1), std::string::npos) << "one marker left: " << written;
    // The name is now an ordinary literal and has the string colour instead of the property
    // colour.
    EXPECT_TRUE(isEqual(as<Color>(view->textStorage().attributeAtIndex(*String::withUTF8(ForegroundColorAttributeName), shown().find("amount"), nullptr)),
        &SRCodeTextView::stringColor()));

    view->setString(*String::string());
    ASSERT_TRUE(association->populateToDisplayGroup());
    EXPECT_TRUE(save());
    // An empty string in the column would read as "", so this tells nil from empty text.
    EXPECT_EQ(storedCode(*file, id), "<null>");
}
