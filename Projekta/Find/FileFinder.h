#pragma once

#include "Projekta/Find/TextFinder.h"

class TextView;

// The find-and-replace panel of one text view (a code text view or any platform text view), loaded
// from the form "Find". It searches from the view's selection, selects what it finds, and replaces
// the selection or every occurrence in the text or the selection, each change only as the view
// approves it. Failures say "Not found" in the status field and beep.
//
// Replace all searches the scope backwards and ends the scope where each occurrence began, the
// refused ones included, so a view that refuses every change ends with "Not found".
//
// The text view is held weakly: a view whose window has gone is no longer searched.
class FileFinder : public TextFinder {
    OBJECT_CLASS(FileFinder)
public:
    FileFinder();
    ~FileFinder() override;
    // The one FileFinder, made on first use.
    static FileFinder& sharedInstance();

    Button* findNextButton() const { return findNextButton_.get(); }
    void setTextObjectToSearchIn(TextView* view) { searchInTextView_ = view; }
    TextView* textObjectToSearchIn() const { return searchInTextView_.get(); }

    Ref<String> textToSearchIn() override;
    Range startAtPosition() override;
    void loadUI() override;
    // Selects the range in the text view (which scrolls it into view).
    void markResult(Range range);

    // Take the find field's text as search text and search forward or backward.
    using TextFinder::findNext;
    void findNext(Object* sender) override;
    void findPrevious(Object* sender);
    void findPrevious() { findPrevious(nullptr); }
    void replace(Object* sender);
    void replaceAndFind(Object* sender);
    void replaceAll(Object* sender);
    // Clicks the find-next button; the panel goes when that found something.
    void findNextAndOrderFindPanelOut(Object* sender);

protected:
    // The form of the panel.
    virtual const char* findFormName() const { return "Find"; }

private:
    void findAndMark(bool forward);
    Ref<String> replacementText() const;
    // The text view searched; without one, a beep.
    Ref<TextView> textViewOrBeep() const;

    WeakRef<Button> findNextButton_;
    WeakRef<TextView> searchInTextView_;
};
