// The calendar drawn offscreen into a bitmap with a recording data source: what lands in the
// pixels and in the hit-test memory of the drawing.

#include "Quarivo/tests/CalendarViewTestSupport.h"
#include "Quarivo/tests/FormViewsTestSupport.h"

#include "Entavo/Identities/OVObjectID.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Quarivo/FormViews/SRCalendarView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using Rgb = std::array<unsigned, 3>;

// The calendar's picture, addressed as drawing sees it: x from the left, y from the bottom.
class CalendarPicture {
public:
    // Draws the view once, on construction, at its size in whole pixels; later changes to the view
    // do not show. Antialiasing is off so that the edges of lines and fills leave no blended
    // pixels, which the tests for white and for pure red rely on. Because drawing also fills the
    // view's lists of cell and entry paths, the tests make the picture before they read those
    // lists.
    explicit CalendarPicture(SRCalendarView& view)
        : width_(static_cast<int>(view.bounds().size.width)), height_(static_cast<int>(view.bounds().size.height))
    {
        bitmap_ = BitmapImageRep::imageRepWithPixelsWide(width_, height_, false);
        Ref<GraphicsContext> context = GraphicsContext::graphicsContextWithBitmapImageRep(*bitmap_);
        context->setShouldAntialias(false);
        {
            // The context is the current one only for this block, and the flush after it comes
            // before any pixel is read.
            CurrentGraphicsContext current(*context);
            view.drawRect(view.bounds());
        }
        context->flushGraphics();
    }

    Rgb at(int x, int y) const
    {
        unsigned samples[3] = {};
        // Rows of the bitmap count from the top, so y is turned over: in a picture 545 high, y 0
        // is row 544 and y 544 is row 0. The coordinates are not checked here; a caller must stay
        // inside the picture.
        bitmap_->getPixel(samples, static_cast<size_t>(x), static_cast<size_t>(height_ - 1 - y));
        return {samples[0], samples[1], samples[2]};
    }
    static bool isWhite(Rgb pixel) { return pixel == Rgb {255, 255, 255}; }
    // Judged by the brightest channel, so black text counts while pure red, at 255, and the light
    // grey of other months' days do not.
    static bool isDark(Rgb pixel) { return std::max({pixel[0], pixel[1], pixel[2]}) < 100; }

    // Whether some pixel of the box (inclusive) passes the test.
    template <class Test>
    bool any(int minX, int minY, int maxX, int maxY, Test test) const
    {
        // The box is cut to the picture, so a caller may name one that reaches over the edge. A
        // box with nothing left in it gives false.
        for (int y = std::max(minY, 0); y <= std::min(maxY, height_ - 1); ++y) {
            for (int x = std::max(minX, 0); x <= std::min(maxX, width_ - 1); ++x) {
                if (test(at(x, y)))
                    return true;
            }
        }
        return false;
    }
    // The centres of the runs of non-white pixels up the column between the two heights.
    std::vector<double> runsUpColumn(int x, int fromY, int toY) const
    {
        // The loop goes one step beyond toY, where ink is false without a pixel being read, so a
        // run that touches the upper end is still closed. A run over y 10 and 11 ends at y 12 and
        // gives (10 + 12 - 1) / 2 = 10.5. The centres come in order from the bottom up.
        std::vector<double> centres;
        int runStart = -1;
        for (int y = fromY; y <= toY + 1; ++y) {
            const bool ink = y <= toY && !isWhite(at(x, y));
            if (ink && runStart < 0)
                runStart = y;
            if (!ink && runStart >= 0) {
                centres.push_back((runStart + y - 1) / 2.0);
                runStart = -1;
            }
        }
        return centres;
    }
    // The leftmost and rightmost x of non-white pixels in the box; {-1, -1} for none.
    std::pair<int, int> inkSpan(int minX, int minY, int maxX, int maxY) const
    {
        // Each column of pixels is left at its first ink: the first such column sets the left end,
        // and every later one moves the right end. Gaps between letters therefore do not end the
        // span.
        std::pair<int, int> span {-1, -1};
        for (int x = minX; x <= maxX; ++x) {
            for (int y = minY; y <= maxY; ++y) {
                if (isWhite(at(x, y)))
                    continue;
                if (span.first < 0)
                    span.first = x;
                span.second = x;
                break;
            }
        }
        return span;
    }

private:
    int width_;
    int height_;
    Ref<BitmapImageRep> bitmap_;
};

