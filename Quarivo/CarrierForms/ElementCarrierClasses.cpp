#include "Quarivo/CarrierForms/ElementCarrierClasses.h"

#include "Desivo/Elements/UIButtonElement.h"
#include "Desivo/Elements/UIChoiceElements.h"
#include "Desivo/Elements/UIListElements.h"
#include "Desivo/Elements/UISliderElement.h"
#include "Desivo/Elements/UIValueElement.h"
#include "Quarivo/CarrierForms/ButtonElementCarrier.h"
#include "Quarivo/CarrierForms/CarrierRegistry.h"
#include "Quarivo/CarrierForms/ComboElementCarrier.h"
#include "Quarivo/CarrierForms/PopUpElementCarrier.h"
#include "Quarivo/CarrierForms/RadioElementCarrier.h"
#include "Quarivo/CarrierForms/SliderElementCarrier.h"
#include "Quarivo/CarrierForms/SwitchElementCarrier.h"
#include "Quarivo/CarrierForms/ValueElementCarrier.h"

#include <utility>

void registerElementCarrierClasses()
{
    const std::pair<const Class&, const Class&> carriers[] = {
        {UIValueElement::staticClass(), ValueElementCarrier::staticClass()},
        {UIButtonElement::staticClass(), ButtonElementCarrier::staticClass()},
        {UIComboElement::staticClass(), ComboElementCarrier::staticClass()},
        {UIPopUpElement::staticClass(), PopUpElementCarrier::staticClass()},
        {UIRadioElement::staticClass(), RadioElementCarrier::staticClass()},
        {UISwitchElement::staticClass(), SwitchElementCarrier::staticClass()},
        {UISliderElement::staticClass(), SliderElementCarrier::staticClass()},
    };
    for (const auto& [element, carrier] : carriers)
        registerElementCarrierClass(element, &carrier);
}
