/*
 * Turns tab-separated text into localities with a map location and hands them to a display group.
 * The text is checked first, then the group's data source, context and insert privilege; a failure
 * there ends the import with a refusal before an object is made. After that each line stands
 * alone, and a line that cannot be used is skipped without stopping the rest. The objects go into
 * the editing context one by one and into the group together at the end.
 */
#include "TessarineBundle/Contacts/Logic/LocalityImport.h"

#include "Baserik/Maps/SRMapNode.h"
#include "Baserik/Strings/SpecialExtension.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "TessarineBundle/Contacts/Logic/ContactsImportFile.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

// The field as a finite number, its decimal comma read as a point; blanks around it are allowed,
// anything else in it is not.
std::optional<double> coordinateOf(std::string_view field)
{
    while (!field.empty() && (field.front() == ' ' || field.front() == '\r'))
        field.remove_prefix(1);
    while (!field.empty() && (field.back() == ' ' || field.back() == '\r'))
        field.remove_suffix(1);
    std::string text(field);
    // "13,405" becomes 13.405. A thousands point is not removed: "1.234,5" becomes "1.234.5",
    // whose second point stops the parser early, so the field is refused.
    for (char& character : text)
        if (character == ',')
            character = '.';
    double value = 0;
    // The parser ignores the locale and reports where it stopped, which shows trailing text such
    // as "12km". It also accepts "inf" and "nan", hence the separate test for a finite value.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The locality of a line, inserted into the context with its location at the line's place; nil
// for a line left out.
Ref<OVObject> localityOfLine(const std::string& line, OVDataSource& source, OVEditingContext& context)
{
    auto fields = ContactsImportFile::tabFields(line);
    if (fields.size() < 3)
        return nullptr;
    auto x = coordinateOf(fields[1]);
    auto y = coordinateOf(fields[2]);
    // Everything that can be judged from the line itself is checked before an object is created,
    // so a bad coordinate leaves nothing behind in the context. The check uses float, while the
    // location below receives the full double values.
    if (!x || !y || !SRMapNode::isValidLocation(Point {static_cast<float>(*x), static_cast<float>(*y)}))
        return nullptr;
    auto locality = source.createObject();
    if (!locality || !context.insertObject(*locality))
        return nullptr;
    // The name is taken as it stands in the first field; an empty one does not exclude the line.
    locality->takeValueForKey(String::withUTF8(fields[0]).get(), *"name"_s);
    Ref<OVObject> location = as<OVObject>(locality->valueForKey(*"location"_s));
    if (!location)
        return nullptr;
    location->takeValueForKey(Number::numberWithDouble(*x).get(), *"x"_s);
    location->takeValueForKey(Number::numberWithDouble(*y).get(), *"y"_s);
    return locality;
}

} // namespace

LocalityImport LocalityImport::importFile(const String& path, OVDisplayGroup& localities)
{
    return ContactsImportFile::importFile<LocalityImport>(path, [&](std::string_view text) { return importText(text, localities); });
}

LocalityImport LocalityImport::importText(std::string_view text, OVDisplayGroup& localities)
{
    LocalityImport result;
    if (!ContactsImportFile::takeUTF8Text(text)) {
        result.refusal = String::withUTF8("the file is no UTF-8 text");
        return result;
    }
    // Without a data source there is no context either, so the one test of the context below
    // covers both.
    OVDataSource* source = localities.dataSource();
    OVEditingContext* context = source ? source->editingContext() : nullptr;
    if (!context || !localities.checkInsertPrivilege()) {
        result.refusal = String::withUTF8("no localities may be made here");
        return result;
    }
    auto decoded = String::withBytes(text.data(), text.size(), StringEncoding::UTF8);
    auto lines = lineFeedSeparatedLines(*decoded);
    // Listed at once: one insertion into the group per line would rebuild its list every time.
    auto made = MutableArray::array();
    for (const auto& line : lines->elements())
        if (auto* lineText = as<String>(line.get()))
            if (auto locality = localityOfLine(lineText->utf8(), *source, *context))
                made->addObject(locality.get());
    localities.insertObjects(*made);
    // Counts the localities made, not the lines read: three lines of which one has a bad latitude
    // give 2.
    result.imported = static_cast<long>(made->count());
    return result;
}