// The tests measure text with these attributes to work out expected sizes, so they have to agree
// with the fonts the calendar draws with: 10 points for entries, 12 for weekday names.
Ref<Dictionary> a10() { return systemFontAttributes(10); }
Ref<Dictionary> a12() { return systemFontAttributes(12); }

double a10Height(const std::string& text) { return sizeWithAttributes(*String::withUTF8(text), a10().get()).height; }

class CalendarDrawing : public ::testing::Test {
protected:
    void SetUp() override { ensureQuarivo(); }

    // The view is configured but not drawn; its lists of paths stay empty until a CalendarPicture
    // is made of it.
    Ref<SRCalendarView> calendar(double width, double height, int mode)
    {
        auto view = make<SRCalendarView>(makeRect(0, 0, width, height));
        view->setDataSource(source.get());
        view->setMode(mode);
        return view;
    }

    Ref<RecordingCalendarSource> source = make<RecordingCalendarSource>();
};

TEST_F(CalendarDrawing, TheHourRangeDrawsOneLabelledLinePerHourOfAValidRangeAndSevenToTwentyOneOtherwise)
{
    struct Case {
        const char* range;
        int start;
        int stop;
    };
    // After two valid ranges, the second being the widest, come an empty one, a reversed one, one
    // that is no range, one that ends after 24 and none at all. These five all have to fall back
    // to 7 to 21.
    const std::vector<Case> cases {
        {"8-18", 8, 18}, {"0-24", 0, 24}, {"10-10", 7, 21}, {"21-7", 7, 21}, {"x", 7, 21}, {"5-25", 7, 21}, {nullptr, 7, 21},
    };
    source->current = localDate(2007, 4, 11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range ? c.range : "(none)");
        // The range is set before the view is made, and anew for each case.
        CalendarHourRange range(c.range);
        Ref<SRCalendarView> view = calendar(700, 545, SRCalendarView::WeekMode);
        EXPECT_EQ(view->startHour(), c.start);
        EXPECT_EQ(view->stopHour(), c.stop);
        CalendarPicture picture(*view);

        // Grid top 500, cells 498 high below a 25-point header without all-day lines.
        const double step = (498.0 - 25) / (c.stop - c.start);
        // At x 350 the column runs through the middle of the fourth day, clear of the rules
        // between days and of the labels at the left. The lines lie between y 476 and y 3, inside
        // the heights searched.
        const std::vector<double> lines = picture.runsUpColumn(350, 1, 495);
        // One line more than there are hours, as both ends are drawn: 8-18 has 11.
        ASSERT_EQ(lines.size(), static_cast<size_t>(c.stop - c.start + 1));
        for (int hour = c.start; hour <= c.stop; ++hour) {
            const double y = 500 + 1 - 25 - (hour - c.start) * step;
            // The lines found run upwards while the hours run down the page, so the index is
            // reversed. For 8-18, hour 8 is lines[10] at y 476 and hour 18 is lines[0] at y 3.
            EXPECT_NEAR(lines[lines.size() - 1 - (hour - c.start)], y, 1.0) << hour << ":00";
            // Starts above the line itself, so that its own pixels are not taken for the label:
            // for y 428.7 the search begins at 430.
            const int labelBottom = static_cast<int>(std::ceil(y)) + 1;
            EXPECT_TRUE(picture.any(1, labelBottom, 40, labelBottom + 9, CalendarPicture::isDark)) << "label of " << hour;
            // The labels belong to the first column alone; the same strip in the other six has to
            // be free of dark pixels.
            for (int column = 1; column < 7; ++column) {
                EXPECT_FALSE(picture.any(column * 100 + 1, labelBottom, column * 100 + 40, labelBottom + 9, CalendarPicture::isDark))
                    << "label of " << hour << " in column " << column;
            }
        }
    }
}

