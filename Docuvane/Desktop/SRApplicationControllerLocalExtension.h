#pragma once

class FBMarkupController;
class OVEditingContext;
class OVObject;
class SRFormManager;
class String;

// The document commands every application controller answers (the category
// SRApplicationControllerLocalExtension of SRApplicationController): "createDocument:",
// "createBook:", "openDocument:" and "showBibliography:", each logging on first when the controller
// has no editing context, and "createCodingProject:" and "showCodingProjects:", which do not log on. A program's
// own controller may answer them itself through these functions.

// Asks for a title in the shared input panel (the translation of panelTitle, "<title>" proposed),
// then makes, saves and opens through the shared desktop a record of the entity titled so; Cancel,
// an empty title or no context make nothing.
void createTitledRecord(OVEditingContext* context, const char* entityName, const char* panelTitle);
// The form "Document Manager" of the form manager, titled with the translation of its name.
void showDocumentManager(SRFormManager& formManager);
// The form "Bibliography" of the form manager; a beep when there is none.
void showBibliography(SRFormManager& formManager);
// The form "Code Projects" of the form manager.
void showCodingProjects(SRFormManager& formManager);
// Asks for a name (proposed, else an empty field) and a template in the code-project dialog, then
// makes an SDM_CodingProject so named in the context (its projectType the template when the
// template is installed), adds it to the embedded database's code projects when one is given, lets
// the class SDM_CodingProject set it up from the template when the program has one, and opens it
// in a viewer of the form when one is given (its context need not be the desktop's), else through
// the shared desktop; the context is not saved. Cancel makes nothing; no template, an empty name,
// no context or no viewer beep.
void createCodingProject(OVEditingContext* context, const String* proposedName = nullptr, OVObject* database = nullptr,
    FBMarkupController* form = nullptr);
