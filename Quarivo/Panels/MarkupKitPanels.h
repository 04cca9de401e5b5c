#pragma once

// Makes the form engine's resources the construction of the application kit's shared panels in
// this process: the progress panel from the form "ProgressIndicator", the log-on panel, the
// preferences window and the database chooser from the markup documents "Connect", "Preferences"
// and "SelectDatabase". Panels made already are built again. The library's initialisation calls it.
void installMarkupPanels();
