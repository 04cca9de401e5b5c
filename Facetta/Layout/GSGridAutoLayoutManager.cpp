/*
 * Lays the cells of one grid row over column widths and expandable flags that are handed in from
 * outside. The flags also fix which columns each cell spans, and forcing a length then adds up the
 * widths of those columns and shares the surplus among the expandable ones. Because the rows work
 * from the same widths, flags and base width, equal lengths put their columns in the same places.
 */
#include "Facetta/Layout/GSGridAutoLayoutManager.h"

#include "Facetta/Layout/GSBoxProtocol.h"
#include "Facetta/Layout/GSBoxViewInfo.h"
#include "Facetta/Layout/GSLayoutGeometry.h"

#include <algorithm>

GSGridAutoLayoutManager::GSGridAutoLayoutManager(GSBoxProtocol& row)
    : GSAutoLayoutManager(row, GSLayoutHorizontal)
{
}

void GSGridAutoLayoutManager::setExpandabilities(std::vector<float> expandabilities)
{
    auto& infos = box().viewInfos();
    auto columns = expandabilities.size();
    numberOfExpandables_ = 0;
    for (size_t column = 0; column < columns; ++column) {
        if (column < infos.size()) {
            // The last cell takes all remaining columns: with 3 cells and 5 columns the ranges
            // start at 0, 1 and 2 and have lengths 1, 1 and 3.
            bool last = column + 1 == infos.size();
            infos[column]->setColRange(Range {column, last ? columns - column : 1});
        }
        if (expandabilities[column] > 0)
            ++numberOfExpandables_;
    }
    expandabilities_ = std::move(expandabilities);
    // The cached list was built from the former flags.
    invalidateExpandableViewInfos();
}

const std::vector<GSBoxViewInfo*>& GSGridAutoLayoutManager::expandableViewInfos()
{
    if (expandableViewInfos_)
        return *expandableViewInfos_;
    auto& list = expandableViewInfos_.emplace();
    auto& infos = box().viewInfos();
    for (size_t index = 0; index < infos.size() && index < expandabilities_.size(); ++index) {
        if (expandabilities_[index] != 0)
            list.push_back(infos[index].get());
    }
    return list;
}

double GSGridAutoLayoutManager::cellLength(size_t index, GSBoxViewInfo& info)
{
    // Until a width is set for the column, the cell's own minimum stands in.
    if (index < cellLengths_.size())
        return cellLengths_[index];
    return info.minimumLengthForDirection(direction());
}

float GSGridAutoLayoutManager::minimumLength()
{
    auto& infos = box().viewInfos();
    // Returning here also keeps the unsigned size() - 1 below from wrapping around when there are
    // no cells.
    if (infos.empty())
        return 2 * margin();
    double sum = 0;
    for (size_t index = 0; index < infos.size(); ++index)
        sum += cellLength(index, *infos[index]);
    return static_cast<float>(margin() + sum + GSAutoLayoutGap * static_cast<double>(infos.size() - 1) + margin());
}

float GSGridAutoLayoutManager::forceLength(float length)
{
    double base = direction() == GSLayoutHorizontal ? box().minimumWidthForContent() : box().minimumSizeForContent().height;
    // A base of 200 forced to 260 with two expandable columns gives each 30 more. A length below
    // the base gives no surplus, so columns do not shrink.
    double surplus = numberOfExpandables_ == 0 ? 0.0 : (std::max(base, static_cast<double>(length)) - base) / numberOfExpandables_;
    return placeEntries([&](size_t index, GSBoxViewInfo& info) {
        auto columns = info.colRange();
        // Before the grid hands out the columns, a cell keeps its own length.
        if (!columns.found())
            return cellLength(index, info);
        // A spanning cell also covers the gaps between its columns: widths of 40, 50 and 60 give
        // 150 plus two gaps of 5, so 160.
        double entryLength = GSAutoLayoutGap * static_cast<double>(columns.length - 1);
        for (auto column = columns.location; column < columns.end(); ++column) {
            entryLength += column < cellLengths_.size() ? cellLengths_[column] : 0.0;
            if (column < expandabilities_.size() && expandabilities_[column] > 0)
                entryLength += surplus;
        }
        return entryLength;
    });
}
