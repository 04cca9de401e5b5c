// The document window over a document of 200 sections and 2,000 formulas:
// - a document file ("tsrd" text) opened to a drawn window: a new window with its scroll view and
//   SDMDocumentController, the file read into the realm's flat-file context, the text built and
//   the window drawn (goal: at most 1 s);
// - a section dropped on the table of contents, which moves it and builds the whole text anew
//   (goal: at most 300 ms);
// - the table of contents asked again (its children sorted anew) and drawn (goal: at most 20 ms);
// against the anchor of a bare editor (QTextEdit) given the document's plain text and drawn.

#include "Appterra/Desktop/bench/DesktopBenchSupport.h"
#include "Docuvane/Desktop/tests/DocumentControllerTestSupport.h"
#include "Docuvane/Formulas/Tables/SDMRealmManager.h"
#include "Platform/Gui/Lists/OutlineView.h"
#include "Platform/Gui/Panels/Drawer.h"
#include "Platform/Gui/Pasteboard/DragOperation.h"
#include "Platform/Gui/Pasteboard/Dragging.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"

#include <QTextEdit>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int windowSectionCount = 200;
constexpr int formulasPerSection = 10;

class LargeDocumentWindow : public DocumentControllerTest {
public:
    LargeDocumentWindow()
    {
        ensureOffscreenApplication();
        SetUp();
        root = newDocument();
        root->takeValueForKey(text("Preface of the document.\n").get(), text("body").get());
        int formulas = 0;
        for (int index = 0; index < windowSectionCount; ++index) {
            std::string body = "Text of section " + std::to_string(index) + " with formulas ";
            for (int each = 0; each < formulasPerSection; ++each, ++formulas)
                body += formulaElement(("<apply><plus/><ci>x</ci><cn>" + std::to_string(formulas) + "</cn></apply>").c_str()) + " and\n";
            body += "the end of its text.\n";
            auto section = newSection(root.get(), ("Section " + std::to_string(index)).c_str(), body.c_str());
            section->takeValueForKey(Number::numberWithInt(index).get(), text("sortIndex").get());
            sections.push_back(section);
        }
        context->saveChanges();
        SDMRealmManager::sharedManager().initializeWithEditingContext(context.get());
        std::string message;
        fileText = SDMSection::documentFileText(*root, message);
        showThroughController({root.get()});
        controller->showTOC(nullptr);
    }
    void TestBody() override {}
    using DocumentControllerTest::controller;
    using DocumentControllerTest::storage;
    using DocumentControllerTest::window;

    // The section dragged from the outline onto the document's top.
    bool dropOnTop(OVObject& section)
    {
        OutlineView* outline = controller->outlineView();
        auto pasteboard = Pasteboard::pasteboardWithName(*text("toc-bench"));
        controller->outlineViewWriteItemsToPasteboard(outline, Array::withObjects({&section}).get(), pasteboard.get());
        auto info = make<DraggingInfo>(*pasteboard, outline, DragOperationEvery, window.get());
        return controller->outlineViewAcceptDropItemChildIndex(outline, info.get(), nullptr, 0);
    }

    Ref<String> fileText;
    std::vector<Ref<OVObject>> sections;
};

LargeDocumentWindow& largeDocumentWindow()
{
    static LargeDocumentWindow* document = new LargeDocumentWindow();
    return *document;
}

void BM_DocumentFileOpenedToADrawnWindow(benchmark::State& state)
{
    LargeDocumentWindow& document = largeDocumentWindow();
    if (!document.fileText) {
        state.SkipWithError("the document file could not be written");
        return;
    }
    size_t length = 0;
    for (auto _ : state) {
        Ref<Window> window = makeShownWindow(makeRect(100, 100, 700, 560));
        auto scrollView = make<SDMDocumentScrollView>(makeRect(0, 0, 700, 560));
        window->contentView()->addSubview(*scrollView);
        auto controller = make<SDMDocumentController>();
        controller->setDocumentView(scrollView.get());
        controller->awakeFromSleep();
        controller->setFileXML(document.fileText.get());
        window->contentView()->display();
        state.PauseTiming();
        length = controller->textStorage().length();
        controller->shutdown();
        window->close();
        runLoopPass();
        state.ResumeTiming();
    }
    state.counters["length"] = static_cast<double>(length);
}
BENCHMARK(BM_DocumentFileOpenedToADrawnWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TableOfContentsDropRebuildingTheText(benchmark::State& state)
{
    LargeDocumentWindow& document = largeDocumentWindow();
    size_t next = document.sections.size() - 1;
    for (auto _ : state) {
        if (!document.dropOnTop(*document.sections[next])) {
            state.SkipWithError("the drop was refused");
            return;
        }
        next = next == 0 ? document.sections.size() - 1 : next - 1;
    }
    state.counters["length"] = static_cast<double>(document.storage->length());
}
BENCHMARK(BM_TableOfContentsDropRebuildingTheText)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_TableOfContentsReloaded(benchmark::State& state)
{
    LargeDocumentWindow& document = largeDocumentWindow();
    OutlineView* outline = document.controller->outlineView();
    for (auto _ : state) {
        document.controller->reloadOutline();
        outline->display();
    }
    state.counters["rows"] = static_cast<double>(outline->numberOfRows());
}
BENCHMARK(BM_TableOfContentsReloaded)->Unit(benchmark::kMillisecond);

// The anchor: a bare editor given the document's plain text, shown and drawn.
void BM_PlainTextOpenedInABareEditor(benchmark::State& state)
{
    LargeDocumentWindow& document = largeDocumentWindow();
    const QString plain = QString::fromStdU16String(document.storage->string()->characters());
    for (auto _ : state) {
        auto editor = std::make_unique<QTextEdit>();
        editor->resize(700, 560);
        editor->setPlainText(plain);
        editor->show();
        editor->repaint();
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainTextOpenedInABareEditor)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
