/*
 * Reads LaTeX document classes from a bundled text resource and splits it at its header lines into
 * names and preambles.
 */
#include "Docuvane/Formulas/Tables/SDMDefaultDocumentClasses.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Framework/DocuvaneResources.h"
#include "Platform/Core/Bundles/Bundle.h"
#include "Platform/Core/Values/String.h"

#include <sstream>

std::vector<SDMDocumentClassText> parseDocumentClasses(const std::string& text)
{
    std::vector<SDMDocumentClassText> classes;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // The shortest header, #: alone, gives a class with an empty name.
        if (line.size() >= 2 && line.front() == '#' && line.back() == ':') {
            classes.push_back({line.substr(1, line.size() - 2), std::string()});
            continue;
        }
        // Text before the first header belongs to no class and is dropped.
        if (classes.empty())
            continue;
        std::string& preamble = classes.back().preamble;
        // Lines are joined by newlines. Blank lines right after the header vanish, because the
        // preamble is still empty when the next line arrives.
        preamble += (preamble.empty() ? "" : "\n") + line;
    }
    return classes;
}

std::vector<SDMDocumentClassText> defaultDocumentClasses()
{
    Ref<Bundle> resources = docuvaneResourcesBundle();
    Ref<String> path = resources ? resources->pathForResource(*"DefaultDocumentClasses"_s, &*"txt"_s) : nullptr;
    Ref<String> text = path ? String::withContentsOfFile(*path, StringEncoding::UTF8) : nullptr;
    if (!text) {
        SRLog("No resource DefaultDocumentClasses.txt: no document classes");
        return {};
    }
    return parseDocumentClasses(text->utf8());
}
