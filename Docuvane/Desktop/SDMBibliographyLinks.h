#pragma once

class OVDisplayGroup;

// What the two bibliography forms share: the selected entry as the target of the link a person
// marked in a document, and their "PlugIn" menu.

// Completes the link pending in the marked document text view with the group's selected entry;
// a beep without a selected entry.
void linkToSelectedBibliography(OVDisplayGroup* entries);

// The main menu's "PlugIn" items of a bibliography form: "Create Link", and for the list also
// "New Entry" and "Import BibTeX…".
void installBibliographyPlugInMenu(bool listCommands);
