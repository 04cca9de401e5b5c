// The calendar drawn offscreen into one 1,050 by 745 image: a month of 20 lines per day and a week
// of 50 timed entries (goal: at most 16 ms each), and hit tests among the entry paths of a
// month of 29 clickable lines per day (1,015) in a tall view. The anchor draws the month's texts with a
// plain loop into the same image.

#include "Appterra/Desktop/bench/DesktopBenchSupport.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Quarivo/FormViews/SRCalendarView.h"
#include "Quarivo/FormViews/SRCalendarViewDataSourceProtocol.h"

#include <map>
#include <string>
#include <vector>

namespace {

constexpr double viewWidth = 1050;
constexpr double viewHeight = 745;

// Day dictionaries made once, answered by "YYYY-MM-DD".
class PreparedCalendarSource : public Object, public SRCalendarViewDataSourceProtocol {
    OBJECT_CLASS(PreparedCalendarSource)
public:
    // Fixed, so every run draws the same dates: 15 September 2007 lies both in the range of
    // monthSource and in the week of weekSource.
    Ref<Date> current = Date::dateWithYear(2007, 9, 15, 0, 0, 0, nullptr);
    std::map<std::string, Ref<Dictionary>> days;

    Ref<Date> currentDate() override { return current; }
    Ref<Dictionary> cellDicForDate(Date* date) override
    {
        // Must use the same format as addDay, or no day would be found. The zeros count: 5
        // September is 2007-09-05.
        auto found = days.find(date->descriptionWithCalendarFormat(*"%Y-%m-%d"_s)->utf8());
        return found == days.end() ? nullptr : found->second;
    }
};

std::string benchLineText(int day, int line) { return "10:" + std::to_string(10 + line) + " Visit customer " + std::to_string(day * 100 + line); }

Ref<Dictionary> benchLine(const std::string& text, Date* from, Date* to, uint32_t key)
{
    auto line = MutableDictionary::dictionary();
    line->setObjectForKey(String::withUTF8(text).get(), "text");
    // Drops the first six characters, the five of the time and the space after it: "10:17 Visit
    // customer 307" becomes "Visit customer 307".
    line->setObjectForKey(String::withUTF8(text.substr(6)).get(), "textWithOutTimePrefix");
    line->setObjectForKey(OVObjectID::objectIDWithIdentifier(1, key).get(), "representedObject");
    line->setObjectForKey(Color::blueColor().get(), "NSColor");
    // Untimed lines have neither time key, rather than a null value under it.
    if (from)
        line->setObjectForKey(from, "fromTime");
    if (to)
        line->setObjectForKey(to, "toTime");
    return line;
}

void addDay(PreparedCalendarSource& source, const Date& day, Array::Elements lines)
{
    auto dic = MutableDictionary::dictionary();
    dic->setObjectForKey(Array::withElements(std::move(lines)).get(), "lineDics");
    source.days[day.descriptionWithCalendarFormat(*"%Y-%m-%d"_s)->utf8()] = dic;
}

// 26 August to 29 September 2007 (the month of September), the lines of each day untimed.
Ref<PreparedCalendarSource> monthSource(int linesPerDay)
{
    auto source = make<PreparedCalendarSource>();
    Ref<Date> first = Date::dateWithYear(2007, 8, 26, 0, 0, 0, nullptr);
    // Five full weeks from a Sunday: 20 lines a day make 700 entries and 29 make 1,015. The keys
    // day * 100 + line stay distinct as long as a day has fewer than 100 lines.
    for (int day = 0; day < 35; ++day) {
        Array::Elements lines;
        for (int line = 0; line < linesPerDay; ++line)
            lines.push_back(benchLine(benchLineText(day, line), nullptr, nullptr, static_cast<uint32_t>(day * 100 + line)));
        addDay(*source, *first->dateByAddingYears(0, 0, day, 0, 0, 0), std::move(lines));
    }
    return source;
}

// The week of 9 to 15 September 2007 with 50 timed entries of 45 minutes spread over its days.
Ref<PreparedCalendarSource> weekSource()
{
    auto source = make<PreparedCalendarSource>();
    Ref<Date> sunday = Date::dateWithYear(2007, 9, 9, 0, 0, 0, nullptr);
    std::vector<Array::Elements> days(7);
    for (int entry = 0; entry < 50; ++entry) {
        const int day = entry % 7;
        // The entries go round the days, and each round starts two hours later. Entry 48 falls on
        // day 6 at 7 + 6 * 2 = 19:00, and entry 49 is back on Sunday at 21:00. At 45 minutes each,
        // entries of one day never overlap.
        Ref<Date> from = sunday->dateByAddingYears(0, 0, day, 7 + entry / 7 * 2, 0, 0);
        Ref<Date> to = from->dateByAddingYears(0, 0, 0, 0, 45, 0);
        days[day].push_back(benchLine(benchLineText(day, entry), from.get(), to.get(), static_cast<uint32_t>(entry)));
    }
    for (int day = 0; day < 7; ++day)
        addDay(*source, *sunday->dateByAddingYears(0, 0, day, 0, 0, 0), std::move(days[day]));
    return source;
}

// The order of the members matters: they are initialized as declared, and the context is made from
// the bitmap.
struct BenchCanvas {
    Ref<BitmapImageRep> bitmap = BitmapImageRep::imageRepWithPixelsWide(static_cast<size_t>(viewWidth), static_cast<size_t>(viewHeight), false);
    Ref<GraphicsContext> context = GraphicsContext::graphicsContextWithBitmapImageRep(*bitmap);
};

// View, image and context are made before the loop, so only drawRect is timed. The source is
// passed to the view as a plain pointer, and the calling benchmark holds it until this returns.
void drawCalendar(benchmark::State& state, PreparedCalendarSource& source, int mode)
{
    ensureOffscreenApplication();
    auto view = make<SRCalendarView>(makeRect(0, 0, viewWidth, viewHeight));
    view->setDataSource(&source);
    view->setMode(mode);
    BenchCanvas canvas;
    // Declared after the canvas and therefore destroyed before it, so the context is still there
    // when this ends.
    CurrentGraphicsContext current(*canvas.context);
    for (auto _ : state)
        view->drawRect(view->bounds());
    // Read after the loop, so it reports the paths the view holds once it has been drawn.
    state.counters["entries"] = static_cast<double>(view->eventBezierPaths().size());
}

void BM_CalendarMonthOf20LinesPerDay(benchmark::State& state)
{
    Ref<PreparedCalendarSource> source = monthSource(20);
    drawCalendar(state, *source, SRCalendarView::MonthMode);
}

void BM_CalendarWeekOf50TimedEntries(benchmark::State& state)
{
    Ref<PreparedCalendarSource> source = weekSource();
    drawCalendar(state, *source, SRCalendarView::WeekMode);
}

// Every point of a 10 by 10 raster over the view asked once per iteration.
void BM_CalendarHitTestAmong1000Entries(benchmark::State& state)
{
    ensureOffscreenApplication();
    Ref<PreparedCalendarSource> source = monthSource(29);
    auto view = make<SRCalendarView>(makeRect(0, 0, viewWidth, 5000));
    view->setDataSource(source.get());
    auto bitmap = BitmapImageRep::imageRepWithPixelsWide(static_cast<size_t>(viewWidth), 5000, false);
    Ref<GraphicsContext> context = GraphicsContext::graphicsContextWithBitmapImageRep(*bitmap);
    {
        CurrentGraphicsContext current(*context);
        // One draw before the timing starts, so the loop below measures lookups alone; the block
        // also ends the current context before then.
        view->drawRect(view->bounds());
    }
    long found = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) {
            for (int j = 0; j < 10; ++j) {
                // Steps of 105 across and 490 up, from (15, 30) to (960, 4440), keep all 100
                // points inside the view of 1,050 by 5,000.
                if (view->representedObjectAtLocation(makePoint(15 + i * viewWidth / 10, 30 + j * 4900 / 10)))
                    ++found;
            }
        }
    }
    // Uses the count, so the compiler cannot drop the lookups as having no effect.
    benchmark::DoNotOptimize(found);
    state.counters["entries"] = static_cast<double>(view->eventBezierPaths().size());
    state.counters["points"] = 100;
}

