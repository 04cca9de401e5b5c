#pragma once

#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Markup/GSMarkupMadeObject.h"
#include "Platform/Core/Runtime/WeakRef.h"

class GSPanel;
class OVObject;
class TextField;

// The owner of the panel "TitleAuthors" of the LaTeX form's title page: the exported record's
// title, authors, organization and thanks, each field editable only where the record's entity has
// the attribute. OK stores the edited texts into the record (an empty field as no value); Cancel
// leaves it as it was. Main thread only.
class SDMTitleAuthorsController : public Object, public GSMarkupMadeObject {
    OBJECT_CLASS(SDMTitleAuthorsController)
public:
    // The record's attributes the panel edits, in the order of its fields.
    static constexpr const char* editedKeys[] = {"title", "authors", "organization", "thanks"};

    // Runs the panel over the record modally; YES when OK stored the fields.
    static bool runForRecord(OVObject& record);

    GSPanel* panel() const;
    TextField* fieldForKey(const char* key) const;
    void stopModal();
    void abortModal();

private:
    bool load();

    Ref<GSMarkupCarrier> carrier_;
    WeakRef<TextField> titleField_;
    WeakRef<TextField> authorsField_;
    WeakRef<TextField> organizationField_;
    WeakRef<TextField> thanksField_;
};
