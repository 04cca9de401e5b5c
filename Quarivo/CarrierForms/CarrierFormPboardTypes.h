#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Array;

// The pasteboard types the design surfaces take in a drop: the palette's 22 part types and
// "FBDraggedEntityPboardType", an entity name as a string from the model editor's entity list.
namespace CarrierFormPboardType {
extern const char* const ValueElement;      // "FBValueElementPboardType"
extern const char* const TableViewElement;  // "FBTableViewElementPboardType"
extern const char* const OutlineViewElement; // "FBOutlineViewElementPboardType"
extern const char* const ContainerElement;  // "FBContainerElementPboardType"
extern const char* const ButtonElement;     // "FBButtonElementPboardType"
extern const char* const PopUpElement;      // "FBPopUpElementPboardType"
extern const char* const SwitchElement;     // "FBSwitchElementPboardType"
extern const char* const RadioElement;      // "FBRadioElementPboardType"
extern const char* const TextViewElement;   // "FBTextViewElementPboardType"
extern const char* const ImageElement;      // "FBImageElementPboardType"
extern const char* const SubForm;           // "FBSubFormPboardType"
extern const char* const DisplayGroup;      // "FBDisplayGroupPboardType"
extern const char* const Controller;        // "FBControllerPboardType"
extern const char* const DraggedEntity;     // "FBDraggedEntityPboardType"
extern const char* const InfoElement;       // "FBInfoElementPboardType"
extern const char* const TabViewElement;    // "FBTabViewElementPboardType"
extern const char* const ComboElement;      // "FBComboElementPboardType"
extern const char* const UploadElement;     // "FBUploadElementPboardType"
extern const char* const BoxElement;        // "FBBoxElementPboardType"
extern const char* const SpaceElement;      // "FBSpaceElementPboardType"
extern const char* const SliderElement;     // "FBSliderElementPboardType"
extern const char* const WebViewElement;    // "FBWebViewElementPboardType"
extern const char* const MapViewElement;    // "FBMapViewElementPboardType"
} // namespace CarrierFormPboardType

// The 23 types in the order the surfaces register them.
Ref<Array> carrierFormDragTypes();
