#pragma once

#include "Baserik/Dates/SRSortOrdering.h"

// Whether the ordering's key is a meta-object attribute or goes through the "class" relationship:
// such orderings are left out of ORDER BY clauses.
bool doesReferenceTXObject(const SRSortOrdering& self);
