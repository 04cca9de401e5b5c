#pragma once

#include "Appterra/Desktop/Associations/FBAssociation.h"
#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Gui/Text/TextViewDelegate.h"

class AttributedString;
class OVAttribute;

// Binds a multi-line text view to one key ("value") of a group's selected object: plain text for
// an attribute of texts, rich text as RTFD or RTF data for a data attribute. The text is written
// back when an edit ends; every way the focus leaves the view (the group's selection or list
// changes, the window closes or resigns key, the context saves) ends the edit first, so typed
// text always reaches the object. A text that does not fit the attribute's value class leaves the
// stored value alone.
class FBTextViewAssociation : public FBAssociation, public TextViewDelegate {
    OBJECT_CLASS(FBTextViewAssociation)
public:
    using FBAssociation::FBAssociation;
    ~FBTextViewAssociation() override;

    const Array& aspects() const override;
    void setDisplayObjectIsEditable(bool editable) { editable_ = editable; }
    void setPopulateImmediately(bool) {}

    void establishConnection() override;
    void breakConnection() override;
    void subjectChanged() override;

    // The text as the view shows it; nil for nil. Subclasses that store other formats override
    // this and populateToDisplayGroup.
    virtual Ref<AttributedString> attributedStringForString(const String* text);
    // Writes the view's text to the key; answers whether the object took it.
    virtual bool populateToDisplayGroup();

    void textDidBeginEditing(Notification* notification) override;
    void textDidChange(Notification* notification) override;
    void textDidEndEditing(Notification* notification) override;
    Range textViewWillChangeSelectionFromCharacterRangeToCharacterRange(TextView* textView, Range oldRange, Range newRange) override;

    void windowWillClose(Notification* notification);
    void windowDidResignKey(Notification* notification);
    using FBAssociation::objectWillChange;
    void objectWillChange(Object* object, uint32_t mask, Dictionary* userInfo) override;
    bool shouldDisplayGroupChangeSelection(OVDisplayGroup* displayGroup) override;
    void willSave() override;
    void didSave() override;

protected:
    // Sets the value under the key on the group's selected object, with the association's own
    // updates off; answers whether the object took it (NO without key or selection).
    bool storeInDisplayGroup(Object* value);

private:
    TextView* textView() const;
    bool textViewIsFirstResponder() const;
    // Ends the edit under way by taking the focus from the view; answers whether it let go.
    bool endEditingInView();
    // The attribute the key names in the data source's entity, following key paths.
    Ref<OVAttribute> boundAttribute() const;
    // What the view's text becomes for the attribute; *fits is NO when it does not fit.
    Ref<Object> valueToStore(bool* fits) const;

    bool editing_ = false;
    bool firstPopulationToDisplayGroupDone_ = false;
    bool firstPopulationFromDisplayGroupDone_ = false;
    bool editable_ = false;
    bool refocusAfterSave_ = false;
};

// Posted when the person changes the selection in a bound text view, with the association as
// object and the ranges as texts under "oldSelectedCharRange" and "newSelectedCharRange".
DECLARE_NOTIFICATION_NAME(NSTextViewWillChangeSelectedCharacterRangeNotification);

// The association a form binds a text view with: the registered class the view names by
// associationClass (a subclass kept for its views, such as the code view's), else this class.
Ref<FBTextViewAssociation> textViewAssociationForView(TextView& textView);
using TextViewAssociationMaker = Ref<FBTextViewAssociation> (*)(TextView& textView);
void registerTextViewAssociationClass(const Class& associationClass, TextViewAssociationMaker maker);
template <class Association>
bool registerTextViewAssociationClass()
{
    registerTextViewAssociationClass(Association::staticClass(), [](TextView& textView) -> Ref<FBTextViewAssociation> {
        return FBAssociation::associationWithObject<Association>(&textView);
    });
    return true;
}

// Creates a text view association, makes the view editable, binds "value", establishes it and
// shows the value at once.
void bindToDisplayGroup(TextView& textView, OVDisplayGroup* displayGroup, const String* key);
