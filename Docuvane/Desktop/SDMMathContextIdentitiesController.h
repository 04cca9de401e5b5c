#pragma once

#include "Docuvane/Documents/SDMTextStorage.h"
#include "Facetta/Markup/GSMarkupMadeObject.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Gui/Text/TextViewDelegate.h"
#include "Quarivo/Designer/InspectorOutlets.h"

class OVDisplayGroup;
class SDMDocumentScrollView;
class SDMDocumentTextView;

// Edits one formula per record of a form's list: the selected record's MathML text (its
// attribute "mathml") is shown as a formula in the form's document scroll view, and every edit of
// that formula is written back into the record. A form holds one as a controller with the outlets
// documentView and identityDisplayGroup; the entity does not matter, only "mathml".
//
// Showing a record changes nothing in it. Only the text's first formula is written back, and only
// when its MathML differs from the record's and from what the record showed: text without a
// formula (a record whose MathML does not read) writes nothing. Main thread only.
//
// A form's window wakes it once its objects are connected, and shuts it down when it closes.
//
// Ownership: the controller owns its text storage; the outlets are weak.
class SDMMathContextIdentitiesController : public Object, public GSMarkupMadeObject, public SDMTextStorageDelegate, public TextViewDelegate {
    OBJECT_CLASS(SDMMathContextIdentitiesController)
    INSPECTOR_OUTLET(SDMDocumentScrollView, documentView)
    INSPECTOR_OUTLET(OVDisplayGroup, identityDisplayGroup)
public:
    SDMMathContextIdentitiesController();
    ~SDMMathContextIdentitiesController() override;

    // Hears the display group's selection, shows the storage in the scroll view, becomes the text
    // view's delegate and gives it the group's editing context; shows the selected record.
    void awakeFromSleep() override;
    // Stops hearing the display group and lets go of the text view.
    void shutdown() override;
    SDMDocumentTextView* textView() const;
    SDMTextStorage& textStorage() const { return *textStorage_; }

    void displayGroupDidChangeSelection(Notification& notification);
    void textStorageWillReplaceCharacters(Notification& notification) override;
    void textStorageDidProcessEditing(TextStorage& storage) override;
    void textDidChange(Notification* notification) override;

private:
    void fillFromSelectedRecord();
    // The text's first formula into the selected record's "mathml", when it differs.
    void writeBack();

    Ref<SDMTextStorage> textStorage_;
    bool populatingFromDisplayGroupToTextStorage_ = false;
    // The first formula's MathML right after the record was shown, until the first write.
    Ref<String> shownMathML_;
    ObserverToken selectionObservation_;
};
