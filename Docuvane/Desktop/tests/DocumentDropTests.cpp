// Drops on the document text view: formulas substituted into formulas, records as references and
// measurement points fitted into a formula, files as pictures, as files of a picture or stored and
// referenced, image data, and addresses read from a local web server.
#include "Docuvane/Desktop/tests/DocumentControllerTestSupport.h"
#include "Docuvane/tests/DocumentContactsModuleTestSupport.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Docuvane/Desktop/SDMFunctionGraph2DKeyValueController.h"
#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Docuvane/Documents/SDMEnterpriseObjectCarrier.h"
#include "Docuvane/Documents/SDMImageCarrier.h"
#include "Docuvane/Framework/DocuvaneResources.h"
#include "Docuvane/FunctionGraphs/SDMCurveFit.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/tests/ChannelTestSupport.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/tests/FakeHTTPServer.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Private/QtDragging.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Quarivo/Panels/GetObjectNameController.h"
#include "Quarivo/tests/PanelsTestSupport.h"

#include <QDrag>
#include <QMimeData>
#include <QUrl>

#include <fstream>

namespace {

// The offer of an ordinary drag, used by dropInProcess unless a test passes another mask. It
// contains the generic operation, which lets a dropped equation change the formula under it in
// place.
constexpr unsigned everyOperation = DragOperationEvery;
// Copy and link without generic: a drop on a formula then has to leave that formula alone and put
// the result into a copy below it.
constexpr unsigned withoutGeneric = DragOperationCopy | DragOperationLink;

// A shown three-level document and what drops on it need.
template <class DatabaseTest>
class DocumentDropFixture : public DocumentControllerFixture<DatabaseTest> {
    using Base = DocumentControllerFixture<DatabaseTest>;

protected:
    using Base::context, Base::root, Base::storage, Base::window, Base::view, Base::showDocument, Base::makeThreeLevelDocument, Base::solidPNG;

    void SetUp() override
    {
        // The document is built and saved before it is shown, so a test starts with a view on
        // stored records and no changes left over from the setup.
        Base::SetUp();
        makeThreeLevelDocument();
        context->saveChanges();
        showDocument(*root);
    }
    void TearDown() override
    {
        // Kind and degree of the fit are set through static functions, so a value chosen in one
        // test would still hold in the next. They go back to 0 and 5 here, also for tests that end
        // early at a failed assertion.
        SDMFunctionGraph2DKeyValueController::setApproximationKind(0);
        SDMFunctionGraph2DKeyValueController::setPolynomialDegree(5);
        Base::TearDown();
    }

