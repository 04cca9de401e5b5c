#pragma once

class Data;
class OVObject;
class Window;

// What the graph and simulation windows share beside their formula editor. Main thread only.

// "Save Image": the plot's PDF written to a file chosen in a save panel (prompt "Save", file type
// "pdf"). A beep when there is no PDF or the file cannot be written; nothing when the panel is
// cancelled.
void savePlotImage(const Data* pdf);

// The window titled with the figure's name, else its caption, else the translated fallback (the
// form's title).
void titleFigureWindow(Window* window, OVObject* figure, const char* fallback);
