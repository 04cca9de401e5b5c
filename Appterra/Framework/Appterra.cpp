/*
 * Defines the kit's class for the runtime and registers its bundle under the same key that later
 * lookups use.
 */
#include "Appterra/Framework/Appterra.h"

#include "Appterra/Framework/AppterraResources.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(Appterra, Object, );

void Appterra::initialize_Appterra() { registerResourcesBundleForKey(appterraProjectKey()); }