    // The middle of the character, in the view.
    Point pointOfCharacter(size_t index) const
    {
        // Takes the caret positions before and after the character. On one line the middle between
        // them is used: carets at 10 and 18 give 14. Before a line feed or a line break the next
        // caret lies on another line, so the point is 2 to the right of the character's own caret,
        // 12 in the example.
        const Rect caret = view().insertionPointRectForCharacterIndex(index);
        const Rect next = view().insertionPointRectForCharacterIndex(index + 1);
        const double x = next.origin.y == caret.origin.y && next.origin.x > caret.origin.x ? (caret.origin.x + next.origin.x) / 2 : caret.origin.x + 2;
        return makePoint(x, caret.origin.y + caret.size.height / 2);
    }
    // A drag of this process (the view its source) dropped on the character, as the window layer
    // asks its destination.
    bool dropInProcess(Pasteboard& pasteboard, size_t index, unsigned mask = everyOperation, Object* source = nullptr)
    {
        // A null source means the view itself, so this helper cannot stand for a drag from another
        // program. Tests of that case build their own DraggingInfo with a null source.
        auto info = make<DraggingInfo>(pasteboard, source ? source : &view(), mask, window.get());
        const Point inWindow = view().convertPointToView(pointOfCharacter(index), nullptr);
        info->setLocations(inWindow, inWindow);
        // The steps run in the order of a real drop and stop at the first refusal. The answer of
        // draggingEntered is cut down to the mask, so an operation the source did not offer counts
        // as a refusal too. False does not tell which step refused, and true says that the drop
        // was taken, not that the text changed.
        if (!(view().draggingEntered(info.get()) & mask) || !view().prepareForDragOperation(info.get()) || !view().performDragOperation(info.get()))
            return false;
        // Concluding belongs to a performed drop alone, which is why the refusals above return
        // before it. The end of the event follows, so that what the view puts off until then has
        // happened when the test looks.
        view().concludeDragOperation(info.get());
        endOfEvent();
        return true;
    }
    // Dropped from another program through the desktop, on the character.
    bool dropFromDesktop(const QMimeData& data, size_t index)
    {
        View& content = *window->contentView();
        const Point inContent = content.convertPointFromView(view().convertPointToView(pointOfCharacter(index), nullptr), nullptr);
        // The drop is delivered with y counted from the top. In a content view that is not flipped
        // y counts from the bottom, so it is turned over: 100 in a view 400 high becomes 300.
        const double y = content.isFlipped() ? inContent.y : content.bounds().size.height - inContent.y;
        // Qt reports a refused drop as IgnoreAction; another answer means that the view took it.
        // Copying is the one action offered here.
        const bool taken = deliverDrop(*window, inContent.x, y, &data, Qt::CopyAction) != Qt::IgnoreAction;
        endOfEvent();
        return taken;
    }
    static Ref<Pasteboard> pasteboardWith(const char* type, const std::function<void(Pasteboard&, const String&)>& write)
    {
        // The running number gives each pasteboard of this fixture a name of its own,
        // DocumentDropTest1, DocumentDropTest2 and so on, so a drop does not meet what an earlier
        // one wrote.
        static int counter = 0;
        auto pasteboard = Pasteboard::pasteboardWithName(*String::withUTF8("DocumentDropTest" + std::to_string(++counter)));
        // The type is declared before the contents are written, and the callback gets the same
        // type back, so the two cannot differ.
        pasteboard->declareTypes(*Array::withObjects({String::withUTF8(type)}), nullptr);
        write(*pasteboard, *String::withUTF8(type));
        return pasteboard;
    }
    static Ref<Pasteboard> formulaPasteboard(OVObject& formula)
    {
        // The pasteboard holds the text of the record's object ID and no MathML. The view has to
        // find the record by it, so the formula must already have an object ID when this is
        // called.
        return pasteboardWith("SDMFormulaPboardType", [&](Pasteboard& pasteboard, const String& type) { pasteboard.setString(*formula.objectID()->stringRepresentation(), type); });
    }
    static Ref<Pasteboard> recordsPasteboard(const std::vector<OVObject*>& records)
    {
        Array::Elements texts;
        // The identifiers keep the order of the records, and the tests rely on it: the first
        // record dropped is expected as the first reference in the text.
        for (OVObject* record : records)
            texts.push_back(record->objectID()->stringRepresentation());
        return pasteboardWith("OVObjectsPboardType", [&](Pasteboard& pasteboard, const String& type) { pasteboard.setPropertyList(Array::withElements(texts).get(), type); });
    }
    SDMFormulaCarrier* formulaAt(size_t index) const { return as<SDMFormulaCarrier>(formulaCarrierAtIndex(*storage, index)); }
    std::string mathmlAt(size_t index) const
    {
        auto* formula = formulaAt(index);
        // A missing formula or one without MathML gives a readable word, so a comparison fails
        // with a message instead of reading through a null pointer.
        return formula && formula->mathml() ? formula->mathml()->utf8() : "(none)";
    }
    template <class Carrier> std::vector<Carrier*> carriers() const
    {
        std::vector<Carrier*> found;
        // Walks the text character by character and skips attachments of another class. The result
        // is therefore in text order, and a carrier inserted before the others comes first in it.
        for (size_t index = 0; index < storage->length(); ++index)
            if (auto* carrier = as<Carrier>(storage->attributeAtIndex(*String::withUTF8(AttachmentAttributeName), index, nullptr)))
                found.push_back(carrier);
        return found;
    }
    // A file of the contents in the test's folder.
    std::string fileWith(const char* name, const std::string& contents)
    {
        const std::string path = dropped.path->utf8() + "/" + name;
        // The stream is a temporary, closed at the end of this statement, so the contents are in
        // the file before the path is returned. Binary mode keeps the bytes of a PNG as they are.
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }
    static QMimeData* filesData(QMimeData& data, std::initializer_list<std::string> paths)
    {
        // Fills the caller's object and returns its address, so the call can stand inside a drop.
        // The caller stays the owner and must keep the object until the drop is over. The files
        // are offered in the order given.
        QList<QUrl> urls;
        for (const std::string& path : paths)
            urls.append(QUrl::fromLocalFile(QString::fromStdString(path)));
        data.setUrls(urls);
        return &data;
    }
    static std::string pngBytes()
    {
        // The reference keeps the data alive while its bytes are copied. The length is passed
        // along because PNG data contains zero bytes, at which a plain C string would end.
        Ref<Data> png = solidPNG();
        return std::string(reinterpret_cast<const char*>(png->bytes()), png->length());
    }
    // A one-page PDF of 40 × 30 points: enough for a page size.
    static std::string pdfBytes()
    {
        return "%PDF-1.4\n1 0 obj <</Type /Catalog /Pages 2 0 R>> endobj\n2 0 obj <</Type /Pages /Kids [3 0 R] /Count 1>> endobj\n"
               "3 0 obj <</Type /Page /Parent 2 0 R /MediaBox [0 0 40 30]>> endobj\ntrailer <</Root 1 0 R>>\n%%EOF\n";
    }
    std::string extensionOf(OVObject* image) const { return image ? textOfValue(image->valueForKey(*text("extension")).get()) : "(no image)"; }

