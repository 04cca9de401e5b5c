#pragma once

#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

class Task;

// Recognising image data by its leading bytes, and converting image files between formats and
// sizes with the outside image converter (ImageMagick's convert). The converter is started
// directly with an argument list, never through a shell.

// "gif", "pdf", "png", "tiff" or "jpg" from the first bytes; nil for data shorter than 8 bytes
// and, with a log line, for data of any other kind.
Ref<String> imageType(const Data& self);

// The converter program: the first of the usual install paths that exists, else a resource
// named "convert" in the main bundle; nil when there is none.
Ref<String> convertLaunchPath();

// How long one run of the converter (or another conversion program) may take before it is ended
// and the conversion fails: 60 seconds until set. Safe on any thread.
double imageConverterTimeLimit();
void setImageConverterTimeLimit(double seconds);
// Waits for a conversion program started in a process group of its own; one that does not end
// within the time limit is ended with its group, and the answer is NO (logged).
bool waitForConversionWithinTimeLimit(Task& task, const String& what);

// Converts the image file to the target path, whose extension names the target format. Options
// are one text of arguments separated by blanks, given to the converter before the paths (nil:
// none). An existing target is replaced. Answers YES when the converter succeeded and produced
// the target; failures are logged.
bool convertImageFrom(const String& fromPath, const String& toPath, const String* options);
bool convertImageFrom(const String& fromPath, const String& toPath);
// Converts with "-resize" and the resolution; a resolution that isValidImageResolution refuses
// answers NO with a log line, without running the converter.
bool convertImageFromToResolution(const String& fromPath, const String& toPath, const String& resolution);

// YES for a width "x" height in decimal digits (1 to 5 each), such as "640x480".
bool isValidImageResolution(const String& resolution);

// The image data scaled to fit the resolution, in its own format, converted through files in a
// private temporary folder; the data unchanged when it is no known image, the resolution is
// refused, or writing or converting fails.
Ref<Data> resizeImageToResolution(const Data& self, const String& resolution);
