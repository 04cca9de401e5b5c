/*
 * Keeps one dictionary entry per key, which startForKey creates or updates and stopForKey
 * completes. The presence of a start time in the entry is what marks a measurement as running.
 * Report reads the hits and totals without changing them.
 */
#include "Baserik/Tools/SRProfiler.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"

DEFINE_CLASS(SRProfiler, Object);

namespace {

constexpr std::string_view numberOfHitsKey = "numberOfHits";
constexpr std::string_view startTimeKey = "startTime";
constexpr std::string_view totalTimeKey = "totalTime";

} // namespace

SRProfiler::SRProfiler() : dic_(MutableDictionary::dictionary()) {}

SRProfiler& SRProfiler::profiler()
{
    // Made on the first call and shared by later callers; separately constructed profilers keep
    // their own entries.
    static Ref<SRProfiler> instance = make<SRProfiler>();
    return *instance;
}

MutableDictionary* SRProfiler::mutableEntryForKey(const String& key) const
{
    return static_cast<MutableDictionary*>(dic_->objectForKey(key));
}

const Dictionary* SRProfiler::entryForKey(const String& key) const { return mutableEntryForKey(key); }

void SRProfiler::startForKey(const String& key)
{
    MutableDictionary* entry = mutableEntryForKey(key);
    if (!entry) {
        auto created = MutableDictionary::dictionary();
        created->setObjectForKey(Number::numberWithInt(0).get(), numberOfHitsKey);
        // Both values exist from the start, so stopForKey and report can read them even when no
        // measurement has finished.
        created->setObjectForKey(Number::numberWithDouble(0).get(), totalTimeKey);
        dic_->setObjectForKey(created.get(), key);
        entry = created.get();
    }
    int hits = static_cast<Number*>(entry->objectForKey(numberOfHitsKey))->intValue();
    entry->setObjectForKey(Number::numberWithInt(hits + 1).get(), numberOfHitsKey);
    // Replaces the start of a measurement still running: its hit stays counted, but its time so
    // far is not added to the total.
    entry->setObjectForKey(Date::date().get(), startTimeKey);
}

void SRProfiler::stopForKey(const String& key)
{
    MutableDictionary* entry = mutableEntryForKey(key);
    if (!entry)
        return;
    auto* startTime = static_cast<Date*>(entry->objectForKey(startTimeKey));
    if (!startTime)
        return;
    double elapsed = Date::date()->timeIntervalSinceDate(*startTime);
    double total = static_cast<Number*>(entry->objectForKey(totalTimeKey))->doubleValue();
    entry->setObjectForKey(Number::numberWithDouble(total + elapsed).get(), totalTimeKey);
    // Without the removal, a second stop would add the same span again. Two runs of 2 and 3
    // seconds leave 2 hits and a total of 5.
    entry->removeObjectForKey(*String::withUTF8(startTimeKey));
}

void SRProfiler::report() const
{
    SRLog(" ");
    SRLog("SRProfiler Report:");
    for (const auto& [key, entry] : *dic_) {
        auto& values = static_cast<const Dictionary&>(*entry);
        SRLog("%@: numberOfHits %@ totalTime %@", key, values.objectForKey(numberOfHitsKey),
            values.objectForKey(totalTimeKey));
    }
}

// A measurement running at this moment is dropped too; its later stop finds no entry and returns.
void SRProfiler::reset() { dic_->removeAllObjects(); }
