/*
 * Builds a scroll view around one text view and scales it along a fixed list of zoom steps. The
 * constructor makes the text container and the text view, but these show text only after
 * setTextStorage has joined them to a storage through a layout manager. Zooming in or out goes by
 * the title of a step, the pop-up button by the factor stored in its item, and both end in
 * setScaleFactor. That method scales the clip view and the text view, posts a notification and
 * passes the factor to the text view's delegate.
 */
#include "Docuvane/Desktop/SDMDocumentScrollView.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Desktop/SDMDocumentTextView.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Text/LayoutManager.h"

#include <array>
#include <optional>

DEFINE_NOTIFICATION_NAME(ScrollViewScaledNotification);

// Makes the methods callable by name. The pop-up button sends "scalePopUpAction:" as a selector,
// so the name here must match the one in scalePopUpButton.
DEFINE_CLASS(SDMDocumentScrollView, ScrollView,
    c.method("zoomIn", &SDMDocumentScrollView::zoomIn);
    c.method("zoomOut", &SDMDocumentScrollView::zoomOut);
    c.method("setScaleTitle:", &SDMDocumentScrollView::setScaleTitle);
    c.method("scalePopUpAction:", &SDMDocumentScrollView::scalePopUpAction);
    c.method("setImageScaling:", &SDMDocumentScrollView::setImageScaling);
    c.method("setImageFrameStyle:", &SDMDocumentScrollView::setImageFrameStyle);
    c.method("setTarget:", &SDMDocumentScrollView::setTarget););

namespace {

// The steps must stay in ascending order: zoomIn takes the first larger factor, zoomOut the first
// smaller one from the end, and both move by one index from a known step.
struct ZoomStep {
    const char* title;
    float factor;
};

// "160%" shows 1.5.
constexpr std::array<ZoomStep, 13> zoomSteps {{{"50%", 0.5f}, {"75%", 0.75f}, {"100%", 1.0f}, {"110%", 1.1f}, {"115%", 1.15f},
    {"128%", 1.28f}, {"140%", 1.4f}, {"160%", 1.5f}, {"200%", 2.0f}, {"400%", 4.0f}, {"600%", 6.0f}, {"800%", 8.0f}, {"1000%", 10.0f}}};
// Height of the text container, large enough that the layout does not stop at the visible height.
constexpr double documentHeight = 10000000;
constexpr double smallestSide = 100;

// Exact comparison works for factors that come from zoomSteps itself. Any other, such as 1.3,
// gives no index, and the callers have to handle that.
std::optional<size_t> zoomIndexOfFactor(float factor)
{
    for (size_t index = 0; index < zoomSteps.size(); ++index) {
        if (zoomSteps[index].factor == factor)
            return index;
    }
    return std::nullopt;
}

// The default constructor passes an empty rectangle, which becomes 100 by 100 here.
Rect atLeastSmallestSides(Rect frame)
{
    frame.size.width = std::max(frame.size.width, smallestSide);
    frame.size.height = std::max(frame.size.height, smallestSide);
    return frame;
}

} // namespace

SDMDocumentScrollView::SDMDocumentScrollView() : SDMDocumentScrollView(Rect {}) {}

SDMDocumentScrollView::SDMDocumentScrollView(Rect frame) : ScrollView(atLeastSmallestSides(frame))
{
    setBorderType(NoBorder);
    setHasVerticalScroller(true);
    setHasHorizontalScroller(false);
    setHasHorizontalRuler(true);
    setRulersVisible(false);
    setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    // Read only after the border and scrollers are set, since they take their room from the
    // content size.
    const Size content = contentSize();
    textContainer_ = make<TextContainer>(Size {content.width, documentHeight});
    textContainer_->setWidthTracksTextView(true);
    textView_ = make<SDMDocumentTextView>(Rect {Point {}, content}, *textContainer_);
    // The editor scrolls its text itself: it fills the scroll view however a form sizes it.
    textView_->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    setDocumentView(textView_.get());
}

SDMDocumentScrollView::~SDMDocumentScrollView() = default;

// The text view's container joins the new layout manager, and through it the text view shows the
// storage.
void SDMDocumentScrollView::setTextStorage(TextStorage& storage)
{
    layoutManager_ = make<LayoutManager>();
    storage.addLayoutManager(layoutManager_.get());
    layoutManager_->setDefaultAttachmentScaling(0);
    layoutManager_->addTextContainer(*textContainer_);
}

void SDMDocumentScrollView::setScaleFactor(float factor)
{
    // Views pass the factor on to each other through the delegate, and the check for an equal
    // factor ends that round. Zero must not get through because the factor is a divisor below.
    if (factor == scaleFactor_ || factor <= 0)
        return;
    scaleFactor_ = factor;
    ClipView& clip = contentView();
    const Size frame = clip.frame().size;
    // Smaller bounds in an unchanged frame enlarge the content: a clip of 600 by 400 at factor 2
    // shows 300 by 200 units. Keeping the origin keeps the scroll position.
    clip.setBounds(Rect {clip.bounds().origin, Size {frame.width / factor, frame.height / factor}});
    textView_->setDisplayScale(factor);
    NotificationCenter::defaultCenter().postNotificationName(ScrollViewScaledNotification, this, nullptr);
    if (auto* delegate = dynamic_cast<SDMDocumentTextViewDelegate*>(textView_->delegate()))
        delegate->setScaleFactorOnSubWindows(factor);
}