TEST_F(CalendarDrawing, AMonthStartsOnTheSundayOnOrBeforeItsFirstAndGreysTheDaysOfOtherMonths)
{
    struct Case {
        Ref<Date> current;
        Ref<Date> firstCell;
        Ref<Date> lastCell;
        int greyDays;
        size_t cells;
    };
    // The number of weeks follows from the days before the first plus the length of the month:
    // April 0 + 30 fits into 35 cells, whereas September 6 + 30 and January 5 + 31 both make 36
    // and take 42. The grey days counted are those before the first of the month, all in the first
    // row.
    const std::vector<Case> cases {
        // April 2007 starts on a Sunday and fills five weeks; September 2007 starts on a Saturday
        // and January 2027 on a Friday, and their last days need a sixth week.
        {localDate(2007, 4, 20, 15, 30), localDate(2007, 4, 1), localDate(2007, 5, 5), 0, 35},
        {localDate(2007, 9, 15), localDate(2007, 8, 26), localDate(2007, 10, 6), 6, 42},
        {localDate(2027, 1, 31), localDate(2026, 12, 27), localDate(2027, 2, 6), 5, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(dayKey(*c.current));
        source->current = c.current;
        Ref<SRCalendarView> view = calendar(700, 545, SRCalendarView::MonthMode);
        EXPECT_EQ(dayKey(*view->dateToStartWith()), dayKey(*c.firstCell));
        EXPECT_EQ(dayKey(*view->dateToEndWith()), dayKey(*c.lastCell));
        CalendarPicture picture(*view);

        const auto& cells = view->cellBezierPaths();
        ASSERT_EQ(cells.size(), c.cells);
        EXPECT_EQ(dayKey(*cells.front().date), dayKey(*c.firstCell));
        EXPECT_EQ(dayKey(*cells.back().date), dayKey(*c.lastCell));
        // The first case has a current time of 15:30, so this shows that the time of day is not
        // carried into the cells.
        EXPECT_EQ(cells.front().date->hourOfDay(), 0);
        // The first row's day numbers, top right in each cell under the grid top at 500.
        for (int column = 0; column < 7; ++column) {
            const int right = (column + 1) * 100 - 2;
            const bool dark = picture.any(right - 20, 480, right, 499, CalendarPicture::isDark);
            // Two looks at the same spot tell three states apart: no ink means no number at all,
            // ink that is not dark is a day of another month, and dark ink is a day of the month
            // shown.
            const bool ink = picture.any(right - 20, 480, right, 499, [](Rgb p) { return !CalendarPicture::isWhite(p); });
            EXPECT_TRUE(ink) << "column " << column;
            EXPECT_EQ(dark, column >= c.greyDays) << "column " << column;
        }
    }
}

TEST_F(CalendarDrawing, TimedEntriesStandAtTheirHoursAndAreAtLeastAsHighAsTheirText)
{
    CalendarHourRange range("7-21");
    source->current = localDate(2007, 4, 11);
    const std::string allDayText = "Holiday";
    // "Meeting" has no end, "Late" starts after the last hour shown and ends on the next day,
    // "Lunch" is an ordinary entry with a half hour, and "Untracked" has no identifier.
    source->setLines("2007-04-10",
        {
            calendarLine("Meeting", localDate(2007, 4, 10, 9, 0), nullptr, calendarEntryID(1)),
            calendarLine("Late", localDate(2007, 4, 10, 23, 0), localDate(2007, 4, 11, 1, 0), calendarEntryID(2)),
            calendarLine("Lunch", localDate(2007, 4, 10, 10, 0), localDate(2007, 4, 10, 12, 30), calendarEntryID(3)),
            calendarLine("Untracked", localDate(2007, 4, 10, 14, 0), localDate(2007, 4, 10, 15, 0)),
        });
    // A line without start and end is an all-day one. It stands on another day than the timed
    // entries, yet pushes them down too, because the space for all-day lines is common to the
    // whole week.
    source->setLines("2007-04-12", {calendarLine(allDayText, nullptr, nullptr, calendarEntryID(4))});
    Ref<SRCalendarView> view = calendar(700, 545, SRCalendarView::WeekMode);
    CalendarPicture picture(*view);

    // The 25 points of the header and one line of text come off the height before it is shared
    // among the 14 hours from 7 to 21.
    const double allDay = a10Height(allDayText) + 25;
    const double step = (498 - allDay) / 14;
    struct Expected {
        uint32_t key;
        double x;
        double top;
        double height;
    };
    // The week starts on Sunday the 8th, so the 10th is column 2 and the 12th column 4, each inset
    // by 3 points on both sides: x 203 and 403, width 94. "Lunch" begins 3 hours after 7 and lasts
    // 2.5. "Meeting" gets one hour for want of an end. "Late" ends at an earlier hour than it
    // starts and falls back to the height of its text; at 16 steps down a grid of 14 it lies below
    // the view but is still remembered.
    const std::vector<Expected> expected {
        {1, 203, 501 - (2 * step + allDay), step},
        {2, 203, 501 - (16 * step + allDay), a10Height("Late")},
        {3, 203, 501 - (3 * step + allDay), 2.5 * step},
        {4, 403, 501 - 25, a10Height(allDayText)},
    };
    const auto& entries = view->eventBezierPaths();
    // Five lines were given and four are remembered, since "Untracked" has nothing to hand back
    // for a click.
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        const Rect rect = entries[i].path->bounds();
        EXPECT_TRUE(isEqual(entries[i].representedObject, calendarEntryID(expected[i].key)));
        EXPECT_NEAR(rect.origin.x, expected[i].x, 1e-9);
        EXPECT_NEAR(rect.size.width, 94, 1e-9);
        EXPECT_NEAR(rect.origin.y + rect.size.height, expected[i].top, 1e-9);
        EXPECT_NEAR(rect.size.height, expected[i].height, 1e-9);
    }
    // A timed entry is filled; the untracked one too, though it is not clickable.
    const Rect meeting = entries[0].path->bounds();
    // The probe is near the lower right of the entry, away from the start of its text, so that it
    // meets the fill and not a letter.
    EXPECT_FALSE(CalendarPicture::isWhite(picture.at(static_cast<int>(meeting.origin.x + 80), static_cast<int>(meeting.origin.y + 3))));
    // From 14:00 to 15:00 the middle is 14:30, which is 7.5 hours after 7. The x of 283 is again
    // 80 points into the entry.
    const double untrackedMiddle = 501 - (7.5 * step + allDay);
    EXPECT_FALSE(CalendarPicture::isWhite(picture.at(283, static_cast<int>(untrackedMiddle))));
    EXPECT_EQ(view->representedObjectAtLocation(makePoint(283, untrackedMiddle)), nullptr);
}

