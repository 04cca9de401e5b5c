// Pasting stored body text of 100 formulas (with the origin of this process and database, so the
// formulas are read as copies with records of their own) at the end of a small document on a
// database file, shown in an offscreen window (goal: at most 200 ms a paste). The pasted text is
// taken out again outside the measured time. The anchor reads the same stored body text into
// document text alone, as the paste does before it replaces the selection.

#include "Appterra/Desktop/bench/DesktopBenchSupport.h"
#include "Docuvane/Desktop/SDMPastedBodyText.h"
#include "Docuvane/Desktop/tests/DocumentTextViewTestSupport.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"

#include <algorithm>
#include <string>

namespace {

constexpr int pastedFormulaCount = 100;

class ClipboardDocument : public DocumentTextViewTest {
public:
    ClipboardDocument()
    {
        ensureOffscreenApplication();
        SetUp();
        makeThreeLevelDocument();
        context->saveChanges();
        showDocument(*root);
        for (int index = 0; index < pastedFormulaCount; ++index)
            stored += "Line " + std::to_string(index) + " "
                + formulaElement(("<apply><eq/><ci>y</ci><apply><plus/><ci>x</ci><cn>" + std::to_string(index) + "</cn></apply></apply>").c_str()) + "\n";
    }
    void TestBody() override {}
    using DocumentTextViewTest::storage;
    using DocumentTextViewTest::view;
    using DocumentTextViewTest::one;

    void putStoredTextOnGeneralPasteboard()
    {
        Pasteboard& general = Pasteboard::generalPasteboard();
        general.declareTypes(*Array::withObjects({String::withUTF8(SDMXMLPboardType), String::withUTF8(SDMXMLPboardOriginType)}), nullptr);
        general.setString(*String::withUTF8(stored), *String::withUTF8(SDMXMLPboardType));
        general.setString(*pasteOriginOfContext(view().editingContext()), *String::withUTF8(SDMXMLPboardOriginType));
    }

    std::string stored;
};

ClipboardDocument& clipboardDocument()
{
    static ClipboardDocument* document = new ClipboardDocument();
    return *document;
}

void BM_PasteOfHundredFormulas(benchmark::State& state)
{
    ClipboardDocument& document = clipboardDocument();
    document.putStoredTextOnGeneralPasteboard();
    const size_t length = document.storage->length();
    size_t formulas = 0;
    for (auto _ : state) {
        document.view().setSelectedRange(Range {length, 0});
        document.view().pasteFromGeneral(nullptr);
        state.PauseTiming();
        const std::u16string& characters = document.storage->string()->characters();
        formulas = static_cast<size_t>(std::count(characters.begin() + static_cast<long>(length), characters.end(), SDMAttachmentCharacter));
        document.view().setSelectedRange(Range {length, document.storage->length() - length});
        document.view().cut(nullptr);
        document.putStoredTextOnGeneralPasteboard();
        state.ResumeTiming();
    }
    state.counters["formulas"] = static_cast<double>(formulas);
}
BENCHMARK(BM_PasteOfHundredFormulas)->Unit(benchmark::kMillisecond);

void BM_Anchor_StoredBodyTextReadAlone(benchmark::State& state)
{
    ClipboardDocument& document = clipboardDocument();
    const Ref<String> stored = String::withUTF8(document.stored);
    for (auto _ : state)
        benchmark::DoNotOptimize(SDMSection::attributedStringFromXMLRepresentation(stored.get(), document.one.get(), document.storage->identifierDic(), false));
}
BENCHMARK(BM_Anchor_StoredBodyTextReadAlone)->Unit(benchmark::kMillisecond);

} // namespace
