// Drawing of the calendar: frame, title, grid and weekday names, then the days of a week or a
// month. Every drawing starts the hit-test memory afresh and records each day cell and each
// clickable entry as it is drawn.

#include "Quarivo/FormViews/SRCalendarView.h"

#include "Baserik/Dates/SRCalendarDateExtension.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Quarivo/FormViews/SRCalendarDayDictionary.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace {

Ref<Dictionary> calendarTextAttributes(Font& font, const Color* color)
{
    auto attributes = MutableDictionary::dictionary();
    attributes->setObjectForKey(&font, Key::named(FontAttributeName));
    if (color)
        attributes->setObjectForKey(const_cast<Color*>(color), Key::named(ForegroundColorAttributeName));
    return attributes;
}

// The text attributes of one drawing: the system font at 12 (A12) and 10 (A10) points.
struct CalendarTexts {
    Ref<Dictionary> a12 = calendarTextAttributes(*Font::systemFontOfSize(12), nullptr);
    Ref<Dictionary> a10 = calendarTextAttributes(*Font::systemFontOfSize(10), nullptr);
};

// How many lines a text of that width takes when wrapped to the width: at least one.
int wrappedLineCount(double textWidth, double wrapWidth)
{
    // A width of zero or less counts as one line, as dividing by it would give an infinite or
    // negative count.
    if (wrapWidth <= 0 || textWidth <= wrapWidth)
        return 1;
    // The count comes from the total width, not from word breaks: 130 in a width of 50 gives 2.6,
    // rounded up to 3 lines.
    return static_cast<int>(std::ceil(textWidth / wrapWidth));
}

// The height of a text of A10 wrapped to the width.
double wrappedTextHeight(const String& text, double wrapWidth, const CalendarTexts& texts)
{
    const Size size = sizeWithAttributes(text, texts.a10.get());
    return size.height * wrappedLineCount(size.width, wrapWidth);
}

