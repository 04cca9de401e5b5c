#pragma once

#include "Docuvane/Desktop/SDMDocumentTextView.h"
#include "Docuvane/Desktop/SDMEmbeddedFormulaEditor.h"
#include "Docuvane/Documents/SDMTextStorage.h"
#include "Appterra/Desktop/Tables/FBTableViewAssociation.h"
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
class SDMDocumentScrollView;
class SDMFunctionGraph2DKeyValueController;
class SDMFunctionGraph2DView;
class String;
class TextField;
class Window;

// The window in which one function graph is edited: the viewer form of `SDM_FunctionGraph2D`. It
// keeps the graph's ranges, switches and coefficients in the record, derives the free coefficients
// from the curve rows' formulas, evaluates constants, hands curves, coefficients, factors and traces
// to the plot, animates the coefficient "t" and stores the drawn picture in the record, announced
// with SDMFunctionGraphPDFModifiedNotification so that documents show it. Its formula editor
// shows the selected curve's formula in a text storage of its own; the formula stores itself in
// its record as it is edited, and leaving it (SDMLeftFormulaNotification) rebuilds the
// coefficients. The window is titled with the graph's name, else its caption.
//
// The animation is a chain of delayed drawings on the main run loop, one every 0.1 seconds; it is
// cancelled when the window closes and when the controller goes, so no frame is drawn for a
// closed window. Leaving the from-y, to-y or a label field by Tab or a click elsewhere saves and
// redraws as Return does. Outlets are the form's (weak); the coefficient rows and carriers are owned.
// Main thread only.
class SDMFunctionGraph2DViewController : public Object,
                                         public GSMarkupMadeObject,
                                         public FBFormOwner,
                                         public TextViewDelegate,
                                         public SDMDocumentTextViewDelegate,
                                         public SDMTextStorageDelegate,
                                         public TableCellManagerProtocol,
                                         public FormTableViewDragAndDropHandler {
    OBJECT_CLASS(SDMFunctionGraph2DViewController)
public:
    SDMFunctionGraph2DViewController();
    ~SDMFunctionGraph2DViewController() override;

    void awakeFromSleep() override;
    void shutdown() override;

    // The document's identifier classes for the formulas of the curves.
    void setIdentifierClassesWithIdentifierDic(Dictionary* identifierDic);

    // Actions.
    void saveGraphPropertiesAndRedraw();
    void autoSwitchClicked();
    void decreaseXDensity() { stepDensity(xmarkDensityField_.get(), false); }
    void increaseXDensity() { stepDensity(xmarkDensityField_.get(), true); }
    void decreaseYDensity() { stepDensity(ymarkDensityField_.get(), false); }
    void increaseYDensity() { stepDensity(ymarkDensityField_.get(), true); }
    void animate();
    void increaseCoefficient() { stepCoefficient(1); }
    void decreaseCoefficient() { stepCoefficient(-1); }
    void drawGraphs() { drawGraphsWithImprintedCoefficient(nullptr); }
    void zoomXIn();
    void zoomXOut();
    void moveLeft();
    void moveRight();
    // The plot's PDF written to a file chosen in a save panel; a beep when there is no picture or
    // the file cannot be written.
    void saveImage();
    // The panel of measured values and fit settings, opened at the window's right and kept there
    // while the window moves or changes its size; it closes with the window.
    void showValues();
    SDMFunctionGraph2DKeyValueController* valuesController() const { return valuesController_.get(); }

    // The delayed frame of the animation (and one drawing): the animated coefficient's name or nil.
    void drawGraphsWithImprintedCoefficient(String* animatedName);
    void setupCoefficientDics();
    void encodeCoefficientsAndDrawGraph();
    void updateTraceArray();
    void populateGraph();

    // The formula editor.
    void populateSelectedFormulaToTextStorageAndRedraw();
    // A formula of the editor was left (the notification's object, the carrier).
    void leftFormula(Notification* notification);
    // A formula record dropped on the editor (its object identifier or the identifier's text)
    // becomes a curve row unless one shows it.
    void droppedFormulaWithObjectID(Object* objectID);
    Ref<Dictionary> attributesForFirstCharacter() override;
    void textStorageWillReplaceCharacters(Notification& notification) override;
    void textViewDoubleClickedOnCellAtIndex(SDMDocumentTextView& textView, SDMTextAttachment& attachment, size_t index) override;
    SDMTextStorage& textStorage() const { return editor_.textStorage(); }
    // The text of a curve row in its formula's colour, of a trace in its `colorString`'s (kept as
    // the row's transient "color"); black without one.
    void tableViewWillDisplayCellForTableColumnObject(TableView* tableView, Cell* cell, TableColumn* column, Object* object) override;

    // Drops on the tables, taken on an existing row only: a colour colours the curve or trace;
    // rows of key dictionaries ("OVDicsPboardType") on a trace make the last dictionary's "key"
    // its ordinate key.
    unsigned answeredOperations() const override { return FormTableViewHandlerConcludesByType; }
    Ref<Array> acceptedPboardTypesInTableView(FormTableView* tableView) override;
    unsigned tableViewValidateDropProposedRowProposedDropOperation(TableView* tableView, DraggingInfo* info, long row, int operation) override;
    bool tableViewAcceptDropRowDropOperation(TableView* tableView, DraggingInfo* info, long row, int operation) override;
    void tableViewConcludeDragWithPasteboardForPboardType(FormTableView* tableView, Pasteboard* pasteboard, String* type) override;

    // Notifications.
    // The end of an edit of the from-y, to-y or a label field: the properties are saved.
    void controlTextDidEndEditing(Notification* notification);
    void displayGroupDidChangeSelection(Notification* notification);
    void subjectChanged(Notification* notification);
    void objectDeleted(Notification* notification);
    void windowDidBecomeKey(Notification* notification);
    void windowDidResignKey(Notification* notification);
    void windowWillClose(Notification* notification);
    void windowDidMoveOrResize(Notification* notification);
    // Values arrived in the values panel: the traces are built again from them and drawn.
    void measuredValuesArrived(Notification* notification);
    void graphViewDoubleClicked(Notification* notification);
    void graphViewChangedFromXToX(Notification* notification);

    const Array& coefficientRows() const;
    bool isAnimating() const noexcept { return keepAnimationRunning_; }
    double animationArgument() const noexcept { return animationArgument_; }
    SDMFunctionGraph2DView* graphView() const { return graphView_.get(); }

private:
    OVObject* graph() const;
    const Array& curveRows() const;
    const Array& traces() const;
    void loadGraph();
    void applyOrdinateAutoSwitch();
    void stepDensity(TextField* field, bool up);
    void stepCoefficient(double step);
    void stepAbscissaRange(int step);
    void drawGraphsIfAutoIsEnabled();
    void observe(OVDisplayGroup* group, const char* selector, const String& name);
    void retitleWindow();
    // The row's `colorString`, and the curve's formula record's transient "color"; the traces are
    // built again, tables and plot shown anew.
    void colorRow(OVObject& row, Color& color, bool curve);

    friend struct SDMFunctionGraph2DViewControllerOutlets;

    WeakRef<SDMFunctionGraph2DView> graphView_;
    WeakRef<SDMDocumentScrollView> documentView_;
    WeakRef<OVDisplayGroup> intermediateDisplayGroup_, coefficientDisplayGroup_, functionGraphDisplayGroup_, pointTracesDisplayGroup_;
    WeakRef<TextField> abzisseIdentField_, fromXField_, toXField_, ordinateIdentField_, fromYField_, toYField_, exponentField_;
    WeakRef<TextField> xmarkDensityField_, ymarkDensityField_, timestepField_, timestepExponentField_, timeField_;
    WeakRef<Button> ordinateAutoSwitch_, xScaleSwitch_, yScaleSwitch_, piSwitch_, fineSwitch_, connectDotsSwitch_, autoDrawSwitch_;
    WeakRef<Button> animateButton_;
    WeakRef<TableView> tableView_, tracesTableView_;
    WeakRef<Window> window_;

    SDMEmbeddedFormulaEditor editor_;
    Ref<SDMFunctionGraph2DKeyValueController> valuesController_;
    Ref<MutableArray> coefficientRows_;
    Ref<MutableArray> formulaCarriers_;
    bool keepAnimationRunning_ = false;
    double animationArgument_ = 0;
    double timeStep_ = 0.1;
    bool needsPopulation_ = true;
    bool acceptsSubjectChanged_ = false;
    bool wasVisibleOnce_ = false;
    long dropTargetIndex_ = -1;
};
