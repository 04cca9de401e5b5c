#pragma once

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

// Counts starts and sums elapsed time per key, and writes a report to the log. Each entry is a
// mutable dictionary with "numberOfHits" (integer), "totalTime" (double seconds over finished
// measurements) and, while a measurement runs, "startTime" (the date it started).
class SRProfiler : public Object {
    OBJECT_CLASS(SRProfiler)
public:
    SRProfiler();

    static SRProfiler& profiler();

    // Counts a hit and starts measuring; a running measurement of the key starts again.
    void startForKey(const String& key);
    // Adds the time since the start to the total; nothing when the key has no running measurement.
    void stopForKey(const String& key);
    // Logs a blank line, "SRProfiler Report:" and one line per key.
    void report() const;
    void reset();

    // The entry of the key, nil when the key was never started.
    const Dictionary* entryForKey(const String& key) const;

private:
    MutableDictionary* mutableEntryForKey(const String& key) const;

    Ref<MutableDictionary> dic_;
};
