/*
 * Keeps one process-wide current pasteboard, null until set, and implements a pasteboard that
 * stores its text in memory. The shared reference has no lock; both accessors assert the main
 * thread instead.
 */
#include "Docuvane/Formulas/Entry/SDMPasteboard.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/String.h"

DEFINE_CLASS(SDMPasteboard, Object);
DEFINE_CLASS(SDMMemoryPasteboard, SDMPasteboard);

namespace {

// Held, so a pasteboard released elsewhere is never reached through a dangling reference.
Ref<SDMPasteboard>& heldCurrentPasteboard()
{
    static Ref<SDMPasteboard> pasteboard;
    return pasteboard;
}

} // namespace

SDMPasteboard* SDMPasteboard::currentPasteboard()
{
    assertMainThread();
    return heldCurrentPasteboard().get();
}

void SDMPasteboard::setCurrentPasteboard(SDMPasteboard* pasteboard)
{
    assertMainThread();
    // Replacing the reference gives up the hold on the previous pasteboard; null leaves none
    // current.
    heldCurrentPasteboard() = Ref<SDMPasteboard>(pasteboard);
}

Ref<String> SDMMemoryPasteboard::string() { return string_; }

void SDMMemoryPasteboard::setString(const String& string) { string_ = String::withCharacters(string.characters()); }
