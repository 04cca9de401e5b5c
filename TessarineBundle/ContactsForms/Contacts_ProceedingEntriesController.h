#pragma once

#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Facetta/Markup/GSMarkupMadeObject.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/TextField.h"

class Date;
class OVEditingContext;
class OVQualifier;

// The journal of proceeding entries: those created from the from day to the end of the to day
// (from today at first), or with the resubmission switch those with a resubmission due in that
// span (due from now on without days), which each displayed entry then carries as its transient
// "submission"; only the user's own with the other switch. Print fills the template with "from",
// "to" and the selected "entries".
class Contacts_ProceedingEntriesController : public Object, public GSMarkupMadeObject {
    OBJECT_CLASS(Contacts_ProceedingEntriesController)
public:
    void awakeFromSleep() override;
    void fetch(Object* sender);
    void generatePDF(Object* sender);

    void setFromField(TextField* field) { fromField_ = field; }
    void setToField(TextField* field) { toField_ = field; }
    void setMyOnlySwitch(Button* button) { myOnlySwitch_ = button; }
    void setSubmissionOnlySwitch(Button* button) { submissionOnlySwitch_ = button; }
    void setEntryDisplayGroup(OVDisplayGroup* group) { entryDisplayGroup_ = group; }

protected:
    Ref<Object> ownValueForKey(const String& key) override;

private:
    // The submissions due in the span, with the condition on the entries they name.
    Ref<Array> dueSubmissions(OVEditingContext& context, Date* from, Date* afterTo, Ref<OVQualifier>& entryCondition) const;
    void attachSubmissions(const Array& submissions);

    WeakRef<TextField> fromField_;
    WeakRef<TextField> toField_;
    WeakRef<Button> myOnlySwitch_;
    WeakRef<Button> submissionOnlySwitch_;
    WeakRef<OVDisplayGroup> entryDisplayGroup_;
};
