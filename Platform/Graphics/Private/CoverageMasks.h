#pragma once

// Coverage of small shapes drawn again and again (lines of glyphs, a formula's signs): filled once
// per shape, scale, offset within the device pixel and colour into an image of its own, kept, and
// composited pixel for pixel after. Include only in .cpp files of Platform/Graphics.

#include <QImage>
#include <QPainter>
#include <QTransform>

#include <functional>
#include <mutex>
#include <unordered_map>

namespace coverage {

// Offsets within a device pixel are rounded to this fraction: a shape moves by at most 1/32 of a
// pixel, which shades its edge pixels by a few levels.
constexpr double Phases = 16;

// Where a shape's origin falls on the device: its whole pixel and the offset within, in 1/Phases.
struct Place {
    QPoint pixel;
    int phaseX = 0;
    int phaseY = 0;
};

// The pixels a shape covers, placed at this offset from the whole pixel of its origin.
struct Mask {
    QImage image;
    QPoint offset;
};

// While it lives, the painter draws in device pixels, when it composites onto a raster image
// through a scale and a move, source over and antialiased (active()); otherwise it changes nothing
// and the shape is drawn as usual.
class DevicePixels {
public:
    explicit DevicePixels(QPainter& painter);
    ~DevicePixels();
    DevicePixels(const DevicePixels&) = delete;
    DevicePixels& operator=(const DevicePixels&) = delete;

    bool active() const noexcept { return active_; }
    // The transform from the painter's user space to the device, as it was.
    const QTransform& toDevice() const noexcept { return toDevice_; }
    Place placeOf(QPointF origin) const;
    // The mask at the place, source over what is there.
    void composite(const Place& place, const Mask& mask);

private:
    QPainter& painter_;
    QTransform toDevice_;
    QTransform world_;
    bool smooth_ = false;
    bool active_ = false;
};

// What draw paints around the shape's origin (0, 0) within bounds, through the device's scale at the
// place's offset within the pixel, on transparency, trimmed to the pixels it covers.
Mask filled(const QTransform& toDevice, const Place& place, const QRectF& bounds, const std::function<void(QPainter&)>& draw);

// Masks by key, made on first use and dropped together past a budget. Any thread.
template <class Key, class Hash>
class Table {
public:
    explicit Table(size_t mostBytes) : mostBytes_(mostBytes) {}

    template <class Make>
    Mask mask(const Key& key, Make make)
    {
        std::lock_guard guard(lock_);
        if (auto found = masks_.find(key); found != masks_.end())
            return found->second;
        Mask made = make();
        const size_t bytes = static_cast<size_t>(made.image.sizeInBytes());
        if (bytes_ + bytes > mostBytes_) {
            masks_.clear();
            bytes_ = 0;
        }
        bytes_ += bytes;
        return masks_.emplace(key, std::move(made)).first->second;
    }

private:
    std::mutex lock_;
    std::unordered_map<Key, Mask, Hash> masks_;
    size_t bytes_ = 0;
    const size_t mostBytes_;
};

} // namespace coverage