TEST_F(CalendarDrawing, ANarrowCalendarAbbreviatesEveryWeekdayName)
{
    source->current = localDate(2007, 4, 11);
    std::array<double, 7> abbreviated {};
    for (int column = 0; column < 7; ++column) {
        // 8 April 2007 is a Sunday, so adding the column gives the weekday of that column.
        Ref<String> name = localDate(2007, 4, 8 + column)->descriptionWithCalendarFormat(*"%a"_s);
        abbreviated[column] = sizeWithAttributes(*name, a12().get()).width;
    }
    const double sundayWidth = sizeWithAttributes(*localDate(2007, 4, 8)->descriptionWithCalendarFormat(*"%A"_s), a12().get()).width;
    // Column widths just under and at the width that leaves 20 points on each side of "Sunday".
    const double narrowColumn = std::floor(sundayWidth + 39);
    const double wideColumn = std::ceil(sundayWidth + 40);
    for (const double columnWidth : {narrowColumn, wideColumn}) {
        SCOPED_TRACE(columnWidth);
        const bool narrow = columnWidth == narrowColumn;
        Ref<SRCalendarView> view = calendar(7 * columnWidth, 300, SRCalendarView::MonthMode);
        CalendarPicture picture(*view);
        for (int column = 0; column < 7; ++column) {
            // One pixel is left out on each side so that a rule between the columns does not count
            // as part of the name.
            const int left = static_cast<int>(std::ceil(column * columnWidth)) + 1;
            const int right = static_cast<int>(std::floor((column + 1) * columnWidth)) - 1;
            // The grid begins 45 points below the top, here at y 255; the band searched lies just
            // above it, where the names stand.
            const auto [first, last] = picture.inkSpan(left, 257, right, 268);
            // Must come before the widths: an empty band gives {-1, -1}, which would pass for a
            // name one pixel wide.
            ASSERT_GE(first, 0) << "column " << column;
            if (narrow)
                EXPECT_LE(last - first + 1, abbreviated[column] + 1) << "column " << column;
            else
                EXPECT_GT(last - first + 1, abbreviated[column] + 1) << "column " << column;
        }
    }
}