// From a listed factor it goes to the next entry, 1.0 to "110%". From an unlisted one it goes to
// the first larger step, 1.3 to "140%". At the last step or beyond it beeps.
void SDMDocumentScrollView::zoomIn()
{
    std::optional<size_t> index = zoomIndexOfFactor(scaleFactor_);
    if (!index) {
        for (const ZoomStep& step : zoomSteps) {
            if (step.factor > scaleFactor_) {
                setScaleTitle(*String::withUTF8(step.title));
                return;
            }
        }
        Application::beep();
        return;
    }
    if (*index + 1 >= zoomSteps.size()) {
        Application::beep();
        return;
    }
    setScaleTitle(*String::withUTF8(zoomSteps[*index + 1].title));
}

void SDMDocumentScrollView::zoomOut()
{
    std::optional<size_t> index = zoomIndexOfFactor(scaleFactor_);
    if (!index) {
        // Searched from the end, so that the nearest smaller step is met first: 1.3 goes to
        // "128%".
        for (auto step = zoomSteps.rbegin(); step != zoomSteps.rend(); ++step) {
            if (step->factor < scaleFactor_) {
                setScaleTitle(*String::withUTF8(step->title));
                return;
            }
        }
        Application::beep();
        return;
    }
    // Tested before the subtraction, as an unsigned index of 0 minus 1 would wrap around.
    if (*index < 1) {
        Application::beep();
        return;
    }
    setScaleTitle(*String::withUTF8(zoomSteps[*index - 1].title));
}

void SDMDocumentScrollView::setScaleTitle(const String& title)
{
    SRLog("setScaleTitle %@", &title);
    const float factor = newScaleFactorForTitle(title);
    // An unknown title gives 0 and leaves the scale as it is.
    if (factor > 0)
        setScaleFactor(factor);
}

Ref<Array> SDMDocumentScrollView::scalePopUpTitles()
{
    auto titles = MutableArray::array();
    for (const ZoomStep& step : zoomSteps)
        titles->addObject(String::withUTF8(step.title).get());
    return titles;
}

Ref<Array> SDMDocumentScrollView::scaleFactors()
{
    auto factors = MutableArray::array();
    for (const ZoomStep& step : zoomSteps)
        factors->addObject(Number::numberWithFloat(step.factor).get());
    return factors;
}

// Returns null for a factor that is not one of the steps, so the caller must check.
Ref<String> SDMDocumentScrollView::scalePopUpTitleForScaleFactor(float factor)
{
    std::optional<size_t> index = zoomIndexOfFactor(factor);
    return index ? String::withUTF8(zoomSteps[*index].title) : nullptr;
}

// The title must match exactly, percent sign included. 0 can stand for no match because every
// listed factor is above it.
float SDMDocumentScrollView::newScaleFactorForTitle(const String& title)
{
    for (const ZoomStep& step : zoomSteps) {
        if (title.utf8() == step.title)
            return step.factor;
    }
    return 0;
}

PopUpButton* SDMDocumentScrollView::scalePopUpButton()
{
    if (scalePopUpButton_)
        return scalePopUpButton_.get();
    scalePopUpButton_ = make<PopUpButton>(Rect {}, false);
    for (const ZoomStep& step : zoomSteps) {
        scalePopUpButton_->addItemWithTitle(*String::withUTF8(step.title));
        // The item just added is the last one. It carries the factor itself, so the action need
        // not look up the title.
        scalePopUpButton_->itemAtIndex(scalePopUpButton_->numberOfItems() - 1)->setRepresentedObject(Number::numberWithFloat(step.factor).get());
    }
    // Index 2 is "100%" in zoomSteps; a step added before it would shift this index.
    scalePopUpButton_->selectItemAtIndex(2);
    scalePopUpButton_->setTarget(this);
    scalePopUpButton_->setAction(Selector("scalePopUpAction:"));
    scalePopUpButton_->setFont(Font::systemFontOfSize(10).get());
    scalePopUpButton_->sizeToFit();
    return scalePopUpButton_.get();
}

// A sender that is not a pop-up button, or one without a selected item, changes nothing.
void SDMDocumentScrollView::scalePopUpAction(Object* sender)
{
    auto* popUp = as<PopUpButton>(sender);
    MenuItem* item = popUp ? popUp->selectedItem() : nullptr;
    if (auto* factor = item ? as<Number>(item->representedObject()) : nullptr)
        setScaleFactor(factor->floatValue());
}