// The anchor: the month's 700 line texts drawn at their places with a plain loop, same image.
void BM_MonthTextsDrawnStraight(benchmark::State& state)
{
    ensureOffscreenApplication();
    Ref<Dictionary> attributes = Dictionary::withEntries({{String::withUTF8(FontAttributeName), Font::systemFontOfSize(10)}});
    std::vector<Ref<String>> texts;
    for (int day = 0; day < 35; ++day) {
        // Texts are stored day by day, 20 to a day, which lets the drawing loop get day and line
        // back from the index alone.
        for (int line = 0; line < 20; ++line)
            texts.push_back(String::withUTF8("\u2022 " + benchLineText(day, line)));
    }
    BenchCanvas canvas;
    CurrentGraphicsContext current(*canvas.context);
    const double columnWidth = viewWidth / 7;
    // 45 points are kept free at the top, leaving (745 - 45) / 5 = 140 for each week; a column is
    // 1050 / 7 = 150 wide.
    const double rowHeight = (viewHeight - 45) / 5;
    for (auto _ : state) {
        for (size_t index = 0; index < texts.size(); ++index) {
            const size_t day = index / 20;
            const double x = static_cast<double>(day % 7) * columnWidth + 3;
            const double y = viewHeight - 45 - static_cast<double>(day / 7) * rowHeight - 13 - static_cast<double>(index % 20) * 12;
            drawAtPoint(*texts[index], makePoint(x, y), attributes.get());
        }
    }
}

} // namespace

DEFINE_CLASS(PreparedCalendarSource, Object, c.adopts<SRCalendarViewDataSourceProtocol>(););

BENCHMARK(BM_CalendarMonthOf20LinesPerDay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalendarWeekOf50TimedEntries)->Unit(benchmark::kMillisecond);
// The reported time is for one iteration, which is 100 lookups and not a single one.
BENCHMARK(BM_CalendarHitTestAmong1000Entries)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MonthTextsDrawnStraight)->Unit(benchmark::kMillisecond);
