#pragma once

#include <cstdint>
#include <optional>
#include <string>

class ServiceDatabase;

// The document-number counters of the blob service, one per class name and hint, kept in the
// service's SQLite file. Every draw and give-back is one transaction, so numbers are handed out
// once each however many clients draw at the same time. Numbers given back are handed out again,
// lowest first, before the counter moves on.
class BlobCounters {
public:
    explicit BlobCounters(ServiceDatabase& database);

    // hint: "" for the plain series. A counter that does not exist yet starts at start.
    int64_t next(const std::string& className, const std::string& hint, int64_t start);
    // false (nothing changes) for a number the counter has not handed out or holds already.
    bool giveBack(const std::string& className, const std::string& hint, int64_t ident);

private:
    ServiceDatabase& database_;
};
