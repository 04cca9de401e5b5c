/*
 * Runs the find panel's actions on one text view. Finding takes the string from the field, leaves
 * the search to TextFinder, and selects the hit or beeps. Replacing asks the view before each
 * change and tells it afterwards, so the view can refuse a change or record it for undo.
 */
#include "Projekta/Find/FileFinder.h"

#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Text/TextStorage.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Text/TextView.h"
#include "Platform/Gui/Windows/Window.h"

DEFINE_CLASS(FileFinder, TextFinder,
    c.keySetter("setFindNextButton:", &setPanelOutlet<FileFinder, Button, &FileFinder::findNextButton_>);
    c.method("findPrevious:", static_cast<void (FileFinder::*)(Object*)>(&FileFinder::findPrevious));
    c.method("findPrevious", static_cast<void (FileFinder::*)()>(&FileFinder::findPrevious));
    c.method("replace:", &FileFinder::replace);
    c.method("replaceAndFind:", &FileFinder::replaceAndFind);
    c.method("replaceAll:", &FileFinder::replaceAll);
    c.method("findNextAndOrderFindPanelOut:", &FileFinder::findNextAndOrderFindPanelOut););

FileFinder::FileFinder() = default;

FileFinder::~FileFinder() = default;

FileFinder& FileFinder::sharedInstance() { return sharedFinderOfClass<FileFinder>(); }

Ref<String> FileFinder::textToSearchIn() { return searchInTextView_ ? searchInTextView_->string() : nullptr; }

Range FileFinder::startAtPosition() { return searchInTextView_ ? searchInTextView_->selectedRange() : TextFinder::startAtPosition(); }

void FileFinder::loadUI()
{
    loadSmib(*String::withUTF8(findFormName()));
    if (findNextButton_)
        findNextButton_->setKeyEquivalent(*"\r"_s);
    if (TextField* status = statusField()) {
        status->setDrawsBackground(false);
        status->setBordered(false);
    }
}

void FileFinder::markResult(Range range)
{
    if (searchInTextView_)
        searchInTextView_->setSelectedRange(range);
}

void FileFinder::findAndMark(bool forward)
{
    takeFindStringFromField();
    Range found = find(forward);
    // An empty range counts as a miss, and the view's selection then stays where it was.
    if (found.length > 0) {
        markResult(found);
        clearStatus();
    } else {
        showStatus("Not found");
        Application::beep();
    }
}

void FileFinder::findNext(Object*) { findAndMark(true); }

void FileFinder::findPrevious(Object*) { findAndMark(false); }

Ref<String> FileFinder::replacementText() const
{
    TextField* field = replaceTextField();
    return field ? field->stringValue() : ""_s;
}

Ref<TextView> FileFinder::textViewOrBeep() const
{
    Ref<TextView> view = searchInTextView_.get();
    if (!view)
        Application::beep();
    return view;
}

void FileFinder::replace(Object*)
{
    Ref<TextView> view = textViewOrBeep();
    if (!view)
        return;
    // Whatever is selected gets replaced, whether or not it matches the find string; with only a
    // caret the replacement is inserted there.
    Range selection = view->selectedRange();
    Ref<String> replacement = replacementText();
    if (view->shouldChangeTextInRange(selection, replacement.get())) {
        view->textStorage().replaceCharactersInRange(selection, *replacement);
        view->didChangeText();
    }
    clearStatus();
}

void FileFinder::replaceAndFind(Object* sender)
{
    replace(sender);
    findNext(sender);
}

void FileFinder::replaceAll(Object*)
{
    Ref<TextView> view = textViewOrBeep();
    if (!view)
        return;
    TextStorage& storage = view->textStorage();
    Button* inSelection = replaceSelectionButton();
    Range scope = inSelection && inSelection->state() == 1 ? view->selectedRange() : Range {0, storage.length()};
    takeFindStringFromField();
    Ref<String> replacement = replacementText();
    unsigned options = BackwardsSearch;
    if (Button* ignoreCase = ignoreCaseButton(); ignoreCase && ignoreCase->state() == 1)
        options |= CaseInsensitiveSearch;
    long replaced = 0;
    // The search runs from the end to the start, so a replacement of another length cannot shift
    // the part still to be searched, and replaced text is not searched again. For "ab" in "abab"
    // the scope {0, 4} gives a hit at 2, the scope {0, 2} one at 0, and a length of 0 ends the
    // loop.
    while (findString()->length() > 0 && scope.length > 0) {
        Range found = storage.string()->rangeOfString(*findString(), options, scope);
        if (!found.found())
            break;
        if (view->shouldChangeTextInRange(found, replacement.get())) {
            // Editing opens only with the first accepted replacement, matching the single
            // endEditing below, so the whole run is one edit.
            if (replaced++ == 0)
                storage.beginEditing();
            storage.replaceCharactersInRange(found, *replacement);
        }
        // The scope shrinks after a refused hit too; otherwise the same hit would be found for
        // ever.
        scope.length = found.location - scope.location;
    }
    if (replaced > 0) {
        storage.endEditing();
        view->didChangeText();
        showReplacedCount(replaced);
    } else {
        Application::beep();
        showStatus("Not found");
    }
}

void FileFinder::findNextAndOrderFindPanelOut(Object*)
{
    if (findNextButton_)
        findNextButton_->performClick(this);
    // The click must have finished its search by now, as its result decides here: a hit closes the
    // panel, while a miss leaves it open with the find text selected for retyping.
    if (lastFoundOccurrence().length > 0) {
        if (Window* panel = mainWin())
            panel->orderOut(nullptr);
    } else {
        selectFindFieldText();
    }
}
