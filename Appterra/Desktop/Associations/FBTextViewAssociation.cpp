/*
 * Moves text between a text view and the selected object of a display group. subjectChanged reads
 * the value into the view; populateToDisplayGroup turns the view's text into a value the attribute
 * accepts and stores it. Between them stands editing_, set when an edit begins and cleared when it
 * ends: while it is set, changes wait for the end of the edit, and otherwise they are stored at
 * once. The handlers for selection changes, windows and saves all work by taking the focus from
 * the view, which ends the edit and so stores the text.
 */
#include "Appterra/Desktop/Associations/FBTextViewAssociation.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/AttributedString.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Graphics/Text/RTF.h"
#include "Platform/Graphics/Text/RTFD.h"
#include "Platform/Graphics/Text/TextAttachment.h"
#include "Platform/Graphics/Text/TextStorage.h"
#include "Platform/Gui/Text/TextView.h"
#include "Platform/Gui/Windows/Window.h"

#include <algorithm>
#include <map>

DEFINE_NOTIFICATION_NAME(NSTextViewWillChangeSelectedCharacterRangeNotification);

// The two window methods need these names, because establishConnection hands them to the
// notification center as selectors.
DEFINE_CLASS(FBTextViewAssociation, FBAssociation,
    c.adopts<TextViewDelegate>();
    c.method("setDisplayObjectIsEditable:", &FBTextViewAssociation::setDisplayObjectIsEditable);
    c.method("setPopulateImmediately:", &FBTextViewAssociation::setPopulateImmediately);
    c.method("populateToDisplayGroup", &FBTextViewAssociation::populateToDisplayGroup);
    c.method("windowWillClose:", &FBTextViewAssociation::windowWillClose);
    c.method("windowDidResignKey:", &FBTextViewAssociation::windowDidResignKey););

namespace {

// Gives location and length, so five characters from position 3 on read "{3, 5}".
Ref<String> rangeText(Range range)
{
    return String::format("{%lu, %lu}", static_cast<unsigned long>(range.location), static_cast<unsigned long>(range.length));
}

// Rich text read from stored data: RTFD first, else RTF; nil for neither.
Ref<AttributedString> attributedStringFromStoredData(const Data& data)
{
    if (auto text = attributedStringFromRTFD(data, nullptr))
        return text;
    Ref<String> error;
    auto text = attributedStringFromRTF(data, &error);
    // An error counts as failure only when no text came out, so partly readable data still shows
    // what was read. An empty text without an error is a valid result.
    return error && (!text || text->length() == 0) ? nullptr : text;
}

// Whether any character of the text has an attachment.
bool holdsAttachments(const AttributedString& text)
{
    const Ref<String> key = String::withUTF8(AttachmentAttributeName);
    for (size_t index = 0; index < text.length();) {
        Range run;
        if (text.attributeAtIndex(*key, index, &run))
            return true;
        // Jumps over the whole stretch without an attachment, so a run {0, 40} continues at 40.
        // The step of at least one character keeps the loop moving even if the run comes back
        // empty.
        index = std::max(run.end(), index + 1);
    }
    return false;
}

} // namespace

FBTextViewAssociation::~FBTextViewAssociation()
{
    // Covers an association that goes away without breakConnection; the center must not keep an
    // observer that no longer exists.
    NotificationCenter::defaultCenter().removeObserver(this);
}

const Array& FBTextViewAssociation::aspects() const
{
    static const Ref<Array> list = aspectList({"value"});
    return *list;
}

TextView* FBTextViewAssociation::textView() const
{
    return as<TextView>(displayObject());
}

bool FBTextViewAssociation::textViewIsFirstResponder() const
{
    TextView* view = textView();
    Window* window = view ? view->window() : nullptr;
    return window && window->firstResponder() == view;
}

// Without a window there is no focus to give up, which counts as success. Otherwise the view's
// loss of focus leads to textDidEndEditing, where the text is stored; a view that refuses to let
// go makes the answer false.
bool FBTextViewAssociation::endEditingInView()
{
    Window* window = textView() ? textView()->window() : nullptr;
    return !window || window->makeFirstResponder(nullptr);
}

