// The document text view over a document on a database file, driven by posted keys: formulas
// entered and left by the arrow keys, strokes typed into them, keys of a view that is not
// editable, Control-K and delete; the attributes of typed text; relayout and write-back; the
// creation commands.
#include "Docuvane/Desktop/tests/DocumentTextViewTestSupport.h"

#include "Docuvane/Desktop/SDMEmbeddedFormulaEditor.h"
#include "Docuvane/Desktop/SDMFormulaInspectorController.h"
#include "Docuvane/Documents/SDMDifferentialSimulationCarrier.h"
#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Docuvane/Documents/SDMFunctionGraph2DCarrier.h"
#include "Docuvane/Documents/SDMPlugInCarrier.h"
#include "Entavo/DatabaseContexts/OVModuleRows.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/MetaObjects/TXModule.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Text/LayoutManager.h"

namespace {

Ref<String> mathmlOfFormulaAt(const AttributedString& text, size_t index)
{
    auto* carrier = as<SDMFormulaCarrier>(formulaCarrierAtIndex(text, index));
    return carrier ? carrier->mathml() : nullptr;
}

} // namespace

TEST_F(DocumentModuleTextViewTest, ArrowsEnterAndLeaveFormulasAndPassPicturesWhileStrokesReachTheFormula)
{
    ASSERT_TRUE(documentTextViewLibraryCarriersKnown);
    makeThreeLevelDocument();
    // The formula between letters is a record's.
    auto record = newTextObjectOfSection(*one, "SDM_Formula");
    std::string body = textOf(one->valueForKey(*text("body")).get());
    body.replace(body.find("<formula>"), std::string("<formula>").size(), "<formula txobjectId=" + keyOf(*record) + ">");
    one->takeValueForKey(String::withUTF8(body).get(), text("body").get());
    context->saveChanges();
    showDocument(*root);
    const size_t inlineFormula = attachmentIndex(0);
    const size_t picture = attachmentIndex(2);
    ASSERT_NE(inlineFormula, std::u16string::npos);
    ASSERT_NE(as<SDMFormulaCarrier>(formulaCarrierAtIndex(*storage, inlineFormula)), nullptr) << shown();
    ASSERT_NE(imageCarrierAtIndex(*storage, picture), nullptr) << shown();
    SDMDocumentTextView& textView = view();

    // Right arrow before the formula enters it from the left; the caret stays before it.
    textView.setSelectedRange(Range {inlineFormula, 0});
    press(Qt::Key_Right);
    auto* formula = textView.currentFormula();
    ASSERT_NE(formula, nullptr);
    EXPECT_EQ(formula->status(), SDMPart::FocusedFromLeft);
    EXPECT_EQ(textView.selectedRange(), (Range {inlineFormula, 0}));
    EXPECT_FALSE(textView.shouldDrawInsertionPoint()) << "the text's caret hides while a formula is edited";
    EXPECT_EQ(SDMFormulaInspectorController::controller().formulaCarrier(), formula);

    // Strokes reach the formula (entered, it is selected whole, so typing replaces it); what it
    // answers goes back into the text.
    type("c+d");
    endOfEvent();
    EXPECT_EQ(shown().size(), storage->string()->utf8().size());
    Ref<String> typed = mathmlOfFormulaAt(*storage, inlineFormula);
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->utf8(), "<apply><plus/><ci>c</ci><ci>d</ci></apply>");

    // Right arrows at its end leave it behind it.
    for (int press_ = 0; press_ < 8 && textView.currentFormula(); ++press_)
        press(Qt::Key_Right);
    EXPECT_EQ(textView.currentFormula(), nullptr);
    EXPECT_EQ(textView.selectedRange(), (Range {inlineFormula + 1, 0}));
    EXPECT_TRUE(textView.shouldDrawInsertionPoint());
    EXPECT_EQ(SDMFormulaInspectorController::controller().formulaCarrier(), nullptr);
    EXPECT_EQ(textOf(record->valueForKey(*text("mathxml")).get()), typed->utf8()) << "the formula's record holds it";
    // The record's change is unsaved: the section waits, once, for the next save.
    ASSERT_EQ(textView.sectionsToBePopulated().size(), 1u);
    EXPECT_EQ(textView.sectionsToBePopulated().front().get(), one.get());
    textView.populateAffectedSectionsToEditingContext();
    EXPECT_NE(textOf(one->valueForKey(*text("body")).get()).find("<ci>c</ci>"), std::string::npos) << "the section is written back";

    // Left arrow after it enters it from the right and puts the caret before it.
    press(Qt::Key_Left);
    ASSERT_NE(textView.currentFormula(), nullptr);
    EXPECT_EQ(textView.currentFormula()->status(), SDMPart::FocusedFromRight);
    EXPECT_EQ(textView.selectedRange(), (Range {inlineFormula, 0}));
    // Escape leaves to the right.
    press(Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)));
    EXPECT_EQ(textView.currentFormula(), nullptr);
    EXPECT_EQ(textView.selectedRange(), (Range {inlineFormula + 1, 0}));
    // Return too, from the display formula.
    const size_t display = attachmentIndex(1);
    textView.setSelectedRange(Range {display, 0});
    press(Qt::Key_Right);
    ASSERT_NE(textView.currentFormula(), nullptr);
    press(Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(textView.currentFormula(), nullptr);
    EXPECT_EQ(textView.selectedRange(), (Range {display + 1, 0}));

    // The arrows pass a picture like any character.
    textView.setSelectedRange(Range {picture, 0});
    press(Qt::Key_Right);
    EXPECT_EQ(textView.currentFormula(), nullptr);
    EXPECT_EQ(textView.selectedRange(), (Range {picture + 1, 0}));
    press(Qt::Key_Left);
    EXPECT_EQ(textView.selectedRange(), (Range {picture, 0}));
    EXPECT_EQ(beeps(), 0u);
}

