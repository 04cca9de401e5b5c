#pragma once

#include "Docuvane/Documents/SDMFunctionGraph2DCarrier.h"

// Posted by the simulation window once it stored a new picture in the simulation record (the
// object); user information "data", the PDF.
DECLARE_NOTIFICATION_NAME(SDMDifferentialSimulationPDFModifiedNotification);
// Posted when a formula row's factor changed, with the row's simulation as object; user
// information `label` and `factor`.
DECLARE_NOTIFICATION_NAME(SDMFormulaIntermediateFactorChangedNotification);

// What a simulation's attachment asks of the text view showing it when the picture changed.
class SDMDifferentialSimulationRelayoutProtocol {
public:
    virtual ~SDMDifferentialSimulationRelayoutProtocol() = default;
    virtual void relayoutDifferentialSimulation(SDMTextAttachment& attachment) = 0;
};

// The cell of a simulation: drawn as a graph's, its picture or a 300 × 300 box outlined in grey.
class SDMDifferentialSimulationCell : public SDMFunctionGraph2DCell {
    OBJECT_CLASS(SDMDifferentialSimulationCell)
};

// A differential simulation (an `SDM_DifferentialSimulation` record among the section's text
// objects) standing in document text, written as "<diffSimulation txobjectId=...></diffSimulation>".
// It shows the record's last stored picture and follows
// SDMDifferentialSimulationPDFModifiedNotification of its record.
//
// Ownership: the carrier owns its cell and keeps its record; the observer is not retained.
class SDMDifferentialSimulationCarrier : public SDMFigureCarrier {
    OBJECT_CLASS(SDMDifferentialSimulationCarrier)
public:
    SDMDifferentialSimulationCarrier();
    ~SDMDifferentialSimulationCarrier() override;

    // The simulation's carrier; with copy a new simulation of the section holding the source's
    // labels, window settings, values and picture, its own sets and formula rows (sharing the
    // formula records); without a simulation and without copy none.
    static Ref<SDMDifferentialSimulationCarrier> carrierWithSection(OVObject& section, OVObject* simulation, bool createCopy);

    OVObject* simulation() const { return figure(); }
    SDMDifferentialSimulationCell& cell() const { return *cell_; }
    Ref<Image> image() const override;
    Size imageSize() const override { return cell_->cellSize(); }

    // The record's new picture into the cell (when it has one), and the observer lays the
    // attachment out again.
    void handleDifferentialSimulationPDFModified(Notification* notification);

    std::string elementName() const override { return "diffSimulation"; }
    const String* kindAttributeName() const override;
    std::vector<ElementAttribute> elementAttributes() const override;

private:
    Ref<SDMDifferentialSimulationCell> cell_;
};
