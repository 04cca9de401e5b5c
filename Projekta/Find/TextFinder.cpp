/*
 * Keeps a search text in step with the find pasteboard, shows it in a panel loaded from a form and
 * searches for it. Text arrives from the pasteboard or the find field through setFindString, which
 * marks it changed; that mark decides whether it goes back to the pasteboard when the application
 * is left. find passes the subclass's text and start position to findString and stores the result,
 * from which the next search starts by default. The weak find field outlet doubles as the sign
 * that the panel is loaded.
 */
#include "Projekta/Find/TextFinder.h"

#include "Projekta/Projects/Projekta.h"

#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/FieldEditor.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Windows/Window.h"
#include "Projekta/Find/TextFinding.h"

// The key setters are how the form's outlets reach the private weak fields. The selector names are
// plain text, used again in the constructor and in loadSmib, so a name changed in one place must
// change in the other. findNext is overloaded, so a cast picks the member for each selector.
DEFINE_CLASS(TextFinder, Object, c.adopts<WindowDelegate>();
    c.keySetter("setFindTextField:", &setPanelOutlet<TextFinder, TextField, &TextFinder::findTextField_>);
    c.keySetter("setReplaceTextField:", &setPanelOutlet<TextFinder, TextField, &TextFinder::replaceTextField_>);
    c.keySetter("setIgnoreCaseButton:", &setPanelOutlet<TextFinder, Button, &TextFinder::ignoreCaseButton_>);
    c.keySetter("setReplaceSelectionButton:", &setPanelOutlet<TextFinder, Button, &TextFinder::replaceSelectionButton_>);
    c.keySetter("setStatusField:", &setPanelOutlet<TextFinder, TextField, &TextFinder::statusField_>);
    c.method("appDidActivate:", &TextFinder::appDidActivate);
    c.method("appWillDeactivate:", &TextFinder::appWillDeactivate);
    c.method("loadFindStringFromPasteboard", &TextFinder::loadFindStringFromPasteboard);
    c.method("loadFindStringToPasteboard", &TextFinder::loadFindStringToPasteboard);
    c.method("orderFrontFindPanel:", &TextFinder::orderFrontFindPanel);
    c.method("findNext", static_cast<void (TextFinder::*)()>(&TextFinder::findNext));
    c.method("findNext:", static_cast<void (TextFinder::*)(Object*)>(&TextFinder::findNext));
    c.method("shutdown", &TextFinder::shutdown););

namespace {

Pasteboard& findPasteboard() { return *Pasteboard::pasteboardWithName(*String::withUTF8(PasteboardName::Find)); }

Ref<Array> plainTextType() { return Array::withObjects({String::withUTF8(PasteboardType::String)}); }

// The English text is both the key in the table "FindPanel" and the text to fall back on, so
// without a bundle it is shown untranslated.
Ref<String> findPanelText(const char* english)
{
    Projekta::initialize_Projekta();
    Ref<String> key = String::withUTF8(english);
    Ref<Bundle> bundle = resourcesBundleForKey(Projekta::projectKey());
    if (!bundle)
        return key;
    return localizedStringForKey(*bundle, *key, key.get(), *"FindPanel"_s, userLanguage());
}

} // namespace

TextFinder::TextFinder() : findString_(""_s)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(this, Selector("appDidActivate:"), &ApplicationDidBecomeActiveNotification, nullptr);
    center.addObserver(this, Selector("appWillDeactivate:"), &ApplicationWillResignActiveNotification, nullptr);
    loadFindStringFromPasteboard();
}

TextFinder::~TextFinder()
{
    // The registration made in the constructor ends here, before the panel's carrier is given up.
    NotificationCenter::defaultCenter().removeObserver(this);
    shutdown();
}

void TextFinder::appDidActivate(Notification*) { loadFindStringFromPasteboard(); }

void TextFinder::appWillDeactivate(Notification*) { loadFindStringToPasteboard(); }

// A pasteboard without plain text, or with an empty one, leaves the present search text alone.
void TextFinder::loadFindStringFromPasteboard()
{
    Pasteboard& pasteboard = findPasteboard();
    if (!pasteboard.availableTypeFromArray(*plainTextType()))
        return;
    Ref<String> text = pasteboard.stringForType(*String::withUTF8(PasteboardType::String));
    if (!text || text->length() == 0)
        return;
    setFindString(text.get());
    // Must follow setFindString, which sets the mark: text that came from the pasteboard need not
    // be written back to it.
    findStringChanged_ = false;
}

