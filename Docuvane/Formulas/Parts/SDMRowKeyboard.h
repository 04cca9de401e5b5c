#pragma once

class SDMExpressionPart;
class SDMStroke;
class String;

// What a row does with the strokes and command keys that reach it. Keyboard entry sits above the
// part kinds (it builds them), so it installs itself here when the library loads; without it a row
// routes strokes like any parent part.
class SDMRowKeyboard {
public:
    virtual ~SDMRowKeyboard() = default;
    virtual bool handleStroke(SDMExpressionPart& row, SDMStroke& stroke) = 0;
    virtual bool handleCommand(SDMExpressionPart& row, const String& command) = 0;

    // The installed keyboard (not owned), or nullptr.
    static SDMRowKeyboard* installed();
    static void install(SDMRowKeyboard* keyboard);
};
