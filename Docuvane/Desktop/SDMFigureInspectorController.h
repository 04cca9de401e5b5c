#pragma once

#include "Docuvane/Desktop/SDMInspectorPanel.h"
#include "Platform/Gui/Controls/ControlTextEditingDelegate.h"
#include "Quarivo/Designer/InspectorOutlets.h"

class SDMFigureCarrier;
class TextField;

// The shared panel that edits the caption and the LaTeX figure options of a figure (a picture, a
// plug-in, a graph or a simulation in document text), written into the figure's record at every
// change where the text view showing it lets its text change. Main thread only.
//
// Ownership: the panel's carrier and display group are kept; the carrier and the outlets are weak.
class SDMFigureInspectorController : public Object, public ControlTextEditingDelegate {
    OBJECT_CLASS(SDMFigureInspectorController)
    INSPECTOR_OUTLET(TextField, captionTextField)
    INSPECTOR_OUTLET(TextField, figureOptionsTextField)
public:
    // The shared inspector, its panel loaded on first use.
    static SDMFigureInspectorController& controller();
    SDMFigureInspectorController();
    ~SDMFigureInspectorController() override;

    // Shows the carrier's caption and options; nil closes the panel.
    void setFigureCarrier(SDMFigureCarrier* carrier, OVEditingContext* editingContext);
    SDMFigureCarrier* figureCarrier() const;
    void showMainWin() { panel_.showMainWin(); }
    GSWindow* mainWin() const { return panel_.mainWin(); }
    OVDisplayGroup* displayGroup() const { return panel_.displayGroup(); }

    // Both fields into the carrier's record.
    void controlTextDidChange(Notification* notification) override;
    void save(Object* sender);

private:
    SDMInspectorPanel panel_;
    WeakRef<SDMFigureCarrier> carrier_;
};