    // Folder of the files to be dropped. It lives as long as the fixture, so a path stays valid
    // for the whole test.
    ScratchFolder dropped;
};

using DocumentDropTest = DocumentDropFixture<DocumentContactsModuleTest>;

// Formulas in "One": y = x + x on a line of its own and the equations dragged onto it.
class FormulaDropTest : public DocumentDropTest {
protected:
    void SetUp() override
    {
        // The base has already shown the document with its old bodies. That window is closed
        // first, then the bodies are changed and saved, and the document is shown anew with the
        // formulas in it.
        DocumentDropTest::SetUp();
        window->close();
        window = nullptr;
        target = newTextObjectOfSection(*one, "SDM_Formula");
        target->takeValueForKey(text(sum).get(), text("mathxml").get());
        // The tag names the key of the record made above. This ties the formula in the text to
        // that record, which the last assertion of this setup checks; a drop of the record on its
        // own formula can only be recognized through this tie.
        one->takeValueForKey(text(("Sum\n<formula txobjectId=" + keyOf(*target) + ">" + sum + "</formula>\nend\n").c_str()).get(), text("body").get());
        assignment = equation("<apply><eq/><ci>x</ci><cn>2</cn></apply>");
        // This equation exists as a record alone and stands in no body, unlike the assignment,
        // which is shown in "Two" and can also be dragged from there.
        reversed = equation("<apply><eq/><ci>w</ci><ci>x</ci></apply>");
        two->takeValueForKey(text(("below <formula txobjectId=" + keyOf(*assignment) + "><apply><eq/><ci>x</ci><cn>2</cn></apply></formula>\n").c_str()).get(),
            text("body").get());
        context->saveChanges();
        showDocument(*root);
        // The sum in "One" is the first attachment of the text, the assignment in "Two" the
        // second.
        at = attachmentIndex(0);
        ASSERT_EQ(formulaAt(at)->formula(), target.get()) << shown();
    }
    Ref<OVObject> equation(const char* mathml)
    {
        // The record belongs to section "Two" but is not yet part of its text; a body has to name
        // its key for it to be shown.
        auto formula = newTextObjectOfSection(*two, "SDM_Formula");
        formula->takeValueForKey(text(mathml).get(), text("mathxml").get());
        return formula;
    }
    static constexpr const char* sum = "<apply><eq/><ci>y</ci><apply><plus/><ci>x</ci><ci>x</ci></apply></apply>";
    Ref<OVObject> target, assignment, reversed;
    size_t at = 0;
};

} // namespace

TEST_F(FormulaDropTest, AnEquationDroppedOnAFormulaIsSubstitutedInPlaceOrIntoACopyBelow)
{
    // The generic operation allowed: in place.
    ASSERT_TRUE(dropInProcess(*formulaPasteboard(*assignment), at));
    // With x = 2, both x of y = x + x are replaced, which gives y = 2 + 2. The sum is not worked
    // out to 4.
    EXPECT_EQ(mathmlAt(at), "<apply><eq/><ci>y</ci><apply><plus/><cn>2</cn><cn>2</cn></apply></apply>");
    // The six characters are the attachment, its line feed, "end" and the last line feed. A copy
    // below would have pushed "end" away.
    EXPECT_EQ(storage->string()->characters().substr(at, 6), u"\uFFFC\nend\n") << "no copy";

    // Without it: the formula stays, its copy below takes the substitution.
    showDocument(*root);
    ASSERT_TRUE(dropInProcess(*formulaPasteboard(*assignment), at, withoutGeneric));
    // The copy stands directly after the sum and so takes index 1 from the assignment in "Two". An
    // attachment at that index does not yet prove a copy; its MathML and its place, checked below,
    // do.
    const size_t copy = attachmentIndex(1);
    ASSERT_NE(copy, std::u16string::npos) << shown();
    // Showing the document again brought back y = x + x as it is stored, although the drop before
    // had changed the formula in the view.
    EXPECT_EQ(mathmlAt(at), sum);
    EXPECT_EQ(mathmlAt(copy), "<apply><eq/><ci>y</ci><apply><plus/><cn>2</cn><cn>2</cn></apply></apply>");
    EXPECT_EQ(storage->string()->characters().substr(at, 3), u"\uFFFC\n\uFFFC") << "the copy on the next line";
}

