/*
 * Defines the runtime class behind RecursiveLock, with Object as its parent.
 */
#include "Platform/Core/Threads/RecursiveLock.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(RecursiveLock, Object);
