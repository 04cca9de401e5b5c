#pragma once

#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"

class OVEditingContext;

// The editing context behind the group's data source; nil without group or data source.
inline OVEditingContext* contactsContextOf(const OVDisplayGroup* group)
{
    OVDataSource* source = group ? group->dataSource() : nullptr;
    return source ? source->editingContext() : nullptr;
}
