#pragma once

// Checks for state that only the main thread may touch (editing contexts, display groups, the
// observer center, ...): such classes keep their state unguarded, so a call from another thread is
// a data race that no test would reliably show.

// Stops the process with a message naming the caller when called on a thread other than the main
// thread.
void requireMainThread(const char* caller);

// In debug builds, requireMainThread with the calling function's name (or the given one); in
// release builds nothing.
#ifdef NDEBUG
inline void assertMainThread(const char* = nullptr) noexcept {}
#else
inline void assertMainThread(const char* caller = __builtin_FUNCTION()) { requireMainThread(caller); }
#endif
