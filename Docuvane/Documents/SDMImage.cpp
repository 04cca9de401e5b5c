/*
 * Keeps picture files in image records and converts them to other formats. A file is stored as one
 * serialized wrapper with its extension beside it; convertImage reads both back and answers the
 * stored bytes, a drawn PDF or the result of a conversion through temporary files, trying them in
 * that order. The two settings hold for the whole process: the largest HTML width is atomic and
 * the conversion runner is kept behind a lock, as other threads may read them while they are set.
 */
#include "Docuvane/Documents/SDMImage.h"

#include "Baserik/Images/ImageConversion.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Files/FileWrapper.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Drawing/PDFDrawing.h"

#include <atomic>
#include <mutex>

namespace {

std::atomic<float> maxHTMLImageWidth {480.0f};

std::mutex& runnerLock()
{
    static std::mutex lock;
    return lock;
}

SDMImage::ConversionRunner& installedRunner()
{
    static SDMImage::ConversionRunner runner;
    return runner;
}

SDMImage::ConversionRunner conversionRunner()
{
    // Answers a copy made under the lock, which the caller runs after the lock is released. A long
    // conversion thus holds up no other thread, and a runner may itself call setConversionRunner.
    std::lock_guard guard(runnerLock());
    if (installedRunner())
        return installedRunner();
    return [](const String& fromPath, const String& toPath) { return convertImageFrom(fromPath, toPath); };
}

bool isRasterPicture(const Data& contents)
{
    // Goes by the bytes, not by the stored extension. Contents of no known type count as not
    // raster and are left to the runner.
    auto type = imageType(contents);
    return type && !type->isEqualToString(&*"pdf"_s);
}

// Removes the folder and all in it when the conversion ends.
class ConversionFolder {
public:
    ConversionFolder() : path_(FileManager::defaultManager().createPrivateTemporaryDirectory()) {}
    ~ConversionFolder()
    {
        if (path_)
            FileManager::defaultManager().removeItemAtPath(*path_);
    }
    ConversionFolder(const ConversionFolder&) = delete;
    ConversionFolder& operator=(const ConversionFolder&) = delete;
    String* path() const { return path_.get(); }

private:
    Ref<String> path_;
};

Ref<Data> convertedByRunner(const Data& contents, const String& sourceExtension, const String& targetExtension)
{
    // The folder belongs to this call alone, so the fixed file names cannot meet those of another
    // conversion. It is removed on each return, after the result has been read.
    ConversionFolder folder;
    if (!folder.path()) {
        SRLog("Image conversion failed!");
        return nullptr;
    }
    auto source = folder.path()->stringByAppendingPathComponent(*String::format("TempFile.%@", &sourceExtension));
    auto target = folder.path()->stringByAppendingPathComponent(*String::format("TempFile.%@", &targetExtension));
    if (!contents.writeToFile(*source, true) || !conversionRunner()(*source, *target)) {
        SRLog("Image conversion failed!");
        return nullptr;
    }
    return Data::withContentsOfFile(*target);
}

} // namespace

void SDMImage::setFileWrapper(const FileWrapper& fileWrapper, OVObject& image)
{
    image.takeValueForKey(fileWrapper.serializedRepresentation().get(), &*"imageData"_s);
    // A file without a name sets the extension to nil, replacing that of an earlier file;
    // convertImage then answers nil for the record.
    String* name = fileWrapper.filename();
    image.takeValueForKey(name ? name->pathExtension().get() : nullptr, &*"extension"_s);
}

Ref<FileWrapper> SDMImage::fileWrapperForImage(OVObject& image)
{
    auto* data = as<Data>(nilForNull(image.valueForKey(*"imageData"_s)).get());
    auto wrapper = data ? FileWrapper::withSerializedRepresentation(*data) : nullptr;
    if (!wrapper)
        SRLog("data %d --> %@", data ? static_cast<int>(data->length()) : 0, wrapper.get());
    return wrapper;
}

void SDMImage::setMaxHTMLImageWidth(float width) { maxHTMLImageWidth = width; }

float SDMImage::maxHTMLImageSize() { return maxHTMLImageWidth; }

void SDMImage::setConversionRunner(ConversionRunner runner)
{
    std::lock_guard guard(runnerLock());
    installedRunner() = std::move(runner);
}

Ref<Data> SDMImage::convertImage(OVObject& image, const String* targetExtension)
{
    auto* sourceExtension = as<String>(nilForNull(image.valueForKey(*"extension"_s)).get());
    if (!sourceExtension || !targetExtension)
        return nullptr;
    auto wrapper = fileWrapperForImage(image);
    Data* contents = wrapper ? wrapper->regularFileContents() : nullptr;
    if (!contents)
        return nullptr;
    // Case counts here, so "PNG" against "png" goes on to a conversion, whereas the test for "pdf"
    // below lowers the target first.
    if (sourceExtension->isEqualToString(targetExtension))
        return Ref<Data>(contents);
    if (targetExtension->lowercaseString()->isEqualToString(&*"pdf"_s) && isRasterPicture(*contents)) {
        auto pdf = dataWithPDFOfPicture(*contents);
        if (!pdf)
            SRLog("Image conversion failed!");
        return pdf;
    }
    return convertedByRunner(*contents, *sourceExtension, *targetExtension);
}
