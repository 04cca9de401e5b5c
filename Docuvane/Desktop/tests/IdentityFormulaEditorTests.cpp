// The identity formula editor over a list of records on a database file: a test entity with
// "mathml" and "name", its records fetched by a display group, shown one at a time as a formula in
// a document scroll view; what typing writes back, and what showing and moving the caret do not;
// and a form naming the controller, opened as the program opens forms.
#include "Docuvane/Desktop/SDMMathContextIdentitiesController.h"
#include "Docuvane/Desktop/tests/DocumentTextViewTestSupport.h"
#include "Desivo/Forms/UIForm.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/tests/ModelTestSupport.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Quarivo/FormWindows/FBMarkupController.h"

// Drives a formula editor through its display group and text view, and checks both the edited
// context and the database file. SetUp inserts four records, fetches them and wires the editor to
// the group and a scroll view. A test then selects a record with show(), goes into its formula
// with enterFormula(), types, and compares shownMathML() with stored(). Edits reach the file only
// through saveChanges(), so hasChanges() tells whether showing or moving alone wrote anything. The
// last test swaps the fixture's editor, group, views and storage for those of an opened form and
// uses the same helpers there.
class IdentityFormulaEditorTest : public DocumentModuleTextViewTest {
protected:
    // The table has to exist once the base SetUp returns, because SetUp inserts rows into
    // TEST_IDENTITY right after it.
    bool extendModel(OVModel& model) override
    {
        auto identity = tableEntity(model, "Test_Identity", "TEST_IDENTITY");
        typedAttribute(*identity, "name", "String");
        typedAttribute(*identity, "mathml", "Text");
        return true;
    }
    void SetUp() override
    {
        DocumentModuleTextViewTest::SetUp();
        // Four kinds of stored text: a bare element, one already inside a formula element, one
        // lacking its closing apply tag, and NULL. The IDs are the keys stored() asks for, the
        // names those show() looks up.
        runSQL(*file,
            "INSERT INTO TEST_IDENTITY (ID, NAME, MATHML) VALUES (1, 'plain', '<apply><eq/><ci>a</ci><cn>1</cn></apply>');"
            "INSERT INTO TEST_IDENTITY (ID, NAME, MATHML) VALUES (2, 'numbered', '<formula isNumbered=1><apply><eq/><ci>b</ci><cn>2</cn></apply></formula>');"
            "INSERT INTO TEST_IDENTITY (ID, NAME, MATHML) VALUES (3, 'malformed', '<apply><eq/><ci>c</ci>');"
            "INSERT INTO TEST_IDENTITY (ID, NAME, MATHML) VALUES (4, 'empty', NULL);");
        window = makeShownWindow(makeRect(100, 100, 500, 300));
        scrollView = make<SDMDocumentScrollView>(makeRect(0, 0, 500, 300));
        window->contentView()->addSubview(*scrollView);
        group = OVDisplayGroup::createDisplayGroupForEntityNamed(*text("Test_Identity"), context.get());
        ASSERT_NE(group, nullptr);
        // The rows went in by SQL, past the context, so the group has to fetch them; this must
        // come after the inserts.
        group->fetch();
        ASSERT_EQ(group->allObjects().count(), 4u);
        editor = make<SDMMathContextIdentitiesController>();
        editor->set_documentView(scrollView.get());
        editor->set_identityDisplayGroup(group.get());
        // Both outlets are set before the wake-up call, the order in which a controller from a
        // form would find them.
        editor->awakeFromSleep();
        storage = Ref<SDMTextStorage>(&editor->textStorage());
        window->makeFirstResponder(&view());
        endOfEvent();
    }
    void TearDown() override
    {
        // The editor goes first because it was given the group, and both go before the base
        // teardown because the group was created on the fixture's context.
        editor = nullptr;
        group = nullptr;
        DocumentModuleTextViewTest::TearDown();
    }

    // Selects through the display group, as a click in a table would, and leaves it to the editor
    // to follow. The name must be one of the inserted ones, as without a match the selection
    // stays. A failed assertion ends only this helper, not the calling test.
    void show(const char* name)
    {
        for (const Ref<Object>& each : group->allObjects()) {
            auto* record = as<OVObject>(each.get());
            if (record && text(name)->isEqual(nilForNull(record->valueForKey("name"_key)).get()))
                ASSERT_TRUE(group->selectObject(record));
        }
        endOfEvent();
    }
    // Reads the first formula in the text. The fallback contains no tags, so a search for an
    // element in it fails and the message shows why.
    std::string shownMathML() const
    {
        SDMFormulaCarrier* formula = firstFormulaCarrier(*storage);
        return formula && formula->mathml() ? formula->mathml()->utf8() : "(no formula)";
    }
    // An attachment takes one placeholder character in the text, so counting these characters
    // counts the formulas, wherever they stand.
    size_t formulas() const
    {
        const std::u16string& characters = storage->string()->characters();
        return static_cast<size_t>(std::count(characters.begin(), characters.end(), SDMAttachmentCharacter));
    }
    // Asks the file and not the record in memory, so an edit shows here only after saveChanges().
    std::string stored(int key) const { return valueInFile("SELECT MATHML FROM TEST_IDENTITY WHERE ID = " + std::to_string(key)); }
    // Into the shown formula from its right, then the down arrow puts the caret at its end (typed
    // into the formula as a whole, a character would replace it).
    void enterFormula()
    {
        // The formula is the single character at index 0, so position 1 is directly to its right
        // and one left arrow goes into it.
        view().setSelectedRange(Range {1, 0});
        press(Qt::Key_Left);
        ASSERT_NE(view().currentFormula(), nullptr);
        press(Qt::Key_Down);
    }

