/*
 * Recognises image data by its first bytes and converts or resizes pictures by running an external
 * converter program. The conversion functions all end in runConverter, which finds the program,
 * clears the target, starts the task and waits under a time limit shared by the whole process.
 * Resizing data in memory goes through files in a temporary folder that lives as long as the call.
 * Failures are logged and answered with false, or with the unchanged data when resizing, and not
 * thrown as Exception.
 */
#include "Baserik/Images/ImageConversion.h"

#include "Baserik/Data/SRDataExtension.h"
#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Bundles/Bundle.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/CharacterSet.h"

#include <atomic>
#include <string>
#include <string_view>

namespace {

// In seconds. Atomic because it may be set while another thread starts a conversion.
std::atomic<double> converterTimeLimit {60};

constexpr size_t minimumImageLength = 8;
constexpr size_t maximumResolutionDigits = 5;

// The offset must not exceed the data's length, or substr throws; imageType ensures this with its
// length check. Data that ends too early simply compares unequal.
bool startsWith(const Data& data, size_t offset, std::string_view bytes)
{
    return data.view().substr(offset, bytes.size()) == bytes;
}

// The converter reads a leading "-" as an option and a leading "name:" as a format prefix, so it
// gets absolute paths only.
Ref<String> absolutePath(const String& path)
{
    if (path.isAbsolutePath())
        return String::withCharacters(path.characters());
    return FileManager::defaultManager().currentDirectoryPath()->stringByAppendingPathComponent(path);
}

bool isDigits(std::u16string_view text)
{
    if (text.empty() || text.size() > maximumResolutionDigits)
        return false;
    for (char16_t character : text) {
        if (character < u'0' || character > u'9')
            return false;
    }
    return true;
}

// Splits at blanks without regard to quotes, so an option value cannot contain a blank. "-quality
// 80" with two blanks gives "-quality" and "80"; the empty piece between them is dropped, as it
// would otherwise be passed on as an argument of its own.
Array::Elements argumentsFromOptions(const String* options)
{
    Array::Elements arguments;
    if (!options)
        return arguments;
    Ref<Array> pieces = options->componentsSeparatedByString(*" "_s);
    for (const auto& piece : *pieces) {
        if (static_cast<const String&>(*piece).length() > 0)
            arguments.push_back(piece);
    }
    return arguments;
}

// Missing output, or output that cannot be read as UTF-8, gives the empty text, so the log line
// always has a text to show.
Ref<String> errorText(const Ref<Data>& errorOutput)
{
    Ref<String> text = errorOutput ? String::withData(*errorOutput, StringEncoding::UTF8) : nullptr;
    return text ? text->stringByTrimmingCharactersInSet(*CharacterSet::whitespaceAndNewlineCharacterSet()) : ""_s;
}

bool runConverter(Array::Elements arguments, const String& fromPath, const String& toPath)
{
    Ref<String> launchPath = convertLaunchPath();
    if (!launchPath) {
        SRLog("No image converter found to convert %@ to %@", &fromPath, &toPath);
        return false;
    }
    try {
        Ref<String> source = absolutePath(fromPath);
        Ref<String> target = absolutePath(toPath);
        FileManager& files = FileManager::defaultManager();
        bool targetIsFolder = false;
        if (files.fileExistsAtPath(*target, &targetIsFolder)) {
            // Only a file is replaced: a folder given as the target is a mistake, not a stale result.
            if (targetIsFolder) {
                SRLog("Image conversion of %@ refused: the target %@ is a folder", &fromPath, target);
                return false;
            }
            // With the old file gone, a file found after the run shows that this run wrote it.
            files.removeItemAtPath(*target);
        }
        arguments.push_back(source);
        arguments.push_back(target);

        auto task = make<Task>();
        task->setLaunchPath(launchPath);
        task->setArguments(Array::withElements(std::move(arguments)));
        // The converter runs in the temporary folder, so both paths had to be made absolute
        // against the program's own current directory first.
        task->setCurrentDirectoryPath(files.temporaryDirectory());
        task->setEnvironment(Dictionary::withEntries({{"PATH"_s, "/usr/local/bin:/usr/bin:/bin"_s}}));
        task->setCapturesStandardError(true);
        // Needed by killProcessGroup when time runs out: it also ends the helper programs the
        // converter has started.
        task->setStartsProcessGroup(true);
        std::string launchError;
        if (!task->launch(&launchError)) {
            SRLog("Cannot start the image converter %@: %s", launchPath, launchError);
            return false;
        }
        if (!waitForConversionWithinTimeLimit(*task, *String::format("converting %@ to %@", source.get(), target.get()))) {
            // A stopped converter may leave half a picture, which must not pass for a result.
            files.removeItemAtPath(*target);
            return false;
        }
        int status = task->terminationStatus();
        // Status 0 alone is not enough: a run that leaves no target file counts as failed.
        if (status == 0 && files.fileExistsAtPath(*target))
            return true;
        SRLog("Image converter failed with status %d for fromPath %@ toPath: %@: %@", status, source, target,
            errorText(task->standardErrorData()));
        return false;
    } catch (const Exception& exception) {
        SRLog("Image conversion of %@ failed: %s", &fromPath, exception.what());
        return false;
    }
}

// Removes the folder and everything in it when the scope ends.
class TemporaryDirectory {
public:
    TemporaryDirectory() : path_(FileManager::defaultManager().createPrivateTemporaryDirectory(&error_)) {}
    ~TemporaryDirectory()
    {
        if (path_)
            FileManager::defaultManager().removeItemAtPath(*path_);
    }
    // A copy would remove the same folder a second time, perhaps while the other is still using
    // it.
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const Ref<String>& path() const { return path_; }
    const std::string& error() const { return error_; }

private:
    // Must stay declared before path_: members are initialised in this order, and the initialiser
    // of path_ writes its message into error_.
    std::string error_;
    Ref<String> path_;
};

} // namespace

