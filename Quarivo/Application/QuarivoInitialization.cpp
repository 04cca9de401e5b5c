/*
 * Prepares the form library for use by a program: it registers the resource bundle under the
 * project key, puts form views in place of the default classes of four markup tags, and hooks up
 * panels, pasteboard and carrier forms.
 */
#include "Quarivo/FormViews/Quarivo.h"

#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Facetta/ContainerViews/GSMarkupTagContainerView.h"
#include "Facetta/Controls/GSMarkupTagValueViews.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Quarivo/CarrierForms/CarrierFormPalette.h"
#include "Quarivo/CarrierForms/UIAssociation.h"
#include "Quarivo/Designer/PaletteController.h"
#include "Quarivo/FormViews/FormContainerView.h"
#include "Quarivo/FormViews/FormImageViews.h"
#include "Quarivo/FormViews/FormTableView.h"
#include "Quarivo/Panels/MarkupKitPanels.h"

void Quarivo::initialize_Quarivo()
{
    registerResourcesBundleForKey(projectKey());
    GSMarkupTagObject::replaceDefaultPlatformClass(GSMarkupTagContainerView::staticClass(), FormContainerView::staticClass());
    GSMarkupTagObject::replaceDefaultPlatformClass(GSMarkupTagImageView::staticClass(), FormImageView::staticClass());
    GSMarkupTagObject::replaceDefaultPlatformClass(GSMarkupTagMapView::staticClass(), FormMapView::staticClass());
    GSMarkupTagObject::replaceDefaultPlatformClass(GSMarkupTagWebView::staticClass(), FormWebView::staticClass());
    installMarkupPanels();
    // The type is shared by the very constant FormTableView declares, so both sides keep one
    // spelling.
    Pasteboard::shareTypeThroughClipboard(*String::withUTF8(FormTableView::RemoteObjectsPboardType));
    registerCarrierFormClasses();
    // The lambda asks for the palette controller only when the palette is to be shown, not during
    // this set-up.
    setCarrierFormPaletteShower([] { PaletteController::controller().show(); });
}
