// The HTML export's picture files and frame page.
#include "Docuvane/Documents/SDMHTMLExport.h"

#include "Baserik/Images/ImageConversion.h"
#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Files/FileWrapper.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

namespace {

// Kept as text because it is handed to pdftoppm's -r option as it stands. One inch of the page
// becomes 300 pixels.
constexpr const char* pictureDensity = "300";

// The first page of the PDF as a PNG at the picture density, by poppler's pdftoppm (the image
// converter may not read PDF).
bool rasterisePDF(const String& pdfPath, const String& pngPath)
{
    // pdftoppm adds ".png" to the name it is given, and -singlefile keeps it from adding a page
    // number. For "TempPage.png" it gets "TempPage" and writes the wanted file, so pngPath has to
    // end in ".png".
    Ref<String> base = pngPath.stringByDeletingPathExtension();
    auto task = make<Task>();
    task->setLaunchPath("/usr/bin/pdftoppm"_s);
    task->setArguments(Array::withObjects({"-r"_s, String::withUTF8(pictureDensity), "-f"_s, "1"_s, "-l"_s, "1"_s, "-singlefile"_s, "-png"_s,
        Ref<String>(const_cast<String*>(&pdfPath)), base}));
    task->setStartsProcessGroup(true);
    task->setCapturesStandardError(true);
    std::string reason;
    if (!task->launch(&reason)) {
        SRLog("pdftoppm could not be started: %s", reason);
        return false;
    }
    if (!waitForConversionWithinTimeLimit(*task, *String::format("rasterising %@", &pdfPath)))
        return false;
    // The exit status alone is not enough: the picture must also be there for the next step to
    // read.
    return task->terminationStatus() == 0 && FileManager::defaultManager().fileExistsAtPath(pngPath);
}

// The wrapper's picture converted into the format the path's extension names, through a private
// folder; nil when it cannot be.
Ref<FileWrapper> convertedWrapper(FileWrapper& wrapper, const String& fromExtension, const String& path)
{
    Data* contents = wrapper.regularFileContents();
    FileManager& files = FileManager::defaultManager();
    // A wrapper without file contents gets no folder, so the early return leaves nothing behind to
    // remove.
    Ref<String> folder = contents ? files.createPrivateTemporaryDirectory() : nullptr;
    if (!folder)
        return nullptr;
    // Fixed base names keep the picture's own name out of the paths; the extensions stay, as they
    // name the formats for the conversion.
    Ref<String> from = folder->stringByAppendingPathComponent(*String::withUTF8("TempFile." + fromExtension.utf8()));
    Ref<String> to = folder->stringByAppendingPathComponent(*String::withUTF8("TempFile." + path.pathExtension()->utf8()));
    bool converted = contents->writeToFile(*from, true);
    if (converted && fromExtension.uppercaseString()->utf8() == "PDF") {
        Ref<String> page = folder->stringByAppendingPathComponent(*"TempPage.png"_s);
        converted = rasterisePDF(*from, *page);
        // From here the PNG page is the source of the conversion. After a failed rasterising this
        // does no harm, since converted is false and the image converter is not called.
        from = page;
    }
    // The fuzz of 2% lets near-white pixels, such as those of smoothed edges, become transparent
    // along with pure white.
    converted = converted && convertImageFrom(*from, *to, "-fuzz 2% -transparent white"_s.get());
    // The result is read into memory before the folder is removed below, so the new wrapper does
    // not depend on the temporary file.
    Ref<Data> data = converted ? Data::withContentsOfFile(*to) : nullptr;
    Ref<FileWrapper> result;
    if (data) {
        result = FileWrapper::regularFileWithContents(*data);
        result->setFilename(path.lastPathComponent().get());
    }
    // Reached after success and failure alike, so no step above may return once the folder exists.
    files.removeItemAtPath(*folder);
    return result;
}

} // namespace

void SDMHTMLExport::addFigureFileWrapper(FileWrapper& wrapper, const String& path, int)
{
    Ref<FileWrapper> kept(&wrapper);
    // The wrapper's own file name decides whether to convert, while the path's extension decides
    // the target format. A wrapper without a name is kept as it is.
    Ref<String> extension = wrapper.filename() ? wrapper.filename()->pathExtension() : ""_s;
    const std::string upper = extension->uppercaseString()->utf8();
    if (upper == "PDF" || upper == "TIFF") {
        if (Ref<FileWrapper> converted = convertedWrapper(wrapper, *extension, path))
            kept = converted;
        else
            printString(*String::withFormat("%@ is written as it is: it could not be converted\n", {&path}));
    }
    // A second picture under the same path replaces the first. A failed conversion still stores
    // the original, so the page's reference has a file.
    wrappers_[path.characters()] = kept;
}

Ref<MutableString> SDMHTMLExport::frame()
{
    Ref<String> path = UserDefaults::standardUserDefaults().stringForKey(*"GenerateHTMLDefaultFrame"_s);
    // No default, an empty one and an unreadable file all end in nil, which callers take as having
    // no frame.
    Ref<String> text = path && path->length() > 0 ? String::withContentsOfFile(*path, StringEncoding::UTF8) : nullptr;
    return text ? MutableString::withString(*text) : nullptr;
}

void SDMHTMLExport::exportWrappersToDirectory(const String& folder)
{
    for (const auto& [path, wrapper] : wrappers_) {
        // Folders in the path are dropped: "figures/plot.png" is written as "plot.png" directly in
        // the given folder.
        Ref<String> name = String::withCharacters(path)->lastPathComponent();
        // Only a plain file name: never a folder above or the folder itself.
        if (name->length() == 0 || name->isEqualToASCII(".") || name->isEqualToASCII("..")) {
            printString(*String::withFormat("Write failed! %@\n", {String::withCharacters(path).get()}));
            continue;
        }
        Ref<String> target = folder.stringByAppendingPathComponent(*name);
        if (!wrapper->writeToFile(*target, true, true))
            printString(*String::withFormat("Write failed! %@\n", {target.get()}));
    }
}

void SDMHTMLExport::printString(const String& text) { SRLog("%@", &text); }
