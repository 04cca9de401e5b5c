#pragma once

#include "Docuvane/Documents/SDMHTMLExport.h"
#include "Facetta/Markup/GSMarkupMadeObject.h"
#include "Platform/Core/Runtime/WeakRef.h"

class OVObject;
class TextField;
class TextView;

// The owner of the form "GenerateHTML": writes a document as "index.html" with its pictures into a
// destination folder, inside the frame page when one is set, and opens the page. It is the HTML
// generator the conversion of the document's text calls back (SDMHTMLExport), its destination
// the path field's folder.
//
// Defaults: GenerateHTMLDefaultPath (the last folder), GenerateHTMLDefaultFrame (the frame page,
// "<content/>" marking where the page goes), GenerateHTMLDefaultStyle (put in front of a page
// without frame). The form's fields and views are its outlets. Main thread only.
class SDMGenerateHTMLController : public Object, public GSMarkupMadeObject, public SDMHTMLExport {
    OBJECT_CLASS(SDMGenerateHTMLController)
public:
    // The exported section or document.
    void setSubject(OVObject* subject) { subject_ = subject; }
    OVObject* subject() const { return subject_.get(); }

    TextField* pathField() const { return pathField_.get(); }
    TextField* frameField() const { return frameField_.get(); }
    TextView* styleTextView() const { return styleTextView_.get(); }
    TextView* textView() const { return textView_.get(); }

    // The fields take the defaults that are set.
    void awakeFromSleep() override;
    // The destination folder chosen in an open panel; one that exists is taken only when the
    // person confirms writing into it. The choice is the default GenerateHTMLDefaultPath.
    void browsePath();
    // The frame page chosen in an open panel, and the default GenerateHTMLDefaultFrame.
    void browseFrame();
    // The export. A destination that is not absolute or at most two characters long beeps.
    void generateHTML();
    // Appends to the log view and shows the end.
    void printString(const String& text) override;

    // The path field's text; nil without form.
    Ref<String> destinationPath() override;

private:
    Ref<OVObject> subject_;
    WeakRef<TextField> pathField_;
    WeakRef<TextField> frameField_;
    WeakRef<TextView> styleTextView_;
    WeakRef<TextView> textView_;
};
