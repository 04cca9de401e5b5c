#pragma once

#include "Appterra/Desktop/Tables/FBTableViewAssociation.h"
#include "Docuvane/Desktop/SDMDocumentTextView.h"
#include "Docuvane/Desktop/SDMEmbeddedFormulaEditor.h"
#include "Docuvane/Documents/SDMDifferentialSimulationRun.h"
#include "Docuvane/Documents/SDMTextStorage.h"
#include "Facetta/Markup/GSMarkupMadeObject.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Text/TextViewDelegate.h"
#include "Quarivo/FormViews/FormTableView.h"
#include "Quarivo/FormWindows/FBFormOwner.h"

class Array;
class Button;
class Color;
class Dictionary;
class MutableArray;
class Notification;
class OVDisplayGroup;
class OVObject;
class SDMDifferentialSimulationView;
class SDMDocumentScrollView;
class TextField;
class Window;

// The window in which one differential simulation is edited and run: the viewer form of
// `SDM_DifferentialSimulation`. It keeps the window settings, coefficient and start values in the
// record, derives the coefficient and start-value rows from the sets' formulas, runs the
// simulation on a thread of its own and shows its records one time window at a time, and stores
// the drawn picture in the record, announced with SDMDifferentialSimulationPDFModifiedNotification.
// Its formula editor (shared with the graph window) shows the selected row's formula; leaving it
// (SDMLeftFormulaNotification) brings the coefficient and start-value rows up to date. A formula
// record dropped on the editor or on the formula table (from a drag of this process) becomes a
// row of the selected set; a colour dropped on a row colours the rows of its label in every set.
// The window is titled with the simulation's name, else its caption.
//
// Each run has a run state of its own. Closing the window, releasing the controller or starting
// another run detaches the run going: it is told to stop (it ends within one formula evaluation)
// and its messages are dropped, so nothing reaches a released controller. Outlets are the form's
// (weak). Main thread only.
class SDMDifferentialSimulationController : public Object,
                                            public GSMarkupMadeObject,
                                            public FBFormOwner,
                                            public SDMDifferentialSimulationObserver,
                                            public TextViewDelegate,
                                            public SDMDocumentTextViewDelegate,
                                            public SDMTextStorageDelegate,
                                            public TableCellManagerProtocol,
                                            public FormTableViewDragAndDropHandler {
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
    // The plot's PDF written to a file chosen in a save panel; a beep without records.
    void saveImage();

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
    // A row's factor changed elsewhere (user information `label` and `factor`): every row of every
    // shown set with that label gets it.
    void factorChanged(Notification* notification);

    // The formula editor.
    void populateSelectedFormulaToTextStorageAndRedraw();
    // A formula was left (the notification's object, the carrier); only the editor's count.
    void leftFormula(Notification* notification);
    // A formula record (its object identifier or the identifier's text) becomes a row of the
    // selected set, or of a new set when none is selected, unless the set holds it already.
    void droppedFormulaWithObjectID(Object* objectID);
    Ref<Dictionary> attributesForFirstCharacter() override;
    void textStorageWillReplaceCharacters(Notification& notification) override;
    SDMTextStorage& textStorage() const { return editor_.textStorage(); }

    // Every formula row of every shown set with the label gets the colour (`colorString` and the
    // formula record's transient "color").
    void setColorForLabel(Color* color, String* label);
    // Formula rows in their colour, black without one.
    void tableViewWillDisplayCellForTableColumnObject(TableView* tableView, Cell* cell, TableColumn* column, Object* object) override;

    // Drops on the formula table: a colour on an existing row, a formula record (drags of this
    // process only) anywhere.
    unsigned answeredOperations() const override { return FormTableViewHandlerConcludesByType; }
    Ref<Array> acceptedPboardTypesInTableView(FormTableView* tableView) override;
    unsigned tableViewValidateDropProposedRowProposedDropOperation(TableView* tableView, DraggingInfo* info, long row, int operation) override;
    bool tableViewAcceptDropRowDropOperation(TableView* tableView, DraggingInfo* info, long row, int operation) override;
    void tableViewConcludeDragWithPasteboardForPboardType(FormTableView* tableView, Pasteboard* pasteboard, String* type) override;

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
    void retitleWindow();
    void rowsChanged();
    Ref<MutableArray> rowsOfShownSets() const;

    friend struct SDMDifferentialSimulationControllerOutlets;

    WeakRef<SDMDifferentialSimulationView> simulationView_;
    WeakRef<SDMDocumentScrollView> documentView_;
    WeakRef<TableView> tableView_;
    WeakRef<OVDisplayGroup> simulationDisplayGroup_, setsDisplayGroup_, intermediateDisplayGroup_, coefficientDisplayGroup_, startValueDisplayGroup_;
    WeakRef<Button> simulateButton_;
    WeakRef<TextField> abzisseIdentField_, ordinateIdentField_, timeField_, widthField_, numberOfStepsField_, countField_, exponentField_, excerptField_;
    WeakRef<TextField> xmarkDensityField_, ymarkDensityField_;
    WeakRef<Button> ordinateAutoSwitch_, xScaleSwitch_, yScaleSwitch_, continuousSwitch_;
    WeakRef<Window> window_;

    SDMEmbeddedFormulaEditor editor_;
    Ref<MutableArray> coefficientRows_;
    Ref<MutableArray> startValueRows_;
    Ref<SDMDifferentialSimulationRunState> runState_;
    double windowStart_ = 0;
    size_t reportedCount_ = 0;
    bool needsPopulation_ = true;
    bool acceptsSubjectChanged_ = false;
    bool wasVisibleOnce_ = false;
    long dropTargetIndex_ = -1;
    bool dropFromThisProcess_ = false;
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
