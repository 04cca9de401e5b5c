#include "Quarivo/FormViews/Quarivo.h"

#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(Quarivo, Object, );

void Quarivo::initialize_Quarivo() { registerResourcesBundleForKey(*"Quarivo"_s); }