TEST_F(DocumentModuleTextViewTest, AViewThatIsNotEditableSwallowsKeysAndRefusesEveryEditButCommandsReachTheMenu)
{
    makeThreeLevelDocument();
    showDocument(*root);
    SDMDocumentTextView& textView = view();
    auto bar = make<Menu>(*text("Main"));
    auto menu = make<Menu>(*text("Document"));
    auto item = make<MenuItem>(*text("Table of contents"), Selector("showTOC:"), *text("t"));
    item->setTarget(delegate.get());
    menu->addItem(*item);
    auto holder = make<MenuItem>(*text("Document"), std::nullopt, *text(""));
    holder->setSubmenu(menu.get());
    bar->addItem(*holder);
    Application::sharedApplication().setMainMenu(bar.get());
    const std::string before = shown();
    const size_t textObjectsBefore = membersOf(*one, "textObjects")->count();
    textView.setEditable(false);
    textView.setSelectedRange(Range {2, 3});
    type("x");
    press(Qt::Key_Backspace, Qt::NoModifier, QString(QChar(8)));
    press(Qt::Key_K, Qt::MetaModifier);
    for (void (SDMDocumentTextView::*command)(Object*) : {&SDMDocumentTextView::createFormula, &SDMDocumentTextView::createTable,
             &SDMDocumentTextView::createFunctionGraph2D, &SDMDocumentTextView::createDifferentialSimulation, &SDMDocumentTextView::createSection})
        (textView.*command)(nullptr);
    textView.setSelectedRange(Range {indexOf(std::string("Two")), 0});
    textView.upSection(nullptr);
    textView.downSection(nullptr);
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(as<OVObject>(nilForNull(two->valueForKey(*text("backTo_Section_subsections"))).get()), one.get());
    EXPECT_EQ(membersOf(*one, "textObjects")->count(), textObjectsBefore) << "no record was made";
    EXPECT_EQ(beeps(), 0u) << "a letter changes nothing without a beep";
    EXPECT_FALSE(textView.shouldChangeTextInRange(Range {0, 0}, nullptr));
    pressCommandKey(*window, 't');
    EXPECT_EQ(delegate->commands, std::vector<std::string> {"showTOC:"}) << "a Command shortcut still reaches the menu";
    Application::sharedApplication().setMainMenu(nullptr);
}

