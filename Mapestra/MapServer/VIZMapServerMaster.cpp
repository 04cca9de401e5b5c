/*
 * Registers an object class whose constructor and destructor do nothing special.
 */
#include "Mapestra/MapServer/VIZMapServerMaster.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(VIZMapServerMaster, Object);

VIZMapServerMaster::VIZMapServerMaster() = default;

VIZMapServerMaster::~VIZMapServerMaster() = default;
