#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

class MenuItem;
class OVDisplayGroup;
class OVQualifier;
class String;
class TextField;

// The owner of the form "Bibliography": the list of every bibliography entry, restricted by the
// author, year and title fields (author and title containing the text, the year beginning with
// it, in any case; the texts reach the database only as bound values, and "%" and "_" match
// themselves), new entries, BibTeX files imported into the form's context (saved with the form's
// Save) and the selected entry as the target of a link marked in a document.
//
// The display group and the fields are the form's (outlets). Main thread only.
class SDMBibliographiesController : public NativeSuperController {
    OBJECT_CLASS(SDMBibliographiesController)
public:
    void setBibliographyDisplayGroup(OVDisplayGroup* group) { entries_ = group; }
    void setAuthorField(Object* field);
    void setYearField(Object* field);
    void setTitleField(Object* field);
    OVDisplayGroup* bibliographyDisplayGroup() const { return entries_.get(); }
    TextField* authorField() const { return authorField_.get(); }
    TextField* yearField() const { return yearField_.get(); }
    TextField* titleField() const { return titleField_.get(); }

    void awakeFromSleep() override;
    void preparePlugInMenuForWindowController(FBMarkupController* controller) override;

    // The conjunction of the fields' patterns; nil when every field is empty.
    Ref<OVQualifier> restriction() const;

    // Actions of the form and its "PlugIn" menu.
    void fetch();
    void createBibliography();
    void openBibliography();
    void createLink(Object* sender);
    bool validateMenuItem(MenuItem* item);
    // Asks for a ".bib" file in an open panel and imports it (Cancel imports nothing).
    void importBibtex();
    // Imports the file's entries that the database does not hold yet into the form's context and
    // its list, selecting the first; answers how many. A file that cannot be read (or is over 16
    // MiB) imports nothing, with message 20 of "Docuvane".
    size_t importBibtexFile(const String& path);

private:
    WeakRef<OVDisplayGroup> entries_;
    WeakRef<TextField> authorField_;
    WeakRef<TextField> yearField_;
    WeakRef<TextField> titleField_;
};