// Control-K deletes to the end of the line, its line feed included; delete removes a selection.
TEST_F(DocumentModuleTextViewTest, ControlKJoinsLinesAndDeleteRemovesTheSelection)
{
    root = newDocument();
    root->takeValueForKey(text("first line\nsecond\n").get(), text("body").get());
    showDocument(*root);
    SDMDocumentTextView& textView = view();
    textView.setSelectedRange(Range {10, 0});
    press(Qt::Key_K, Qt::MetaModifier);
    EXPECT_EQ(shown(), "first linesecond\n") << "before the line feed: the lines join";
    textView.setSelectedRange(Range {5, 0});
    press(Qt::Key_K, Qt::MetaModifier);
    EXPECT_EQ(shown(), "first") << "to the end of the line, its line feed included";
    textView.setSelectedRange(Range {5, 0});
    press(Qt::Key_K, Qt::MetaModifier);
    EXPECT_EQ(shown(), "first") << "the end of a last line without line feed: nothing";
    storage->appendAttributedString(*make<AttributedString>(text("\n"), storage->attributesAtIndex(0, nullptr)));
    textView.setSelectedRange(Range {6, 0});
    press(Qt::Key_K, Qt::MetaModifier);
    EXPECT_EQ(shown(), "first\n") << "the empty last line: nothing";
    storage->replaceCharactersInRange(Range {5, 1}, *text(""));
    textView.setSelectedRange(Range {1, 3});
    press(Qt::Key_Backspace, Qt::NoModifier, QString(QChar(8)));
    EXPECT_EQ(shown(), "ft");
    EXPECT_EQ(textView.selectedRange(), (Range {1, 0}));
    EXPECT_TRUE(storage->undo()) << "one undo step";
    EXPECT_EQ(shown(), "first");
}

