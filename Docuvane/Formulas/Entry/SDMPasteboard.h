#pragma once

#include "Platform/Core/Runtime/Class.h"

class String;

// The pasteboard formula entry copies to and pastes from: plain text as the only item. The window
// layer binds it to the platform's pasteboards; SDMMemoryPasteboard keeps the text in the process.
//
// The current pasteboard is the one the last copy or paste of the document text went through, so a
// formula being edited uses the same one. Main thread only.
class SDMPasteboard : public Object {
    OBJECT_CLASS(SDMPasteboard)
public:
    // The plain text on the pasteboard, or none.
    virtual Ref<String> string() = 0;
    // Empties the pasteboard and puts the text on it as its only item.
    virtual void setString(const String& string) = 0;

    // None at start.
    static SDMPasteboard* currentPasteboard();
    static void setCurrentPasteboard(SDMPasteboard* pasteboard);
};

// A pasteboard that holds its text in memory.
class SDMMemoryPasteboard : public SDMPasteboard {
    OBJECT_CLASS(SDMMemoryPasteboard)
public:
    Ref<String> string() override;
    void setString(const String& string) override;

private:
    Ref<String> string_;
};
