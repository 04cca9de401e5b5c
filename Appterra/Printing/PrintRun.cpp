// The print run of PrintManager: template, resource list, work directory, filling, layout,
// LaTeX file, resources, typesetting and the result.

#include "Appterra/Printing/PrintManager.h"

#include "Appterra/Printing/DocumentClassChoice.h"
#include "Appterra/Printing/LaTeXLayoutHacks.h"
#include "Appterra/Printing/PrintManagerInteraction.h"
#include "Appterra/Printing/PrintResources.h"
#include "Appterra/Printing/PrintWorkDirectories.h"
#include "Appterra/Printing/PrintableObjectExtension.h"
#include "Appterra/Printing/TypesettingScript.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/Strings/CompatibilityExtension.h"
#include "Baserik/Strings/SRStringExtension.h"
#include "Baserik/Templates/NSStringPlaceHolderExtension.h"
#include "Baserik/TextConversion/LatexFontEncodings.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/StringEncoding.h"

namespace {

// When no file is found both path and text are null, so runPrint tests only the text and uses the
// path just for its message.
struct PrintTemplate {
    Ref<String> path;
    Ref<String> text;
    // The dash variant of the name, taken when the user default useNewTemplates is on.
    bool isNew = false;
};

PrintTemplate findPrintTemplate(const String& name)
{
    PrintTemplate found;
    static const auto texType = "tex"_s;
    found.path = pathForResource(name, texType.get());
    if (UserDefaults::standardUserDefaults().boolForKey(*"useNewTemplates"_s)) {
        if (auto newer = pathForResource(*name.stringByAppendingString(*"-"_s), texType.get())) {
            found.path = newer;
            found.isNew = true;
        }
    }
    found.text = found.path ? c_stringWithContentsOfFile(*found.path) : nullptr;
    return found;
}

// Every file name the print would write into its work directory, so that none is refused after
// something was written.
Ref<String> firstRefusedFileName(const String& outputBase, const Array& resourceList, const Dictionary* resourceDic, const Dictionary* wrappers,
    const Dictionary* dataFiles)
{
    // The answer is the offending name itself, for use in the message; null means that every name
    // passed.
    if (!isPlainFileName(outputBase))
        return Ref<String>(const_cast<String*>(&outputBase));
    if (auto refused = firstNameThatIsNoPlainFileName(&resourceList))
        return refused;
    for (const Dictionary* files : {resourceDic, wrappers, dataFiles}) {
        if (auto refused = firstNameThatIsNoPlainFileName(files ? files->allKeys().get() : nullptr))
            return refused;
    }
    return nullptr;
}

// The replacements run one after another over the same text in the dictionary's order, so a later
// one also changes what an earlier one inserted. Entries whose key or value is not a String are
// skipped.
void applyLaTeXReplacements(MutableString& text, const Dictionary* replacements)
{
    if (!replacements)
        return;
    for (const auto& [target, replacement] : *replacements) {
        auto* from = as<String>(target.get());
        auto* to = as<String>(replacement.get());
        if (from && to)
            replaceAllOccurancesOfString(text, *from, *to);
    }
}

// LaTeX takes the page numbers for \pageref from the .aux file of the previous run, so a single
// run would print question marks in their place. The search is plain text: a match inside a LaTeX
// comment counts as well.
bool needsTwoPasses(const String& text) { return text.rangeOfString(*"\\pageref"_s).found() || text.rangeOfString(*"begin{tabularx}"_s).found(); }

void openPrintedDocument(const String& path)
{
    if (PrintManager::suppressOpenFile())
        return;
    // An exception is caught here because the PDF already exists at this point. If it went on to
    // printObject, that would answer null for a print that succeeded.
    try {
        currentPrintInteraction().openPrintedDocument(const_cast<String*>(&path));
    } catch (const Exception& exception) {
        SRErrorManager::reportException(exception);
    }
}

// The template and all names are checked before the directory is made, and the text is complete
// before the first file is written. Each step that ends the print answers null, and the steps
// after it do not run.
Ref<String> runPrint(Object* object, const String* script, const String& name, const String* filename, const Dictionary* resourceDic)
{
    PrintTemplate printTemplate = findPrintTemplate(name);
    if (!printTemplate.text || printTemplate.text->length() == 0) {
        SRErrorManager::addMessage(*String::format("%@ not found or empty! (%@)", &name, printTemplate.path));
        return nullptr;
    }

    auto resourceList = printResourceList(name, object);
    // Must be read before an empty list takes the place of a null one. Only a list that came from
    // printResourceList leads to copyPrintResources further down.
    const bool copiesResources = static_cast<bool>(resourceList);
    if (!resourceList)
        resourceList = MutableArray::array();
    if (auto additional = additionalLaTeXResources(object))
        resourceList->addObjectsFromArray(*additional);
    auto wrappers = object ? printResourceKindWrapperDic(*object) : nullptr;
    auto dataFiles = PrintManager::printResourceKindDataDic();
    // This base is the common stem of the run's files: the .tex written here, and the .pdf and
    // .log that runTypesettingScript looks for.
    const Ref<String> outputBase = filename ? Ref<String>(const_cast<String*>(filename)) : "output"_s;
    if (auto refused = firstRefusedFileName(*outputBase, *resourceList, resourceDic, wrappers.get(), dataFiles.get())) {
        SRErrorManager::addMessage(*String::format("%@ is no plain file name: the print of %@ writes only into its work directory", refused, &name));
        return nullptr;
    }

    auto directory = makePrintWorkDirectory(PrintManager::tempDir().get());
    if (!directory)
        return nullptr;
    // Added after the name check, which a constant plain name does not need.
    resourceList->addObject("Logo.pdf"_s.get());
    auto latexPath = directory->stringByAppendingPathComponent(*outputBase->stringByAppendingPathExtension(*"tex"_s));

    // The values' Greek and Cyrillic select their fonts; the document declares them.
    auto filled = stringAfterFillingPlaceHoldersFromObject(*printTemplate.text, object, LaTeXDocumentFormat);
    // This has to follow the filling, because the template alone does not show which characters
    // the values bring in. The mutable copy is then edited in place by the steps below.
    auto text = MutableString::withString(*String::withCharacters(declaringFontEncodingsOfText(filled->characters())));
    // Only dash templates go through the choice. A false answer ends the print while the work
    // directory holds no file of this run yet.
    if (printTemplate.isNew && !applyDocumentClassChoice(*text, *resourceList))
        return nullptr;
    if (auto hacks = PrintManager::layoutHacks())
        applyLayoutHacks(*text, *hacks, PrintManager::layoutHacksStartFromZero());
    applyLaTeXReplacements(*text, PrintManager::laTeXReplacements().get());
    // Decided last, since the layout hacks and replacements can add or remove the very text that
    // is searched for.
    const bool twoPasses = needsTwoPasses(*text);

    if (!text->writeToFile(*latexPath, true, StringEncoding::UTF8)) {
        SRLog("%@ could not be written!", latexPath);
        return nullptr;
    }
    if (copiesResources && !copyPrintResources(*resourceList, *directory))
        return nullptr;
    // The result is not looked at, so a file of resourceDic that cannot be written does not end
    // the print, whereas a failing wrapper or data file does.
    writePrintFiles(resourceDic, *directory, nullptr);
    if (!writePrintFileWrappers(wrappers.get(), *directory) || !writePrintFiles(dataFiles.get(), *directory, "Could not write data %@"))
        return nullptr;

    auto scriptPath = typesettingScriptPath(script, twoPasses);
    if (!scriptPath)
        return nullptr;
    auto pdfPath = runTypesettingScript(*scriptPath, *directory, *outputBase);
    if (pdfPath)
        openPrintedDocument(*pdfPath);
    return pdfPath;
}

} // namespace

// An Exception thrown anywhere in the run is reported and becomes a null result, so a caller has
// one failure value to test for.
Ref<String> PrintManager::printObject(Object* object, const String* script, const String& name, const String* filename, const Dictionary* resourceDic)
{
    try {
        return runPrint(object, script, name, filename, resourceDic);
    } catch (const Exception& exception) {
        SRErrorManager::reportException(exception);
        return nullptr;
    }
}
