/*
 * Defines the runtime class of VIZTile, derived directly from Object.
 */
#include "Mapestra/Tiles/VIZTile.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(VIZTile, Object);
