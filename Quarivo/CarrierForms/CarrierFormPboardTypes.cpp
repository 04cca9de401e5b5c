/*
 * Defines the pasteboard type names for drops on the design surfaces and lists them for
 * registration. The strings are what a drag source and a surface have in common, so both sides
 * should use these constants instead of spelling the names out.
 */
#include "Quarivo/CarrierForms/CarrierFormPboardTypes.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/String.h"

namespace CarrierFormPboardType {
// Changing a string breaks the match with any source or stored pasteboard data that still uses the
// old one.
const char* const ValueElement = "FBValueElementPboardType";
const char* const TableViewElement = "FBTableViewElementPboardType";
const char* const OutlineViewElement = "FBOutlineViewElementPboardType";
const char* const ContainerElement = "FBContainerElementPboardType";
const char* const ButtonElement = "FBButtonElementPboardType";
const char* const PopUpElement = "FBPopUpElementPboardType";
const char* const SwitchElement = "FBSwitchElementPboardType";
const char* const RadioElement = "FBRadioElementPboardType";
const char* const TextViewElement = "FBTextViewElementPboardType";
const char* const ImageElement = "FBImageElementPboardType";
const char* const SubForm = "FBSubFormPboardType";
const char* const DisplayGroup = "FBDisplayGroupPboardType";
const char* const Controller = "FBControllerPboardType";
const char* const DraggedEntity = "FBDraggedEntityPboardType";
const char* const InfoElement = "FBInfoElementPboardType";
const char* const TabViewElement = "FBTabViewElementPboardType";
const char* const ComboElement = "FBComboElementPboardType";
const char* const UploadElement = "FBUploadElementPboardType";
const char* const BoxElement = "FBBoxElementPboardType";
const char* const SpaceElement = "FBSpaceElementPboardType";
const char* const SliderElement = "FBSliderElementPboardType";
const char* const WebViewElement = "FBWebViewElementPboardType";
const char* const MapViewElement = "FBMapViewElementPboardType";
} // namespace CarrierFormPboardType

// Builds a new array on each call, so a caller that changes its copy does not affect the next one.
Ref<Array> carrierFormDragTypes()
{
    using namespace CarrierFormPboardType;
    auto types = MutableArray::array();
    // This list is separate from the constants above: a new type has to be added here as well, or
    // surfaces that register from this array will not be offered it. The order here is the order
    // of the result.
    for (const char* type : {ValueElement, TableViewElement, OutlineViewElement, ContainerElement, ButtonElement, PopUpElement,
             SwitchElement, RadioElement, TextViewElement, ImageElement, SubForm, DisplayGroup, Controller, DraggedEntity,
             InfoElement, TabViewElement, ComboElement, UploadElement, BoxElement, SpaceElement, SliderElement, WebViewElement,
             MapViewElement})
        types->addObject(String::withUTF8(type).get());
    return types;
}