// What typed text carries, by where it is typed.
TEST_F(DocumentModuleTextViewTest, TypedTextTakesTheTitleBodySectionEmphasisAndLinkOfItsPlace)
{
    makeThreeLevelDocument();
    root->takeValueForKey(nullptr, text("body").get());
    showDocument(*root);
    SDMDocumentTextView& textView = view();
    const size_t titleOneEnd = indexOf(std::string("One")) + 3;
    const size_t linkEnd = indexOf(std::string("see")) + 3;
    const size_t boldMiddle = indexOf(std::string("bold")) + 2;
    const size_t twoBody = indexOf(std::string("below"));
    ASSERT_EQ(storage->string()->utf8().substr(0, 4), "One\n") << "the document starts with a title";
    // "One" is the title of a level-1 section; emphasised "bold" ends One's body before "Two".
    struct Case {
        const char* where;
        size_t at;
        OVObject* section;
        std::optional<int> title;
        bool emphasised;
        bool linked;
    };
    const Case cases[] = {
        {"after a title's last character", titleOneEnd, one.get(), 1, false, false},
        {"after the title's line feed", titleOneEnd + 1, one.get(), std::nullopt, false, false},
        {"at the start of a document beginning with a title", 0, root.get(), std::nullopt, false, false},
        {"inside an emphasised run", boldMiddle, one.get(), std::nullopt, true, false},
        {"at a link's end", linkEnd, one.get(), std::nullopt, false, false},
        {"in a subsection's body", twoBody + 2, two.get(), std::nullopt, false, false},
    };
    for (const Case& each : cases) {
        textView.setSelectedRange(Range {each.at, 0});
        Ref<Dictionary> attributes = textView.typingAttributes();
        EXPECT_EQ(attributes->objectForKey(SDMSectionAttributeName()), each.section) << each.where;
        auto* level = as<Number>(attributes->objectForKey(SDMSectionTitleAttributeName()));
        EXPECT_EQ(level ? std::optional<int>(level->intValue()) : std::nullopt, each.title) << each.where;
        EXPECT_EQ(attributes->objectForKey(SDMPropertyAttributeName()) != nullptr, each.emphasised) << each.where;
        EXPECT_EQ(attributes->objectForKey(SDMLinkAttributeName()) != nullptr, each.linked) << each.where;
        EXPECT_EQ(attributes->objectForKey(SDMFormulaAttributeName()), nullptr);
    }
    // Typed for real: after a title's text, on its line, title; after Return there, body of its
    // section.
    textView.setSelectedRange(Range {titleOneEnd, 0});
    type("s");
    EXPECT_EQ(storage->string()->utf8().substr(0, 5), "Ones\n");
    EXPECT_TRUE(sectionTitleAtIndex(*storage, titleOneEnd)) << "typed after the title's text, on its line: title";
    press(Qt::Key_Return, Qt::NoModifier, "\r");
    type("b");
    EXPECT_EQ(storage->string()->utf8().substr(0, 7), "Ones\nb\n");
    EXPECT_FALSE(sectionTitleAtIndex(*storage, titleOneEnd + 2)) << "typed after Return: body";
    EXPECT_EQ(sectionAtIndex(*storage, titleOneEnd + 2), one.get());
    // An emphasised run ending the text: typing at its end is plain.
    auto emphasisedEnd = newSection(nullptr, nullptr, "x <emphasize>last</emphasize>");
    scrollView->removeFromSuperview();
    window->close();
    showDocument(*emphasisedEnd);
    ASSERT_EQ(shown(), "x last");
    view().setSelectedRange(Range {storage->length(), 0});
    EXPECT_EQ(view().typingAttributes()->objectForKey(SDMPropertyAttributeName()), nullptr) << "at the end of an emphasised run ending the text";
    view().setSelectedRange(Range {storage->length() - 1, 0});
    EXPECT_NE(view().typingAttributes()->objectForKey(SDMPropertyAttributeName()), nullptr) << "inside it";

    EXPECT_EQ(extendedRangeForRange(*text("ab\ncd"), Range {0, 0}), (Range {0, 3}));
    EXPECT_EQ(extendedRangeForRange(*text("ab\ncd"), Range {4, 1}), (Range {0, 5}));
}

// An edited formula is written back at once while the context has no unsaved changes, else its
// section waits, once, for the next save.
TEST_F(DocumentModuleTextViewTest, AnEditedFormulaIsWrittenBackAtOnceOrItsSectionJoinsTheSetOnce)
{
    makeThreeLevelDocument();
    context->saveChanges();
    showDocument(*root);
    SDMDocumentTextView& textView = view();
    const size_t display = attachmentIndex(1);
    auto* formula = as<SDMFormulaCarrier>(formulaCarrierAtIndex(*storage, display));
    ASSERT_NE(formula, nullptr);
    ASSERT_FALSE(context->hasChanges());
    formula->setMathml(*text("<ci>w</ci>"), tables->identifierDictionary().get());
    textView.relayoutFormula(*formula, true);
    EXPECT_NE(textOf(one->valueForKey(*text("body")).get()).find("<ci>w</ci>"), std::string::npos) << "written back at once";
    EXPECT_TRUE(textView.sectionsToBePopulated().empty());

    two->takeValueForKey(text("changed").get(), text("body").get());
    ASSERT_TRUE(context->hasChanges());
    formula->setMathml(*text("<ci>v</ci>"), tables->identifierDictionary().get());
    textView.relayoutFormula(*formula, true);
    textView.relayoutFormula(*formula, true);
    ASSERT_EQ(textView.sectionsToBePopulated().size(), 1u);
    EXPECT_EQ(textView.sectionsToBePopulated().front().get(), one.get());
    EXPECT_EQ(textOf(one->valueForKey(*text("body")).get()).find("<ci>v</ci>"), std::string::npos) << "not yet written";

    // A missing attachment only logs; halving the shown size of the attachment at the selection.
    auto stray = SDMFormulaCarrier::formulaCarrierForMathML(*text("<ci>q</ci>"), nullptr);
    const std::string textBefore = shown();
    textView.relayoutTextAttachment(*stray);
    EXPECT_EQ(shown(), textBefore);
    EXPECT_EQ(textView.sectionsToBePopulated().size(), 1u);
    EXPECT_EQ(beeps(), 0u);
    LayoutManager* layoutManager = scrollView->layoutManager();
    ASSERT_NE(layoutManager, nullptr);
    const Size before = formula->cell().cellSize();
    textView.setSelectedRange(Range {display, 0});
    textView.invalidateSelectedRange();
    EXPECT_EQ(layoutManager->attachmentSizeForGlyphAtIndex(display), (Size {before.width / 2, before.height / 2}));
    textView.invalidateSelectedRange();
    EXPECT_EQ(layoutManager->attachmentSizeForGlyphAtIndex(display), (Size {before.width / 4, before.height / 4}));
}