void TextFinder::loadFindStringToPasteboard()
{
    // Without this test an unchanged search text would replace whatever another application has
    // put on the find pasteboard since.
    if (!findStringChanged_)
        return;
    Pasteboard& pasteboard = findPasteboard();
    // Declaring the types starts new pasteboard contents, so it comes before the text is set.
    pasteboard.declareTypes(*plainTextType(), nullptr);
    pasteboard.setString(*findString_, *String::withUTF8(PasteboardType::String));
    findStringChanged_ = false;
}

void TextFinder::setFindString(const String* string)
{
    // Null counts as the empty text, so findString_ is not null and find and loadSmib can
    // dereference it.
    Ref<String> text = string ? as<String>(string->copy()) : ""_s;
    if (text->isEqualToString(findString_.get()))
        return;
    findString_ = text;
    if (findTextField_) {
        findTextField_->setStringValue(*findString_);
        selectFindFieldText();
    }
    findStringChanged_ = true;
}

void TextFinder::loadSmib(const String& formName)
{
    // A loaded panel has a find field, so later calls skip the loading and only refresh the field
    // below.
    if (!findTextField_) {
        Projekta::initialize_Projekta();
        markupCarrier_ = loadSmibNamed(formName, this);
        mainWin_ = markupCarrier_ ? as<Window>(markupCarrier_->rootWindow()) : nullptr;
        if (!mainWin_) {
            SRLog("Failed to load %@.smib", &formName);
            Application::beep();
        } else {
            mainWin_->setDelegate(this);
            // shared_ is set once the finder has been constructed, so a panel loaded from a
            // constructor would miss its frame name.
            if (shared_)
                mainWin_->setFrameAutosaveName(formName);
        }
    }
    if (findTextField_) {
        findTextField_->setStringValue(*findString_);
        findTextField_->setAction(Selector("findNext:"));
        findTextField_->setTarget(this);
    }
}

// The window is asked of the find field, not taken from mainWin_. The base loadUI loads nothing,
// so a finder that does not override it answers null.
Window* TextFinder::findPanel()
{
    if (!findTextField_)
        loadUI();
    return findTextField_ ? findTextField_->window() : nullptr;
}

void TextFinder::orderFrontFindPanel(Object*)
{
    Window* panel = findPanel();
    if (!panel)
        return;
    panel->makeKeyAndOrderFront(nullptr);
    selectFindFieldText();
}

void TextFinder::selectFindFieldText()
{
    Window* window = findTextField_ ? findTextField_->window() : nullptr;
    if (!window)
        return;
    // A field being edited has an editor, and selecting there keeps the focus where it is.
    // Otherwise the field becomes first responder, which starts editing with its text selected.
    if (FieldEditor* editor = findTextField_->currentEditor())
        editor->selectAll(nullptr);
    else
        window->makeFirstResponder(findTextField_.get());
}

// After a failure the stored range is set back to {0, 0}. A forward search then covers the whole
// text, while a backward one has nothing before it and finds something only by wrapping.
Range TextFinder::startAtPosition()
{
    if (!lastFoundOccurence_.found())
        lastFoundOccurence_ = Range {0, 0};
    return lastFoundOccurence_;
}

Range TextFinder::find(bool forward, bool wrap)
{
    Ref<String> text = textToSearchIn();
    if (text && text->length() > 0) {
        unsigned options = 0;
        if (ignoreCaseButton_ && ignoreCaseButton_->state() == 1)
            options |= CaseInsensitiveSearch;
        if (!forward)
            options |= BackwardsSearch;
        // The :: is needed because the member findString hides the free function. For "abc" in
        // "abcabc", forward searches starting at {0, 3} answer {3, 3}, then wrap round to {0, 3}.
        lastFoundOccurence_ = ::findString(*text, *findString_, startAtPosition(), options, wrap);
    }
    return lastFoundOccurence_;
}

void TextFinder::findNext(Object*) { find(false); }

// Until the panel is loaded the search text stays as it is. Going through setFindString marks the
// text changed only when the user really typed another one.
void TextFinder::takeFindStringFromField()
{
    if (findTextField_)
        setFindString(findTextField_->stringValue().get());
}

void TextFinder::showStatus(const char* text)
{
    if (statusField_)
        statusField_->setStringValue(*findPanelText(text));
}

void TextFinder::clearStatus()
{
    if (statusField_)
        statusField_->setStringValue(*""_s);
}

// The table entry is itself the format, so a translation must keep exactly one %d, which the cast
// to int matches.
void TextFinder::showReplacedCount(long count)
{
    if (statusField_)
        statusField_->setStringValue(*String::format(findPanelText("%d replaced")->utf8(), static_cast<int>(count)));
}

// May be called more than once, as the destructor calls it again: the carrier is cleared, so a
// second call has nothing to shut down.
void TextFinder::shutdown()
{
    if (markupCarrier_)
        markupCarrier_->shutdown();
    markupCarrier_ = nullptr;
    mainWin_ = nullptr;
}
