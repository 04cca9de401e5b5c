#pragma once

#include <atomic>

// An SQLite file system over the default one whose writes fail while `writesFail` is set, as if
// the database file turned read-only under a running transaction. Connections opened while it is
// installed as the default use it; uninstalling makes the previous default the default again.
class FailingFileSystem {
public:
    FailingFileSystem();
    ~FailingFileSystem();
    FailingFileSystem(const FailingFileSystem&) = delete;
    FailingFileSystem& operator=(const FailingFileSystem&) = delete;

    static std::atomic<bool> writesFail;
};
