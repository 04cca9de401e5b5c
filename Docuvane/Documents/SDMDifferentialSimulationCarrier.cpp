#include "Docuvane/Documents/SDMDifferentialSimulationCarrier.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Docuvane/Documents/SDMRecordCopies.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Graphics/Images/Image.h"

DEFINE_NOTIFICATION_NAME(SDMDifferentialSimulationPDFModifiedNotification);
DEFINE_NOTIFICATION_NAME(SDMFormulaIntermediateFactorChangedNotification);

DEFINE_CLASS(SDMDifferentialSimulationCell, SDMFunctionGraph2DCell);
DEFINE_CLASS(SDMDifferentialSimulationCarrier, SDMFigureCarrier,
             c.method("handleDifferentialSimulationPDFModified:", &SDMDifferentialSimulationCarrier::handleDifferentialSimulationPDFModified););

namespace {

using namespace SDMFigureRecords;

// What a copy of a simulation takes over; its sets and their formula rows follow.
constexpr const char* CopiedSimulationKeys[] = {"abzisseLabel", "intervalString", "ordinateLabel", "coefficientList", "variableList", "imageData"};
constexpr const char* CopiedSetKeys[] = {"duration", "name"};
constexpr const char* CopiedFormulaRowKeys[] = {"formula", "label", "draw", "factor", "colorString"};

Ref<OVObject> copyOfSimulation(OVObject& section, OVObject* source)
{
    OVEditingContext* context = section.editingContext();
    auto simulation = context ? insertRecordOfEntity(*context, context->entityNamed(*"SDM_DifferentialSimulation"_s, false).get()) : nullptr;
    if (!simulation)
        return nullptr;
    section.addObjectToBothSidesOfRelationshipWithKey(simulation.get(), *"textObjects"_s);
    if (!source)
        return simulation;
    copyValues(*source, *simulation, CopiedSimulationKeys);
    Ref<OVEntity> setEntity = context->entityNamed(*"SDM_DifferentialSimulationSet"_s, false);
    Ref<OVEntity> rowEntity = context->entityNamed(*"SDM_DifferentialSimulationFormula"_s, false);
    for (auto& [sourceSet, set] : copyRows(*source, *simulation, "sets", CopiedSetKeys, [&](OVObject&) { return setEntity.get(); }))
        copyRows(*sourceSet, *set, "differentialsimulationset_formulas", CopiedFormulaRowKeys, [&](OVObject&) { return rowEntity.get(); });
    return simulation;
}

const bool simulationCarrierRegistered = [] {
    SDMCarrierRegistry::registerCarrier("diffSimulation", [](const SDMCarrierRequest& request) -> Ref<SDMTextAttachment> {
        // Without its record the element stays text and keeps its identifier.
        if (!request.section || (!request.record && !request.createCopy))
            return nullptr;
        return SDMDifferentialSimulationCarrier::carrierWithSection(*request.section, request.record, request.createCopy);
    });
    return true;
}();

} // namespace

SDMDifferentialSimulationCarrier::SDMDifferentialSimulationCarrier() : cell_(make<SDMDifferentialSimulationCell>()) { setAttachmentCell(cell_.get()); }

SDMDifferentialSimulationCarrier::~SDMDifferentialSimulationCarrier() { NotificationCenter::defaultCenter().removeObserver(this); }

Ref<SDMDifferentialSimulationCarrier> SDMDifferentialSimulationCarrier::carrierWithSection(OVObject& section, OVObject* simulation, bool createCopy)
{
    auto carrier = make<SDMDifferentialSimulationCarrier>();
    if (createCopy)
        carrier->setFigure(copyOfSimulation(section, simulation));
    else if (simulation)
        carrier->setFigure(Ref<OVObject>(simulation));
    OVObject* figure = carrier->simulation();
    if (!figure)
        return carrier;
    NotificationCenter::defaultCenter().addObserver(carrier.get(), Selector("handleDifferentialSimulationPDFModified:"),
        &SDMDifferentialSimulationPDFModifiedNotification, figure);
    if (Ref<Data> pdf = imageDataOf(figure))
        carrier->cell_->setPDFData(pdf.get());
    else
        SRLog("set cell size ...");
    return carrier;
}

Ref<Image> SDMDifferentialSimulationCarrier::image() const { return cell_->picture(); }

void SDMDifferentialSimulationCarrier::handleDifferentialSimulationPDFModified(Notification*)
{
    if (Ref<Data> pdf = imageDataOf(simulation()))
        cell_->setPDFData(pdf.get());
    if (auto* observer = dynamic_cast<SDMDifferentialSimulationRelayoutProtocol*>(this->observer()))
        observer->relayoutDifferentialSimulation(*this);
}

const String* SDMDifferentialSimulationCarrier::kindAttributeName() const { return &SDMDifferentialSimulationAttributeName(); }

std::vector<SDMTextAttachment::ElementAttribute> SDMDifferentialSimulationCarrier::elementAttributes() const
{
    auto identifier = simulation() ? nilForNull(simulation()->valueForKey(*"txobjectId"_s)) : nullptr;
    return {{"txobjectId", identifier ? identifier->description() : "0"_s, false}};
}
