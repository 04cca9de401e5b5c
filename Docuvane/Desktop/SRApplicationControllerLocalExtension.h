#pragma once

class OVEditingContext;
class SRFormManager;

// The document commands every application controller answers (the category
// SRApplicationControllerLocalExtension of SRApplicationController): "createDocument:",
// "createBook:" and "openDocument:", each logging on first when the controller has no editing
// context. A program's own controller may answer them itself through these functions.

// Asks for a title in the shared input panel (the translation of panelTitle, "<title>" proposed),
// then makes, saves and opens through the shared desktop a record of the entity titled so; Cancel,
// an empty title or no context make nothing.
void createTitledRecord(OVEditingContext* context, const char* entityName, const char* panelTitle);
// The form "Document Manager" of the form manager, titled with the translation of its name.
void showDocumentManager(SRFormManager& formManager);
