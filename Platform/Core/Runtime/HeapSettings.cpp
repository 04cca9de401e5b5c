// The heap's limits, set once when the core library is loaded.
//
// glibc gives the free top of the heap back to the system as soon as it exceeds a threshold, and
// raises that threshold only after a large mapped block has been freed. A save or a fetch frees and
// takes again the same megabytes each time: with the starting threshold every transaction gave the
// memory back and touched it afresh, page by page, and how fast anything ran depended on which large
// blocks earlier work had happened to free. The limits glibc would reach after such a block are set
// from the start instead, and no longer move.

#include "Platform/Core/Runtime/HeapSettings.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

struct HeapSettingsAtLoad {
    HeapSettingsAtLoad()
    {
#if defined(__GLIBC__)
        mallopt(M_MMAP_THRESHOLD, static_cast<int>(HeapSettings::SmallestMappedBlock));
        mallopt(M_TRIM_THRESHOLD, static_cast<int>(HeapSettings::FreeTopKept));
        // Past the threshold glibc gives back all but its pad (128 KB): a fetch of 200,000 rows
        // touched its 140 MB afresh each time. The pad keeps what the threshold promises.
        mallopt(M_TOP_PAD, static_cast<int>(HeapSettings::FreeTopKept));
#endif
    }
};

const HeapSettingsAtLoad heapSettingsAtLoad;

} // namespace
