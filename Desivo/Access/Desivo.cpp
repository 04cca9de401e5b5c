/*
 * Registers the class and, on request, the framework's resources bundle.
 */
#include "Desivo/Access/Desivo.h"

#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(Desivo, Object, );

void Desivo::initialize_Desivo() { registerResourcesBundleForKey(*"Desivo"_s); }
