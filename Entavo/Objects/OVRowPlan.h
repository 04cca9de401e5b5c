#pragma once

#include "Entavo/Model/OVEntity.h"

#include <vector>

// How the columns of fetched rows reach the objects of one entity: each column's attribute, its
// place in the value row, whether the object takes it and whether a difference there counts as a
// change. Made once per fetch and entity (OVObject::rowPlan) instead of once per row and column.
struct OVRowPlan {
    struct Column {
        // nil: the column is passed over.
        OVAttribute* attribute = nullptr;
        OVKeyResolution resolution;
        // The attribute has no entity: whether the object takes it is asked row by row.
        bool askedPerRow = false;
        bool comparedOnLoad = false;
        // The to-one relationship whose foreign key the column holds, if any.
        OVRelationship* toOneOfForeignKey = nullptr;
    };

    const OVEntity* entity = nullptr;
    std::vector<Column> columns;
};
