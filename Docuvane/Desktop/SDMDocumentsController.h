#pragma once

#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

class Matrix;
class Notification;
class OVDisplayGroup;
class OVObject;
class OVQualifier;
class TextField;

// The owner of the form "Document Manager": it restricts the books and documents it lists by the
// form's search field (titles containing the text, in any case), creation dates, selected
// categories (any or all of them), the selected owner and the "only mine" choice, creates books
// and documents titled in the shared input panel, duplicates a document and opens the selected
// book or document in its viewer. Dates are typed as year-month-day; the to date counts whole.
// Texts reach the database only as values of the restriction, never as SQL.
//
// The display groups, fields and radio groups are the form's (outlets). Main thread only.
class SDMDocumentsController : public NativeSuperController {
    OBJECT_CLASS(SDMDocumentsController)
public:
    SDMDocumentsController();
    ~SDMDocumentsController() override;

    // Outlets.
    void setBookDisplayGroup(OVDisplayGroup* group) { books_ = group; }
    void setDocumentDisplayGroup(OVDisplayGroup* group) { documents_ = group; }
    void setCategoryDisplayGroup(OVDisplayGroup* group) { categories_ = group; }
    void setOwnerDisplayGroup(OVDisplayGroup* group) { owners_ = group; }
    void setSeekField(Object* field);
    void setFromField(Object* field);
    void setToField(Object* field);
    void setRadioMatrix(Object* matrix);
    void setOwnerSelRadio(Object* matrix);
    OVDisplayGroup* bookDisplayGroup() const { return books_.get(); }
    OVDisplayGroup* documentDisplayGroup() const { return documents_.get(); }
    OVDisplayGroup* categoryDisplayGroup() const { return categories_.get(); }
    OVDisplayGroup* ownerDisplayGroup() const { return owners_.get(); }
    TextField* seekField() const { return seekField_.get(); }
    TextField* fromField() const { return fromField_.get(); }
    TextField* toField() const { return toField_.get(); }
    Matrix* radioMatrix() const { return radioMatrix_.get(); }
    Matrix* ownerSelRadio() const { return ownerSelRadio_.get(); }

    void awakeFromSleep() override;
    void shutdown() override;
    void windowDidBecomeKey(Notification* notification);

    // The conjunction of the form's restrictions; nil when nothing restricts. A date field whose
    // text is no date makes `valid` NO (and restricts nothing by it).
    Ref<OVQualifier> restriction(bool& valid);

    // Actions of the form.
    void fetch();
    void newSection();
    void newBook();
    void openSection();
    void openBook();
    void duplicateDocument();

private:
    void createRecord(OVDisplayGroup* group, const char* panelTitle);
    void openSelectedOf(OVDisplayGroup* group);
    void makeSeekFieldFirstResponder();
    OVObject* currentUser() const;

    WeakRef<OVDisplayGroup> books_;
    WeakRef<OVDisplayGroup> documents_;
    WeakRef<OVDisplayGroup> categories_;
    WeakRef<OVDisplayGroup> owners_;
    WeakRef<TextField> seekField_;
    WeakRef<TextField> fromField_;
    WeakRef<TextField> toField_;
    WeakRef<Matrix> radioMatrix_;
    WeakRef<Matrix> ownerSelRadio_;
    ObserverToken windowObservation_;
};
