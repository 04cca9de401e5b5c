// Waking a form's display groups: the carrier sends "awakeFromSleep" to every platform object of
// a load, and a display group then fetches when it was told to fetch on load.

#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

namespace {

void fetchDisplayGroupOnLoad(OVDisplayGroup& group)
{
    if (group.fetchOnLoad())
        group.fetch();
}

} // namespace

DEFINE_CATEGORY(OVDisplayGroup, GSMarkupExtension, c.method("awakeFromSleep", &fetchDisplayGroupOnLoad););
