#pragma once

class Data;

// "Save Image" of the graph and simulation windows: the plot's PDF written to a file chosen in a
// save panel (prompt "Save", file type "pdf"). A beep when there is no PDF or the file cannot be
// written; nothing when the panel is cancelled. Main thread only.
void savePlotImage(const Data* pdf);
