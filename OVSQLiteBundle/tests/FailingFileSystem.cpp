/*
 * Puts a wrapper around SQLite's default file system that can make writes fail on demand. While a
 * FailingFileSystem object lives, the wrapper is the default, so connections opened without naming
 * a file system go through it. Each open file carries the real file behind it, and calls are
 * passed on to that file unless one of two shared flags makes a write or sync return an error. The
 * wrapper has to be in place before the database is opened, while the flags can be switched at any
 * time afterwards.
 */
#include "OVSQLiteBundle/tests/FailingFileSystem.h"

#include <sqlite3.h>

#include <cstring>

// Read at each write, so a change also takes effect on files that are already open.
std::atomic<bool> FailingFileSystem::writesFail {false};
std::atomic<bool> FailingFileSystem::diskFull {false};

namespace {

// SQLite takes plain function pointers, so the callbacks cannot capture anything and find their
// state here. This allows one FailingFileSystem at a time: a second would find the wrapper itself
// as the default and wrap it.
sqlite3_vfs* underlying = nullptr;
sqlite3_vfs failing {};
sqlite3_io_methods failingMethods {};

// The wrapped file lies right behind the wrapper in the memory SQLite gives for a file.
struct WrappedFile {
    // Has to stay the first member: SQLite sees a sqlite3_file, and the casts to WrappedFile rely
    // on both having the same address.
    sqlite3_file base;
    sqlite3_file* real;
    // Noted at opening, because the flags that tell a journal from other files are not passed to
    // later writes.
    bool rollbackJournal;
};

sqlite3_file* realFile(sqlite3_file* file) { return reinterpret_cast<WrappedFile*>(file)->real; }

int failingOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* wrapped = reinterpret_cast<WrappedFile*>(file);
    // The real file starts at the first byte after the wrapper, in the room szOsFile reserves for
    // it.
    wrapped->real = reinterpret_cast<sqlite3_file*>(wrapped + 1);
    wrapped->rollbackJournal = (flags & SQLITE_OPEN_MAIN_JOURNAL) != 0;
    int result = underlying->xOpen(underlying, name, wrapped->real, flags, outFlags);
    // SQLite calls xClose on a file whose methods are set, even if opening failed. Null methods
    // after a failure keep it from closing a real file that was not opened.
    wrapped->base.pMethods = result == SQLITE_OK && wrapped->real->pMethods ? &failingMethods : nullptr;
    return result;
}

void installMethods()
{
    // Version 2 covers the shared-memory methods but not the memory-mapped access of version 3, so
    // SQLite does not go around xRead and xWrite.
    failingMethods.iVersion = 2;
    failingMethods.xClose = [](sqlite3_file* file) { return realFile(file)->pMethods->xClose(realFile(file)); };
    failingMethods.xRead = [](sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
        return realFile(file)->pMethods->xRead(realFile(file), buffer, amount, offset);
    };
    // With writesFail every write fails. With diskFull the rollback journal can still be written,
    // so a transaction gets as far as writing the database file before it meets the error.
    failingMethods.xWrite = [](sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
        if (FailingFileSystem::writesFail)
            return SQLITE_IOERR_WRITE;
        if (FailingFileSystem::diskFull && !reinterpret_cast<WrappedFile*>(file)->rollbackJournal)
            return SQLITE_FULL;
        return realFile(file)->pMethods->xWrite(realFile(file), buffer, amount, offset);
    };
    failingMethods.xTruncate = [](sqlite3_file* file, sqlite3_int64 size) { return realFile(file)->pMethods->xTruncate(realFile(file), size); };
    // A full disk does not affect syncing; only writesFail does.
    failingMethods.xSync = [](sqlite3_file* file, int flags) {
        if (FailingFileSystem::writesFail)
            return SQLITE_IOERR_FSYNC;
        return realFile(file)->pMethods->xSync(realFile(file), flags);
    };
    failingMethods.xFileSize = [](sqlite3_file* file, sqlite3_int64* size) { return realFile(file)->pMethods->xFileSize(realFile(file), size); };
    failingMethods.xLock = [](sqlite3_file* file, int lock) { return realFile(file)->pMethods->xLock(realFile(file), lock); };
    failingMethods.xUnlock = [](sqlite3_file* file, int lock) { return realFile(file)->pMethods->xUnlock(realFile(file), lock); };
    failingMethods.xCheckReservedLock = [](sqlite3_file* file, int* result) {
        return realFile(file)->pMethods->xCheckReservedLock(realFile(file), result);
    };
    failingMethods.xFileControl = [](sqlite3_file* file, int operation, void* argument) {
        return realFile(file)->pMethods->xFileControl(realFile(file), operation, argument);
    };
    failingMethods.xSectorSize = [](sqlite3_file* file) { return realFile(file)->pMethods->xSectorSize(realFile(file)); };
    failingMethods.xDeviceCharacteristics = [](sqlite3_file* file) {
        return realFile(file)->pMethods->xDeviceCharacteristics(realFile(file));
    };
    failingMethods.xShmMap = [](sqlite3_file* file, int region, int size, int extend, void volatile** memory) {
        return realFile(file)->pMethods->xShmMap(realFile(file), region, size, extend, memory);
    };
    failingMethods.xShmLock = [](sqlite3_file* file, int offset, int count, int flags) {
        return realFile(file)->pMethods->xShmLock(realFile(file), offset, count, flags);
    };
    failingMethods.xShmBarrier = [](sqlite3_file* file) { realFile(file)->pMethods->xShmBarrier(realFile(file)); };
    failingMethods.xShmUnmap = [](sqlite3_file* file, int deleteFlag) { return realFile(file)->pMethods->xShmUnmap(realFile(file), deleteFlag); };
}

} // namespace

