#pragma once

#include "Docuvane/Documents/SDMDifferentialSimulationRun.h"
#include "Facetta/Markup/GSMarkupMadeObject.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormWindows/FBFormOwner.h"

class Array;
class Button;
class Dictionary;
class MutableArray;
class Notification;
class OVDisplayGroup;
class OVObject;
class SDMDifferentialSimulationView;
class TextField;
class Window;

// The window in which one differential simulation is edited and run: the viewer form of
// `SDM_DifferentialSimulation`. It keeps the window settings, coefficient and start values in the
// record, derives the coefficient and start-value rows from the sets' formulas, runs the
// simulation on a thread of its own and shows its records one time window at a time, and stores
// the drawn picture in the record, announced with SDMDifferentialSimulationPDFModifiedNotification.
//
// Each run has a run state of its own. Closing the window, releasing the controller or starting
// another run detaches the run going: it is told to stop (it ends within one formula evaluation)
// and its messages are dropped, so nothing reaches a released controller. Outlets are the form's
// (weak). Main thread only.
class SDMDifferentialSimulationController : public Object, public GSMarkupMadeObject, public FBFormOwner, public SDMDifferentialSimulationObserver {
    OBJECT_CLASS(SDMDifferentialSimulationController)
public:
    SDMDifferentialSimulationController();
    ~SDMDifferentialSimulationController() override;

    void awakeFromSleep() override;
    void shutdown() override;
    void setIdentifierClassesWithIdentifierDic(Dictionary* identifierDic);

    // Actions.
    void simulate();
    Ref<OVObject> createSet();
    void increaseCoefficient() { stepCoefficient(1); }
    void decreaseCoefficient() { stepCoefficient(-1); }
    void increaseXDensity() { stepDensity(xmarkDensityField_.get(), true); }
    void decreaseXDensity() { stepDensity(xmarkDensityField_.get(), false); }
    void increaseYDensity() { stepDensity(ymarkDensityField_.get(), true); }
    void decreaseYDensity() { stepDensity(ymarkDensityField_.get(), false); }
    void moveLeft();
    void moveRight();
    void saveGraphPropertiesAndRedraw();
    void drawGraph();
    void redrawWithRedeterminedSmallestAndGreatest();

    // The run's messages (SDMDifferentialSimulationObserver).
    void simulationInProgress() override;
    void simulationSucceeded(Dictionary* finalState) override;
    void simulationFailed(const String& message) override;

    // Notifications.
    void displayGroupDidChangeSelection(Notification* notification);
    void subjectChanged(Notification* notification);
    void objectDeleted(Notification* notification);
    void windowDidBecomeKey(Notification* notification);
    void windowDidResignKey(Notification* notification);
    void windowWillClose(Notification* notification);

    void setupStartValueAndCoefficientDics();
    void encodeCoefficients();
    void encodeVariables();
    void buildColorAndFactorDic();
    void populateGraph();
    void updateExcerptField();
    Ref<Dictionary> coefficientDic() const;
    Ref<Dictionary> startValueDic() const;

    SDMDifferentialSimulationRunState& runState() const { return *runState_; }
    const Array& coefficientRows() const;
    const Array& startValueRows() const;
    double windowStart() const noexcept { return windowStart_; }
    SDMDifferentialSimulationView* simulationView() const { return simulationView_.get(); }

private:
    OVObject* simulation() const;
    const Array& sets() const;
    const Array& shownRows() const;
    Ref<MutableArray> formulaCarriers() const;
    void loadSimulation();
    void stepCoefficient(double step);
    void stepDensity(TextField* field, bool up);
    void endRun();
    void detachRun();
    void observe(OVDisplayGroup* group, const char* selector, const String& name);

    friend struct SDMDifferentialSimulationControllerOutlets;

    WeakRef<SDMDifferentialSimulationView> simulationView_;
    WeakRef<OVDisplayGroup> simulationDisplayGroup_, setsDisplayGroup_, intermediateDisplayGroup_, coefficientDisplayGroup_, startValueDisplayGroup_;
    WeakRef<Button> simulateButton_;
    WeakRef<TextField> abzisseIdentField_, ordinateIdentField_, timeField_, widthField_, numberOfStepsField_, countField_, exponentField_, excerptField_;
    WeakRef<TextField> xmarkDensityField_, ymarkDensityField_;
    WeakRef<Button> ordinateAutoSwitch_, xScaleSwitch_, yScaleSwitch_, continuousSwitch_;
    WeakRef<Window> window_;

    Ref<Dictionary> identifierDic_;
    Ref<MutableArray> coefficientRows_;
    Ref<MutableArray> startValueRows_;
    Ref<SDMDifferentialSimulationRunState> runState_;
    double windowStart_ = 0;
    size_t reportedCount_ = 0;
    bool needsPopulation_ = true;
    bool acceptsSubjectChanged_ = false;
    bool wasVisibleOnce_ = false;
};

// The controller of forms that only create sets.
class SDMDifferentialSimulationSetsController : public Object, public GSMarkupMadeObject {
    OBJECT_CLASS(SDMDifferentialSimulationSetsController)
public:
    void awakeFromSleep() override { }
    Ref<OVObject> createSet();

private:
    friend struct SDMDifferentialSimulationControllerOutlets;
    WeakRef<OVDisplayGroup> setDisplayGroup_;
};
