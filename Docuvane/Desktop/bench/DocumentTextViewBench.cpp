// The document text view over a document of 200 sections and 500 formulas on a database file, in
// a shown offscreen window of 600 by 500 points, its storage's delegate doing what the document
// window does after an edit (the single character's attributes, the styling pass over its lines,
// the sections handed to the view):
// - a letter typed end to end: the key posted to the window, the storage, the delegate, the
//   styling pass and the editor (goal: median at most 16 ms);
// - a stroke typed into a formula the caret entered, with the formula's redraw and relayout that
//   follow it (goal: at most 16 ms);
// - one zoom step, the text shown anew and laid out whole at the next scale (goal: at most 50 ms);
// against the anchor of a bare editor (QTextEdit) holding the same plain text, a letter posted to
// it the same way.

#include "Appterra/Desktop/bench/DesktopBenchSupport.h"
#include "Docuvane/Desktop/tests/DocumentTextViewTestSupport.h"

#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Gui/Private/QtGui.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTextEdit>

#include <string>

namespace {

constexpr int sectionCount = 200;
constexpr int formulaCount = 500;

// What the document window does after an edit of its storage.
class StylingStorageDelegate : public Object, public SDMTextStorageDelegate {
public:
    explicit StylingStorageDelegate(SDMDocumentTextView& view) : view_(view) {}
    void textStorageDidProcessEditing(TextStorage& storage) override
    {
        auto& document = static_cast<SDMTextStorage&>(storage);
        if (styling_ || document.suppressModificationNotification())
            return;
        TemporaryChange guard(styling_, true);
        const Range edited = document.editedRange();
        if (edited.length == 1)
            document.fixAttributesAfterInsertingSingleCharacterInRange(edited);
        fixPropertyAttributesInRange(document, extendedRangeForRange(*document.string(), edited));
        view_.addAffectedSections(sectionsInEditedRange(document, edited));
    }

private:
    SDMDocumentTextView& view_;
    bool styling_ = false;
};

class LargeDocument : public DocumentTextViewTest {
public:
    LargeDocument()
    {
        ensureOffscreenApplication();
        SetUp();
        root = newDocument();
        root->takeValueForKey(text("Preface of the document.\n").get(), text("body").get());
        int formulas = 0;
        for (int index = 0; index < sectionCount; ++index) {
            std::string body = "Text of section " + std::to_string(index) + " with a formula ";
            const int here = formulaCount * (index + 1) / sectionCount - formulas;
            for (int each = 0; each < here; ++each, ++formulas)
                body += formulaElement(("<apply><plus/><ci>x</ci><cn>" + std::to_string(formulas) + "</cn></apply>").c_str()) + " and\n";
            body += "the end of its text.\n";
            auto section = newSection(root.get(), ("Section " + std::to_string(index)).c_str(), body.c_str());
            section->takeValueForKey(Number::numberWithInt(index).get(), text("sortIndex").get());
        }
        context->saveChanges();
        showDocument(*root);
        stylingDelegate = make<StylingStorageDelegate>(view());
        storage->setDelegate(stylingDelegate.get());
        // Typing goes into the middle of the document.
        typingAt = indexOf(std::string("Text of section 100"));
    }
    void TestBody() override {}
    using DocumentTextViewTest::attachmentIndex;
    using DocumentTextViewTest::press;
    using DocumentTextViewTest::scrollView;
    using DocumentTextViewTest::storage;
    using DocumentTextViewTest::type;
    using DocumentTextViewTest::view;

    Ref<StylingStorageDelegate> stylingDelegate;
    size_t typingAt = 0;
};

LargeDocument& largeDocument()
{
    static LargeDocument* document = new LargeDocument();
    return *document;
}

void BM_LetterTypedIntoTheDocument(benchmark::State& state)
{
    LargeDocument& document = largeDocument();
    document.view().leaveAttachment();
    document.view().setSelectedRange(Range {document.typingAt, 0});
    for (auto _ : state)
        document.type("x");
    state.counters["length"] = static_cast<double>(document.storage->length());
}
BENCHMARK(BM_LetterTypedIntoTheDocument)->Unit(benchmark::kMillisecond);

void BM_StrokeTypedIntoAFormula(benchmark::State& state)
{
    LargeDocument& document = largeDocument();
    const size_t at = document.attachmentIndex(formulaCount / 2);
    auto* formula = as<SDMFormulaCarrier>(formulaCarrierAtIndex(*document.storage, at));
    if (!formula) {
        state.SkipWithError("no formula in the middle of the document");
        return;
    }
    document.view().setSelectedRange(Range {at, 0});
    document.view().enterFormula(*formula, true);
    for (auto _ : state) {
        document.type("y");
        // The formula's redraw waits for the end of the event.
        runLoopPass();
    }
    document.view().leaveAttachment();
}
BENCHMARK(BM_StrokeTypedIntoAFormula)->Unit(benchmark::kMillisecond);

void BM_ZoomStep(benchmark::State& state)
{
    LargeDocument& document = largeDocument();
    auto* editor = dynamic_cast<QTextEdit*>(nativeWidgetOfView(document.view()));
    if (!editor) {
        state.SkipWithError("the view has no editor");
        return;
    }
    bool in = true;
    for (auto _ : state) {
        in ? document.scrollView->zoomIn() : document.scrollView->zoomOut();
        // The editor lays a long text out in steps: the whole of it is counted.
        benchmark::DoNotOptimize(editor->document()->documentLayout()->documentSize());
        in = !in;
    }
    document.scrollView->setScaleFactor(1);
}
BENCHMARK(BM_ZoomStep)->Unit(benchmark::kMillisecond);

// The anchor: a bare editor with the document's plain text, a letter posted to it.
void BM_LetterTypedIntoABareEditor(benchmark::State& state)
{
    LargeDocument& document = largeDocument();
    QTextEdit editor;
    editor.setPlainText(QString::fromStdU16String(document.storage->string()->characters()));
    editor.resize(600, 500);
    editor.show();
    QTextCursor cursor = editor.textCursor();
    cursor.setPosition(static_cast<int>(document.typingAt));
    editor.setTextCursor(cursor);
    editor.setFocus();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        QCoreApplication::postEvent(&editor, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x"));
        QCoreApplication::postEvent(&editor, new QKeyEvent(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, "x"));
        deliverPostedInput();
    }
}
BENCHMARK(BM_LetterTypedIntoABareEditor)->Unit(benchmark::kMillisecond);

} // namespace
