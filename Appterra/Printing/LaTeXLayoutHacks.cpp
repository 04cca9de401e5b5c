/*
 * Puts snippets into a LaTeX text by walking down its headings. applyLayoutHacks hands each
 * well-formed hack to insertLayoutHack, which splits the place into numbers, narrows the position
 * level by level with locationOfString and inserts before a heading or around a table. The hacks
 * work on the same text one after the other, so a later hack also counts headings and tables that
 * an earlier snippet brought in.
 */
#include "Appterra/Printing/LaTeXLayoutHacks.h"

#include "Appterra/Printing/LaTeXLayoutHackExtension.h"
#include "Appterra/Printing/PrintManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"

#include <array>
#include <cstdint>
#include <vector>

namespace {

const String& sectionCommand()
{
    static const auto command = "\\section{"_s;
    return *command;
}
const String& subsectionCommand()
{
    static const auto command = "\\subsection{"_s;
    return *command;
}
const String& subsubsectionCommand()
{
    static const auto command = "\\subsubsection{"_s;
    return *command;
}
const String& paragraphCommand()
{
    static const auto command = "\\paragraph{"_s;
    return *command;
}
const String& tableBegin()
{
    static const auto marker = "\\begin{xtabular*}"_s;
    return *marker;
}
const String& tableEnd()
{
    static const auto marker = "\\end{xtabular*}"_s;
    return *marker;
}

// The headings that end the reach of a heading of each level (section 0 to paragraph 3): its own
// level and the levels above it.
const Array& headingsEndingLevel(int level)
{
    // Built once, each list extending the one before: level 0 holds only "\section{", level 2
    // holds the section, subsection and subsubsection commands.
    static const std::array<Ref<Array>, 4> lists = [] {
        const String* commands[] = {&sectionCommand(), &subsectionCommand(), &subsubsectionCommand(), &paragraphCommand()};
        std::array<Ref<Array>, 4> made;
        Array::Elements elements;
        for (size_t level = 0; level < 4; ++level) {
            elements.push_back(Ref<Object>(const_cast<String*>(commands[level])));
            made[level] = Array::withElements(elements);
        }
        return made;
    }();
    // The level must be 0 to 3; the index is not checked.
    return *lists[static_cast<size_t>(level)];
}

// The headings that end the reach of a table search below a heading of the level: those of the
// level and above; a section's tables also end at its first subsection or subsubsection.
const Array& headingsEndingTablesOfLevel(int level) { return headingsEndingLevel(level == 0 ? 2 : level); }

// The list of level 3 holds all four commands in level order, so the level is also the index.
const String& headingOfLevel(int level) { return *static_cast<String*>(headingsEndingLevel(3).objectAtIndex(static_cast<size_t>(level))); }

void insertLayoutHack(MutableString& text, const String& place, const String& snippet, bool startFromZero)
{
    auto parts = place.componentsSeparatedByString(*"."_s);
    const size_t depth = parts->count();
    if (depth < 1 || depth > 4)
        return;
    std::vector<int32_t> numbers;
    // The last part is left out here because it alone may carry a table number: "2.1_3" gives the
    // numbers 2 and 1 and the table 3.
    for (size_t index = 0; index + 1 < depth; ++index)
        numbers.push_back(static_cast<String*>(parts->objectAtIndex(index))->intValue());
    int32_t table = 0;
    numbers.push_back(PrintManager::sectionForString(*static_cast<String*>(parts->lastObject()), &table));
    // Only the section number shifts: with startFromZero "0.1" means the first subsection of the
    // first section.
    if (startFromZero)
        numbers[0] += 1;

    int32_t heading = -1;
    for (size_t level = 0; level < depth; ++level) {
        // Each level is searched from the heading found above it and stops at headings of that
        // upper level or higher, so "1.2" cannot slip into a subsection of section 2. The section
        // search has no such limit and starts at 0, where a heading at the very start still
        // counts.
        const Array* forbidden = level == 0 ? nullptr : &headingsEndingLevel(static_cast<int>(level) - 1);
        heading = locationOfString(text, headingOfLevel(static_cast<int>(level)), numbers[level], level == 0 ? 0 : heading, forbidden);
        if (heading < 0)
            return;
    }
    const int lastLevel = static_cast<int>(depth) - 1;
    if (table == 0) {
        text.insertString(snippet, static_cast<size_t>(heading));
        return;
    }
    const Array& forbidden = headingsEndingTablesOfLevel(lastLevel);
    const int32_t begin = locationOfString(text, tableBegin(), table, heading, &forbidden);
    if (lastLevel >= 2) {
        // A missing table is no reason to give up at these levels; the snippet then goes before
        // the heading.
        text.insertString(snippet, static_cast<size_t>(begin >= 0 ? begin : heading));
        return;
    }
    const int32_t end = locationOfString(text, tableEnd(), table, heading, &forbidden);
    // Both ends must be known before anything is inserted, else a group would be left open or
    // closed without a start.
    if (begin < 0 || end < 0)
        return;
    // The rear insertion comes first, as the front one would shift the end position. With begin
    // 100 and end 300 the closing goes in at 315, behind the 15 characters of the end marker, and
    // 100 is still right for the opening.
    text.insertString(*String::format("\n\\endgroup\n"), static_cast<size_t>(end) + tableEnd().length());
    text.insertString(*String::format("\\begingroup\n%@\n", &snippet), static_cast<size_t>(begin));
}

} // namespace

int32_t PrintManager::sectionForString(const String& text, int32_t* table)
{
    Range underscore = text.rangeOfString(*"_"_s);
    if (!underscore.found()) {
        if (table)
            *table = 0;
        return text.intValue();
    }
    // "3_2" answers 3 and sets the table to 2. The table is written on both paths, so a caller
    // never reads an old value, and it may be null when only the number is wanted.
    if (table)
        *table = text.substringFromIndex(underscore.end())->intValue();
    return text.substringToIndex(underscore.location)->intValue();
}

void applyLayoutHacks(MutableString& text, const Array& hacks, bool startFromZero)
{
    for (const auto& element : hacks) {
        auto* hack = as<Dictionary>(element.get());
        auto* place = hack ? as<String>(hack->objectForKey("section")) : nullptr;
        auto* snippet = hack ? as<String>(hack->objectForKey("latex")) : nullptr;
        if (!place || !snippet) {
            SRLog("Layout hack %@ needs the texts \"section\" and \"latex\"; ignored", element.get());
            continue;
        }
        insertLayoutHack(text, *place, *snippet, startFromZero);
    }
}
