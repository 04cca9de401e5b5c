#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Core/Values/Range.h"
#include "Platform/Gui/Windows/WindowDelegate.h"

class Button;
class GSMarkupCarrier;
class Notification;
class String;
class TextField;
class Window;

// The base of the find panels: the search text, kept in step with the find pasteboard (taken from
// it when the application becomes active, put there when it is left and the text changed), the
// panel loaded from a form with the finder as owner, and the search with wrap-around through
// findString (TextFinding.h) from startAtPosition. What is searched, and the panel's form, are the
// subclasses'.
//
// Ownership: the finder owns the form's carrier (until shutdown) and a copy of the search text;
// the panel window and its controls are weak outlets. A class's shared finder lives for the
// process. Main thread only.
class TextFinder : public Object, public WindowDelegate {
    OBJECT_CLASS(TextFinder)
public:
    TextFinder();
    ~TextFinder() override;

    // Outlets the form sets.
    Window* mainWin() const { return mainWin_.get(); }
    TextField* findTextField() const { return findTextField_.get(); }
    TextField* replaceTextField() const { return replaceTextField_.get(); }
    Button* ignoreCaseButton() const { return ignoreCaseButton_.get(); }
    Button* replaceSelectionButton() const { return replaceSelectionButton_.get(); }
    TextField* statusField() const { return statusField_.get(); }

    // The find pasteboard: its plain text, when there is some, becomes the search text; the search
    // text goes there only when it changed since the last exchange.
    void appDidActivate(Notification* notification);
    void appWillDeactivate(Notification* notification);
    void loadFindStringFromPasteboard();
    void loadFindStringToPasteboard();
    bool findStringChangedSinceLastPasteboardUpdate() const { return findStringChanged_; }

    const Ref<String>& findString() const { return findString_; }
    // An equal text changes nothing; another is copied, shown (selected) in the find field and
    // marks the text changed.
    void setFindString(const String* string);

    // Loads the form once (a missing form is logged and beeps); the find field then shows the
    // search text and sends findNext: to the finder.
    void loadSmib(const String& formName);
    // The panel, loaded when needed; nil when the form could not be loaded.
    Window* findPanel();
    // Selects the find field's text and brings the panel to the front as key window.
    void orderFrontFindPanel(Object* sender);

    // Where the search starts: the last found occurrence, from the text's start after a failure.
    virtual Range startAtPosition();
    // Searches textToSearchIn for the search text (ignoring case when the switch is on) from
    // startAtPosition; the result becomes the last found occurrence, which is answered.
    Range find(bool forward, bool wrap);
    Range find(bool forward) { return find(forward, true); }
    Range lastFoundOccurrence() const { return lastFoundOccurence_; }
    void findNext() { findNext(nullptr); }
    virtual void findNext(Object* sender);

    // Hooks: the base searches nothing and loads no panel.
    virtual Ref<String> textToSearchIn() { return nullptr; }
    virtual void loadUI() {}

    // Releases the form's carrier.
    void shutdown();

protected:
    // The class's shared finder, made on first use and kept for the process; it names its panel's
    // frame after the form.
    template <class Finder>
    static Finder& sharedFinderOfClass()
    {
        static const Ref<Finder> shared = [] {
            auto finder = make<Finder>();
            finder->shared_ = true;
            return finder;
        }();
        return *shared;
    }
    void setLastFoundOccurrence(Range range) { lastFoundOccurence_ = range; }
    // The find field's text becomes the search text (when the panel is loaded).
    void takeFindStringFromField();
    // The status field's text: the table entry of the English text (formatted with the count).
    void showStatus(const char* text);
    void showReplacedCount(long count);
    void clearStatus();
    // Puts the focus into the find field with its text selected.
    void selectFindFieldText();

private:
    WeakRef<Window> mainWin_;
    WeakRef<TextField> findTextField_;
    WeakRef<TextField> replaceTextField_;
    WeakRef<Button> ignoreCaseButton_;
    WeakRef<Button> replaceSelectionButton_;
    WeakRef<TextField> statusField_;
    Ref<GSMarkupCarrier> markupCarrier_;
    Ref<String> findString_;
    bool findStringChanged_ = false;
    bool shared_ = false;
    Range lastFoundOccurence_ {0, 0};
};

