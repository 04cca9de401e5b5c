/*
 * Builds a scroll view from markup in two passes. The first applies the frame, the minimum size
 * and the border; the second puts the first child's view inside and then switches the scrollers.
 * The order matters, because the document is made at the size of the clip view, which follows from
 * the frame. Both passes do nothing when the platform object is no GSScrollView.
 */
#include "Facetta/Containers/GSMarkupTagScrollView.h"

#include "Baserik/Logging/SRLog.h"
#include "Facetta/Containers/GSScrollView.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"

DEFINE_CLASS(GSMarkupTagScrollView, GSMarkupTagView, c.adopts<TextViewDelegate>(););

namespace {

constexpr double DefaultScrollViewLength = 80;

// The match is case-sensitive: "line" gives a line, while "Line" falls through to the bezel.
int borderTypeForText(const String* text)
{
    std::string name = text ? text->utf8() : "";
    if (name == "none")
        return NoBorder;
    if (name == "line")
        return LineBorder;
    if (name == "groove")
        return GrooveBorder;
    return BezelBorder;
}

// A text view document edits plain text in white, wrapping at the scroll view's width.
void setUpTextDocument(TextView& textView, GSScrollView& scrollView, Object* delegate)
{
    textView.setBackgroundColor(Color::whiteColor().get());
    textView.setRichText(false);
    textView.setUsesFontPanel(true);
    textView.setDelegate(delegate);
    // Only the width follows the scroll view's content area; the height stays as the text view was
    // made.
    textView.setFrameSize(makeSize(scrollView.contentSize().width, textView.frame().size.height));
    scrollView.setHasHorizontalRuler(true);
}

} // namespace

const Class* GSMarkupTagScrollView::defaultPlatformObjectClass() const { return &GSScrollView::staticClass(); }

void GSMarkupTagScrollView::platformObjectInit()
{
    GSMarkupTagView::platformObjectInit();
    auto* scrollView = as<GSScrollView>(existingPlatformObject());
    if (!scrollView)
        return;
    // Each length falls back on its own, so a width of 200 without a height gives 200 by 80.
    // Presence is what counts: a width of 0 is taken as 0 and not replaced by the default.
    Size size = makeSize(valueForAttribute("width") ? doubleValueForAttribute("width") : DefaultScrollViewLength,
        valueForAttribute("height") ? doubleValueForAttribute("height") : DefaultScrollViewLength);
    scrollView->setFrame(makeRect(0, 0, size.width, size.height));
    scrollView->setMinSize(size);
    scrollView->setBorderType(borderTypeForText(valueForAttribute("borderType").get()));
}

void GSMarkupTagScrollView::platformObjectAfterInit()
{
    auto* scrollView = as<GSScrollView>(existingPlatformObject());
    if (!scrollView)
        return;
    setUpDocument();
    // Testing against No, not for Yes, leaves the scroller on for every other answer.
    scrollView->setHasHorizontalScroller(boolValueForAttribute("hasHorizontalScroller") != GSMarkupFlag::No);
    scrollView->setHasVerticalScroller(boolValueForAttribute("hasVerticalScroller") != GSMarkupFlag::No);
    // The scrollers take room from the clip view, so the parts are laid out again once both are
    // settled.
    scrollView->tile();
}

void GSMarkupTagScrollView::setUpDocument()
{
    // Without children the scroll view stays empty, but platformObjectAfterInit still sets its
    // scrollers.
    if (tagObjects().empty())
        return;
    // The unchecked dereference relies on platformObjectAfterInit having tested the type; another
    // caller would have to do the same.
    auto& scrollView = *as<GSScrollView>(existingPlatformObject());
    auto* documentTag = as<GSMarkupTagView>(tagObjects().front().get());
    if (!documentTag) {
        SRLog("scrollView: its first child %@ is no view tag and is ignored", tagObjects().front().get());
        return;
    }
    ClipView& clipView = scrollView.contentView();
    auto* document = as<View>(documentTag->platformObjectWithFrame(makeRect(0, 0, clipView.frame().size.width, clipView.frame().size.height)));
    if (!document)
        return;
    scrollView.setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    clipView.setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    clipView.setAutoresizesSubviews(true);
    clipView.setCopiesOnScroll(false);
    // Other kinds of document keep the autoresizing they came with.
    if (auto* textView = as<TextView>(document)) {
        textView->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
        setUpTextDocument(*textView, scrollView, this);
    }
    scrollView.setDocumentView(document);
}
