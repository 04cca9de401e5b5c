#pragma once

#include "Platform/Core/Runtime/Class.h"

#include <functional>

class Data;
class FileWrapper;
class OVObject;
class String;

// The picture files of a document's image records (`SDM_Image`): a record keeps its file whole,
// as a serialized file wrapper in `imageData`, with the extension it was received with. Class
// operations only.
class SDMImage {
public:
    // Stores the file in the record: `imageData` and the extension of its name (nil without one).
    static void setFileWrapper(const FileWrapper& fileWrapper, OVObject& image);
    // The file rebuilt from `imageData`; nil, with a log line, when it does not read.
    static Ref<FileWrapper> fileWrapperForImage(OVObject& image);

    // The largest width of pictures in HTML output (480 until set).
    static void setMaxHTMLImageWidth(float width);
    static float maxHTMLImageSize();

    // The record's file in the format of the target extension: the stored bytes for the same
    // extension; a raster picture drawn as a one-page PDF of its size for "pdf"; otherwise what
    // the image converter makes of it, in a private folder of its own. nil when the record has no
    // extension or file, or the conversion fails (logged).
    static Ref<Data> convertImage(OVObject& image, const String* targetExtension);
    // What converts one file into another (source path, target path): the image converter
    // unless replaced; nil restores it.
    using ConversionRunner = std::function<bool(const String& fromPath, const String& toPath)>;
    static void setConversionRunner(ConversionRunner runner);

    SDMImage() = delete;
};
