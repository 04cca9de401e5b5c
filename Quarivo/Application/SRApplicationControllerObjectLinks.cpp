// Object-link files: a file "sdm" whose whole text is an object's identity opens that object's
// viewer on the desktop.

#include "Quarivo/Application/SRApplicationController.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Values/String.h"
#include "Quarivo/Desktop/ObjectBrowserController.h"

#include <fstream>
#include <regex>
#include <string>

namespace {

constexpr double objectLinkOpenDelay = 0.1;
// An identity is a short text; a longer file is no object link.
constexpr std::streamsize objectLinkLimit = 4096;

// The identity's text form, entity and key numbers ("-18_1000002"): the identity's own reading is
// lenient and would make some object's identity of any text with a "_".
bool isIdentityText(const std::string& text) { return std::regex_match(text, std::regex("-?[0-9]{1,10}_-?[0-9]{1,10}")); }

// The file's identity text without surrounding white space; nil when the file cannot be read, is
// too long or holds anything else.
Ref<String> objectLinkText(const String& path)
{
    std::ifstream stream(path.utf8(), std::ios::binary);
    std::string text(objectLinkLimit + 1, '\0');
    stream.read(text.data(), objectLinkLimit + 1);
    if (stream.bad() || stream.gcount() > objectLinkLimit)
        return nullptr;
    text.resize(static_cast<size_t>(stream.gcount()));
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return nullptr;
    text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    return isIdentityText(text) ? String::withUTF8(text) : nullptr;
}

} // namespace

bool SRApplicationController::applicationOpenFile(Object*, String* path)
{
    if (!path || !path->pathExtension()->isEqualToString("sdm"_s.get()))
        return false;
    Ref<SRApplicationController> self(this);
    Ref<String> file(path);
    Timer::scheduledTimer(objectLinkOpenDelay, false, [self, file](Timer&) { self->openFile(file.get()); });
    return true;
}

void SRApplicationController::openFile(String* path)
{
    Ref<String> text = path ? objectLinkText(*path) : nullptr;
    Ref<OVObjectID> objectID = text ? OVObjectID::objectIDWithStringRepresentation(text.get()) : nullptr;
    ObjectBrowserController* desktop = ObjectBrowserController::sharedObjectBrowserController();
    if (!objectID || !desktop) {
        SRLog("The object link %@ opens nothing: %@", path, objectID ? "nobody is logged on"_s.get() : "it names no object"_s.get());
        return;
    }
    desktop->openViewerForObjectID(*objectID, nullptr);
}