TEST_F(FormulaDropTest, AFormulaDraggedOutOfTheTextIsSubstitutedIntoTheFormulaItIsDroppedOn)
{
    // The document window's controller writes what an attachment is dragged as.
    showThroughController({root.get()});
    // The text is shown in another window now, so the position is looked up again instead of taken
    // over from the setup.
    at = attachmentIndex(0);
    // Where each formula's picture lies in the window (Qt's coordinates).
    auto pointOver = [&](size_t index) {
        // Probes the view in steps of 2 from the top left until a point hits the wanted
        // attachment, so the first hit lies at the upper left of its picture. The point returned
        // is 2 further in on both axes, away from the edge. If nothing is hit the result is (-1,
        // -1), which the assertions below catch.
        for (double y = 0; y < view().bounds().size.height; y += 2)
            for (double x = 0; x < view().bounds().size.width; x += 2)
                if (size_t probed = 0; view().attachmentAtPoint(Point {x, y}, probed) && probed == index) {
                    View& content = *window->contentView();
                    const Point inContent = content.convertPointFromView(view().convertPointToView(Point {x + 2, y + 2}, nullptr), nullptr);
                    return QPointF(inContent.x, content.isFlipped() ? inContent.y : content.bounds().size.height - inContent.y);
                }
        return QPointF(-1, -1);
    };
    const QPointF from = pointOver(attachmentIndex(1));
    const QPointF onto = pointOver(at);
    ASSERT_GE(from.x(), 0) << "the equation is shown";
    ASSERT_GE(onto.x(), 0) << "the sum is shown";
    struct StepReset {
        // The drag step outlives this test and refers to its local variables. The destructor
        // removes it on each way out, also when an assertion returns early.
        ~StepReset() { setSystemDragStep({}); }
    } reset;
    // Takes the place of the desktop's drag loop: as soon as the view starts its drag, the data it
    // wrote is dropped on the sum in the same window. What is tested is thus the view's own data,
    // not a pasteboard made by the test.
    setSystemDragStep([&](QDrag& drag, Qt::DropActions supported) { return deliverDrop(*window, onto.x(), onto.y(), drag.mimeData(), supported); });
    postMousePress(*window, from.x(), from.y());
    deliverPostedInput();
    // A short way to the side is enough to begin the drag. Where the button is released does not
    // matter, since the step above sets the place of the drop.
    postMouseMove(*window, from.x() + 12, from.y(), Qt::LeftButton);
    postMouseRelease(*window, from.x() + 12, from.y());
    deliverPostedInput();
    endOfEvent();
    EXPECT_EQ(mathmlAt(at), "<apply><eq/><ci>y</ci><apply><plus/><cn>2</cn><cn>2</cn></apply></apply>");
}

TEST_F(FormulaDropTest, ALeftSideNotFoundReplacesTheRightSideAndNeitherItselfNorAStrangersDropChangesIt)
{
    ASSERT_TRUE(dropInProcess(*formulaPasteboard(*reversed), at));
    // The equation is w = x. Its left side w does not occur in y = x + x, so it is used the other
    // way round: x is looked for and replaced by w, which gives y = w + w.
    EXPECT_EQ(mathmlAt(at), "<apply><eq/><ci>y</ci><apply><plus/><ci>w</ci><ci>w</ci></apply></apply>");

    // On itself: a beep.
    const std::string before = mathmlAt(at);
    // The drop is taken, so the helper returns true; the refusal to put a formula into itself
    // shows only in the beep and the unchanged MathML.
    ASSERT_TRUE(dropInProcess(*formulaPasteboard(*target), at));
    EXPECT_EQ(mathmlAt(at), before);
    EXPECT_EQ(beeps(), 1u);

    // From another program (no source of this process): refused.
    auto info = make<DraggingInfo>(*formulaPasteboard(*assignment), nullptr, everyOperation, window.get());
    // The view is asked to perform directly, without being entered first, so the refusal has to
    // come from this step itself.
    EXPECT_FALSE(view().performDragOperation(info.get()));
    // In a document the user may not change: nothing.
    view().setEditable(false);
    // Here too the drop counts as taken although nothing may change, so the MathML is what proves
    // the case.
    ASSERT_TRUE(dropInProcess(*formulaPasteboard(*assignment), at));
    EXPECT_EQ(mathmlAt(at), before);
}

