/*
 * Finds out which files a print needs and puts them into a directory. One half reads lists of file
 * names, from the template's "ors" resource and from the property list AdditionalLaTeXResources;
 * the other half copies resources and writes data, texts and file wrappers. The copying and
 * writing functions join each name to the directory as it comes, so callers have to test the names
 * first, with isPlainFileName or firstNameThatIsNoPlainFileName.
 */
#include "Appterra/Printing/PrintResources.h"

#include "Appterra/Printing/PrintManager.h"
#include "Baserik/Collections/NSProcessInfoExtension.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/Strings/CompatibilityExtension.h"
#include "Baserik/Templates/NSStringPlaceHolderExtension.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Files/FileWrapper.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"

#include <string>

namespace {

// The object's value of the key path; nil where the path does not exist for the object.
Ref<Object> printedValueForKeyPath(Object& object, const String& keyPath)
{
    // Only an unknown key counts as "no value"; other exceptions pass through to the caller.
    try {
        return object.valueForKeyPath(keyPath);
    } catch (const UndefinedKeyException&) {
        return nullptr;
    }
}

Ref<String> printResourceSource(const String& fileName)
{
    if (auto path = pathForResource(*fileName.stringByDeletingPathExtension(), fileName.pathExtension().get()))
        return path;
    auto folder = UserDefaults::standardUserDefaults().stringForKey(*"webresources"_s);
    // The folder of the user default is a fallback for tools alone; elsewhere a file that is no
    // resource has no source.
    if (!folder || !isTool())
        return nullptr;
    auto path = folder->stringByAppendingPathComponent(fileName);
    return FileManager::defaultManager().fileExistsAtPath(*path) ? path : nullptr;
}

} // namespace

bool isPlainFileName(const String& name)
{
    // The test for an empty name must come first, because front() below is undefined on an empty
    // string.
    if (name.length() == 0 || name.isEqualToASCII(".") || name.isEqualToASCII(".."))
        return false;
    const std::u16string& characters = name.characters();
    // A null character is refused as well, since C file functions would end the path there.
    return characters.front() != u'-' && characters.find(u'/') == std::u16string::npos && characters.find(u'\0') == std::u16string::npos;
}

Ref<String> firstNameThatIsNoPlainFileName(const Array* names)
{
    for (const auto& element : names ? names->elements() : Array::Elements {}) {
        auto* name = as<String>(element.get());
        // An element that is no text is answered by its description, so that it too is reported as
        // a bad name.
        if (!name || !isPlainFileName(*name))
            return name ? Ref<String>(name) : descriptionOf(element.get());
    }
    return nullptr;
}

Ref<MutableArray> printResourceList(const String& name, Object* object)
{
    auto path = pathForResource(name, "ors"_s.get());
    auto text = path ? c_stringWithContentsOfFile(*path) : nullptr;
    if (!text)
        return nullptr;
    // Done before the filling, so a blank after a comma inside a filled value is kept. The
    // splitting comes after it, so such a value still yields several names. "Logo.pdf, brief.cls"
    // becomes "Logo.pdf" and "brief.cls".
    text = text->stringByReplacingOccurrencesOfString(*", "_s, *","_s);
    text = stringAfterFillingPlaceHoldersFromObject(*text, object, PlainTextDocumentFormat);
    Range lineEnd = text->rangeOfString(*"\n"_s);
    if (lineEnd.found())
        text = text->substringToIndex(lineEnd.location);
    auto list = MutableArray::array();
    // An empty first line gives an empty list, not a list with one empty name; nil is kept for a
    // template without a list.
    if (text->length() > 0)
        list->addObjectsFromArray(*text->componentsSeparatedByString(*","_s));
    return list;
}

Ref<Array> additionalLaTeXResources(Object* object)
{
    auto path = pathForResource(*"AdditionalLaTeXResources"_s, nullptr);
    auto contents = path ? Data::withContentsOfFile(*path) : nullptr;
    if (!object || !contents)
        return nullptr;
    Ref<Dictionary> resources;
    try {
        resources = as<Dictionary>(PropertyList::propertyListFromData(*contents));
    } catch (const ParseErrorException& exception) {
        SRLog("AdditionalLaTeXResources at %@ is no property list: %@", path, &exception.reason());
        return nullptr;
    }
    // Objects without this key path give nil here and so get no additional files.
    auto documentClass = as<String>(printedValueForKeyPath(*object, *"backTo_Debitor_outgoingInvoices.business.latexDocumentClass"_s));
    auto files = resources && documentClass ? as<Array>(resources->objectForKey(*documentClass)) : nullptr;
    // An empty list is answered as nil, so callers have just one case of "nothing to add".
    return files && files->count() > 0 ? Ref<Array>(files) : nullptr;
}

bool copyPrintResources(const Array& fileNames, const String& directory)
{
    auto& files = FileManager::defaultManager();
    for (const auto& element : fileNames) {
        auto* fileName = as<String>(element.get());
        if (!fileName)
            continue;
        auto target = directory.stringByAppendingPathComponent(*fileName);
        auto source = printResourceSource(*fileName);
        if (!source) {
            SRLog("Warning: Failed to copy %@ to %@", fileName, target);
            // A missing source does not stop the print, while a failed copy below does; files
            // copied before the failure stay in the directory.
            continue;
        }
        // The old file is removed first so that the copy finds its place free.
        if (files.fileExistsAtPath(*target))
            files.removeItemAtPath(*target);
        std::string error;
        if (!files.copyItemAtPath(*source, *target, &error)) {
            // Called for its log line only; its answer is NO in every case, which the return below
            // carries on.
            PrintManager::fileManagerShouldProceedAfterError(&files, *String::withUTF8(error));
            SRLog("Could not copy %@ to %@", source, target);
            return false;
        }
    }
    return true;
}

bool writePrintFiles(const Dictionary* contentsByFileName, const String& directory, const char* failureFormat)
{
    if (!contentsByFileName)
        return true;
    for (const auto& [name, contents] : *contentsByFileName) {
        // Every key must be a text, as the result of the cast is used directly.
        auto path = directory.stringByAppendingPathComponent(*as<String>(name.get()));
        if (!failureFormat)
            SRLog("Writing %@ ...", path);
        // Stays false for contents that are neither data nor text, which therefore count as a
        // failed write.
        bool written = false;
        if (auto* data = as<Data>(contents.get()))
            written = data->writeToFile(*path, true);
        else if (auto* text = as<String>(contents.get()))
            written = text->writeToFile(*path, true, StringEncoding::UTF8);
        // Without a failure format the loop goes on to the next file and the function ends with
        // true whatever happened.
        if (!written && failureFormat) {
            SRLog(failureFormat, path);
            return false;
        }
    }
    return true;
}

bool writePrintFileWrappers(const Dictionary* wrappersByFileName, const String& directory)
{
    if (!wrappersByFileName)
        return true;
    for (const auto& [name, wrapper] : *wrappersByFileName) {
        auto path = directory.stringByAppendingPathComponent(*as<String>(name.get()));
        auto* fileWrapper = as<FileWrapper>(wrapper.get());
        // A value that is no file wrapper is handled like a failed write; wrappers written before
        // it remain.
        if (!fileWrapper || !fileWrapper->writeToFile(*path, true, true)) {
            SRLog("Could not write wrapper %@", path);
            return false;
        }
    }
    return true;
}
