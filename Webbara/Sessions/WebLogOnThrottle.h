#pragma once

#include <deque>
#include <string>
#include <unordered_map>

// Failed log-ons slow down guessing: after 5 failures for one user name or 20 from one address
// within 10 minutes, log-ons of that name or address are not checked for 10 minutes. Times are
// seconds of the session manager's clock. Web thread only.
class WebLogOnThrottle {
public:
    static constexpr size_t failuresPerName = 5;
    static constexpr size_t failuresPerAddress = 20;
    static constexpr double window = 600;
    static constexpr double pause = 600;

    bool isBlocked(const std::string& name, const std::string& address, double now);
    void recordFailure(const std::string& name, const std::string& address, double now);

private:
    struct Failures {
        std::deque<double> times;
        double blockedUntil = 0;
    };
    static void record(std::unordered_map<std::string, Failures>& table, const std::string& key, size_t limit, double now);
    static bool blocked(std::unordered_map<std::string, Failures>& table, const std::string& key, double now);

    std::unordered_map<std::string, Failures> names_;
    std::unordered_map<std::string, Failures> addresses_;
};
