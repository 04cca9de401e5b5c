/*
 * Replaces the document class that a LaTeX text declares with one of its variants.
 * applyDocumentClassChoice finds the name between "]{" and "}", collects matching class files
 * below the folder of the main menu resource, takes a single match directly and lets the current
 * interaction choose among several. It then edits the text and the resource list together; on
 * every path without a usable choice both stay as they were.
 */
#include "Appterra/Printing/DocumentClassChoice.h"

#include "Appterra/Printing/PrintManagerInteraction.h"
#include "Appterra/Printing/PrintResources.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Platform/Core/Collections/Array.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Where the class's name stands in its declaration; not found when the text declares no class
// within its first 100 characters.
Range declaredDocumentClass(const String& text)
{
    Range opening = text.rangeOfString(*"]{"_s);
    // The limit applies to where "]{" starts, so the name itself may reach beyond the first 100
    // characters.
    if (!opening.found() || opening.location > 99)
        return notFoundRange();
    Range searched {opening.end(), text.length() - opening.end()};
    Range closing = text.rangeOfString(*"}"_s, 0, searched);
    if (!closing.found())
        return notFoundRange();
    // In "\documentclass[a4]{brief}" the "]{" stands at 17 and ends at 19 and the "}" stands at
    // 24, which gives location 19 and length 5: the bare name without braces.
    return Range {opening.end(), closing.location - opening.end()};
}

// Depth first, each folder's entries by name, so that "the last one found" is the same on every
// machine.
void collectDocumentClassVariants(const fs::path& folder, const std::string& documentClass, std::vector<std::string>& found)
{
    std::error_code error;
    std::vector<fs::directory_entry> entries;
    // With the error code a folder that cannot be read ends the loop instead of throwing, and the
    // search goes on with its siblings.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        entries.push_back(*entry);
    std::sort(entries.begin(), entries.end(), [](const auto& left, const auto& right) { return left.path().filename() < right.path().filename(); });
    for (const auto& entry : entries) {
        if (entry.is_directory(error)) {
            collectDocumentClassVariants(entry.path(), documentClass, found);
            continue;
        }
        if (entry.path().extension() != ".cls")
            continue;
        std::string name = entry.path().stem().string();
        // For the class "brief" this takes "brief-a4.cls" but not "brief.cls", which has no
        // hyphen.
        if (name.starts_with(documentClass) && name.find('-') != std::string::npos)
            found.push_back(std::move(name));
    }
}

Ref<Array> documentClassVariants(const String& documentClass)
{
    auto mainMenu = pathForResource(*"MainMenu-OSX"_s, "gsmarkup"_s.get());
    if (!mainMenu)
        return Array::array();
    std::vector<std::string> found;
    collectDocumentClassVariants(fs::path(mainMenu->stringByDeletingLastPathComponent()->utf8()), documentClass.utf8(), found);
    Array::Elements variants;
    for (const auto& name : found) {
        auto variant = String::withUTF8(name);
        if (isPlainFileName(*variant))
            variants.push_back(variant);
    }
    return Array::withElements(std::move(variants));
}

} // namespace

bool applyDocumentClassChoice(MutableString& text, MutableArray& resourceList)
{
    Range declared = declaredDocumentClass(text);
    if (!declared.found())
        return true;
    auto variants = documentClassVariants(*text.substringWithRange(declared));
    if (variants->count() == 0)
        return true;
    Ref<String> chosen = variants->count() == 1 ? Ref<String>(as<String>(variants->lastObject()))
                                                : currentPrintInteraction().chooseDocumentClass(variants.get());
    if (!chosen)
        return false;
    // The answer comes from an exchangeable interaction, so it must be one of the offered names,
    // which have passed isPlainFileName, before it enters the text and the file list.
    if (!variants->containsObject(chosen.get())) {
        SRLog("The document class %@ chosen for printing is none of %@", chosen, variants);
        return false;
    }
    // The range was measured before the choice and fits only while the text is unchanged since
    // then.
    text.replaceCharactersInRange(declared, *chosen);
    auto classFile = chosen->stringByAppendingPathExtension(*"cls"_s);
    if (!resourceList.containsObject(classFile.get()))
        resourceList.addObject(classFile.get());
    return true;
}
