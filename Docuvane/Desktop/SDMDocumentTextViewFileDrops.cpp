// Files, image data and addresses dropped on the document text view: pictures become image
// attachments, other files on a picture become its associated file, other files elsewhere are
// stored in the blob service and referenced. A dropped address is read on a thread of its own.
#include "Docuvane/Desktop/SDMDocumentTextView.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Documents/SDMDocumentQueries.h"
#include "Docuvane/Documents/SDMImageCarrier.h"
#include "Docuvane/Documents/SDMImageConverter.h"
#include "Docuvane/Framework/DocuvaneResources.h"
#include "Docuvane/FunctionGraphs/SDMPDFPicture.h"
#include "Entavo/ChangePropagation/SRBlobServiceClient.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Files/FileWrapper.h"
#include "Platform/Core/Network/URLLoading.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Threads/Thread.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Graphics/Text/TextAttachment.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/Files/SRBlobManagerQuarivoExtension.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

// The result is compared with upper case names, so "plot.Png" must give PNG. The unsigned char
// parameter matters: std::toupper is undefined for the negative values that plain char can have
// for bytes beyond ASCII.
std::string upperCasedExtension(const String& path)
{
    std::string extension = path.pathExtension()->utf8();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return extension;
}

// A picture the document can show: a figure's extension and contents that decode as one.
bool isPictureFile(const Ref<FileWrapper>& contents, const String& name)
{
    const auto& extensions = SDMDocumentTextView::figureExtensions();
    Data* data = contents ? contents->regularFileContents() : nullptr;
    // PDF data counts as a picture when a page size can be read from it, even if the image decoder
    // does not take it.
    const bool hasPicture = data && (Image::imageWithData(*data) || SDMPDFPicture::pageSizeOfData(*data));
    const bool figure = std::find(extensions.begin(), extensions.end(), upperCasedExtension(name)) != extensions.end();
    SRLog("hasRichScreenRep %d droppedImageFile %d", hasPicture ? 1 : 0, hasPicture && figure ? 1 : 0);
    // Both tests must hold. Picture data in a file called "notes.txt" is no figure, nor is a
    // "plot.png" that does not decode; both are then treated as ordinary files.
    return hasPicture && figure;
}

// The PDF of a dropped EPS drawing, read; its folder goes. Nil when it cannot be converted.
Ref<FileWrapper> convertedDrawing(const String& path)
{
    Ref<String> pdfPath = SDMImageConverter::convertEPSToPDF(path);
    SRLog("pdfPath %@", pdfPath.get());
    if (!pdfPath)
        return nullptr;
    // Read into memory before the folder is removed. The whole folder around the PDF goes, also
    // when reading fails, so the converter has to write into a folder that holds nothing else of
    // value.
    Ref<Data> pdf = Data::withContentsOfFile(*pdfPath);
    FileManager::defaultManager().removeItemAtPath(*pdfPath->stringByDeletingLastPathComponent());
    if (!pdf)
        return nullptr;
    auto wrapper = FileWrapper::regularFileWithContents(*pdf);
    wrapper->setFilename(pdfPath->lastPathComponent().get());
    return wrapper;
}

// The file stored in the blob service (a dropped path, else its contents) under the name; the
// blob manager reports what fails. With asking, the person names each file.
Ref<OVObject> storeFile(const Ref<FileWrapper>& contents, const String* path, const String& name, bool ask, OVEditingContext& context)
{
    SRBlobServiceClient& manager = SRBlobServiceClient::defaultManager();
    // A path takes precedence over contents. The given name is passed on only without asking; with
    // asking it is left out, as the person supplies one.
    if (path) {
        Ref<Array> created = createFilesFromFilenamesPropertyList(manager, *Array::withObjects({Ref<String>(const_cast<String*>(path))}), context, ask ? nullptr : &name, ask);
        // One path went in, so the last object is the file made from it; an empty list means that
        // nothing was stored.
        return created->count() > 0 ? Ref<OVObject>(as<OVObject>(created->lastObject())) : nullptr;
    }
    // Contents without a path, such as loaded addresses, are stored directly under the name, and
    // ask plays no part.
    Data* data = contents ? contents->regularFileContents() : nullptr;
    return data ? secureFileInstanceAndWriteDataToBlobServices(manager, data, nullptr, name, context) : nullptr;
}

} // namespace

// Entries must be upper case, because isPictureFile compares them with upperCasedExtension. EPS
// belongs here although the drawing has been converted by then: the contents are PDF, but a
// dropped file keeps its "x.eps" name.
const std::vector<std::string>& SDMDocumentTextView::figureExtensions()
{
    static const std::vector<std::string> extensions {"EPS", "PDF", "JPG", "JPEG", "GIF", "PNG", "TIFF", "TIF"};
    return extensions;
}