TEST_F(CalendarDrawing, MonthLinesThatDoNotFitTheirCellAreNeitherDrawnNorClickable)
{
    // The grid opens on 26 January, so the 12th is cell 17, which is 2 * 7 + 3.
    source->current = localDate(2003, 2, 15);
    std::vector<Ref<Dictionary>> lines;
    const std::string longText = "Quarterly planning meeting";
    lines.push_back(calendarLine(longText, nullptr, nullptr, calendarEntryID(100)));
    // The identifiers 1 to 30 follow the order of the lines, so that an entry's place in the list
    // can be checked against its identifier below. The long line before them has 100 and cannot be
    // confused with them.
    for (uint32_t k = 1; k <= 30; ++k)
        lines.push_back(calendarLine("Call " + std::to_string(k), nullptr, nullptr, calendarEntryID(k), nullptr, k == 1));
    source->setLines("2003-02-12", lines);
    Ref<SRCalendarView> view = calendar(700, 545, SRCalendarView::MonthMode);
    CalendarPicture picture(*view);

    // 12 February is in row 2, column 3: its cell runs from y 201, 98 points high, in a row of
    // 100; lines start 13 points below the row's top and wrap at 94 points.
    const double lineHeight = a10Height("\u2022 Call 1");
    const double longWidth = sizeWithAttributes(*String::withUTF8("\u2022 " + longText), a10().get()).width;
    // This and the later check on the number of fitting lines guard the ground of the test: with a
    // font in which the long text did not wrap, or all 30 lines fitted, the rest would prove
    // nothing.
    ASSERT_GT(longWidth, 94);
    const double wrapped = lineHeight * std::ceil(longWidth / 94);
    const auto fitting = static_cast<size_t>(std::floor((100 - 13 - wrapped) / lineHeight));
    ASSERT_LT(fitting, 30u);
    const auto& entries = view->eventBezierPaths();
    // The one added is the long line, which comes first.
    ASSERT_EQ(entries.size(), fitting + 1);
    EXPECT_TRUE(isEqual(entries[0].representedObject, calendarEntryID(100)));
    EXPECT_NEAR(entries[0].path->bounds().size.height, wrapped, 1e-9);
    for (size_t i = 1; i < entries.size(); ++i) {
        EXPECT_TRUE(isEqual(entries[i].representedObject, calendarEntryID(static_cast<uint32_t>(i))));
        EXPECT_GE(entries[i].path->bounds().origin.y, 201 - 1e-9);
    }
    // Below the last line drawn the cell stays empty: the next line would have crossed its bottom.
    const int lastBottom = static_cast<int>(std::floor(entries.back().path->bounds().origin.y));
    EXPECT_FALSE(picture.any(303, 202, 398, lastBottom - 1, CalendarPicture::isDark));
    EXPECT_TRUE(picture.any(303, lastBottom, 398, lastBottom + static_cast<int>(lineHeight), CalendarPicture::isDark));
}