// A formula record shown in a document and edited in another window's formula editor (as the graph
// window edits its curves): the document shows the new formula at once, laid out at its new size,
// and writes it into its section with the next store, so that what it saves matches the record.
TEST_F(DocumentModuleTextViewTest, AFormulaEditedInAnotherWindowIsShownAndStoredByTheDocument)
{
    makeThreeLevelDocument();
    auto record = newTextObjectOfSection(*one, "SDM_Formula");
    const char* line = "<apply><eq/><ci>y</ci><apply><times/><ci>a</ci><ci>x</ci></apply></apply>";
    record->takeValueForKey(text(line).get(), text("mathxml").get());
    one->takeValueForKey(text(("Line\n<formula txobjectId=" + keyOf(*record) + ">" + line + "</formula>\nend\n").c_str()).get(), text("body").get());
    context->saveChanges();
    showDocument(*root);
    const size_t at = attachmentIndex(0);
    auto* shownHere = as<SDMFormulaCarrier>(formulaCarrierAtIndex(*storage, at));
    ASSERT_TRUE(shownHere && shownHere->formula() == record.get()) << shown();
    const double widthBefore = shownHere->cell().cellSize().width;

    auto otherWindow = makeShownWindow(makeRect(150, 150, 400, 120));
    auto otherView = make<SDMDocumentScrollView>(makeRect(0, 0, 400, 120));
    otherWindow->contentView()->addSubview(*otherView);
    auto owner = make<Object>();
    SDMEmbeddedFormulaEditor editor(*owner);
    editor.attach(otherView.get(), context.get());
    editor.setIdentifierClassesWithIdentifierDic(tables->identifierDictionary().get());
    editor.showFormula(record.get());
    otherWindow->makeFirstResponder(&otherView->textView());
    postText(*otherWindow, "-b");
    deliverPostedInput();
    endOfEvent();

    const std::string stored = textOf(record->valueForKey(*text("mathxml")).get());
    ASSERT_NE(stored.find("<ci>b</ci>"), std::string::npos) << stored;
    EXPECT_EQ(textOf(shownHere->mathml().get()), stored);
    EXPECT_NE(shownHere->cell().cellSize().width, widthBefore) << "sized as the new formula";
    ASSERT_EQ(view().sectionsToBePopulated().size(), 1u);
    EXPECT_EQ(view().sectionsToBePopulated().front().get(), one.get());
    view().populateAffectedSectionsToEditingContext();
    EXPECT_NE(textOf(one->valueForKey(*text("body")).get()).find(stored), std::string::npos) << "the section holds the record's formula";

    // A formula being edited here keeps what is typed here.
    view().setSelectedRange(Range {at, 0});
    press(Qt::Key_Right);
    ASSERT_EQ(view().currentFormula(), shownHere);
    const std::string editedHere = textOf(shownHere->mathml().get());
    record->takeValueForKey(text(line).get(), text("mathxml").get());
    EXPECT_EQ(textOf(shownHere->mathml().get()), editedHere);
    editor.leaveFormula();
    otherWindow->close();
}