double imageConverterTimeLimit() { return converterTimeLimit; }

void setImageConverterTimeLimit(double seconds) { converterTimeLimit = seconds; }

bool waitForConversionWithinTimeLimit(Task& task, const String& what)
{
    // Read once, so that the log names the limit that was applied even if it is changed meanwhile.
    const double limit = imageConverterTimeLimit();
    if (task.waitUntilExitWithin(limit))
        return true;
    // A picture that makes the converter loop (a PostScript program) ends with it.
    task.killProcessGroup();
    // Returns only once the killed converter has ended, so that the caller can remove the target
    // without the converter still writing to it.
    task.waitUntilExit();
    SRLog("Conversion stopped after %g seconds %@", limit, &what);
    return false;
}

// The answer doubles as the file extension in resizeImageToResolution. "GIF8" covers GIF87a and
// GIF89a; PDF and PNG are compared from the second byte, after "%" and 0x89; "MM" and "II" are the
// two byte orders of TIFF. Data under 8 bytes gives nil without a log line.
Ref<String> imageType(const Data& self)
{
    if (self.length() < minimumImageLength)
        return nullptr;
    if (startsWith(self, 0, "GIF8"))
        return "gif"_s;
    if (startsWith(self, 1, "PDF"))
        return "pdf"_s;
    if (startsWith(self, 1, "PNG"))
        return "png"_s;
    if (startsWith(self, 0, "MM") || startsWith(self, 0, "II"))
        return "tiff"_s;
    if (startsWith(self, 0, "\xFF\xD8"))
        return "jpg"_s;
    // The five bytes are there because shorter data has already been turned away.
    SRLog("No idea what this is: %@", hexRepresentation(*self.subdataWithRange(Range {0, 5})));
    return nullptr;
}

Ref<String> convertLaunchPath()
{
    for (const char* candidate : {"/usr/bin/convert", "/usr/local/bin/convert"}) {
        Ref<String> path = String::withUTF8(candidate);
        if (FileManager::defaultManager().fileExistsAtPath(*path))
            return path;
    }
    // The application's own copy is the last resort; nil when there is none either.
    return Bundle::mainBundle().pathForResource(*"convert"_s, nullptr);
}

bool convertImageFrom(const String& fromPath, const String& toPath, const String* options)
{
    return runConverter(argumentsFromOptions(options), fromPath, toPath);
}

bool convertImageFrom(const String& fromPath, const String& toPath)
{
    return runConverter({}, fromPath, toPath);
}

bool convertImageFromToResolution(const String& fromPath, const String& toPath, const String& resolution)
{
    if (!isValidImageResolution(resolution)) {
        SRLog("Image resolution \"%@\" refused: expected width \"x\" height in digits, such as 640x480", &resolution);
        return false;
    }
    return runConverter({"-resize"_s, String::withCharacters(resolution.characters())}, fromPath, toPath);
}

// Splits at the first "x", and both sides need one to five digits. "640x480" passes; "x480" has an
// empty width, and "640x480x2" leaves "480x2" as height, so both fail. Signs and suffixes such as
// "%" or "!" fail too.
bool isValidImageResolution(const String& resolution)
{
    std::u16string_view text = resolution.characters();
    size_t separator = text.find(u'x');
    if (separator == std::u16string_view::npos)
        return false;
    return isDigits(text.substr(0, separator)) && isDigits(text.substr(separator + 1));
}

// Answers the very object passed in when the type is unknown or a step fails, so a caller cannot
// tell from a non-nil result that the picture was resized.
Ref<Data> resizeImageToResolution(const Data& self, const String& resolution)
{
    Ref<Data> unchanged(const_cast<Data*>(&self));
    Ref<String> type = imageType(self);
    if (!type)
        return unchanged;
    TemporaryDirectory directory;
    if (!directory.path()) {
        SRLog("Cannot resize image data: %s", directory.error());
        return unchanged;
    }
    // Both files carry the recognised type as extension, so the format is kept: "TempFile.png"
    // becomes "TempFile_.png". The names must differ, because runConverter removes the target
    // before it starts.
    Ref<String> source = directory.path()->stringByAppendingPathComponent(*"TempFile"_s)->stringByAppendingPathExtension(*type);
    Ref<String> target = directory.path()->stringByAppendingPathComponent(*"TempFile_"_s)->stringByAppendingPathExtension(*type);
    if (!self.writeToFile(*source, false)) {
        SRLog("Cannot resize image data: writing %@ failed", source);
        return unchanged;
    }
    if (!convertImageFromToResolution(*source, *target, resolution))
        return unchanged;
    Ref<Data> resized = Data::withContentsOfFile(*target);
    return resized ? resized : unchanged;
}
