/*
 * Reads and writes plain text through a platform pasteboard and installs that adapter as the
 * formula engine's current one. Before installing, makeCurrent looks through the present adapter,
 * getting null when the current pasteboard is of another kind.
 */
#include "Docuvane/Desktop/SDMPlatformPasteboard.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"

DEFINE_CLASS(SDMPlatformPasteboard, SDMPasteboard);

SDMPlatformPasteboard::SDMPlatformPasteboard(Pasteboard& pasteboard) : pasteboard_(&pasteboard) {}

Ref<String> SDMPlatformPasteboard::string() { return pasteboard_->stringForType(*String::withUTF8(PasteboardType::String)); }

void SDMPlatformPasteboard::setString(const String& string)
{
    const Ref<String> type = String::withUTF8(PasteboardType::String);
    // The type is declared before the string is set, because the pasteboard takes data for
    // declared types.
    pasteboard_->declareTypes(*Array::withObjects({type}), nullptr);
    pasteboard_->setString(string, *type);
}

void SDMPlatformPasteboard::makeCurrent(Pasteboard& pasteboard)
{
    // An adapter already over this pasteboard is kept, not replaced.
    if (Pasteboard* current = currentPlatformPasteboard(); current == &pasteboard)
        return;
    setCurrentPasteboard(make<SDMPlatformPasteboard>(pasteboard).get());
}

Pasteboard* SDMPlatformPasteboard::currentPlatformPasteboard()
{
    auto* current = as<SDMPlatformPasteboard>(currentPasteboard());
    return current ? &current->pasteboard() : nullptr;
}