TEST_F(DocumentModuleTextViewTest, CreateFormulaTakesTheSelectionAsItsSourceAndEntersIt)
{
    root = newDocument();
    root->takeValueForKey(text("x <apply><minus/><ci>a</ci><cn>1</cn></apply> y").get(), text("body").get());
    showDocument(*root);
    SDMDocumentTextView& textView = view();
    const size_t start = indexOf(std::string("<apply>"));
    const size_t end = indexOf(std::string(" y"));
    textView.setSelectedRange(Range {start, end - start});
    textView.createFormula(nullptr);
    EXPECT_EQ(shown(), "x \xEF\xBF\xBC y");
    auto* formula = textView.currentFormula();
    ASSERT_NE(formula, nullptr);
    EXPECT_EQ(formulaCarrierAtIndex(*storage, start), formula);
    EXPECT_NE(formula->mathml()->utf8().find("<minus/>"), std::string::npos) << formula->mathml()->utf8();
    EXPECT_EQ(formula->formula(), nullptr) << "no record is made for it";

    // A schematic while its module is absent: a beep, nothing changed.
    textView.leaveAttachment();
    const std::string before = shown();
    textView.createSchematic(nullptr);
    EXPECT_EQ(beeps(), 1u);
    EXPECT_EQ(shown(), before);

    // A simulation: a new record of the section and its attachment at the caret.
    const size_t simulationAt = textView.selectedRange().location;
    textView.createDifferentialSimulation(nullptr);
    EXPECT_EQ(beeps(), 1u);
    auto* simulation = differentialSimulationCarrierAtIndex(*storage, simulationAt);
    ASSERT_NE(simulation, nullptr) << shown();
    ASSERT_NE(simulation->simulation(), nullptr);
    EXPECT_TRUE(membersOf(*root, "textObjects")->containsObject(simulation->simulation()));

    // A graph: a new record of the section and its attachment at the caret.
    const size_t caret = textView.selectedRange().location;
    textView.createFunctionGraph2D(nullptr);
    EXPECT_EQ(beeps(), 1u);
    auto* graph = as<SDMFunctionGraph2DCarrier>(storage->attributeAtIndex(SDMFunctionGraph2DAttributeName(), caret, nullptr));
    ASSERT_NE(graph, nullptr);
    ASSERT_NE(graph->functionGraph(), nullptr);
    EXPECT_EQ(graph->observer(), &textView);
    EXPECT_EQ(graph->cell().cellSize(), (Size {300, 300}));
}

// Forwarded commands reach the window when it answers them; others do nothing.
TEST_F(DocumentModuleTextViewTest, DocumentCommandsAreForwardedToTheWindowThatAnswersThem)
{
    root = newDocument();
    showDocument(*root);
    view().showTOC(nullptr);
    view().printLaTeX();
    view().generateHTML();
    EXPECT_EQ(delegate->commands, (std::vector<std::string> {"showTOC:", "printLaTeX"}));
    auto item = make<MenuItem>(*text("Print"), Selector("printLaTeX"), *text(""));
    EXPECT_TRUE(view().validateMenuItem(item.get()));
    auto unknown = make<MenuItem>(*text("Other"), Selector("generateHTML"), *text(""));
    EXPECT_FALSE(view().validateMenuItem(unknown.get()));
    auto copy = make<MenuItem>(*text("Copy"), Selector("copy:"), *text(""));
    EXPECT_TRUE(view().validateMenuItem(copy.get()));
}

