#pragma once

#include "Docuvane/FunctionGraphs/SDMCurveFit.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Facetta/Controls/GSTextField.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Markup/GSMarkupMadeObject.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Windows/Window.h"

#include <vector>

class Array;
class Dictionary;
class GSPanel;
class OVObject;
class OVObjectID;
class SelectKeyPanelController;
class SRConnection;
class SRProtocol;

// Posted when measured values arrived and were stored, with the values panel as object.
DECLARE_NOTIFICATION_NAME(SDMFunctionGraph2DKeyValueAddedNotificationName);

// The panel of measured values beside a graph window (the resource "FunctionGraphValues"), and
// the class-wide fit settings it edits: the approximation kind (the index of the item chosen in its
// pop-up, 0 the least-squares polynomial, 1 to 4 the piecewise kinds) and the polynomial degree of
// its degree field. The settings last for the process; every graph window's panel shows and sets
// the same ones, and a drop of measurement points on a document fits with them.
//
// The panel shows the graph's measured values (SDMMeasuredValues.h) in a table with one column per
// key, lets the user choose the abscissa key and a trace's ordinate key in the key panel, links the
// graph to an experiment dropped on its experiment field, and opens the live feed: a server on the
// port typed into its port field, at the servers' bind address (SRServerBindAddress), whose root
// object is this controller. A measuring program sends addRecord: (names to numbers) and
// setRecords:exponents: (records, display exponents per key) under the protocol
// "SDMFunctionGraph2DKeyValueProtocol"; calls arrive on the main thread one at a time. Records that
// arrive are put in place at once; they are stored, shown and drawn a fifth of a second after the
// first of them (once for all that came meanwhile), and when the panel closes. Main thread only.
class SDMFunctionGraph2DKeyValueController : public Object, public GSMarkupMadeObject, public GSTextFieldDragAndDropHandler {
    OBJECT_CLASS(SDMFunctionGraph2DKeyValueController)
public:
    // The live feed's port at wake-up.
    static constexpr int DefaultLiveFeedPort = 2300;
    // The most records one setRecords:exponents: may carry unless the user default
    // SDMFunctionGraphLiveFeedRecordLimit says otherwise.
    static constexpr long long DefaultRecordLimit = 1000000;

    SDMFunctionGraph2DKeyValueController();
    ~SDMFunctionGraph2DKeyValueController() override;

    static int approximationKind();
    static void setApproximationKind(int kind);
    static unsigned polynomialDegree();
    static void setPolynomialDegree(unsigned degree);
    static SDMCurveFitSettings fitSettings() { return {approximationKind(), polynomialDegree()}; }
    // No variable name is configured.
    static String* variable() { return nullptr; }
    // The protocol of the live feed's two calls.
    static const SRProtocol& liveFeedProtocol();

    // The graph window's group whose selected object is the graph.
    void setGraphDisplayGroup(OVDisplayGroup* group) { graphDisplayGroup_ = group; }

    // The panel loaded and woken; NO (logged) when the resource does not give its controls.
    bool loadPanel();
    GSPanel* panel() const;
    // The panel opened (made key and laid out) at the right of the window, level with its top and
    // asked for its height (the layout may keep the panel to the height of its contents), its own
    // width kept.
    void showBesideWindow(Window& window);
    // Only the panel is placed: for a window that moved or changed its size.
    void placeBesideWindow(const Window& window);

    // The pop-up selects the class-wide kind, the degree field shows the degree, the port field
    // 2300; the key fields open the key panel; the values table's columns are built.
    void awakeFromSleep() override;
    void shutdown() override;

    // Actions: the kind := the pop-up's selected index; the degree := the field's whole number. A
    // field holding no whole number from 0 up beeps and shows the degree again.
    void approximationKindPopUpClicked();
    void setDegree();
    // The key panel for the abscissa key or for the ordinate key of the trace last asked for.
    void setAbscissaKey();
    void setOrdinateKey();
    // Opens the live feed on the port field's port (1 to 65535), or closes it; the switch shows
    // whether it is open.
    void openSwitchClicked();
    // The graph's experiment in its viewer; a beep when it has none.
    void showExperiment();

    // The live feed's calls. A record: its numbers under texts are imported (other entries are
    // left out). setRecords:exponents: replaces every measured value by the records; more records
    // than the limit raise InvalidArgumentException and change nothing.
    void addRecord(Object* record);
    void setRecordsExponents(Object* records, Object* exponents);
    // Imports one record (SDMMeasuredValues.h); a graph without abscissa key or a trace without
    // ordinate key reports its message (Docuvane 20, 21), asks for the key in the key panel and
    // answers NO.
    bool importRecordsFromDic(const Dictionary& record);
    // Writes the values that arrived into the graph, refreshes the table and has the graph drawn.
    void storeArrivedValues();

    // The table's columns: the abscissa key and every trace's ordinate key, numbers shown as
    // "0.000E" and the key's display exponent.
    void rebuildValuesTableView();
    // The table's rows from the graph's arrays.
    void updateValuesTableView();

    // Drops on the experiment field: this process's object identities.
    Ref<Array> acceptedPboardTypesInTextField(GSTextField* field) override;
    void textFieldConcludeDragWithPasteboardForPboardType(GSTextField* field, Pasteboard* pasteboard, String* type) override;

    PopUpButton* approximationKindPopUp() const { return approximationKindPopUp_.get(); }
    TextField* degreeField() const { return degreeField_.get(); }
    TextField* abscissaKeyField() const { return abscissaKeyField_.get(); }
    TextField* ordinateKeyField() const { return ordinateKeyField_.get(); }
    TextField* portField() const { return portField_.get(); }
    Button* openSwitch() const { return openSwitch_.get(); }
    TableView* tableView() const { return tableView_.get(); }
    GSTextField* experimentField() const { return experimentField_.get(); }
    OVDisplayGroup* valuesGroup() const { return valuesGroup_.get(); }
    SelectKeyPanelController* keyPanel() const { return keyPanel_.get(); }
    // The live feed's server; nil while it is closed.
    SRConnection* connection() const { return connection_.get(); }

private:
    OVObject* graph() const;
    void closeLiveFeed();
    void showKeyPanel(const Array* keys);
    void keySelected(Notification& notification);
    void panelWillClose();
    void showKeys();
    void scheduleStore();

    Ref<GSMarkupCarrier> carrier_;
    WeakRef<OVDisplayGroup> graphDisplayGroup_;
    WeakRef<Window> graphWindow_;
    WeakRef<TextField> abscissaKeyField_, ordinateKeyField_, degreeField_, portField_;
    WeakRef<GSTextField> experimentField_;
    WeakRef<TableView> tableView_;
    WeakRef<PopUpButton> approximationKindPopUp_;
    WeakRef<Button> openSwitch_;
    Ref<OVDisplayGroup> valuesGroup_;
    Ref<SRConnection> connection_;
    Ref<SelectKeyPanelController> keyPanel_;
    // 1 while the abscissa key is chosen, 2 an ordinate key.
    int selectMode_ = 0;
    Ref<Dictionary> exponents_;
    Ref<OVObjectID> traceIdentity_;
    bool storePending_ = false;
    std::vector<ObserverToken> observations_;
};