    Ref<OVDisplayGroup> group;
    Ref<SDMMathContextIdentitiesController> editor;
};

TEST_F(IdentityFormulaEditorTest, EachRecordShowsItsFormulaOnceWrappedAndShowingOrMovingTheCaretChangesNothing)
{
    // "plain" comes again at the end: going back to a record must replace the formula shown, not
    // add a second one. "(empty formula)" is only a marker for the branch below, not text to
    // search for.
    const struct {
        const char* name;
        const char* shows;
    } cases[] = {
        {"plain", "<ci>a</ci>"},
        {"numbered", "<ci>b</ci>"},
        {"empty", "(empty formula)"},
        {"plain", "<ci>a</ci>"},
    };
    for (const auto& each : cases) {
        show(each.name);
        EXPECT_EQ(formulas(), 1u) << each.name << ": one formula, an element start is not wrapped twice: " << shownMathML();
        // A missing formula would pass this search too; the count of one above is what shows that
        // an empty formula is there.
        if (std::string(each.shows) == "(empty formula)")
            EXPECT_EQ(shownMathML().find("<ci>"), std::string::npos) << shownMathML();
        else
            EXPECT_NE(shownMathML().find(each.shows), std::string::npos) << each.name << ": " << shownMathML();
        // Nothing is saved between rounds, so a change made by an earlier record would still be
        // pending here.
        EXPECT_FALSE(context->hasChanges()) << each.name << ": showing a record changes nothing";
        view().setSelectedRange(Range {storage->length(), 0});
        press(Qt::Key_Left);
        press(Qt::Key_Right);
        EXPECT_FALSE(context->hasChanges()) << each.name << ": moving the caret changes nothing";
    }
    // A record whose MathML does not read shows a formula that keeps the text, and changes nothing.
    show("malformed");
    // Compared whole, not searched: the unreadable text must come back exactly as inserted.
    EXPECT_EQ(shownMathML(), "<apply><eq/><ci>c</ci>");
    EXPECT_FALSE(context->hasChanges());
}

TEST_F(IdentityFormulaEditorTest, TypingIntoTheFormulaStoresItsMathMLAndBesideAMalformedRecordNothing)
{
    show("plain");
    enterFormula();
    // The caret stands after the 1 in a = 1, so typing makes it a = 1 + 2: only the right operand
    // is wrapped in a plus, and the eq around it stays.
    type("+2");
    endOfEvent();
    EXPECT_TRUE(context->hasChanges());
    context->saveChanges();
    EXPECT_EQ(stored(1), "<apply><eq/><ci>a</ci><apply><plus/><cn>1</cn><cn>2</cn></apply></apply>");

    // The empty record's first keystroke stores MathML.
    show("empty");
    // This works on a NULL record because the editor shows an empty formula for it, which the
    // caret can enter.
    enterFormula();
    type("y");
    endOfEvent();
    context->saveChanges();
    EXPECT_NE(stored(4).find("<ci>y</ci>"), std::string::npos) << stored(4);

    // Typing beside a malformed record's formula stores nothing over its text.
    show("malformed");
    // Position 0 is before the formula, so the character goes into the surrounding text and not
    // into the formula.
    view().setSelectedRange(Range {0, 0});
    type("z");
    endOfEvent();
    context->saveChanges();
    EXPECT_EQ(stored(3), "<apply><eq/><ci>c</ci>");

    // Each record still shows its own formula.
    show("plain");
    EXPECT_NE(shownMathML().find("<cn>2</cn>"), std::string::npos) << shownMathML();
    show("numbered");
    EXPECT_NE(shownMathML().find("<ci>b</ci>"), std::string::npos) << shownMathML();
    // Never typed into, the record keeps its formula element and unquoted attribute through three
    // saves of the same context.
    EXPECT_EQ(stored(2), "<formula isNumbered=1><apply><eq/><ci>b</ci><cn>2</cn></apply></formula>");
}

