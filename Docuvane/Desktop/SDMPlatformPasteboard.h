#pragma once

#include "Docuvane/Formulas/Entry/SDMPasteboard.h"

class Pasteboard;

// The formula engine's pasteboard over one of the platform's pasteboards (the general one or a
// named slot): its plain text. Main thread only.
class SDMPlatformPasteboard : public SDMPasteboard {
    OBJECT_CLASS(SDMPlatformPasteboard)
public:
    explicit SDMPlatformPasteboard(Pasteboard& pasteboard);
    Ref<String> string() override;
    void setString(const String& string) override;
    Pasteboard& pasteboard() const { return *pasteboard_; }

    // Makes the platform's pasteboard the current one.
    static void makeCurrent(Pasteboard& pasteboard);
    // The platform's pasteboard of the current one; nil when none is current or it is not one of
    // the platform's.
    static Pasteboard* currentPlatformPasteboard();

private:
    Ref<Pasteboard> pasteboard_;
};
