#include "Quarivo/FormViews/Quarivo.h"

#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Facetta/ContainerViews/GSMarkupTagContainerView.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Quarivo/FormViews/FormContainerView.h"

DEFINE_CLASS(Quarivo, Object, );

void Quarivo::initialize_Quarivo()
{
    registerResourcesBundleForKey(*"Quarivo"_s);
    GSMarkupTagObject::replaceDefaultPlatformClass(GSMarkupTagContainerView::staticClass(), FormContainerView::staticClass());
}