void FBTextViewAssociation::establishConnection()
{
    FBAssociation::establishConnection();
    TextView* view = textView();
    if (!view)
        return;
    view->setDelegate(this);
    // Only the window that holds the view at this moment is observed, so the view should be in its
    // window before the connection is made.
    if (Window* window = view->window()) {
        auto& center = NotificationCenter::defaultCenter();
        center.addObserver(this, Selector("windowDidResignKey:"), &WindowDidResignKeyNotification, window);
        center.addObserver(this, Selector("windowWillClose:"), &WindowWillCloseNotification, window);
    }
}

void FBTextViewAssociation::breakConnection()
{
    // Letting go of the view and the center may release the association, so it is kept until the
    // event ends.
    keepAliveUntilEndOfEvent();
    if (TextView* view = textView())
        view->setDelegate(nullptr);
    NotificationCenter::defaultCenter().removeObserver(this);
    FBAssociation::breakConnection();
}

Ref<AttributedString> FBTextViewAssociation::attributedStringForString(const String* text)
{
    // The cast only lets the reference hold the string; nothing here changes the text.
    return text ? make<AttributedString>(Ref<String>(const_cast<String*>(text)), nullptr) : nullptr;
}

void FBTextViewAssociation::subjectChanged()
{
    // An edit under way ends before the text is replaced. A text view that only has the focus
    // keeps it: clicked while another field's edit ended, it takes the typing that follows.
    if (editing_ && textViewIsFirstResponder())
        endEditingInView();
    TextView* view = textView();
    if (!view) {
        SRLog("Warning: %@ has no _displayObject!", this);
        return;
    }
    OVDisplayGroup* displayGroup = displayGroupForAspect("value"_key);
    String* key = displayGroupKeyForAspect("value"_key);
    if (!displayGroup)
        return;
    Object* selected = displayGroup->selectedObject();
    Ref<Object> value = selected && key ? selected->valueForKey(*key) : nullptr;
    // Replacing the text can move the selection, so it is noted first and restored only if it
    // fits. A caret {10, 0} returns to a new text of 10 characters, but not to one of 4.
    const Range kept = view->selectedRange();

    // A string is shown as plain text and data as rich text. Anything else, including nil, a
    // missing selection or data that cannot be read, shows as an empty text.
    Ref<AttributedString> text;
    if (auto* plain = as<String>(value.get()))
        text = attributedStringForString(plain);
    else if (auto* data = as<Data>(value.get()))
        text = attributedStringFromStoredData(*data);
    if (text)
        view->textStorage().setAttributedString(*text);
    else
        view->textStorage().setAttributedString(*make<AttributedString>(String::string(), nullptr));
    // A caret at the end of the text stays there, where typing goes on.
    if (kept.found() && kept.end() <= view->textStorage().length())
        view->setSelectedRange(kept);
    view->setNeedsDisplay(true);

    // Typing needs an object to store it in, so the view is locked without a selection even if the
    // association was made editable.
    view->setEditable(editable_ && selected);
    if (Window* window = view->window(); window && window->isVisible())
        firstPopulationFromDisplayGroupDone_ = true;
}

// Answers nil as soon as one link is missing: the group, its data source, the entity or the key.
Ref<OVAttribute> FBTextViewAssociation::boundAttribute() const
{
    OVDisplayGroup* displayGroup = displayGroupForAspect("value"_key);
    String* key = displayGroupKeyForAspect("value"_key);
    OVDataSource* source = displayGroup ? displayGroup->dataSource() : nullptr;
    OVEntity* entity = source ? source->entity() : nullptr;
    return entity && key ? entity->findAttributeNamed(*key, true) : nullptr;
}

