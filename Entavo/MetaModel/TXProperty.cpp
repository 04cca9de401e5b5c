/*
 * Registers TXProperty with the runtime as a direct subclass of Object.
 */
#include "Entavo/MetaModel/TXProperty.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(TXProperty, Object);
