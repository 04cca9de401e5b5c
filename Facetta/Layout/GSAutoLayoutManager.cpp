#include "Facetta/Layout/GSAutoLayoutManager.h"

#include "Facetta/Layout/GSBoxProtocol.h"
#include "Facetta/Layout/GSBoxViewInfo.h"
#include "Facetta/Layout/GSLayoutGeometry.h"

#include <algorithm>

GSAutoLayoutManager::GSAutoLayoutManager(GSBoxProtocol& box, int direction)
    : box_(box)
    , direction_(direction)
{
}

float GSAutoLayoutManager::margin() const noexcept
{
    return hasWindowMargin_ ? GSAutoLayoutWindowMargin : 0;
}

float GSAutoLayoutManager::largestMinimumLength()
{
    float largest = 0;
    for (auto& info : box_.viewInfos())
        largest = std::max(largest, info->minimumLengthForDirection(direction_));
    return largest;
}

float GSAutoLayoutManager::minimumLength()
{
    auto& infos = box_.viewInfos();
    auto count = static_cast<double>(infos.size());
    if (infos.empty())
        return 2 * margin();
    if (proportional_)
        return static_cast<float>(count * largestMinimumLength() + GSAutoLayoutGap * (count - 1) + 2 * margin());
    double sum = 0;
    for (auto& info : infos)
        sum += info->minimumLengthForDirection(direction_);
    return static_cast<float>(margin() + sum + GSAutoLayoutGap * (count - 1) + margin());
}

float GSAutoLayoutManager::minimumOtherLength()
{
    return largestMinimumLength() + 2 * margin();
}

float GSAutoLayoutManager::minimumLengthForObjectAtIndex(long index)
{
    auto& infos = box_.viewInfos();
    if (index < 0 || static_cast<size_t>(index) >= infos.size())
        return -1;
    if (proportional_)
        return largestMinimumLength();
    return infos[static_cast<size_t>(index)]->minimumLengthForDirection(direction_);
}

float GSAutoLayoutManager::forceProportionalLength(float length)
{
    auto& infos = box_.viewInfos();
    if (infos.empty())
        return 2 * margin();
    auto count = static_cast<double>(infos.size());
    double largest = largestMinimumLength();
    double share = std::max(0.0, (length - 2.0 * margin() - count * largest - GSAutoLayoutGap * (count - 1)) / count);
    return placeEntries([&](size_t, GSBoxViewInfo&) { return largest + share; });
}

float GSAutoLayoutManager::forceLength(float length)
{
    if (proportional_)
        return forceProportionalLength(length);
    double boxMinimum = lengthForDirection(box_.minimumSizeForContent(), direction_);
    auto& expandable = expandableViewInfos();
    double surplus = expandable.empty() ? 0.0 : (std::max(boxMinimum, static_cast<double>(length)) - boxMinimum) / static_cast<double>(expandable.size());
    return placeEntries([&](size_t, GSBoxViewInfo& info) {
        double entryLength = info.minimumLengthForDirection(direction_);
        if (std::find(expandable.begin(), expandable.end(), &info) != expandable.end())
            entryLength += surplus;
        return entryLength;
    });
}

float GSAutoLayoutManager::placeEntries(const std::function<double(size_t, GSBoxViewInfo&)>& lengthOfEntry)
{
    auto& infos = box_.viewInfos();
    if (infos.empty())
        return 2 * margin();
    double location = margin();
    double previousLength = 0;
    for (size_t index = 0; index < infos.size(); ++index) {
        auto& info = *infos[index];
        if (index > 0)
            location += previousLength + GSAutoLayoutGap;
        previousLength = lengthOfEntry(index, info);
        info.setLocationLengthForDirection(static_cast<float>(location), static_cast<float>(previousLength), direction_);
    }
    return static_cast<float>(location + previousLength + margin());
}

float GSAutoLayoutManager::forceOtherLength(float length)
{
    bool forcing = box_.isForcingAlignmentForDirection(direction_);
    int forced = forcing ? box_.forcedAlignmentForDirection(direction_) : 0;
    double other = allViewInfosExpandable() ? length : minimumOtherLength();
    double side = margin();
    for (auto& info : box_.viewInfos()) {
        double minimum = info->minimumLengthForDirection(direction_);
        auto place = [&](double location, double entryLength) {
            info->setLocationLengthForDirection(static_cast<float>(location), static_cast<float>(entryLength), direction_);
        };
        if (info->isExpandableInDirection(direction_)) {
            place(side, other - 2 * side);
            continue;
        }
        switch (forcing ? forced : info->alignmentForDirection(direction_)) {
        case GSAutoLayoutAlignMax:
            place(other - side - minimum, minimum);
            break;
        case GSAutoLayoutAlignCenter:
            place((other - 2 * side - minimum) * 0.5 + side, minimum);
            break;
        case GSAutoLayoutAlignExpand:
            place(side, other - 2 * side);
            break;
        default:
            place(side, minimum);
            break;
        }
    }
    return static_cast<float>(other);
}

const std::vector<GSBoxViewInfo*>& GSAutoLayoutManager::expandableViewInfos()
{
    if (expandableViewInfos_)
        return *expandableViewInfos_;
    auto& list = expandableViewInfos_.emplace();
    for (auto& info : box_.viewInfos()) {
        if (info->isExpandableInDirection(direction_))
            list.push_back(info.get());
    }
    return list;
}

bool GSAutoLayoutManager::atLeastOneViewInfoExpandable()
{
    return !expandableViewInfos().empty();
}

bool GSAutoLayoutManager::allViewInfosExpandable()
{
    return expandableViewInfos().size() == box_.viewInfos().size();
}