// Draws the text from the top of the rectangle down, broken between words where a line would be
// wider than the rectangle, and nothing outside it.
void drawTextInRect(const String& text, const Rect& rect, const Dictionary* attributes)
{
    // A text that fits as it stands skips wrapping and clipping. Points are lower left corners
    // with y growing upwards, so the height is subtracted to align the tops: between y 100 and 140
    // a text 12 high is drawn at 128.
    const Size size = sizeWithAttributes(text, attributes);
    if (size.width <= rect.size.width && size.height <= rect.size.height) {
        drawAtPoint(text, makePoint(rect.origin.x, rect.origin.y + rect.size.height - size.height), attributes);
        return;
    }
    // The clip cuts words and lines that overrun the rectangle. It stays in force until the state
    // is restored, so this save and the restore at the end must stay paired.
    GraphicsContext::saveGraphicsState();
    BezierPath::clipRect(rect);
    const std::string utf8 = text.utf8();
    double top = rect.origin.y + rect.size.height;
    std::string line;
    auto drawLine = [&](const std::string& content) {
        Ref<String> shown = String::withUTF8(content);
        const double height = sizeWithAttributes(*shown, attributes).height;
        top -= height;
        drawAtPoint(*shown, makePoint(rect.origin.x, top), attributes);
    };
    size_t start = 0;
    // After a trailing space start equals the size: the last word is then empty and the break
    // below ends the loop.
    while (start <= utf8.size() && top > rect.origin.y) {
        size_t end = utf8.find(' ', start);
        std::string word = utf8.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string candidate = line.empty() ? word : line + " " + word;
        // A line is drawn when the next word would make it too wide, and that word opens the next
        // line. A single word wider than the rectangle is kept whole and clipped.
        if (!line.empty() && sizeWithAttributes(*String::withUTF8(candidate), attributes).width > rect.size.width) {
            drawLine(line);
            line = word;
        } else {
            line = std::move(candidate);
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (!line.empty() && top > rect.origin.y)
        drawLine(line);
    GraphicsContext::restoreGraphicsState();
}

Ref<String> dayOfMonthText(const Date& day) { return day.descriptionWithCalendarFormat(*"%e"_s); }

// Without a translation the key itself is the result. The returned reference retains it, so a
// caller may pass a string that lives just for the call.
Ref<String> translated(const String& key)
{
    Ref<String> translation = SRInfoCenter::infoCenter().translationForKey(&key);
    return translation ? translation : Ref<String>(const_cast<String*>(&key));
}

// Fills the cell, or the triangle of its upper-left or lower-right half, with the fill colour.
void fillMonthCell(const Rect& cell, CalendarCellHalf half)
{
    if (half == CalendarCellHalf::Whole) {
        BezierPath::fillRect(cell);
        return;
    }
    const double left = cell.origin.x;
    const double bottom = cell.origin.y;
    const double right = left + cell.size.width;
    const double top = bottom + cell.size.height;
    // Both halves share the diagonal from lower left to upper right; the third corner picks the
    // side. In a 100 by 80 cell at the origin it is (0, 80) for the upper-left half and (100, 0)
    // for the other.
    const Point corner = half == CalendarCellHalf::UpperLeft ? makePoint(left, top) : makePoint(right, bottom);
    const std::array<Point, 3> triangle {makePoint(left, bottom), makePoint(right, top), corner};
    Ref<BezierPath> path = BezierPath::bezierPath();
    path->appendBezierPathWithPoints(triangle);
    path->closePath();
    path->fill();
}

} // namespace

// Redraws the whole view whatever rectangle is asked for, since the hit-test lists are emptied
// first and a partial drawing would leave them incomplete. The frame comes before the days because
// it paints the background white.
void SRCalendarView::drawRect(const Rect&)
{
    cellPaths_.clear();
    eventPaths_.clear();
    const Grid measures = grid();
    drawFrameTitleAndWeekdays(measures);
    if (mode_ == WeekMode)
        drawWeek(measures);
    else if (mode_ == MonthMode)
        drawMonth(measures);
}

void SRCalendarView::drawFrameTitleAndWeekdays(const Grid& grid)
{
    const CalendarTexts texts;
    const Rect area = bounds();
    Color::whiteColor()->setFill();
    BezierPath::fillRect(area);
    Color::lightGrayColor()->setStroke();
    BezierPath::strokeRect(area);

    Ref<String> title = ""_s;
    if (Ref<Date> current = currentDate()) {
        title = current->descriptionWithCalendarFormat(*"%B %Y"_s);
        if (mode_ != MonthMode) {
            title = String::withUTF8(
                title->utf8() + "  " + translated(*"CW"_s)->utf8() + " " + std::to_string(calendarWeek(*current)));
        }
    }
    const Size titleSize = sizeWithAttributes(*title, texts.a12.get());
    drawAtPoint(*title, makePoint((grid.width - titleSize.width) / 2, grid.height - titleSize.height - 2), texts.a12.get());

    Ref<BezierPath> lines = BezierPath::bezierPath();
    for (int k = 0; k < grid.rows; ++k) {
        lines->moveToPoint(makePoint(0, grid.top - k * grid.rowHeight));
        lines->lineToPoint(makePoint(grid.width, grid.top - k * grid.rowHeight));
    }
    for (int k = 1; k <= 7; ++k) {
        lines->moveToPoint(makePoint(k * grid.columnWidth, 0));
        lines->lineToPoint(makePoint(k * grid.columnWidth, grid.top));
    }
    lines->stroke();

    // 8 to 14 April 2007 ran from Sunday to Saturday.
    std::array<Ref<String>, 7> names;
    // Column 3 gives 11 April, a Wednesday; its name is formatted first and then used as the
    // translation key.
    auto nameWithFormat = [&](int column, const String& format) {
        return translated(*Date::dateWithYear(2007, 4, 8 + column, 0, 0, 0, nullptr)->descriptionWithCalendarFormat(format));
    };
    for (int column = 0; column < 7; ++column)
        names[column] = nameWithFormat(column, *"%A"_s);
    // Column 0 decides for the whole row, so long and short names don't mix. With a column of 100
    // and a name 64 wide the margin is 18, below 20, and the short names are taken.
    if ((grid.columnWidth - sizeWithAttributes(*names[0], texts.a12.get()).width) / 2 < 20) {
        for (int column = 0; column < 7; ++column)
            names[column] = nameWithFormat(column, *"%a"_s);
    }
    for (int column = 0; column < 7; ++column) {
        const double offset = (grid.columnWidth - sizeWithAttributes(*names[column], texts.a12.get()).width) / 2;
        drawAtPoint(*names[column], makePoint(column * grid.columnWidth + offset, grid.top + 2), texts.a12.get());
    }
}

// Asks for the days twice: a first pass finds the highest block of all-day lines, so that the
// hours begin at the same height in the seven columns, and a second one draws. Without a start
// date no cell is recorded.
void SRCalendarView::drawWeek(const Grid& grid)
{
    Ref<Date> start = dateToStartWith();
    if (!start)
        return;
    const CalendarTexts texts;
    const int firstHour = startHour();
    const int lastHour = stopHour();
    const double columnWidth = grid.columnWidth;

    std::array<Ref<Date>, 7> days;
    double allDayHeight = 0;
    for (int i = 0; i < 7; ++i) {
        days[i] = start->dateByAddingYears(0, 0, i, 0, 0, 0);
        double sum = 0;
        for (const CalendarLine& line : calendarLinesOf(cellDicForDate(*days[i]).get())) {
            if (!line.fromTime)
                sum += wrappedTextHeight(*line.text, columnWidth - 2, texts);
        }
        allDayHeight = std::max(allDayHeight, sum);
    }
    // The 25 points are kept for the day number. With the highest block at 36 the hours begin 61
    // points down.
    allDayHeight += 25;

    Ref<Dictionary> hourLabelAttributes = calendarTextAttributes(*Font::systemFontOfSize(12), Color::blackColor().get());
    Ref<Dictionary> entryAttributes = calendarTextAttributes(*Font::systemFontOfSize(10), Color::whiteColor().get());
    for (int i = 0; i < 7; ++i) {
        Rect cell = makeRect(i * columnWidth + 1, grid.top - grid.rowHeight + 1, columnWidth - 2, grid.rowHeight - 2);
        // Recorded before cell is shifted for the entries, so a click counts over the full cell.
        cellPaths_.push_back({BezierPath::bezierPathWithRect(cell), cell, days[i]});
        Ref<Dictionary> dic = cellDicForDate(*days[i]);
        if (const Color* background = calendarBackgroundColor(dic.get())) {
            background->setFill();
            BezierPath::fillRect(cell);
        }

        // Points per hour; the stop hour must lie after the start hour, as the difference divides.
        // A cell 600 high with 60 for all-day lines and hours from 8 to 20 gives 540 / 12 = 45.
        const double hourStep = (cell.size.height - allDayHeight) / (lastHour - firstHour);
        Ref<BezierPath> hourLines = BezierPath::bezierPath();
        for (int hour = firstHour; hour <= lastHour; ++hour) {
            const double y = grid.top + 1 - allDayHeight - (hour - firstHour) * hourStep;
            hourLines->moveToPoint(makePoint(cell.origin.x, y));
            hourLines->lineToPoint(makePoint(cell.origin.x + cell.size.width, y));
            if (i == 0)
                drawAtPoint(*String::withUTF8(std::to_string(hour) + ":00"), makePoint(cell.origin.x, y), hourLabelAttributes.get());
        }
        Color::lightGrayColor()->setStroke();
        hourLines->stroke();

        Ref<String> dayNumber = dayOfMonthText(*days[i]);
        const Size numberSize = sizeWithAttributes(*dayNumber, texts.a12.get());
        drawAtPoint(*dayNumber, makePoint((i + 1) * columnWidth - numberSize.width - 2, grid.top - numberSize.height), texts.a12.get());

        cell.origin.x += 2;
        const double entryWidth = columnWidth - 6;
        double allDayDrawn = 0;
        for (const CalendarLine& line : calendarLinesOf(dic.get())) {
            const double textHeight = wrappedTextHeight(*line.textWithOutTimePrefix, entryWidth, texts);
            Rect rect;
            if (line.fromTime) {
                const double from = line.fromTime->hourOfDay() + line.fromTime->minuteOfHour() / 60.0;
                // A short entry grows to the height of its text: half an hour at 45 points is
                // 22.5, but a text of 24 makes it 24.
                const double height = std::max(entryDurationInHours(line) * hourStep, textHeight);
                // The origin is the lower edge, hence the final subtraction of the height. An
                // entry at 9:30, with hours from 8, 45 points per hour and 60 for all-day lines,
                // has its top 1.5 * 45 + 60 = 127.5 points below grid.top + 1.
                rect = makeRect(cell.origin.x, grid.top + 1 - ((from - firstHour) * hourStep + allDayHeight) - height, entryWidth, height);
                (line.color ? line.color.get() : Color::darkGrayColor().get())->setFill();
                BezierPath::bezierPathWithRoundedRect(rect, 5, 5)->fill();
                drawTextInRect(*line.textWithOutTimePrefix, rect, entryAttributes.get());
            } else {
                // All-day lines stack downwards below the header: two of 12 points have their tops
                // at 25 and 37.
                rect = makeRect(cell.origin.x, grid.top + 1 - 25 - allDayDrawn - textHeight, entryWidth, textHeight);
                allDayDrawn += textHeight;
                Ref<Dictionary> attributes = calendarTextAttributes(
                    *Font::systemFontOfSize(10), line.color ? line.color.get() : Color::blackColor().get());
                drawTextInRect(*line.textWithOutTimePrefix, rect, attributes.get());
            }
            // The plain rectangle is recorded, also for an entry with rounded corners. A line
            // without an object is drawn but not recorded, so it can't be clicked or dragged.
            if (line.representedObject)
                eventPaths_.push_back({BezierPath::bezierPathWithRect(rect), rect, line.representedObject});
        }
    }
}

// Fills the grid row by row from the start date. The current date is needed too, as it tells days
// of the neighbouring months apart.
void SRCalendarView::drawMonth(const Grid& grid)
{
    Ref<Date> start = dateToStartWith();
    Ref<Date> current = currentDate();
    if (!start || !current)
        return;
    const CalendarTexts texts;
    Ref<Dictionary> otherMonthAttributes = calendarTextAttributes(*Font::systemFontOfSize(12), Color::lightGrayColor().get());
    Ref<Font> plainFont = Font::systemFontOfSize(10);
    Ref<Font> boldFont = Font::boldSystemFontOfSize(10);
    const double columnWidth = grid.columnWidth;
    for (int row = 0; row < grid.rows; ++row) {
        const double rowTop = grid.top - row * grid.rowHeight;
        for (int column = 0; column < 7; ++column) {
            Ref<Date> day = start->dateByAddingYears(0, 0, 7 * row + column, 0, 0, 0);
            Rect cell = makeRect(column * columnWidth + 1, rowTop - grid.rowHeight + 1, columnWidth - 2, grid.rowHeight - 2);
            cellPaths_.push_back({BezierPath::bezierPathWithRect(cell), cell, day});
            Ref<Dictionary> dic = cellDicForDate(*day);
            if (const Color* background = calendarBackgroundColor(dic.get())) {
                // fillMonthCell paints with the colour set here, so this has to come first.
                background->setFill();
                fillMonthCell(cell, calendarCellHalf(dic.get()));
            }

            const bool otherMonth = day->monthOfYear() != current->monthOfYear() || day->yearOfCommonEra() != current->yearOfCommonEra();
            const Dictionary* numberAttributes = otherMonth ? otherMonthAttributes.get() : texts.a12.get();
            Ref<String> dayNumber = dayOfMonthText(*day);
            const Size numberSize = sizeWithAttributes(*dayNumber, numberAttributes);
            drawAtPoint(*dayNumber, makePoint((column + 1) * columnWidth - numberSize.width - 2, rowTop - numberSize.height), numberAttributes);

            cell.origin.x += 2;
            double linesHeight = 0;
            for (const CalendarLine& line : calendarLinesOf(dic.get())) {
                Ref<String> text = String::withUTF8("\u2022 " + line.text->utf8());
                const double height = wrappedTextHeight(*text, columnWidth - 6, texts);
                linesHeight += height;
                // The first text begins 12 points below the top of the row, which leaves room for
                // the day number. linesHeight already includes this line, so the origin is its
                // lower edge.
                const Rect rect = makeRect(cell.origin.x, cell.origin.y + grid.rowHeight - 13 - linesHeight, columnWidth, height);
                // The first line that would reach below the cell ends the list, and later ones
                // aren't tried. With rows of 80 and lines of 12 the fifth ends 80 - 13 - 60 = 7
                // points above the cell's lower edge and is drawn; the sixth would end 5 below it.
                if (cell.origin.y > rect.origin.y)
                    break;
                Ref<Dictionary> attributes = calendarTextAttributes(line.emphasized ? *boldFont : *plainFont, line.color.get());
                drawTextInRect(*text, rect, attributes.get());
                if (line.representedObject)
                    eventPaths_.push_back({BezierPath::bezierPathWithRect(rect), rect, line.representedObject});
            }
        }
    }
}
