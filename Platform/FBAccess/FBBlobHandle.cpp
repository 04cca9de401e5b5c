/*
 * Registers the large object handle with the runtime as an Object subclass.
 */
#include "Platform/FBAccess/FBBlobHandle.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(FBBlobHandle, Object);
