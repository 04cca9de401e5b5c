/*
 * Computes frames and origins from sizes alone, holding no state between calls. containerFlow
 * places a whole set of items and returns the height they need, while the two itemViewFrames
 * functions lay out the inside of one item and report its total size. That size can serve as input
 * to the flow, so items have to be laid out before they are flowed. imageTextCellLayout splits one
 * given frame between an icon and its text.
 */
#include "Appterra/Desktop/Containers/ContainerLayout.h"

#include <algorithm>

namespace {

constexpr double containerCellSpacing = 5;

// Half of the difference, its fraction dropped before halving as integers: item views sit on whole
// points.
double halfOfWholeDifference(double whole, double part)
{
    // 101.5 and 50 differ by 51.5, which becomes 51 and then 25. A part larger than the whole
    // gives a negative offset, rounded towards zero: -3 becomes -1.
    return static_cast<double>(static_cast<int>(whole - part) / 2);
}

} // namespace

ContainerFlow containerFlow(const std::vector<Size>& itemSizes, double viewWidth, double viewHeight)
{
    ContainerFlow flow;
    flow.height = viewHeight;
    if (itemSizes.empty())
        return flow;
    // The wrap test below compares against the width rounded to float precision.
    const double width = static_cast<float>(viewWidth);
    double largestWidth = 0;
    double largestHeight = 0;
    for (const Size& size : itemSizes) {
        largestWidth = std::max(largestWidth, size.width);
        largestHeight = std::max(largestHeight, size.height);
    }
    const double cellWidth = largestWidth + containerCellSpacing;
    const double cellHeight = largestHeight + containerCellSpacing;
    double x = containerCellSpacing;
    double y = containerCellSpacing;
    flow.origins.reserve(itemSizes.size());
    for (size_t index = 0; index < itemSizes.size(); ++index) {
        // This centring is not rounded, unlike the frames inside an item: an item 30 wide in a
        // cell for 35 starts 2.5 points in.
        flow.origins.push_back(makePoint(x + (largestWidth - itemSizes[index].width) / 2, y));
        const double nextX = x + cellWidth;
        const bool last = index + 1 == itemSizes.size();
        // With items of 30 by 20 in a view 100 wide, cells are 35 by 25. The first item sits at x
        // 5 and the second at 40; the third would end its cell at 110, so it starts a new row at y
        // 30 and the height becomes at least 55. The last item never wraps, which would add an
        // empty row to the height.
        if (!last && nextX + cellWidth > width) {
            y += cellHeight;
            flow.height = std::max(flow.height, y + largestHeight + containerCellSpacing);
            x = containerCellSpacing;
        } else {
            x = nextX;
        }
    }
    return flow;
}

ItemViewFrames itemViewFramesWithImage(Size textCellSize, Size backgroundSize, Size imageSize)
{
    ItemViewFrames frames;
    const Size text {textCellSize.width + 4, textCellSize.height};
    const double width = std::max({backgroundSize.width, text.width, imageSize.width});
    frames.text = makeRect(halfOfWholeDifference(width, text.width), 0, text.width, text.height);
    frames.background = makeRect(halfOfWholeDifference(width, backgroundSize.width), text.height + 2, backgroundSize.width, backgroundSize.height);
    // Needs the background frame set above, since the image is centred on it. With a background of
    // 52 by 52 below a title 14 high, the background starts at y 16 and a 48 point image at y 18.
    frames.image = makeRect(halfOfWholeDifference(width, imageSize.width),
        halfOfWholeDifference(backgroundSize.height, imageSize.height) + frames.background.origin.y, imageSize.width, imageSize.height);
    frames.size = Size {width, backgroundSize.height + text.height + 2};
    return frames;
}

ItemViewFrames itemViewFramesWithoutImage(Size textCellSize, float cellWidth)
{
    ItemViewFrames frames;
    const double width = cellWidth;
    // Capping the width at the cell keeps the offset from going negative: in a cell of 100, a
    // title of 60 becomes 64 wide at x 18, and one of 120 becomes 100 wide at x 0.
    const double textWidth = std::min(textCellSize.width + 4, width);
    frames.text = makeRect(halfOfWholeDifference(width, textWidth), 0, textWidth, textCellSize.height);
    frames.size = Size {width, textCellSize.height};
    return frames;
}

ImageTextCellLayout imageTextCellLayout(const Rect& frame, const Size* imageSize)
{
    ImageTextCellLayout layout;
    layout.icon = frame;
    if (imageSize) {
        layout.icon.size = *imageSize;
        layout.iconVisible = true;
    } else {
        // With no width the icon ends where the frame begins, so the text takes the full frame.
        // With an image 16 wide in a frame at x 10 and 100 wide, the text starts at 26 and is 84
        // wide.
        layout.icon.size.width = 0;
    }
    const double iconRight = layout.icon.origin.x + layout.icon.size.width;
    layout.text = makeRect(iconRight, frame.origin.y, frame.origin.x + frame.size.width - iconRight, frame.size.height);
    return layout;
}
