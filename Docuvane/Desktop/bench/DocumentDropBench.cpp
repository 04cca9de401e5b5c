// Dropping 50 records of this process on a small document on a database file, shown in an
// offscreen window: each becomes a record reference at the selection (goal: at most 100 ms a
// drop). The references are taken out again outside the measured time. The anchor fetches the
// same records from their identity texts alone, as the drop does before it places them.

#include "Appterra/Desktop/bench/DesktopBenchSupport.h"
#include "Docuvane/Desktop/SDMDroppedRecords.h"
#include "Docuvane/Desktop/tests/DocumentTextViewTestSupport.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"

#include <algorithm>
#include <string>

namespace {

constexpr int droppedRecordCount = 50;

class DropDocument : public DocumentTextViewTest {
public:
    DropDocument()
    {
        ensureOffscreenApplication();
        SetUp();
        makeThreeLevelDocument();
        Array::Elements texts;
        std::vector<Ref<OVObject>> files;
        for (int index = 0; index < droppedRecordCount; ++index)
            files.push_back(newStoredFile("txt"));
        context->saveChanges();
        for (const Ref<OVObject>& file : files)
            texts.push_back(file->objectID()->stringRepresentation());
        showDocument(*root);
        pasteboard = Pasteboard::pasteboardWithName(*text("DocumentDropBench"));
        pasteboard->declareTypes(*Array::withObjects({text("OVObjectsPboardType")}), nullptr);
        pasteboard->setPropertyList(Array::withElements(std::move(texts)).get(), *text("OVObjectsPboardType"));
    }
    void TestBody() override {}
    using DocumentTextViewTest::storage;
    using DocumentTextViewTest::view;

    Ref<DraggingInfo> dropInfo()
    {
        auto info = make<DraggingInfo>(*pasteboard, &view(), DragOperationEvery, window.get());
        info->setLocations(Point {5, 5}, Point {5, 5});
        return info;
    }

    Ref<Pasteboard> pasteboard;
};

DropDocument& dropDocument()
{
    static DropDocument* document = new DropDocument();
    return *document;
}

void BM_DropOfFiftyRecords(benchmark::State& state)
{
    DropDocument& document = dropDocument();
    const size_t length = document.storage->length();
    size_t references = 0;
    for (auto _ : state) {
        document.view().setSelectedRange(Range {length, 0});
        Ref<DraggingInfo> info = document.dropInfo();
        document.view().performDragOperation(info.get());
        document.view().concludeDragOperation(info.get());
        state.PauseTiming();
        const std::u16string& characters = document.storage->string()->characters();
        references = static_cast<size_t>(std::count(characters.begin() + static_cast<long>(length), characters.end(), SDMAttachmentCharacter));
        document.storage->deleteCharactersInRange(Range {length, document.storage->length() - length});
        state.ResumeTiming();
    }
    state.counters["references"] = static_cast<double>(references);
}
BENCHMARK(BM_DropOfFiftyRecords)->Unit(benchmark::kMillisecond);

void BM_Anchor_DroppedRecordsFetchedAlone(benchmark::State& state)
{
    DropDocument& document = dropDocument();
    for (auto _ : state) {
        Ref<DraggingInfo> info = document.dropInfo();
        benchmark::DoNotOptimize(droppedRecordsOfEntity(*info, document.view().editingContext(), nullptr));
    }
}
BENCHMARK(BM_Anchor_DroppedRecordsFetchedAlone)->Unit(benchmark::kMillisecond);

} // namespace