// Nil has two meanings here, so the caller must look at *fits: with true it means an empty text,
// to be stored as nil; with false it means the text must not be stored. Needs a text view, which
// populateToDisplayGroup checks first.
Ref<Object> FBTextViewAssociation::valueToStore(bool* fits) const
{
    TextView* view = textView();
    *fits = true;
    if (view->textStorage().length() == 0)
        return nullptr;
    Ref<OVAttribute> attribute = boundAttribute();
    // Only two pairs fit: a rich view with a data attribute and a plain view with a string
    // attribute. A rich view on a string attribute, for example, ends in the mismatch below.
    if (view->isRichText() && hasValueClass(attribute.get(), "NSData")) {
        Range all {0, view->textStorage().length()};
        auto text = view->textStorage().attributedSubstringFromRange(all);
        // Attachments read from stored RTFD are kept even where the view imports none.
        return view->importsGraphics() || holdsAttachments(*text) ? rtfdFromAttributedString(*text) : rtfFromAttributedString(*text);
    }
    if (!view->isRichText() && hasValueClass(attribute.get(), "NSString"))
        return view->string();
    *fits = false;
    return nullptr;
}

// False means nothing was stored: no key, view or selected object, a text that does not fit, or an
// object that refused the value.
bool FBTextViewAssociation::populateToDisplayGroup()
{
    OVDisplayGroup* displayGroup = displayGroupForAspect("value"_key);
    String* key = displayGroupKeyForAspect("value"_key);
    Object* selected = displayGroup ? displayGroup->selectedObject() : nullptr;
    if (!key || !textView() || !selected)
        return false;
    bool fits = false;
    Ref<Object> value = valueToStore(&fits);
    if (!fits) {
        // Clearing the stored text because the view and the attribute disagree would lose it.
        SRLog("isRichText/valueClass mismatch!");
        return false;
    }
    return storeInDisplayGroup(value.get());
}

bool FBTextViewAssociation::storeInDisplayGroup(Object* value)
{
    OVDisplayGroup* displayGroup = displayGroupForAspect("value"_key);
    String* key = displayGroupKeyForAspect("value"_key);
    Object* selected = displayGroup ? displayGroup->selectedObject() : nullptr;
    if (!key || !selected)
        return false;
    // The write changes the very object this association watches. With updates off it does not
    // come back through subjectChanged and replace the text in the view; the guard turns them on
    // again on both ways out.
    setEnabled(false);
    ScopeGuard observeAgain([this] { setEnabled(true); });
    if (auto* object = as<OVObject>(selected))
        return object->takeValueForKey(value, key);
    // This setter gives no answer, so the value counts as taken.
    selected->takeValueForKey(value, *key);
    return true;
}

// Tells the editing context at the start of the edit that the object is changing, since the value
// itself is written only at the end. The objectWillChange here is matched by objectDidChange in
// textDidEndEditing. editing_ is set even when the selected object has no context.
void FBTextViewAssociation::textDidBeginEditing(Notification*)
{
    auto* object = as<OVObject>(selectedObjectForAspect("value"_key));
    String* key = displayGroupKeyForAspect("value"_key);
    if (OVEditingContext* context = object ? object->editingContext() : nullptr) {
        context->objectWillChange(*object, key);
        context->markObjectAsUpdated(*object);
        if (object->entity())
            context->notifyObserversAboutChangesForEntity(*object->entity(), key);
    }
    editing_ = true;
}

void FBTextViewAssociation::textDidChange(Notification*)
{
    // During an edit the text waits for textDidEndEditing. A change outside an edit has no such
    // end to wait for, so it is stored right away.
    if (!editing_)
        populateToDisplayGroup();
}

void FBTextViewAssociation::textDidEndEditing(Notification*)
{
    // An end without a beginning has nothing to store, so a view that merely had the focus leaves
    // the value untouched.
    if (!editing_)
        return;
    auto* object = as<OVObject>(selectedObjectForAspect("value"_key));
    String* key = displayGroupKeyForAspect("value"_key);
    if (OVEditingContext* context = object ? object->editingContext() : nullptr)
        context->objectDidChange(*object, key);
    populateToDisplayGroup();
    // Cleared only after the text is stored, so a change reported in the meantime does not start a
    // second store through textDidChange.
    editing_ = false;
}

