#include "Entavo/Model/OVModel.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(OVModel, Object);