namespace {

// The document module with a schematic module beside it, as an application with both imports
// them: its text plug-in (a text object with a picture) and component (which keeps its plug-ins).
class SchematicDocumentTest : public DocumentModuleTextViewTest {
protected:
    std::string modules() const override { return "DocumentsAndSchematics"; }
    void insertModuleRows(OVDatabaseEditingContext& context, OVObject& application) override
    {
        auto documents = insertSDMModuleRows(context, application);
        auto module = context.createModule(*text("Schematics"));
        context.addModuleToApplication(*module, application);
        OVModuleRows rows(context, *module, "Schematics");
        auto* textObject = as<TXClass>(documents->classNamed(*text("TextObject")).get());
        ASSERT_TRUE(textObject);
        rows.addClass("SchematicTextPlugIn", textObject, {{"imageData", "Data"}});
        auto component = rows.addClass("SchematicComponent", nullptr, {{"name", "String"}});
        rows.addRelationship(*component, "textPlugIns", TXCategory::AttributesWithBack, "Schematics_SchematicTextPlugIn");
    }
};

} // namespace

// Without the schematic module the schematic command beeps and changes nothing.
TEST_F(DocumentModuleTextViewTest, WithoutItsModuleTheSchematicCommandBeepsAndChangesNothing)
{
    root = newDocument();
    root->takeValueForKey(text("before\n").get(), text("body").get());
    showDocument(*root);
    view().setSelectedRange(Range {3, 0});
    EXPECT_EQ(view().createSchematicTextPlugInForSchematicComponent(nullptr), nullptr);
    EXPECT_EQ(beeps(), 1u);
    EXPECT_EQ(shown(), "before\n");
    EXPECT_EQ(membersOf(*root, "textObjects")->count(), 0u);
}

// With the module's entities the schematic command makes the plug-in, links it to the component
// and tells the module, which renders the component's picture into it.
TEST_F(SchematicDocumentTest, TheSchematicCommandMakesAPlugInOfTheComponentAndTellsTheModule)
{
    root = newDocument();
    root->takeValueForKey(text("before\n").get(), text("body").get());
    showDocument(*root);
    auto component = insertRecord("Schematics_SchematicComponent");
    Ref<Dictionary> posted;
    auto observation = NotificationCenter::defaultCenter().observe(&SDMTextPluginWasCreatedNotification, nullptr, [&](Notification& notification) {
        posted = notification.userInfo();
        auto* plugIn = as<OVObject>(notification.userInfo()->objectForKey("plugIn"));
        plugIn->takeValueForKey(solidPNG().get(), text("imageData").get());
    });

    view().setSelectedRange(Range {3, 0});
    OVObject* plugIn = view().createSchematicTextPlugInForSchematicComponent(component.get());
    ASSERT_NE(plugIn, nullptr);
    ASSERT_NE(posted, nullptr);
    EXPECT_EQ(posted->objectForKey("plugIn"), plugIn);
    EXPECT_EQ(posted->objectForKey("schematicComponent"), component.get());
    EXPECT_EQ(membersOf(*component, "textPlugIns")->indexOfObject(plugIn), 0u);
    EXPECT_EQ(membersOf(*root, "textObjects")->indexOfObject(plugIn), 0u);
    auto* carrier = as<SDMPlugInCarrier>(textAttachementAtIndex(*storage, 3));
    ASSERT_NE(carrier, nullptr) << shown();
    EXPECT_EQ(carrier->textPlugIn(), plugIn);
    EXPECT_EQ(carrier->observer(), &view());
    EXPECT_EQ(carrier->cell().cellSize(), (Size {30, 20})) << "the picture the module rendered";
    EXPECT_EQ(beeps(), 0u);

    // Without a component, a new one keeps the plug-in.
    view().setSelectedRange(Range {0, 0});
    OVObject* alone = view().createSchematicTextPlugInForSchematicComponent(nullptr);
    ASSERT_NE(alone, nullptr);
    auto* newComponent = as<OVObject>(nilForNull(alone->valueForKey(*text("backTo_SchematicComponent_textPlugIns"))).get());
    ASSERT_NE(newComponent, nullptr);
    EXPECT_NE(newComponent, component.get());
    EXPECT_EQ(membersOf(*newComponent, "textPlugIns")->count(), 1u);
}