TEST_F(DocumentDropTest, DroppedRecordsBecomeReferencesAtTheSelectionAndPointsAFittedFormulaAtTheDrop)
{
    auto minutes = newStoredFile("txt");
    auto plan = newStoredFile("pdf");
    context->saveChanges();
    const size_t selection = indexOf("bold");
    // The selection and the place of the drop differ on purpose. Records go to the selection, so
    // "bold" must disappear and the text around "Preface" stay as it is.
    view().setSelectedRange(Range {selection, 4});
    ASSERT_TRUE(dropInProcess(*recordsPasteboard({minutes.get(), plan.get()}), indexOf("Preface")));
    const auto references = carriers<SDMEnterpriseObjectCarrier>();
    ASSERT_EQ(references.size(), 2u) << shown();
    // A carrier does not hold the dropped record itself but a reference record, whose "object"
    // leads to it.
    EXPECT_EQ(as<OVObject>(nilForNull(references[0]->object()->valueForKey(*text("object"))).get()), minutes.get());
    EXPECT_EQ(as<OVObject>(nilForNull(references[1]->object()->valueForKey(*text("object"))).get()), plan.get());
    EXPECT_EQ(indexOf("bold"), std::string::npos) << "the selection replaced";
    EXPECT_EQ(storage->string()->characters().substr(selection, 2), u"\uFFFC\uFFFC");
    // The reference record belongs to the section in whose text the selection lay, here "One", and
    // not to the section dropped upon.
    EXPECT_EQ(as<OVObject>(nilForNull(references[0]->object()->valueForKey(*text("backTo_Section_textObjects"))).get()), one.get());

    // Five points of y = 1 + 2x + 3x², fitted with degree 2, dropped after "Preface".
    SDMFunctionGraph2DKeyValueController::setPolynomialDegree(2);
    std::vector<OVObject*> points;
    // Owns the point records; the other vector holds plain pointers, valid as long as this one
    // lives.
    std::vector<Ref<OVObject>> kept;
    for (double x : {-1.0, 0.0, 1.5, 2.0, 4.0}) {
        kept.push_back(insertRecord("SDM_FunctionGraph2DKeyValuePair"));
        kept.back()->takeValueForKey(Number::numberWithDouble(x).get(), text("key").get());
        kept.back()->takeValueForKey(Number::numberWithDouble(1 + 2 * x + 3 * x * x).get(), text("value").get());
        points.push_back(kept.back().get());
    }
    // This is the line feed before the heading "One", so the formula is expected at the end of the
    // preface's line. Unlike references, a fitted formula goes where it is dropped and not to the
    // selection.
    const size_t drop = indexOf("\nOne");
    ASSERT_TRUE(dropInProcess(*recordsPasteboard(points), drop));
    ASSERT_EQ(formulaAt(drop) ? 1 : 0, 1) << shown();
    // The text is compared as a whole, so the fitted coefficients must be written as exactly 1, 2
    // and 3, without a rest from rounding.
    EXPECT_EQ(mathmlAt(drop), "<apply><eq/><apply><ci>y</ci><ci>x</ci></apply><apply><plus/><cn>1</cn><apply><times/><cn>2</cn><ci>x</ci></apply>"
                              "<apply><times/><cn>3</cn><apply><power/><ci>x</ci><cn>2</cn></apply></apply></apply></apply>");

    // Quadratic pieces through three points each: a piecewise function of two pieces.
    SDMFunctionGraph2DKeyValueController::setApproximationKind(2);
    // Neighbouring pieces share a point, so five points make two: -1, 0, 1.5 and 1.5, 2, 4. All
    // points lie on one parabola, so both pieces have the same coefficients and differ in their
    // bounds alone.
    const size_t piecewise = indexOf("Preface");
    ASSERT_TRUE(dropInProcess(*recordsPasteboard(points), piecewise));
    ASSERT_TRUE(formulaAt(piecewise)) << shown();
    const std::string quadratic = "<apply><plus/><cn>1</cn><apply><times/><cn>2</cn><ci>x</ci></apply><apply><times/><cn>3</cn><apply><power/><ci>x</ci><cn>2</cn></apply></apply></apply>";
    EXPECT_EQ(mathmlAt(piecewise), "<apply><eq/><apply><ci>y</ci><ci>x</ci></apply><fcluster argument=\"x\"><fclusterseg start=\"-1\" stop=\"1.5\">" + quadratic
            + "</fclusterseg><fclusterseg start=\"1.5\" stop=\"4\">" + quadratic + "</fclusterseg></fcluster></apply>");
    // Back to the single polynomial, so that the degree set below is what decides the next drop.
    SDMFunctionGraph2DKeyValueController::setApproximationKind(0);

    // Too few points for the degree: a beep, nothing.
    SDMFunctionGraph2DKeyValueController::setPolynomialDegree(5);
    const std::string before = shown();
    ASSERT_TRUE(dropInProcess(*recordsPasteboard(points), indexOf("Preface")));
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(beeps(), 1u);

    // Records from another program are refused.
    auto info = make<DraggingInfo>(*recordsPasteboard({minutes.get()}), nullptr, everyOperation, window.get());
    EXPECT_FALSE(view().performDragOperation(info.get()));
}

// The spline chosen in a graph's panel of measured values is what a drop of points fits: through
// (0, 0), (1, 1), (2, 0) with zero slope and curvature at the first point, x³ up to 1, then the cubic
// that meets it there with slope 3 and curvature 6, 1 + 3u + 3u² − 7u³ for u = x − 1, which is
// 8 − 24x + 24x² − 7x³.
TEST_F(DocumentDropTest, TheFitChosenInTheValuesPanelIsTheOneADropOfPointsMakes)
{
    auto panel = make<SDMFunctionGraph2DKeyValueController>();
    ASSERT_TRUE(panel->loadPanel());
    // Goes through the panel's menu as a person would, not through the static setter. The choice
    // is kept outside the panel, and the fixture's teardown takes it back.
    panel->approximationKindPopUp()->nativeChose(1);
    std::vector<Ref<OVObject>> kept;
    std::vector<OVObject*> points;
    for (double x : {0.0, 1.0, 2.0}) {
        kept.push_back(insertRecord("SDM_FunctionGraph2DKeyValuePair"));
        kept.back()->takeValueForKey(Number::numberWithDouble(x).get(), text("key").get());
        kept.back()->takeValueForKey(Number::numberWithDouble(x == 1 ? 1 : 0).get(), text("value").get());
        points.push_back(kept.back().get());
    }
    const size_t drop = indexOf("Preface");
    ASSERT_TRUE(dropInProcess(*recordsPasteboard(points), drop));
    panel->shutdown();
    ASSERT_TRUE(formulaAt(drop)) << shown();
    // Builds a piece from its four coefficients, lowest power first. Terms with the coefficient 0
    // are written as well: the first piece reads 0 + 0x + 0x² + 1x³ and not just x³.
    const auto cubic = [](const char* c0, const char* c1, const char* c2, const char* c3) {
        return std::string("<apply><plus/><cn>") + c0 + "</cn><apply><times/><cn>" + c1 + "</cn><ci>x</ci></apply><apply><times/><cn>" + c2
            + "</cn><apply><power/><ci>x</ci><cn>2</cn></apply></apply><apply><times/><cn>" + c3
            + "</cn><apply><power/><ci>x</ci><cn>3</cn></apply></apply></apply>";
    };
    // The second cubic can be checked at its ends: 8 − 24 + 24 − 7 = 1 for x = 1, and 8 − 48 + 96
    // − 56 = 0 for x = 2.
    EXPECT_EQ(mathmlAt(drop), "<apply><eq/><apply><ci>y</ci><ci>x</ci></apply><fcluster argument=\"x\"><fclusterseg start=\"0\" stop=\"1\">"
            + cubic("0", "0", "0", "1") + "</fclusterseg><fclusterseg start=\"1\" stop=\"2\">" + cubic("8", "-24", "24", "-7")
            + "</fclusterseg></fcluster></apply>");
}

