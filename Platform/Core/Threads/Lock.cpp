/*
 * Defines the runtime class behind Lock, with Object as its parent.
 */
#include "Platform/Core/Threads/Lock.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(Lock, Object);
