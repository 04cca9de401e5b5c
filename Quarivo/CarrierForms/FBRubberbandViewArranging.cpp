// Rows, columns and equal sizes of the selected element carriers. These work in either mode.

#include "Quarivo/CarrierForms/FBRubberbandView.h"

#include "Desivo/Components/UIElement.h"
#include "Quarivo/CarrierForms/ElementCarrier.h"
#include "Quarivo/CarrierForms/FBFormContent.h"

namespace {

// Takes the rectangle by value, so the caller's own stays unchanged.
Rect movedBy(Rect rect, double dx, double dy)
{
    rect.origin = makePoint(rect.origin.x + dx, rect.origin.y + dy);
    return rect;
}

} // namespace

void FBRubberbandView::makeRow(Object* sender)
{
    const std::vector<Ref<ElementCarrier>> carriers = sortedElementCarriers(&ElementCarrier::compareHorizontalPosition);
    // The leftmost carrier stays where it is and gives the row its y.
    Point start = carriers.empty() ? Point {} : carriers[0]->controlRect().origin;
    double gap = 0;
    if (carriers.size() >= 2) {
        const Rect first = carriers[0]->controlRect();
        // The gap between the first two is used for the whole row; if they overlap it is 0. Three
        // controls 50 wide at x 10, 70 and 200 have a gap of 70 - 60 = 10 and end up at 10, 70 and
        // 130.
        const float between = static_cast<float>(carriers[1]->controlRect().origin.x - (first.origin.x + first.size.width));
        gap = between > 0 ? between : 0;
    }
    for (const Ref<ElementCarrier>& carrier : carriers) {
        const Rect rect = carrier->controlRect();
        // Control and anchor rectangle move by the same distance, so any offset between the two is
        // kept.
        const double dx = start.x - rect.origin.x;
        const double dy = start.y - rect.origin.y;
        carrier->setControlRect(movedBy(rect, dx, dy));
        UIElement* element = carrier->element();
        element->setAnchorRect(movedBy(element->anchorRect(), dx, dy));
        start.x += rect.size.width + gap;
    }
    if (FBFormContent* content = formContent())
        content->layOutReportingFailure();
}

void FBRubberbandView::makeColumn(Object* sender)
{
    const std::vector<Ref<ElementCarrier>> carriers = sortedElementCarriers(&ElementCarrier::compareVerticalPosition);
    Point start = carriers.empty() ? Point {} : carriers[0]->anchorRect().origin;
    // Here 4 is the least gap. A first anchor at y 20 with height 22 and a second at y 44 are 2
    // apart, so 4 is used; at y 52 they are 10 apart, and 10 is used.
    double gap = 4;
    if (carriers.size() >= 2) {
        const Rect first = carriers[0]->anchorRect();
        const float between = static_cast<float>(carriers[1]->anchorRect().origin.y - (first.origin.y + first.size.height));
        if (between > 4)
            gap = between;
    }
    for (const Ref<ElementCarrier>& carrier : carriers) {
        carrier->element()->setAnchorOrigin(start);
        start.y += carrier->controlRect().size.height + gap;
    }
    if (FBFormContent* content = formContent())
        content->layOutReportingFailure();
}

void FBRubberbandView::sameSize(Object* sender)
{
    const std::vector<Ref<ElementCarrier>> carriers = selectedElementCarriers();
    if (!carriers.empty()) {
        // The carrier selected first gives the size, wherever it stands. The others keep their
        // origin, and a single selected carrier changes nothing.
        const Size size = carriers[0]->element()->anchorRect().size;
        for (size_t index = 1; index < carriers.size(); ++index) {
            UIElement* element = carriers[index]->element();
            Rect rect = element->anchorRect();
            rect.size = size;
            element->setAnchorRect(rect);
        }
    }
    if (FBFormContent* content = formContent())
        content->layOutReportingFailure();
}