// Reads all files first and hands them over in one list, so that pictures and other files of one
// drop can be related to each other.
void SDMDocumentTextView::dropFiles(const Array& paths, const DropPlace& place)
{
    std::vector<DroppedFile> files;
    for (const Ref<Object>& element : paths) {
        auto* path = as<String>(element.get());
        if (!path)
            continue;
        Ref<FileWrapper> contents;
        // Only EPS files are skipped when there are no contents. Any other path that cannot be
        // read as data stays in the list with null contents; it fails the picture test and is
        // stored by its path.
        if (upperCasedExtension(*path) == "EPS") {
            contents = convertedDrawing(*path);
            if (!contents)
                continue;
        } else if (Ref<Data> data = Data::withContentsOfFile(*path)) {
            contents = FileWrapper::regularFileWithContents(*data);
            contents->setFilename(path->lastPathComponent().get());
        }
        files.push_back({contents, Ref<String>(path), path->lastPathComponent()});
    }
    placeDroppedFiles(files, place);
}

// Returns before any file is read; the work runs in a later turn of the main run loop.
void SDMDocumentTextView::dropFilesLater(const Array& paths, const DropPlace& place)
{
    cancelDropsWhenTheWindowCloses();
    // The block holds the view as a bare pointer, so the token must be tested before any member is
    // used. cancelAddressLoads replaces the shared token, which makes this weak one expire and
    // turns the block into nothing.
    std::weak_ptr<int> token = pendingDropsToken_;
    RunLoop::performOnMainThread([this, token, kept = Ref<Array>(const_cast<Array*>(&paths)), place] {
        if (!token.expired())
            dropFiles(*kept, place);
    }, false);
}

// Places image data that came without a file. It works out the drop place by the same rule as
// dropPlaceOf, from a location in window coordinates.
void SDMDocumentTextView::receiveFileWrapper(FileWrapper* wrapper, const String& filename, Point dropLocation, Pasteboard*)
{
    SRLog("receiveFileWrapper %@ filename %@", wrapper, &filename);
    if (!wrapper)
        return;
    DropPlace place {selectedRange(), 0};
    const Point point = convertPointFromView(dropLocation, nullptr);
    if (!attachmentAtPoint(point, place.dropIndex))
        place.dropIndex = characterIndexAtPoint(point);
    Ref<FileWrapper> contents(wrapper);
    if (upperCasedExtension(filename) == "EPS") {
        // The converter reads a file: the data goes into a private folder first.
        Ref<String> folder = FileManager::defaultManager().createPrivateTemporaryDirectory();
        // Only the last component of the name is used, so the file lands directly in the private
        // folder whatever path the name contains.
        Ref<String> path = folder ? folder->stringByAppendingPathComponent(*filename.lastPathComponent()) : nullptr;
        Data* data = wrapper->regularFileContents();
        contents = path && data && data->writeToFile(*path, true) ? convertedDrawing(*path) : nullptr;
        // Can go at once: convertedDrawing has already read the PDF into memory.
        if (folder)
            FileManager::defaultManager().removeItemAtPath(*folder);
        if (!contents)
            return;
    }
    // The null path makes storeFile work from the contents if these turn out not to be a picture.
    placeDroppedFiles({{contents, nullptr, Ref<String>(const_cast<String*>(&filename))}}, place);
}

