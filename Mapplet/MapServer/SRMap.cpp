/*
 * Keeps the file paths, pixel size and extent of one rendered map, and derives its ground
 * resolution. The destructor calls deleteFiles unless the flag was switched off. Because a removed
 * file's path becomes nil, a repeated deletion tries only the files still left.
 */
#include "Mapplet/MapServer/SRMap.h"

#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <cmath>
#include <numbers>

DEFINE_CLASS(SRMap, Object);

namespace {

constexpr double EarthCircumference = 40003200;

Ref<String> copiedText(const String* text) { return text ? as<String>(text->copy()) : nullptr; }

// Removes the file of the path; clears the path when that succeeded.
bool removeMapFile(Ref<String>& path)
{
    if (!path)
        return true;
    if (!FileManager::defaultManager().removeItemAtPath(*path))
        return false;
    path = nullptr;
    return true;
}

} // namespace

Ref<SRMap> SRMap::initWithName(const String* name, const String* map, const String* scalebar, const String* legend, uint32_t width,
    uint32_t height, Point lowerLeft, Point upperRight)
{
    auto result = make<SRMap>();
    result->name_ = copiedText(name);
    result->mapFile_ = copiedText(map);
    result->scalebarFile_ = copiedText(scalebar);
    result->legendFile_ = copiedText(legend);
    result->width_ = width;
    result->height_ = height;
    result->lowerLeft_ = lowerLeft;
    result->upperRight_ = upperRight;
    return result;
}

SRMap::~SRMap()
{
    if (deleteFilesOnDealloc_)
        deleteFiles();
}

void SRMap::setName(const String* name) { name_ = copiedText(name); }

Rect SRMap::extent() const
{
    return {lowerLeft_, {upperRight_.x - lowerLeft_.x, upperRight_.y - lowerLeft_.y}};
}

float SRMap::scaleX() const
{
    // One degree of longitude shrinks with the cosine of the latitude. For latitudes 59 to 61 the
    // middle is 60 and the cosine 0.5, so 2 degrees over 200 pixels give 555.6 metres per pixel.
    auto middleLatitude = static_cast<float>(lowerLeft_.y + (upperRight_.y - lowerLeft_.y) * 0.5);
    double radians = middleLatitude / 360.0 * 2 * std::numbers::pi;
    return static_cast<float>(std::cos(radians) * ((upperRight_.x - lowerLeft_.x) / 360) * EarthCircumference / width_);
}

float SRMap::scaleY() const
{
    return static_cast<float>(((upperRight_.y - lowerLeft_.y) / 360) * EarthCircumference / height_);
}

bool SRMap::deleteFiles()
{
    bool removed = removeMapFile(mapFile_);
    // The removal stands left of the && so that it runs even after an earlier one failed; swapped,
    // the operator would skip it.
    removed = removeMapFile(legendFile_) && removed;
    return removeMapFile(scalebarFile_) && removed;
}
