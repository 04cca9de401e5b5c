/*
 * Gives a process one shared master object, held by a function-local static that is built on the
 * first call and kept until exit.
 */
#include "Mapestra/Locating/VIZLocateServerMaster.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(VIZLocateServerMaster, Object);

VIZLocateServerMaster::VIZLocateServerMaster() = default;

VIZLocateServerMaster::~VIZLocateServerMaster() = default;

VIZLocateServerMaster& VIZLocateServerMaster::sharedLocateServerMaster()
{
    static const Ref<VIZLocateServerMaster> master = make<VIZLocateServerMaster>();
    return *master;
}
