#include "Quarivo/FormViews/Quarivo.h"

#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Facetta/Controls/GSMarkupTagValueViews.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Quarivo/FormViews/FormImageViews.h"

DEFINE_CLASS(Quarivo, Object, );

void Quarivo::initialize_Quarivo()
{
    registerResourcesBundleForKey(*"Quarivo"_s);
    GSMarkupTagObject::replaceDefaultPlatformClass(GSMarkupTagImageView::staticClass(), FormImageView::staticClass());
    GSMarkupTagObject::replaceDefaultPlatformClass(GSMarkupTagMapView::staticClass(), FormMapView::staticClass());
    GSMarkupTagObject::replaceDefaultPlatformClass(GSMarkupTagWebView::staticClass(), FormWebView::staticClass());
}