Range FBTextViewAssociation::textViewWillChangeSelectionFromCharacterRangeToCharacterRange(TextView*, Range oldRange, Range newRange)
{
    auto userInfo = Dictionary::withEntries({{"oldSelectedCharRange"_s, rangeText(oldRange)}, {"newSelectedCharRange"_s, rangeText(newRange)}});
    NotificationCenter::defaultCenter().postNotificationName(NSTextViewWillChangeSelectedCharacterRangeNotification, this, userInfo.get());
    // Observers are only told of the change; the new range is returned as it came. Extending a
    // caret at 3 over five characters sends "{3, 0}" and "{3, 5}".
    return newRange;
}

void FBTextViewAssociation::windowWillClose(Notification*)
{
    // Typed text is still only in the view at this point, so the edit has to end before the window
    // goes. Without an edit the focus is left alone.
    if (editing_ && textViewIsFirstResponder())
        endEditingInView();
}

void FBTextViewAssociation::windowDidResignKey(Notification*)
{
    // Stores the text when the person turns to another window, so what is shown or done there
    // works with the typed value.
    if (editing_ && textViewIsFirstResponder())
        endEditingInView();
}

void FBTextViewAssociation::objectWillChange(Object* object, uint32_t mask, Dictionary* userInfo)
{
    // populateToDisplayGroup writes to whichever object is selected at that moment. The edit must
    // therefore end while the old selection stands, or the text would land in the newly selected
    // object.
    if ((mask & (OVDisplayGroup::selectionMask | OVDisplayGroup::displayedListMask)) && textViewIsFirstResponder())
        endEditingInView();
    FBAssociation::objectWillChange(object, mask, userInfo);
}

bool FBTextViewAssociation::shouldDisplayGroupChangeSelection(OVDisplayGroup*)
{
    // A view without the focus agrees at once. Otherwise the edit is ended first, and if the view
    // does not let go, the answer false keeps the selection where it is.
    return !textViewIsFirstResponder() || endEditingInView();
}

void FBTextViewAssociation::willSave()
{
    // Noted before the edit ends, because ending it takes the focus away; didSave uses the flag to
    // give it back.
    refocusAfterSave_ = textViewIsFirstResponder();
    if (refocusAfterSave_)
        endEditingInView();
}

void FBTextViewAssociation::didSave()
{
    if (!refocusAfterSave_)
        return;
    // Cleared before the focus returns, so another didSave without a willSave does not pull the
    // focus to this view. The view may have left its window during the save, hence the check
    // below.
    refocusAfterSave_ = false;
    if (TextView* view = textView(); view && view->window())
        view->window()->makeFirstResponder(view);
}

namespace {

std::map<const Class*, TextViewAssociationMaker>& textViewAssociationMakers()
{
    // Built on first use, so classes can register while static objects are still being set up,
    // whatever the order of the source files.
    static std::map<const Class*, TextViewAssociationMaker> makers;
    return makers;
}

} // namespace

void registerTextViewAssociationClass(const Class& associationClass, TextViewAssociationMaker maker)
{
    // Registering a class again replaces its earlier maker.
    textViewAssociationMakers()[&associationClass] = maker;
}

Ref<FBTextViewAssociation> textViewAssociationForView(TextView& textView)
{
    if (const Class* wanted = textView.associationClass()) {
        // Only the exact class is looked up, so a subclass of a registered class needs a
        // registration of its own. An unregistered class is logged, and the view gets the plain
        // association below.
        auto found = textViewAssociationMakers().find(wanted);
        if (found != textViewAssociationMakers().end())
            return found->second(textView);
        SRLog("Warning: %@ asks for an association class that is not registered", &textView);
    }
    return FBAssociation::associationWithObject<FBTextViewAssociation>(&textView);
}

void bindToDisplayGroup(TextView& textView, OVDisplayGroup* displayGroup, const String* key)
{
    auto association = FBAssociation::associationWithObject<FBTextViewAssociation>(&textView);
    // editable_ starts as false and subjectChanged applies it to the view, so it must be set
    // before the update at the end.
    association->setDisplayObjectIsEditable(true);
    association->bindAspect(&"value"_key, displayGroup, key);
    association->establishConnection();
    association->subjectChanged();
}