// Works in two passes. Pictures are placed in order during the first; the other files are only
// collected and dealt with afterwards, when it is settled which picture, if any, they belong to.
void SDMDocumentTextView::placeDroppedFiles(const std::vector<DroppedFile>& files, const DropPlace& place)
{
    TextStorage& storage = textStorage();
    SRLog("selectedRange {%d, %d}", static_cast<int>(place.selection.location), static_cast<int>(place.selection.length));
    Ref<SDMImageCarrier> droppedOn(place.dropIndex < storage.length()
            ? as<SDMImageCarrier>(storage.attributeAtIndex(*String::withUTF8(AttachmentAttributeName), place.dropIndex, nullptr))
            : nullptr);
    SRLog("droppedOnImageCarrier %d droppedOnAttachment %@", droppedOn ? 1 : 0, droppedOn.get());
    // Delayed drops and loaded addresses bring a selection from an earlier moment, and the text
    // may have become shorter since. With 10 characters, {8, 5} becomes {8, 2} and {12, 3} becomes
    // {10, 0}.
    Range cursor {std::min(place.selection.location, storage.length()), 0};
    cursor.length = std::min(place.selection.length, storage.length() - cursor.location);
    // Only the first picture replaces the one dropped on; the rest follow it. Dropped on a picture
    // at 7, the first goes to {7, 1} and the second to {8, 0}.
    bool replacesDroppedOn = droppedOn != nullptr;
    // Pointers into the caller's list, valid because that list outlives this call and is not
    // changed.
    std::vector<const DroppedFile*> others;
    for (const DroppedFile& file : files) {
        if (!isPictureFile(file.contents, *file.name)) {
            others.push_back(&file);
            continue;
        }
        const Range range = replacesDroppedOn ? rangeOfTextAttachment(storage, *droppedOn) : cursor;
        Range run;
        OVObject* section = sectionAtIndexLongestEffectiveRange(storage, range.location, run, true);
        // A refused change ends the whole drop, the collected files included; pictures placed
        // before it stay.
        if (!section || range.location == SDMNotFound || !changeAllowed(range))
            return;
        Ref<SDMImageCarrier> picture = SDMImageCarrier::carrierWithFile(*section, file.contents);
        if (!picture)
            return;
        picture->setObserver(this);
        placeAttachment(*picture, range);
        // The old carrier has left the text, so the new one takes its role: other files in the
        // same drop are associated with the picture that is now shown.
        if (replacesDroppedOn)
            droppedOn = picture;
        replacesDroppedOn = false;
        cursor = Range {range.location + 1, 0};
        setSelectedRange(Range {std::min(cursor.location, storage.length()), 0});
    }
    OVEditingContext* context = editingContext();
    if (others.empty() || !context)
        return;
    if (!droppedOn) {
        // Stored once each, referenced one after another.
        for (const DroppedFile* file : others) {
            // Permission is asked before storing, and again for each file since the cursor moves,
            // so that no file is stored for a reference that may not be inserted.
            Ref<OVObject> stored = changeAllowed(cursor) ? storeFile(file->contents, file->path.get(), *file->name, true, *context) : nullptr;
            SRLog("createFiles %@", stored.get());
            if (std::optional<Range> after = stored ? placeRecordReference(*stored, cursor) : std::nullopt)
                cursor = *after;
        }
        return;
    }
    OVObject* image = droppedOn->imageRecord();
    SRLog("droppedOnImageCarrier 1 carrier %@", droppedOn.get());
    if (!image || !changeAllowed(rangeOfTextAttachment(storage, *droppedOn)))
        return;
    // The associated file is named after the image's key, not after the dropped file: key 42 gives
    // "Image_42".
    const Ref<String> name = String::format("Image_%@", image->primaryKey().get());
    for (const DroppedFile* file : others) {
        Ref<OVObject> stored = storeFile(file->contents, file->path.get(), *name, false, *context);
        if (!stored)
            continue;
        image->takeValueForKey(stored.get(), &*"associatedFile"_s);
        SRLog("Set associatedFile to %@ filename %@", stored.get(), file->name.get());
        Ref<String> format = SRErrorManager::messageForErrorCode(10, docuvaneProjectKey());
        // The message names the dropped path, or the plain file name when the file came as
        // contents only.
        SRErrorManager::inputMessage(*String::withFormat(format->utf8(), {file->path ? file->path : file->name}));
    }
}

// Loads on a separate thread and returns at once. The document is touched only in the block sent
// back to the main thread, where the result goes to placeDroppedFiles like any dropped file.
void SDMDocumentTextView::loadDroppedAddress(const String& address, const DropPlace& place)
{
    cancelDropsWhenTheWindowCloses();
    URLLoadLimits limits;
    // The load shares this flag with the view, so cancelAddressLoads can stop it while it is
    // reading.
    limits.cancelled = addressLoadsCancelled_;
    ++addressLoadsUnderWay_;
    std::weak_ptr<int> token = pendingDropsToken_;
    // A copy of its own for the thread, which may still run when the caller's string is gone.
    const std::string text = address.utf8();
    Thread::detachNewThread([this, token, limits, text, place] {
        Ref<String> error;
        Ref<Data> data = dataWithContentsOfURL(*String::withUTF8(text), limits, &error);
        RunLoop::performOnMainThread([this, token, data, error, text, place] {
            if (token.expired())
                return;
            // Counted down only after the token test: cancelAddressLoads has already set the count
            // to 0, and a cancelled load arriving late would otherwise take it below zero.
            --addressLoadsUnderWay_;
            if (!data) {
                SRLog("The dropped address is not read, nothing is inserted: %@", error.get());
                return;
            }
            // The last part of the address serves as file name, and its extension decides the
            // treatment: one ending in "plot.png" can become a picture, one ending in "data.csv"
            // is stored as a file.
            Ref<String> name = String::withUTF8(text)->lastPathComponent();
            auto contents = FileWrapper::regularFileWithContents(*data);
            contents->setFilename(name.get());
            SRLog("fileWrapper %@", contents.get());
            placeDroppedFiles({{contents, nullptr, name}}, place);
        }, false);
    });
}

void SDMDocumentTextView::cancelDropsWhenTheWindowCloses()
{
    // Called for every delayed drop. Assigning anew makes the observation follow the window the
    // view is in now; without a window nothing is observed.
    if (Window* shownIn = window())
        windowClosing_ = NotificationCenter::defaultCenter().observe(&WindowWillCloseNotification, shownIn, [this](Notification&) { cancelAddressLoads(); });
}

// Ends the pending file drops as well as the address loads, since both depend on the same token.
void SDMDocumentTextView::cancelAddressLoads()
{
    *addressLoadsCancelled_ = true;
    // The loads under way keep the old flag, which has just been set to true. Later loads need a
    // fresh one, or they would start out cancelled.
    addressLoadsCancelled_ = std::make_shared<std::atomic<bool>>(false);
    // Replacing the token makes the weak copies in blocks still waiting expire, so these do
    // nothing when they run.
    pendingDropsToken_ = std::make_shared<int>(0);
    addressLoadsUnderWay_ = 0;
    windowClosing_.reset();
}