FailingFileSystem::FailingFileSystem()
{
    writesFail = false;
    diskFull = false;
    underlying = sqlite3_vfs_find(nullptr);
    installMethods();
    // Starts as a copy, so fields not set below, such as the longest path name, keep the values of
    // the real file system.
    failing = *underlying;
    // Version 1 ends before the later additions to the structure, so SQLite does not call the
    // copied pointers for them.
    failing.iVersion = 1;
    // SQLite allocates this many bytes for each file: the wrapper plus what the real file system
    // asks for.
    failing.szOsFile = static_cast<int>(sizeof(WrappedFile)) + underlying->szOsFile;
    failing.zName = "failing";
    failing.pNext = nullptr;
    failing.xOpen = failingOpen;
    // Each forwarder passes the underlying file system instead of the wrapper, since its functions
    // expect their own structure.
    failing.xDelete = [](sqlite3_vfs*, const char* name, int sync) { return underlying->xDelete(underlying, name, sync); };
    failing.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* result) {
        return underlying->xAccess(underlying, name, flags, result);
    };
    failing.xFullPathname = [](sqlite3_vfs*, const char* name, int size, char* out) {
        return underlying->xFullPathname(underlying, name, size, out);
    };
    // Loading of dynamic libraries is not offered through the wrapper.
    failing.xDlOpen = nullptr;
    failing.xDlError = nullptr;
    failing.xDlSym = nullptr;
    failing.xDlClose = nullptr;
    failing.xRandomness = [](sqlite3_vfs*, int size, char* out) { return underlying->xRandomness(underlying, size, out); };
    failing.xSleep = [](sqlite3_vfs*, int microseconds) { return underlying->xSleep(underlying, microseconds); };
    failing.xCurrentTime = [](sqlite3_vfs*, double* now) { return underlying->xCurrentTime(underlying, now); };
    failing.xGetLastError = [](sqlite3_vfs*, int size, char* out) { return underlying->xGetLastError(underlying, size, out); };
    // The 1 makes it the default for connections opened from now on; those already open keep their
    // file system.
    sqlite3_vfs_register(&failing, 1);
}

FailingFileSystem::~FailingFileSystem()
{
    writesFail = false;
    diskFull = false;
    // The real file system becomes the default again first, because unregistering the default
    // would leave SQLite to pick another one arbitrarily.
    sqlite3_vfs_register(underlying, 1);
    sqlite3_vfs_unregister(&failing);
}
