/*
 * Start-up hook that registers the framework's bundle under the key later lookups use.
 */
#include "Entavo/Framework/Entavo.h"

#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Entavo/Framework/EntavoResources.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(Entavo, Object, );

void Entavo::initialize_Entavo()
{
    registerResourcesBundleForKey(entavoProjectKey());
}
