/*
 * Keeps the times of recent failures per user name and per address, and blocks a key once its list
 * reaches the limit. isBlocked only reads, so it is asked first and recordFailure follows a
 * refused log-on, both on the same clock. Each record also sweeps its whole table of stale keys.
 */
#include "Webbara/Sessions/WebLogOnThrottle.h"

#include <iterator>

bool WebLogOnThrottle::blocked(std::unordered_map<std::string, Failures>& table, const std::string& key, double now)
{
    auto found = table.find(key);
    return found != table.end() && found->second.blockedUntil > now;
}

bool WebLogOnThrottle::isBlocked(const std::string& name, const std::string& address, double now)
{
    return blocked(names_, name, now) || blocked(addresses_, address, now);
}

void WebLogOnThrottle::record(std::unordered_map<std::string, Failures>& table, const std::string& key, size_t limit, double now)
{
    // What lies outside the window no longer counts; entries with nothing left go.
    for (auto entry = table.begin(); entry != table.end();) {
        auto& times = entry->second.times;
        while (!times.empty() && now - times.front() > window)
            times.pop_front();
        // A blocked key has an empty list but must stay until its pause ends.
        entry = times.empty() && entry->second.blockedUntil <= now ? table.erase(entry) : std::next(entry);
    }
    auto& failures = table[key];
    failures.times.push_back(now);
    // With a limit of 5, a fifth failure at 400 blocks until 1000; the emptied list makes counting
    // start afresh.
    if (failures.times.size() >= limit) {
        failures.blockedUntil = now + pause;
        failures.times.clear();
    }
}

void WebLogOnThrottle::recordFailure(const std::string& name, const std::string& address, double now)
{
    record(names_, name, failuresPerName, now);
    record(addresses_, address, failuresPerAddress, now);
}
