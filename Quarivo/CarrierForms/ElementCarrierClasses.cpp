/*
 * Fills the registry that tells which carrier class stands for which element class. One function
 * holds the pairs in a local table and hands them to registerElementCarrierClass in table order.
 * It must have run before elementCarrierClass can find these kinds.
 */
#include "Quarivo/CarrierForms/ElementCarrierClasses.h"

#include "Desivo/Elements/UIBoxElement.h"
#include "Desivo/Elements/UIBrowserElement.h"
#include "Desivo/Elements/UIButtonElement.h"
#include "Desivo/Elements/UIChoiceElements.h"
#include "Desivo/Elements/UIContainerViewElement.h"
#include "Desivo/Elements/UIInfoElement.h"
#include "Desivo/Elements/UIListElements.h"
#include "Desivo/Elements/UIMediaElements.h"
#include "Desivo/Elements/UIOutlineViewElement.h"
#include "Desivo/Elements/UISliderElement.h"
#include "Desivo/Elements/UISpaceElement.h"
#include "Desivo/Elements/UITabViewElement.h"
#include "Desivo/Elements/UITableViewElement.h"
#include "Desivo/Elements/UITextViewElement.h"
#include "Desivo/Elements/UIUploadElement.h"
#include "Desivo/Elements/UIValueElement.h"
#include "Quarivo/CarrierForms/BoxElementCarrier.h"
#include "Quarivo/CarrierForms/BrowserElementCarrier.h"
#include "Quarivo/CarrierForms/ButtonElementCarrier.h"
#include "Quarivo/CarrierForms/CarrierRegistry.h"
#include "Quarivo/CarrierForms/ComboElementCarrier.h"
#include "Quarivo/CarrierForms/ContainerViewElementCarrier.h"
#include "Quarivo/CarrierForms/ImageElementCarrier.h"
#include "Quarivo/CarrierForms/InfoElementCarrier.h"
#include "Quarivo/CarrierForms/OutlineViewElementCarrier.h"
#include "Quarivo/CarrierForms/PlaceholderElementCarriers.h"
#include "Quarivo/CarrierForms/PopUpElementCarrier.h"
#include "Quarivo/CarrierForms/RadioElementCarrier.h"
#include "Quarivo/CarrierForms/SliderElementCarrier.h"
#include "Quarivo/CarrierForms/SpaceElementCarrier.h"
#include "Quarivo/CarrierForms/SwitchElementCarrier.h"
#include "Quarivo/CarrierForms/TabViewElementCarrier.h"
#include "Quarivo/CarrierForms/TableViewElementCarrier.h"
#include "Quarivo/CarrierForms/TextViewElementCarrier.h"
#include "Quarivo/CarrierForms/UploadElementCarrier.h"
#include "Quarivo/CarrierForms/ValueElementCarrier.h"

#include <utility>

// A new element kind needs three things here: the header of its element, the header of its carrier
// and a row in the table. Without the row the program still compiles, and the kind is simply
// absent from what this function registers.
void registerElementCarrierClasses()
{
    // The pairs hold references, so the table names the class objects themselves and copies none
    // of them. The element class comes first and the carrier class second; both have the type
    // Class, so the compiler accepts a row with the two swapped. No element class occurs twice, so
    // no row competes with another and their order carries no meaning.
    const std::pair<const Class&, const Class&> carriers[] = {
        {UIValueElement::staticClass(), ValueElementCarrier::staticClass()},
        {UIButtonElement::staticClass(), ButtonElementCarrier::staticClass()},
        {UIComboElement::staticClass(), ComboElementCarrier::staticClass()},
        {UIPopUpElement::staticClass(), PopUpElementCarrier::staticClass()},
        {UIRadioElement::staticClass(), RadioElementCarrier::staticClass()},
        {UISwitchElement::staticClass(), SwitchElementCarrier::staticClass()},
        {UISliderElement::staticClass(), SliderElementCarrier::staticClass()},
        {UIBoxElement::staticClass(), BoxElementCarrier::staticClass()},
        {UISpaceElement::staticClass(), SpaceElementCarrier::staticClass()},
        {UIImageElement::staticClass(), ImageElementCarrier::staticClass()},
        {UIMapViewElement::staticClass(), MapViewElementCarrier::staticClass()},
        {UIWebViewElement::staticClass(), WebViewElementCarrier::staticClass()},
        {UIInfoElement::staticClass(), InfoElementCarrier::staticClass()},
        {UIUploadElement::staticClass(), UploadElementCarrier::staticClass()},
        {UITextViewElement::staticClass(), TextViewElementCarrier::staticClass()},
        {UITableViewElement::staticClass(), TableViewElementCarrier::staticClass()},
        {UIOutlineViewElement::staticClass(), OutlineViewElementCarrier::staticClass()},
        {UIBrowserElement::staticClass(), BrowserElementCarrier::staticClass()},
        {UIContainerViewElement::staticClass(), ContainerViewElementCarrier::staticClass()},
        {UITabViewElement::staticClass(), TabViewElementCarrier::staticClass()},
    };
    // The binding carrier names the class object the pair refers to, not a slot of the table. Its
    // address therefore stays usable after the local table is gone at the end of the function, as
    // long as the class object itself lives.
    for (const auto& [element, carrier] : carriers)
        registerElementCarrierClass(element, &carrier);
}
