#pragma once

#include <atomic>

// An SQLite file system over the default one whose writes fail while `writesFail` is set, as if
// the database file turned read-only under a running transaction, or find the disk full while
// `diskFull` is set (for the database file and its write-ahead log: a rollback journal still gets
// written, so the failure comes with the commit). Connections opened while it is installed as the default use it; uninstalling
// makes the previous default the default again. It shares memory as the default does, so files
// in write-ahead-log mode open through it.
class FailingFileSystem {
public:
    FailingFileSystem();
    ~FailingFileSystem();
    FailingFileSystem(const FailingFileSystem&) = delete;
    FailingFileSystem& operator=(const FailingFileSystem&) = delete;

    static std::atomic<bool> writesFail;
    static std::atomic<bool> diskFull;
};
