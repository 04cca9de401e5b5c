#pragma once

#include "Facetta/Controls/GSValueViews.h"
#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Gui/Containers/ScrollView.h"

class Array;
class LayoutManager;
class PopUpButton;
class SDMDocumentTextView;
class TextContainer;
class TextStorage;

// Posted after every change of the scale factor, with the scroll view as object.
DECLARE_NOTIFICATION_NAME(ScrollViewScaledNotification);

// The scroll view of a document text view: it makes the text container and the text view, shows
// a document's storage through a layout manager of its own, and scales the text in thirteen steps
// from 50% to 1000% (the clip view's bounds are its frame divided by the factor; the text view
// shows its text at the factor).
//
// In a form it keeps the size its element asks for as its least size.
//
// Ownership: the scroll view owns its container, text view, layout manager and scale pop-up.
class SDMDocumentScrollView : public ScrollView, public GSStoredMinimumSize {
    OBJECT_CLASS(SDMDocumentScrollView)
public:
    // A frame narrower or lower than 100 points is made 100.
    explicit SDMDocumentScrollView(Rect frame);
    SDMDocumentScrollView();
    ~SDMDocumentScrollView() override;

    SDMDocumentTextView& textView() const { return *textView_; }
    TextContainer& textContainer() const { return *textContainer_; }
    LayoutManager* layoutManager() const { return layoutManager_.get(); }
    // The storage is shown through a new layout manager (attachments scaled down proportionally).
    void setTextStorage(TextStorage& storage);

    float scaleFactor() const { return scaleFactor_; }
    void setScaleFactor(float factor);
    // One step up or down the table; a beep at its end. From a factor the table does not hold,
    // the nearest step above (below).
    void zoomIn();
    void zoomOut();
    void setScaleTitle(const String& title);

    static Ref<Array> scalePopUpTitles();
    static Ref<Array> scaleFactors();
    // nil for a factor (title) the table does not hold; 0 for a title it does not hold.
    static Ref<String> scalePopUpTitleForScaleFactor(float factor);
    static float newScaleFactorForTitle(const String& title);

    // The settings the markup engine gives image-like views, accepted and ignored.
    void setImageScaling(int) {}
    void setImageFrameStyle(int) {}
    void setTarget(Object*) {}
    // Made on first request.
    PopUpButton* scalePopUpButton();
    void scalePopUpAction(Object* sender);

private:
    Ref<TextContainer> textContainer_;
    Ref<SDMDocumentTextView> textView_;
    Ref<LayoutManager> layoutManager_;
    Ref<PopUpButton> scalePopUpButton_;
    float scaleFactor_ = 1;
};