TEST_F(IdentityFormulaEditorTest, AViewThatIsNotEditableKeepsThePreviousFormula)
{
    show("plain");
    // Switched off only after "plain" is shown, so there is a formula to keep when the selection
    // moves on to "numbered".
    view().setEditable(false);
    show("numbered");
    EXPECT_NE(shownMathML().find("<ci>a</ci>"), std::string::npos) << shownMathML();
    EXPECT_FALSE(context->hasChanges());
}

namespace {

// A form as an administrator makes it: the records' names in a table, the selected one's formula
// in a document scroll view, the controller named by its class with outlets to both.
constexpr const char* identitiesForm = R"({
    identifier = TEST-IDENTITIES; name = Identities; title = Identities; size = "520,420";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 10; className = SDMMathContextIdentitiesController; });
    displayGroups = ({ identifier = 1; entityName = Test_Identity; fetchOnLoad = 1; sortKeys = ({ key = name; ascending = 1; }); });
    elements = (
        { identifier = 2; kind = TableView; rect = "0,0,500,120"; columns = ({ key = name; label = Name; width = 480; }); },
        { identifier = 3; kind = Image; rect = "0,0,500,220"; instanceOf = SDMDocumentScrollView; hExpand = 1; vExpand = 1; },
        { identifier = 4; kind = Box; boxType = 2; elements = (2, 3); }
    );
    connections = (
        { kind = TableView; owner = 2; target = 1; aspect = displayGroup; },
        { kind = Outlet; owner = 10; target = 1; aspect = identityDisplayGroup; },
        { kind = Outlet; owner = 10; target = 3; aspect = documentView; }
    );
})";

// Depth first, testing the view itself before its subviews; the first match ends the search, and a
// subtree without one gives null.
SDMDocumentScrollView* documentScrollViewIn(View& view)
{
    if (auto* found = as<SDMDocumentScrollView>(&view))
        return found;
    for (const Ref<View>& subview : view.subviews())
        if (SDMDocumentScrollView* found = documentScrollViewIn(*subview))
            return found;
    return nullptr;
}

} // namespace

TEST_F(IdentityFormulaEditorTest, AFormNamingTheControllerShowsAndStoresTheSelectedRecordsFormula)
{
    Ref<Object> propertyList = PropertyList::propertyListFromString(*text(identitiesForm));
    auto* description = as<Dictionary>(propertyList.get());
    ASSERT_NE(description, nullptr);
    Ref<UIForm> form = UIForm::formWithPropertyList(*description);
    ASSERT_NE(form, nullptr);
    // The form works on the fixture's own context, so hasChanges() and saveChanges() below see
    // what is typed in the form's window.
    Ref<FBMarkupController> formWindow = FBMarkupController::initWithSharedEditingContext(context.get(), *form, true);
    ASSERT_NE(formWindow, nullptr);
    ASSERT_NE(formWindow->mainWin(), nullptr);
    SDMDocumentScrollView* formScrollView = documentScrollViewIn(*formWindow->mainWin()->contentView());
    ASSERT_NE(formScrollView, nullptr) << "the form's element of the scroll view's class";
    auto* formEditor = as<SDMMathContextIdentitiesController>(formScrollView->textView().delegate());
    ASSERT_NE(formEditor, nullptr) << "the form's controller woke and became the text view's delegate";
    ASSERT_NE(formEditor->identityDisplayGroup(), nullptr);
    // No fetch is called here; the records come from fetchOnLoad in the form's description.
    EXPECT_EQ(formEditor->identityDisplayGroup()->allObjects().count(), 4u);

    // From here on the fixture's helpers work on the form's window.
    editor = Ref<SDMMathContextIdentitiesController>(formEditor);
    group = Ref<OVDisplayGroup>(formEditor->identityDisplayGroup());
    scrollView = Ref<SDMDocumentScrollView>(formScrollView);
    storage = Ref<SDMTextStorage>(&formEditor->textStorage());
    window = Ref<Window>(formWindow->mainWin());
    window->makeKeyAndOrderFront(nullptr);
    window->makeFirstResponder(&view());
    show("plain");
    EXPECT_NE(shownMathML().find("<ci>a</ci>"), std::string::npos) << shownMathML();
    EXPECT_FALSE(context->hasChanges());
    enterFormula();
    type("+1");
    endOfEvent();
    context->saveChanges();
    // SetUp inserts the rows anew for each test, so the formula starts from a = 1 again and
    // becomes 1 + 1.
    EXPECT_EQ(stored(1), "<apply><eq/><ci>a</ci><apply><plus/><cn>1</cn><cn>1</cn></apply></apply>");
    show("numbered");
    EXPECT_NE(shownMathML().find("<ci>b</ci>"), std::string::npos) << shownMathML();
    // The form window belongs to this test, which shuts it down before TearDown drops the editor
    // and group taken from it.
    formWindow->shutdown();
}
