#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Ref.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class Array;
class OVModel;
class String;

// The overlay ways of the track-records database ("OverlayWay") over the maps of a map viewer:
// each run looks up the ways stored for the 0.1-degree tiles of its section on a thread of its own
// and hands them to the main thread as entries {"nodeArray": [{"x", "y"}, ...], "publicID": the
// negated primary key}.
//
// The thread gets everything it needs by value when it starts (the tile keys, whether the request
// takes overlay paths, the run's number and a track-records model of its own) and reads its rows
// over a database channel of its own, never through an editing context; it never waits for the
// main thread, so joining it at shutdown cannot block. Its result is applied on the main thread
// only while the owner is alive. Main thread only, except what runs on the threads.
class SRMapViewOverlay {
public:
    // Called on the main thread with the run's number and its entries (nil: nothing to add).
    using Apply = std::function<void(uint64_t run, Ref<Array> entries)>;

    // Sections wider than this (degrees of longitude) show no overlay ways.
    static constexpr double maximumWidth = 0.18;

    SRMapViewOverlay() = default;
    ~SRMapViewOverlay();
    SRMapViewOverlay(const SRMapViewOverlay&) = delete;
    SRMapViewOverlay& operator=(const SRMapViewOverlay&) = delete;

    // The keys of the tiles that hold the rectangle's overlay ways, column by column; nil when the
    // rectangle is wider than maximumWidth. Rows are keyed by flooring; west of 0° and south of the
    // equator the keys that truncation gave are asked as well.
    static Ref<Array> tileKeysForRect(const Rect& rect);
    // The nodes of a stored point-list text as the overlay reads it: every "#" part holding a ","
    // gives {"x": before the first ",", "y": after it} as single-precision numbers; no part stops it.
    static Ref<Array> nodeArrayForOverlayText(const String& text);
    // The entries of the ways stored for the keys, read over a new channel on the model's
    // database; raises when the database cannot be read.
    static Ref<Array> fetchEntries(OVModel& model, const Array& tileKeys);

    // Starts the lookup of a run when the track-records database is configured and the section
    // not too wide; the entries reach `apply` on the main thread (none when the request takes no
    // overlay paths or no way is stored there).
    void start(const Rect& visible, bool takesOverlayPaths, uint64_t run, Apply apply);
    // Waits for every lookup still under way; their results are dropped.
    void stop();

private:
    struct Lookup {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    void joinFinished();

    std::vector<Lookup> lookups_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
