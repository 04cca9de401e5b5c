/*
 * Registers the class by name; load itself does nothing.
 */
#include "Cryptava/Framework/Cryptava.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(Cryptava, Object, );

void Cryptava::load() {}
