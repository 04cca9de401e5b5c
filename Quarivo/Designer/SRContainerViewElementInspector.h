#pragma once

#include "Quarivo/Designer/SRTableColumnsInspector.h"

class ContainerViewElementCarrier;
class ImageView;
class OVAttribute;
class UIContainerViewElement;

// The inspector of container views (ContainerViewElementCarrier): five behaviour switches and both
// expansions, the fixed image or per-object images (shown, not stored), the keys of each object's
// image, data and name through the key picker, and the columns page. An image key is stored only
// for an "NSImage" attribute or a path the entity does not resolve, a data key only for an
// "NSData" attribute; other choices are refused silently. Outlets are weak.
class SRContainerViewElementInspector : public SRTableColumnsInspector {
    OBJECT_CLASS(SRContainerViewElementInspector)
    INSPECTOR_OUTLET(Button, draggingEnabledSwitch)
    INSPECTOR_OUTLET(Button, allowsMultipleSelectionSwitch)
    INSPECTOR_OUTLET(Button, allowsEmptySelectionSwitch)
    INSPECTOR_OUTLET(Button, allowsDeletionSwitch)
    INSPECTOR_OUTLET(Button, confirmDeletionSwitch)
    INSPECTOR_OUTLET(Button, hexpandButton)
    INSPECTOR_OUTLET(Button, vexpandButton)
    INSPECTOR_OUTLET(Matrix, imageRadioMatrix)
    INSPECTOR_OUTLET(ImageView, imageView)
    INSPECTOR_OUTLET(TextField, imageKeyField)
    INSPECTOR_OUTLET(Button, imageSetKeyButton)
    INSPECTOR_OUTLET(TextField, blobKeyField)
    INSPECTOR_OUTLET(TextField, nameKeyField)
public:
    Ref<String> smibName() const override;
    void activateClient(Object* client) override;
    ContainerViewElementCarrier* containerViewElementCarrier() const;
    // The seven check boxes.
    void attributesSwitchClicked();
    // The selected column's format and combo aspect.
    void controlTextDidChange(Notification* notification) override;
    void imageSetKey();
    void blobSetKey();
    void nameSetKey();
    void updateEnabling();
    // On activation: the format field follows the selected column's format, whatever its type.
    void updateFormatField();
    // Announces the element; stores nothing.
    void extractValues() { postComponentDidChange(); }

private:
    // The key picker for the element's key of one kind; the accepted path when `accepts` takes it.
    void setItemKey(String* (UIContainerViewElement::*current)() const, void (UIContainerViewElement::*store)(const String*), TextField* field,
        bool (*accepts)(const OVAttribute* attribute));
};
