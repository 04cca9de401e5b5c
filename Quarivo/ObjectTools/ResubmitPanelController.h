#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/Object.h"
#include "Platform/Core/Runtime/Ref.h"
#include "Platform/Core/Runtime/WeakRef.h"

class Date;
class GSMarkupCarrier;
class OVEditingContext;
class OVObject;
class OVObjectID;
class TextField;
class Window;

// The resubmission panel: one reminder (a "TXSubmission" row) that puts an object before the
// current user again at a date and time. Its views come from the form "ResubmitPanel"; the date
// field shows "%d.%m.%Y", the time field "%H:%M", both starting at tomorrow 09:00 in the current
// zone. A row of a help entity is reminded as the object its care relationship leads to.
//
// Ownership: the desktop makes one on first use and keeps it; the outlets are weak. Main thread
// only.
class ResubmitPanelController : public Object {
    OBJECT_CLASS(ResubmitPanelController)
public:
    // nil when the form cannot be loaded.
    static Ref<ResubmitPanelController> initWithEditingContext(OVEditingContext& context);

    void setObjectID(OVObjectID* objectID);
    void setDate(const Date* date);
    void setTime(const Date* time);
    void showMainWin();
    // The object reminded of: the identity's object, or what a help object cares for.
    Ref<OVObject> object() const;
    void displayProperties();
    void next();
    void previous();
    // Inserts the reminder and saves it unless the context held unsaved changes already (they
    // stay the person's to save); without an object it beeps and the panel stays open.
    void submit();

    // The due date the fields make, nil when they do not read as a date and a time.
    Ref<Date> dueDate() const;

    // Outlets.
    Window* mainWin() const { return mainWin_.get(); }
    TextField* dateField() const { return dateField_.get(); }
    TextField* timeField() const { return timeField_.get(); }
    TextField* classField() const { return classField_.get(); }
    TextField* objectField() const { return objectField_.get(); }
    TextField* ownerField() const { return ownerField_.get(); }

private:
    bool load(OVEditingContext& context);
    void moveDateByDays(int days);

    Ref<GSMarkupCarrier> markupCarrier_;
    Ref<OVEditingContext> editingContext_;
    Ref<OVObjectID> objectID_;
    WeakRef<TextField> dateField_;
    WeakRef<TextField> timeField_;
    WeakRef<TextField> classField_;
    WeakRef<TextField> objectField_;
    WeakRef<TextField> ownerField_;
    WeakRef<Window> mainWin_;
};
