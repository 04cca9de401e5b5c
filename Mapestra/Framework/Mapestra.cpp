/*
 * Defines the runtime class and, when told to, registers the library's resources bundle.
 */
#include "Mapestra/Framework/Mapestra.h"

#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(Mapestra, Object, );

void Mapestra::initialize_Mapestra() { registerResourcesBundleForKey(*"Mapestra"_s); }
