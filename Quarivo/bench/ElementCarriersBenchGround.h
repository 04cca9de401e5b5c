#pragma once

// The ground the carrier form benchmarks share: a carrier form of 200 elements, ten of each of the
// twenty kinds (in a master box), over a file of 1,000 persons (one display group; ten fields and
// ten tables bound to it), made once per run; new forms open in design mode.

#include "Desivo/DisplayGroups/UIDisplayGroup.h"
#include "Desivo/Forms/UIForm.h"
#include "Entavo/Model/OVModel.h"
#include "Platform/Core/Values/String.h"
#include "Quarivo/CarrierForms/FBFormController.h"
#include "Quarivo/Sessions/FBSessionController.h"

#include <vector>

// The session of the run: the bench file's model and connection; new forms open in design mode.
class ElementCarriersBenchSession : public FBSessionController, public FBFormControllerSessionProtocol {
    OBJECT_CLASS(ElementCarriersBenchSession)
public:
    OVModel* fbmodel() override { return model.get(); }
    Ref<Dictionary> connectionDictionary() override { return dictionary; }
    bool openNewFormControllerInDesignMode() override { return true; }

    Ref<OVModel> model;
    Ref<Dictionary> dictionary;
};

struct ElementCarriersBenchGround {
    ElementCarriersBenchGround();
    ~ElementCarriersBenchGround();
    // The 200 elements' form in a carrier form window, shown and painted once.
    Ref<FBFormController> openDesignWindow();

    Ref<String> folder;
    Ref<String> file;
    Ref<ElementCarriersBenchSession> session;
    Ref<UIForm> form;
    Ref<UIDisplayGroup> persons;
    std::vector<Ref<UIElement>> elements;
};

ElementCarriersBenchGround& elementCarriersBenchGround();

constexpr int ElementCarriersBenchIterations = 30;
double elementCarriersBenchSeconds();
// Runs what is queued (posted events, run loop sources) until nothing is left, 20 passes at most.
void drainElementCarriersBenchEvents();
void closeElementCarriersBenchWindow(FBFormController& controller);
