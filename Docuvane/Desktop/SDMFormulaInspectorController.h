#pragma once

#include "Docuvane/Desktop/SDMInspectorPanel.h"
#include "Platform/Gui/Controls/ControlTextEditingDelegate.h"
#include "Quarivo/Designer/InspectorOutlets.h"

class Button;
class SDMFormulaCarrier;
class TextField;

// The shared panel that shows and edits how the formula being edited in a document is shown:
// simplification, numbering, box, the number of terms after which it breaks into lines, its
// caption, and the variable to differentiate by. Every change is written at once, and only where
// the text view showing the formula lets its text change. Main thread only.
//
// Ownership: the panel's carrier and display group are kept; the carrier and the outlets are weak.
class SDMFormulaInspectorController : public Object, public ControlTextEditingDelegate {
    OBJECT_CLASS(SDMFormulaInspectorController)
    INSPECTOR_OUTLET(Button, suppressSimplificationButton)
    INSPECTOR_OUTLET(Button, numberedButton)
    INSPECTOR_OUTLET(Button, boxedButton)
    INSPECTOR_OUTLET(TextField, multilineSeparationField)
    INSPECTOR_OUTLET(TextField, captionTextField)
    INSPECTOR_OUTLET(TextField, ivarField)
    INSPECTOR_OUTLET(TextField, labelField)
public:
    // The shared inspector, its panel loaded on first use.
    static SDMFormulaInspectorController& controller();
    SDMFormulaInspectorController();
    ~SDMFormulaInspectorController() override;

    // Shows the carrier's flags, separation (empty below 1) and caption; nil closes the panel.
    void setFormulaCarrier(SDMFormulaCarrier* carrier, OVEditingContext* editingContext);
    SDMFormulaCarrier* formulaCarrier() const;
    void showMainWin() { panel_.showMainWin(); }
    GSWindow* mainWin() const { return panel_.mainWin(); }
    OVDisplayGroup* displayGroup() const { return panel_.displayGroup(); }

    // The caption and the separation into the carrier (the caption into its record too).
    void controlTextDidChange(Notification* notification) override;
    void setSuppressSimplification(Object* sender);
    void setBoxed(Object* sender);
    // Numbering off deletes the record; the panel closes.
    void setNumbered(Object* sender);
    // The derivative by the variable of the field goes after the formula; the panel closes.
    void derivate(Object* sender);
    void save(Object* sender);

private:
    bool mayChange() const;
    // The check boxes again as the carrier has them, after a refused change.
    void showFlags();

    SDMInspectorPanel panel_;
    WeakRef<SDMFormulaCarrier> carrier_;
};
