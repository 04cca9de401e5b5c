// A markup table of three columns bound by its column connectors to a display group of 10,000
// rows, in a 30-row scroll view, drawn offscreen into one image: a repaint of the visible rows
// (goal: at most 16 ms) and a sort change by a header click through to the repaint (goal: at most
// 100 ms). The anchor draws the same visible texts straight through the graphics layer into the
// same image.

#include "Appterra/Desktop/bench/DesktopBenchSupport.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Markup/GSMarkupLoading.h"
#include "Facetta/Tables/GSTableView.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableHeaderView.h"
#include "Platform/Gui/Windows/Window.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr long tableRows = 10000;
// Sets the height of the scroll view and the number of rows the anchor draws, so both sides cover
// the same rows.
constexpr int visibleRows = 30;
constexpr double tableWidth = 450;
constexpr double rowStride = 19;
// Each key serves as dictionary key, column id, identifier, title and connector key, so a change
// here must be matched in rowGroup.
const char* const columnKeys[] = {"name", "code", "stock"};

std::string rowName(long index) { return "Article " + std::to_string(index); }
// 7919 shares no factor with 10,000, so the codes are all different but scrambled: rows 1, 2 and 3
// get C-7919, C-5838 and C-3757. Ordering by code thus differs from the order of creation.
std::string rowCode(long index) { return "C-" + std::to_string((index * 7919) % tableRows); }

Ref<OVDisplayGroup> rowGroup()
{
    Array::Elements objects;
    objects.reserve(tableRows);
    for (long index = 0; index < tableRows; ++index) {
        auto object = MutableDictionary::dictionary();
        object->setObjectForKey(String::withUTF8(rowName(index)).get(), "name");
        object->setObjectForKey(String::withUTF8(rowCode(index)).get(), "code");
        // The stock cycles through 0 to 12. The anchor repeats this formula for its texts, so the
        // two must change together.
        object->setObjectForKey(Number::numberWithLongLong(index % 13).get(), "stock");
        objects.push_back(object);
    }
    auto group = make<OVDisplayGroup>();
    group->setAutoSelect(false);
    group->setObjectArray(Array::withElements(std::move(objects)).get());
    return group;
}

// Runs the main run loop until a pass answers false, but at most 20 times, so work that keeps
// renewing itself cannot hold the benchmark up.
void settle()
{
    for (int pass = 0; pass < 20 && RunLoop::main().runOnce(0.001); ++pass) {
    }
}

// The table loaded from markup, bound and shown in a window.
struct LoadedTable {
    // Filled before the constructor body runs, which hands it to the loader by name.
    Ref<OVDisplayGroup> group = rowGroup();
    Ref<GSMarkupCarrier> carrier;
    Ref<Window> window;
    Ref<ScrollView> scrollView;
    // A plain pointer to an object made by the loader, with `carrier` and the scroll view held
    // beside it.
    GSTableView* table = nullptr;
    Ref<BitmapImageRep> image;

    LoadedTable()
    {
        std::string columns;
        std::string connectors;
        for (const char* key : columnKeys) {
            columns += std::string("<tableColumn id=\"") + key + "\" identifier=\"" + key + "\" title=\"" + key + "\" width=\"150\"/>";
            connectors += std::string("<tableColumnConnector source=\"") + key + "\" target=\"rows\" key=\"" + key + "\"/>";
        }
        const std::string markup = "<gsmarkup><objects><tableView id=\"table\" sortOrderingsModifiable=\"yes\">" + columns
            + "</tableView></objects><connectors>" + connectors + "</connectors></gsmarkup>";
        auto names = MutableDictionary::dictionary();
        // The name must equal the target written in the connectors above, since that is how they
        // find the group.
        names->setObjectForKey(group.get(), "rows");
        carrier = loadGSMarkupFromStringTable(*String::withUTF8(markup), nullptr, names.get());
        table = as<GSTableView>(carrier->platformObjectForKey(String::withUTF8("table").get()));
        // Room for the header and 30 rows of 19 points, 570 in all.
        const double height = TableHeaderView::Height + visibleRows * rowStride;
        window = make<Window>(makeRect(100, 100, tableWidth, height), TitledWindowMask);
        scrollView = make<ScrollView>(window->contentView()->bounds());
        scrollView->setDocumentView(table);
        window->contentView()->addSubview(*scrollView);
        window->makeKeyAndOrderFront(nullptr);
        // Pending work is done here, before the visible area is read for the image and before
        // timing starts.
        settle();
        // Made once and drawn into again by each repaint, so creating the image is not part of the
        // timings.
        image = table->bitmapImageRepForCachingDisplayInRect(scrollView->documentVisibleRect());
    }
    ~LoadedTable()
    {
        // The carrier is shut down while window, table and group still exist; the members
        // themselves are released only after this body.
        carrier->shutdown();
        window->close();
        settle();
    }

    void repaint() { table->cacheDisplayInRect(scrollView->documentVisibleRect(), *image); }
};

void BM_MarkupTableRepaint(benchmark::State& state)
{
    ensureOffscreenApplication();
    LoadedTable loaded;
    for (auto _ : state)
        loaded.repaint();
    // Reports the row count beside the time, which shows whether the binding delivered all 10,000
    // rows.
    state.counters["rows"] = static_cast<double>(loaded.table->numberOfRows());
}

void BM_MarkupTableSortChange(benchmark::State& state)
{
    ensureOffscreenApplication();
    LoadedTable loaded;
    for (auto _ : state) {
        // Column 1 holds the scrambled codes. Each click starts from the ordering the one before
        // it left.
        loaded.table->headerClickedInColumn(1);
        // Whatever the click left to the run loop is done before the repaint and so counts in the
        // time.
        settle();
        loaded.repaint();
    }
}

// The anchor: the visible rows' texts drawn at their cells' places into an image of the size.
void BM_VisibleTextsDrawnStraight(benchmark::State& state)
{
    ensureOffscreenApplication();
    LoadedTable loaded;
    // The strings and points are prepared outside the loop, so only the drawing and its context
    // are timed.
    std::vector<std::pair<Ref<String>, Point>> texts;
    for (long row = 0; row < visibleRows; ++row) {
        // Rows 0 to 29 in order of creation, as the group was given them.
        const std::string values[] = {rowName(row), rowCode(row), std::to_string(row % 13)};
        for (int column = 0; column < 3; ++column)
            texts.emplace_back(String::withUTF8(values[column]), makePoint(column * 150.0 + 2, row * rowStride + 1));
    }
    for (auto _ : state) {
        Ref<GraphicsContext> context = GraphicsContext::graphicsContextWithBitmapImageRep(*loaded.image);
        {
            // The inner block ends this object's life before the flush, so the context is no
            // longer current by then.
            CurrentGraphicsContext current(*context);
            for (const auto& [string, point] : texts)
                drawAtPoint(*string, point, nullptr);
        }
        context->flushGraphics();
    }
}

} // namespace

BENCHMARK(BM_MarkupTableRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarkupTableSortChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VisibleTextsDrawnStraight)->Unit(benchmark::kMillisecond);