TEST_F(DocumentDropTest, PictureFilesReplaceAPictureDroppedUponOrGoToTheInsertionPoint)
{
    // The capital letters are deliberate: the stored extension is expected as the file name spells
    // it.
    const std::string png = fileWith("photo.PNG", pngBytes());
    const std::string pdf = fileWith("plot.pdf", pdfBytes());
    OVObject* before = carriers<SDMImageCarrier>().at(0)->imageRecord();
    const size_t picture = attachmentIndex(2);
    // Makes sure that the third attachment is the document's one picture before something is
    // dropped on it.
    ASSERT_EQ(carriers<SDMImageCarrier>().at(0)->imageRecord(), as<SDMImageCarrier>(storage->attributeAtIndex(*String::withUTF8(AttachmentAttributeName), picture, nullptr))->imageRecord());

    QMimeData onPicture;
    ASSERT_TRUE(dropFromDesktop(*filesData(onPicture, {png}), picture));
    auto pictures = carriers<SDMImageCarrier>();
    // Still one picture: the dropped one took the place of the old one, at the same index but with
    // another image record.
    ASSERT_EQ(pictures.size(), 1u) << shown();
    EXPECT_NE(pictures[0]->imageRecord(), before);
    EXPECT_EQ(extensionOf(pictures[0]->imageRecord()), "PNG");
    EXPECT_EQ(storage->attributeAtIndex(*String::withUTF8(AttachmentAttributeName), picture, nullptr), pictures[0]);
    EXPECT_TRUE(window->isKeyWindow());

    // A PDF dropped between two words lands at the insertion point.
    const size_t insertion = indexOf("Preface") + 3;
    view().setSelectedRange(Range {insertion, 0});
    QMimeData betweenWords;
    ASSERT_TRUE(dropFromDesktop(*filesData(betweenWords, {pdf}), indexOf(" and")));
    pictures = carriers<SDMImageCarrier>();
    ASSERT_EQ(pictures.size(), 2u) << shown();
    // The new picture stands in the preface, before the one the document already had, and is
    // therefore first in the list.
    EXPECT_EQ(storage->attributeAtIndex(*String::withUTF8(AttachmentAttributeName), insertion, nullptr), pictures[0]);
    EXPECT_EQ(extensionOf(pictures[0]->imageRecord()), "pdf");
    EXPECT_EQ(view().selectedRange(), (Range {insertion + 1, 0}));
}

TEST_F(DocumentDropTest, AnEPSDrawingIsConvertedByTheScriptAndAnUnconvertibleOneIsSkipped)
{
    // The conversion runs Ghostscript, so without it the test fails here with a hint instead of
    // later with a puzzling count of pictures.
    ASSERT_EQ(system("command -v gs > /dev/null"), 0) << "Ghostscript (package ghostscript) is not installed";
    const std::string drawing = fileWith("sketch.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 30 20\n0 0 1 setrgbcolor 0 0 30 20 rectfill showpage\n");
    const std::string broken = fileWith("broken.eps", "no drawing at all");
    view().setSelectedRange(Range {0, 0});
    QMimeData data;
    // The file that cannot be converted comes first, to show that its failure does not keep the
    // next one from being inserted.
    ASSERT_TRUE(dropFromDesktop(*filesData(data, {broken, drawing}), indexOf("below")));
    auto pictures = carriers<SDMImageCarrier>();
    // The document's own picture and the converted drawing; the broken file adds none.
    ASSERT_EQ(pictures.size(), 2u) << shown();
    EXPECT_EQ(storage->attributeAtIndex(*String::withUTF8(AttachmentAttributeName), 0, nullptr), pictures[0]);
    EXPECT_EQ(extensionOf(pictures[0]->imageRecord()), "pdf");
    Ref<FileWrapper> stored = SDMImage::fileWrapperForImage(*pictures[0]->imageRecord());
    Data* contents = stored ? stored->regularFileContents() : nullptr;
    ASSERT_TRUE(contents);
    // The extension alone would not prove a conversion, so the first bytes of the stored contents
    // are compared with the mark a PDF begins with.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(contents->bytes()), 5), "%PDF-");
}