TEST_F(CalendarDrawing, EveryDrawingAsksOnceForEachMonthDayAndTwiceForEachWeekDayAtMidnight)
{
    struct Case {
        int mode;
        size_t questions;
        const char* first;
        const char* last;
    };
    // The month has 5 weeks of 7 days, and the week asks 7 days twice, making 14. Mode 2 is
    // neither of the two: nothing is asked, no start date is given and no cell is remembered.
    const std::vector<Case> cases {
        {SRCalendarView::MonthMode, 35, "2003-01-26 00:00", "2003-03-01 00:00"},
        {SRCalendarView::WeekMode, 14, "2003-02-09 00:00", "2003-02-15 00:00"},
        {2, 0, nullptr, nullptr},
    };
    // The time of 18:45 is there to show that the questions are asked for midnight all the same.
    source->current = localDate(2003, 2, 12, 18, 45);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The source is shared by the cases, so the days asked in the previous one have to be
        // cleared.
        source->askedDays.clear();
        Ref<SRCalendarView> view = calendar(700, 545, c.mode);
        CalendarPicture picture(*view);
        ASSERT_EQ(source->askedDays.size(), c.questions);
        if (!c.questions) {
            EXPECT_EQ(view->dateToStartWith(), nullptr);
            EXPECT_TRUE(view->cellBezierPaths().empty());
            continue;
        }
        EXPECT_EQ(source->askedDays.front(), c.first);
        EXPECT_EQ(source->askedDays.back(), c.last);
        // The set folds repeated questions, so the week's 14 come down to 7 while the month's 35
        // stay as they are.
        const std::set<std::string> distinct(source->askedDays.begin(), source->askedDays.end());
        EXPECT_EQ(distinct.size(), c.mode == SRCalendarView::MonthMode ? 35u : 7u);
        for (const std::string& day : source->askedDays)
            EXPECT_EQ(day.substr(11), "00:00");
    }
}

TEST_F(CalendarDrawing, ADayWithABackgroundIsFilledWholeOrByTheHalfItNames)
{
    source->current = localDate(2003, 2, 15);
    auto red = Color::redColor();
    // Gives the day a red background and no lines. The flag for a half is added to a mutable copy
    // of the day's dictionary, which then replaces the original in the source.
    auto day = [&](const char* key, const char* half) {
        source->setLines(key, {}, red.get());
        if (half) {
            auto dic = MutableDictionary::withDictionary(*source->days[key]);
            dic->setObjectForKey("YES"_s.get(), half);
            source->days[key] = dic;
        }
    };
    // Row 2 (cells from y 201 to 299): 11, 12 and 13 February.
    day("2003-02-11", nullptr);
    day("2003-02-12", "leftHalf");
    day("2003-02-13", "rightHalf");
    Ref<SRCalendarView> view = calendar(700, 545, SRCalendarView::MonthMode);
    CalendarPicture picture(*view);
    // The comparison is exact, which works because the picture is drawn without antialiasing.
    const Rgb redPixel {255, 0, 0};
    struct Probe {
        int x;
        int y;
        bool red;
    };
    // The columns for the 11th to the 13th begin at x 200, 300 and 400. Each half is probed in two
    // opposite corners, one that has to be red and one that must not be, so a cell filled whole
    // would fail.
    const std::vector<Probe> probes {
        {210, 210, true}, {290, 210, true}, // whole cell: lower left and lower right
        {310, 290, true}, {390, 210, false}, // upper-left half
        {410, 290, false}, {490, 210, true}, // lower-right half
    };
    for (const Probe& p : probes)
        EXPECT_EQ(picture.at(p.x, p.y) == redPixel, p.red) << p.x << ", " << p.y;
}

TEST_F(CalendarDrawing, AFormMakesTheCalendarFromAnImageViewTagThatNamesIt)
{
    Ref<GSMarkupCarrier> carrier = loadGSMarkupFromString(
        *"<markup><objects><imageView id=\"calendar\" instanceOf=\"SRCalendarView\" width=\"700\" height=\"545\"/></objects></markup>"_s,
        nullptr);
    ASSERT_NE(carrier, nullptr);
    // The key is the id of the tag, and the cast succeeds only if the object was made from the
    // class named by instanceOf and not as a plain image view.
    auto* view = as<SRCalendarView>(carrier->platformObjectForKey(&*"calendar"_s));
    ASSERT_NE(view, nullptr);
    // The size is set outright before drawing, since the picture takes its dimensions from the
    // bounds of the view.
    view->setFrameSize(Size {700, 545});
    view->setDataSource(source.get());
    source->current = localDate(2003, 2, 15);
    CalendarPicture picture(*view);
    // No mode has been set on this view, so the 35 cells of February 2003 also show that a
    // calendar made from markup starts out showing a month.
    EXPECT_EQ(view->cellBezierPaths().size(), 35u);
    carrier->shutdown();
}

} // namespace
