/*
 * Replaces each run of neighbouring lines that hold tabs with one LaTeX tabular and copies the
 * rest of the text unchanged. The main loop jumps from tab to tab, widens a hit to its whole line,
 * gathers the row lines that follow, splits them into cells and writes them out together. The
 * cells are views into the source, so the source must stay alive and must not share storage with
 * `result`, which is cleared first.
 */
#include "Baserik/TextConversion/LatexConversion.h"

#include <algorithm>
#include <vector>

namespace {

using Row = std::vector<std::u16string_view>;

// A bullet item is never a table row, also once the bullet is in its LaTeX form and the
// no-break space after it a "~".
bool isBulletLine(std::u16string_view line)
{
    for (std::u16string_view bullet : {std::u16string_view(u"•"), std::u16string_view(uR"($\bullet$)"), std::u16string_view(uR"(\bullet)")}) {
        // A line that ends right after the bullet is skipped here, so the read of the next
        // character below stays inside the line.
        if (!line.starts_with(bullet) || line.size() == bullet.size())
            continue;
        char16_t next = line[bullet.size()];
        if (next == u' ' || next == u'~' || next == u'\u00A0')
            return true;
    }
    return false;
}

bool isRow(std::u16string_view line)
{
    return line.find(u'\t') != std::u16string_view::npos && !isBulletLine(line);
}

size_t lineStart(std::u16string_view text, size_t position)
{
    // The search includes `position` itself: on a line feed it would give the start of the
    // following line. The caller passes the place of a tab.
    size_t lineFeed = text.rfind(u'\n', position);
    return lineFeed == std::u16string_view::npos ? 0 : lineFeed + 1;
}

// Just after the line feed that ends the line holding `position`.
size_t lineEnd(std::u16string_view text, size_t position)
{
    size_t lineFeed = text.find(u'\n', position);
    return lineFeed == std::u16string_view::npos ? text.size() : lineFeed + 1;
}

Row cellsOf(std::u16string_view line)
{
    // When nothing but line feeds is there, npos + 1 wraps to 0 and the line becomes empty.
    line = line.substr(0, line.find_last_not_of(u'\n') + 1);
    Row cells;
    for (size_t start = 0;;) {
        size_t tab = line.find(u'\t', start);
        // Empty cells are kept: "a", two tabs and "b" give three cells, and a tab at the end gives
        // an empty last one.
        cells.push_back(line.substr(start, tab == std::u16string_view::npos ? std::u16string_view::npos : tab - start));
        if (tab == std::u16string_view::npos)
            return cells;
        start = tab + 1;
    }
}

std::u16string tabular(const std::vector<Row>& rows)
{
    // The widest row sets the column count. Shorter rows are filled with empty cells, so every row
    // gets the same number of " & ".
    size_t columns = 0;
    for (const Row& row : rows)
        columns = std::max(columns, row.size());
    std::u16string result = uR"(\begin{tabular}{)";
    // With two columns the second is a 13 cm paragraph column, which wraps long text; "l" columns
    // do not wrap. Three columns give "lll".
    result += columns == 2 ? u"lp{13cm}" : std::u16string(columns, u'l');
    result += u"} \n";
    for (const Row& row : rows) {
        for (size_t column = 0; column < columns; ++column) {
            if (column > 0)
                result += u" & ";
            if (column < row.size())
                result += row[column];
        }
        result += u" \\\\\n";
    }
    result += u"\\end{tabular}\n";
    return result;
}

} // namespace

void convertTabSeparatedLinesToTables(std::u16string_view text, std::u16string& result)
{
    result.clear();
    size_t copiedUpTo = 0;
    for (size_t tab = text.find(u'\t'); tab != std::u16string_view::npos;) {
        size_t start = lineStart(text, tab);
        size_t end = lineEnd(text, tab);
        if (isBulletLine(text.substr(start, end - start))) {
            // Resuming after the line passes over its other tabs too. `copiedUpTo` stays put, so
            // the bullet line is copied with the next stretch of plain text.
            tab = text.find(u'\t', end);
            continue;
        }
        std::vector<Row> rows {cellsOf(text.substr(start, end - start))};
        while (end < text.size()) {
            size_t nextEnd = lineEnd(text, end);
            std::u16string_view line = text.substr(end, nextEnd - end);
            if (!isRow(line))
                break;
            rows.push_back(cellsOf(line));
            end = nextEnd;
        }
        // For "x\na\tb\nc\n" the tab is at 3, the line runs from 2 to 6 and "c" ends the table:
        // "x\n" is copied, the table added, and copying goes on from 6.
        result.append(text.substr(copiedUpTo, start - copiedUpTo));
        result += tabular(rows);
        copiedUpTo = end;
        tab = text.find(u'\t', end);
    }
    result.append(text.substr(copiedUpTo));
}