namespace {

// The context names a new stored file's item in the store after its key, as the contacts
// module's class of stored files does (its code is not linked here, so the file's entity is built
// here too).
class StoredFileNamingContext : public DocumentTestContext {
public:
    bool insertObject(OVObject& object) override
    {
        // The base inserts first and the key is read afterwards. If the insertion fails, the
        // object gets no name and the failure is passed on.
        if (!DocumentTestContext::insertObject(object))
            return false;
        // The name is the key as text, so a file with the key 17 is stored under "17". Other
        // entities, and objects without an object ID, are left as they are.
        if (object.isKindOfEntityNamed(*text("Contacts_File")) && object.objectID())
            object.takeValueForKey(text(std::to_string(object.objectID()->primaryKey()).c_str()).get(), text("externalName").get());
        return true;
    }
};

// A store mapped into a local folder, so that dropped files are stored without a service.
class StoredFileDropTest : public DocumentDropFixture<DocumentDatabaseTest> {
protected:
    // Pictures keep their stored file, named in the store.
    Ref<OVModel> makeModel() override
    {
        auto model = DocumentDatabaseTest::makeModel();
        auto image = model->entityNamed(*text("SDM_Image"));
        // The join to the stored file needs this key on the picture's side. The external name
        // added below is what the context above writes when a file is inserted.
        typedAttribute(*image, "associatedFileId", "Integer")->setIsForeignKey(true);
        addJoinRelationship(*image, "associatedFile", *model->entityNamed(*text("Contacts_File")), "associatedFileId", "txobjectId", false);
        typedAttribute(*model->entityNamed(*text("Contacts_File")), "externalName", "String");
        return model;
    }
    Ref<OVDatabaseEditingContext> makeContext() override
    {
        testContext = make<StoredFileNamingContext>();
        return testContext;
    }
    ScratchFolder store;
    // Must stay below the folder, whose path it reads when it is built. Members are destroyed in
    // reverse, so the settings go before the folder does.
    ScopedUserDefault rootSetting {"BlobService_ROOT", store.path};
    ScopedUserDefault storageSetting {"BlobService_STORAGE", "NFS"_s};
    ScopedUserDefault portSetting {"BlobService_PORT", Number::numberWithInt(1)};
};

} // namespace

TEST_F(StoredFileDropTest, AFileOnAPictureBecomesItsFileAndElsewhereAStoredReference)
{
    const std::string notes = fileWith("notes.txt", "what the picture shows");
    const size_t picture = attachmentIndex(2);
    OVObject* image = as<SDMImageCarrier>(storage->attributeAtIndex(*String::withUTF8(AttachmentAttributeName), picture, nullptr))->imageRecord();
    QMimeData onPicture;
    // Collects the messages reported while the drop runs. A failed assertion in here leaves only
    // the lambda, and the test goes on with the checks below.
    Ref<String> reported = SRErrorManager::messagesReportedDuring([&] { ASSERT_TRUE(dropFromDesktop(*filesData(onPicture, {notes}), picture)); });
    auto* file = as<OVObject>(nilForNull(image->valueForKey(*text("associatedFile"))).get());
    ASSERT_TRUE(file);
    // A file on a picture is named after the picture's key, for example "Image_12", and not after
    // the dropped file; nobody is asked for a name.
    EXPECT_EQ(textOfValue(file->valueForKey(*text("name")).get()), "Image_" + keyOf(*image));
    docuvaneResourcesBundle();
    // The expected message is built from the program's own message text with the file's path
    // filled in, so a change of its wording does not break the test.
    const std::string message = String::withFormat(SRErrorManager::messageForErrorCode(10, docuvaneProjectKey())->utf8(), {text(notes.c_str())})->utf8();
    ASSERT_TRUE(reported);
    EXPECT_EQ(reported->utf8(), message);
    EXPECT_TRUE(carriers<SDMEnterpriseObjectCarrier>().empty());

    // Elsewhere: stored under the name the person gives, referenced at the selection.
    view().setSelectedRange(Range {indexOf("Preface"), 0});
    QMimeData elsewhere;
    std::string asked;
    {
        GetObjectNameController& panel = GetObjectNameController::controller();
        // Must be ready before the drop, because the panel runs modally inside it and the drop
        // does not return until it is answered. The suggested name is read first, then OK is
        // pressed.
        ModalAnswer answer([&] {
            asked = panel.nameField()->stringValue()->utf8();
            panel.okButton()->performClick(nullptr);
        });
        ASSERT_TRUE(dropFromDesktop(*filesData(elsewhere, {notes}), indexOf("below")));
    }
    EXPECT_EQ(asked, "notes.txt");
    const auto references = carriers<SDMEnterpriseObjectCarrier>();
    ASSERT_EQ(references.size(), 1u) << shown();
    auto* stored = as<OVObject>(nilForNull(references[0]->object()->valueForKey(*text("object"))).get());
    ASSERT_TRUE(stored);
    // Dropping the same file a second time stores a new record and does not reuse the one attached
    // to the picture.
    EXPECT_NE(stored, file);
    EXPECT_EQ(storage->attributeAtIndex(*String::withUTF8(AttachmentAttributeName), 0, nullptr), references[0]);
}

