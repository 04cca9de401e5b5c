/*
 * Registers the framework's resources bundle under the key that objektoProjectKey in
 * ObjektoResources.cpp supplies.
 */
#include "Objekto/Framework/Objekto.h"

#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Objekto/Framework/ObjektoResources.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(Objekto, Object, );

void Objekto::initialize_Objekto() { registerResourcesBundleForKey(objektoProjectKey()); }
