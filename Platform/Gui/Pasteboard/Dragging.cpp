/*
 * Holds what a destination may ask about a drag and collects the files its source promises. The
 * pasteboard is kept alive by the drag's info, while the source and window are weak and may be
 * gone when asked for. Promised names come from the source's own code, so exceptions are caught
 * and each name is cut to its last component before it is answered.
 */
#include "Platform/Gui/Pasteboard/Dragging.h"

#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Logging/LogLine.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Responders/Responder.h"
#include "Platform/Gui/Windows/Window.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

DEFINE_CLASS(DraggingInfo, Object);

DraggingInfo::DraggingInfo(Pasteboard& pasteboard, Object* source, unsigned sourceMask, Window* window)
    : pasteboard_(&pasteboard)
    , source_(source)
    , window_(window)
    , sourceMask_(sourceMask)
{
}

DraggingInfo::~DraggingInfo() = default;

Window* DraggingInfo::draggingDestinationWindow() const
{
    return window_.get();
}

void DraggingInfo::setLocations(Point location, Point imageLocation)
{
    location_ = location;
    imageLocation_ = imageLocation;
}

Ref<Array> DraggingInfo::namesOfPromisedFilesDroppedAtDestination(const String& folderPath)
{
    // Held strongly so that the source outlives the call into it. If it is already gone, the cast
    // gives null and the answer is an empty array.
    Ref<Object> source(source_.get());
    auto* promiser = dynamic_cast<DraggingSource*>(source.get());
    Array::Elements names;
    if (!promiser)
        return Array::withElements(std::move(names));
    Ref<Array> promised;
    Ref<String> folder = as<String>(folderPath.copy());
    // If the source throws, promised stays null and the answer is empty too.
    runCatchingExceptions(*source, "namesOfPromisedFilesDroppedAtDestination:",
        [&] { promised = promiser->namesOfPromisedFilesDroppedAtDestination(folder.get()); });
    if (!promised)
        return Array::withElements(std::move(names));
    for (const Ref<Object>& each : *promised) {
        auto* name = as<String>(each.get());
        if (!name)
            continue;
        // A name such as "../a/b.txt" comes back as "b.txt".
        Ref<String> last = name->lastPathComponent();
        std::string text = last->utf8();
        if (text.empty() || text == "." || text == ".." || text == "/") {
            writeLogLine("a promised file named \"" + name->utf8() + "\" is left out: it names no file in the folder");
            continue;
        }
        names.push_back(last);
    }
    return Array::withElements(std::move(names));
}

Ref<String> makePromisedFilesFolder()
{
    // mkdtemp replaces the six X in place, so afterwards this string is the new folder's path.
    std::string pattern = FileManager::defaultManager().temporaryDirectory()->utf8() + "/promised-files-XXXXXX";
    // mkdtemp makes the folder with mode 0700.
    if (!mkdtemp(pattern.data())) {
        writeLogLine("no folder for promised files in " + FileManager::defaultManager().temporaryDirectory()->utf8() + ": " + std::strerror(errno));
        return nullptr;
    }
    return String::withUTF8(pattern);
}