TEST_F(DocumentDropTest, ImageDataAndAnAddressReadInTheBackgroundGoToTheSelectionOfTheDrop)
{
    // PNG data of another program: a picture at the selection.
    view().setSelectedRange(Range {0, 0});
    QMimeData png;
    const std::string bytes = pngBytes();
    png.setData(QStringLiteral("image/png"), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    ASSERT_TRUE(dropFromDesktop(png, indexOf("below")));
    ASSERT_EQ(carriers<SDMImageCarrier>().size(), 2u) << shown();
    EXPECT_EQ(storage->attributeAtIndex(*String::withUTF8(AttachmentAttributeName), 0, nullptr), carriers<SDMImageCarrier>()[0]);

    // An address: the picture arrives later, at the selection the drop found.
    FakeHTTPServer server({FakeHTTPServer::okReply(bytes, "image/png")});
    const size_t selection = indexOf("Preface");
    view().setSelectedRange(Range {selection, 0});
    auto address = pasteboardWith(PasteboardType::URL, [&](Pasteboard& pasteboard, const String& type) {
        pasteboard.setString(*String::withUTF8("http://127.0.0.1:" + std::to_string(server.port()) + "/shot.png"), type);
    });
    ASSERT_TRUE(dropInProcess(*address, indexOf("below")));
    // Moves the selection away while the picture is still on its way. It must arrive where the
    // selection was at the time of the drop, not where it is now.
    view().setSelectedRange(Range {storage->length(), 0});
    ASSERT_TRUE(runUntil([&] { return !view().isLoadingDroppedAddress(); }));
    ASSERT_EQ(carriers<SDMImageCarrier>().size(), 3u) << shown();
    // Second in the list: the PNG inserted at 0 stands before it, the document's own picture after
    // it.
    EXPECT_EQ(storage->attributeAtIndex(*String::withUTF8(AttachmentAttributeName), selection, nullptr), carriers<SDMImageCarrier>()[1]);
    EXPECT_EQ(extensionOf(carriers<SDMImageCarrier>()[1]->imageRecord()), "png");

    // Another scheme, and an answer above 32 MiB: nothing.
    const std::string before = shown();
    // The empty reply stands for the case of the other scheme. The second one announces 41943040
    // bytes, which is 40 MiB, in its header, while only the small PNG follows.
    for (std::string reply : {std::string(), "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 41943040\r\n\r\n" + bytes}) {
        FakeHTTPServer large({reply});
        const std::string where = reply.empty() ? "ftp://127.0.0.1/shot.png" : "http://127.0.0.1:" + std::to_string(large.port()) + "/large.png";
        // Both drops are taken all the same; that nothing comes of them shows once the loading has
        // ended.
        ASSERT_TRUE(dropInProcess(*pasteboardWith(PasteboardType::URL, [&](Pasteboard& pasteboard, const String& type) { pasteboard.setString(*String::withUTF8(where), type); }), 0));
        ASSERT_TRUE(runUntil([&] { return !view().isLoadingDroppedAddress(); }));
        EXPECT_EQ(shown(), before) << where;
    }
}

TEST_F(DocumentDropTest, AnAddressStillBeingReadWhenTheWindowClosesInsertsNothing)
{
    // These three are used by the server's handler and are declared before the server, so they are
    // destroyed after it.
    std::mutex mutex;
    std::condition_variable released;
    bool answered = false;
    LoopbackServer slow([&](int socket) {
        LoopbackServer::readThrough(socket, "\r\n\r\n");
        std::unique_lock lock(mutex);
        // Holds the answer back until the window is closed. The flag is tested under the lock, so
        // a release that comes before the wait is not missed, and after 10 seconds the handler
        // goes on by itself, so a failed test does not hang.
        released.wait_for(lock, std::chrono::seconds(10), [&] { return answered; });
        LoopbackServer::writeAll(socket, FakeHTTPServer::okReply(pngBytes(), "image/png"));
    });
    auto address = pasteboardWith(PasteboardType::URL, [&](Pasteboard& pasteboard, const String& type) {
        pasteboard.setString(*String::withUTF8("http://127.0.0.1:" + std::to_string(slow.port()) + "/shot.png"), type);
    });
    // A reference of the test's own, so the text can still be read after the window is closed.
    Ref<SDMTextStorage> shownText = storage;
    const std::string before = shown();
    ASSERT_TRUE(dropInProcess(*address, 0));
    EXPECT_TRUE(view().isLoadingDroppedAddress());
    window->close();
    // Closing ends the loading at once, without waiting for the server, which has not answered
    // yet.
    EXPECT_FALSE(view().isLoadingDroppedAddress());
    {
        std::lock_guard lock(mutex);
        answered = true;
    }
    released.notify_all();
    // The condition is never true, so the event loop runs for the full half second. That gives a
    // late answer the chance to reach the text, which the last check would notice.
    runUntil([] { return false; }, 0.5);
    EXPECT_EQ(shownText->string()->utf8(), before);
}
