// The values panel's records: the live feed and its two calls, importing and storing records, the
// key panel, and the experiment field.
#include "Docuvane/Desktop/SDMFunctionGraph2DKeyValueController.h"
#include "Docuvane/Desktop/SelectKeyPanelController.h"
#include "Docuvane/Framework/DocuvaneResources.h"
#include "Docuvane/FunctionGraphs/SDMMeasuredValues.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Baserik/RemoteMessaging/SRProtocol.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Objects/OVObject.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/RunLoop/DelayedPerforming.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Quarivo/FormWindows/FBMarkupController.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace {

constexpr int NoAbscissaKeyMessage = 20;
constexpr int NoOrdinateKeyMessage = 21;
constexpr const char* ObjectsPboardType = "OVObjectsPboardType";
// Seconds between the writes of records that arrive: a program sending records as fast as it can
// has each call answered in a pass of its own, and writing the whole arrays at every pass would
// cost each record as much as all before it.
constexpr double StoreDelay = 0.2;

// Messages of the document framework, its resources bundle registered first.
void reportMessage(int code)
{
    docuvaneResourcesBundle();
    SRErrorManager::errorCode(code, docuvaneProjectKey());
}

// Read from the defaults on each call, so a changed limit counts from the next batch. The default
// may be a number or a text; whatever comes out as zero or less falls back to DefaultRecordLimit.
long long recordLimit()
{
    Ref<Object> value = UserDefaults::standardUserDefaults().objectForKey(*"SDMFunctionGraphLiveFeedRecordLimit"_s);
    auto* number = as<Number>(value.get());
    long long limit = number ? number->longLongValue() : 0;
    if (auto* text = as<String>(value.get()))
        limit = text->longLongValue();
    return limit > 0 ? limit : SDMFunctionGraph2DKeyValueController::DefaultRecordLimit;
}

// The field's port from 1 to 65535, else 0.
int typedPort(const TextField* field)
{
    Ref<String> text = field ? field->stringValue() : nullptr;
    const std::string digits = text ? text->utf8() : std::string();
    int port = 0;
    // The parse must consume the whole text: "2300" gives 2300, while "2300 " or " 2300" gives 0,
    // because std::from_chars skips no blanks. "70000" parses but lies out of range, so it gives 0
    // too.
    auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    return failure == std::errc() && end == digits.data() + digits.size() && port >= 1 && port <= 65535 ? port : 0;
}

// Keys that are not texts are left out. The order is by UTF-8 bytes, so the same keys come out in
// the same order on each call, with "Z" before "a".
Ref<Array> sortedKeys(const Dictionary& record)
{
    std::vector<Ref<String>> keys;
    for (const auto& entry : record.entries())
        if (auto* key = as<String>(entry.first.get()))
            keys.emplace_back(key);
    std::sort(keys.begin(), keys.end(), [](const Ref<String>& left, const Ref<String>& right) { return left->utf8() < right->utf8(); });
    Array::Elements elements(keys.begin(), keys.end());
    return Array::withElements(std::move(elements));
}

} // namespace

const SRProtocol& SDMFunctionGraph2DKeyValueController::liveFeedProtocol()
{
    static const SRProtocol& protocol = SRProtocol::define("SDMFunctionGraph2DKeyValueProtocol", {
        SRProtocol::method<void(Ref<Dictionary>)>("addRecord:"),
        SRProtocol::method<void(Ref<Array>, Ref<Dictionary>)>("setRecords:exponents:"),
    });
    return protocol;
}

// The live feed.

void SDMFunctionGraph2DKeyValueController::openSwitchClicked()
{
    if (connection_) {
        closeLiveFeed();
        return;
    }
    if (const int port = typedPort(portField_.get())) {
        connection_ = SRConnection::initWithPort(port);
        if (connection_)
            connection_->setRootObject(Ref<Object>(this), &liveFeedProtocol());
        else
            SRLog("The live feed of measured values cannot listen on port %d", port);
    }
    rebuildValuesTableView();
    updateValuesTableView();
    // Taken from connection_ and not from the click, so an unusable port or a failed attempt to
    // listen shows the switch as off.
    if (openSwitch_)
        openSwitch_->setState(connection_ ? 1 : 0);
}

void SDMFunctionGraph2DKeyValueController::closeLiveFeed()
{
    // The server's ports hold this controller as their root object: the connection goes first.
    Ref<SRConnection> closing = std::move(connection_);
    // The move has already emptied connection_, so anything that runs during this release finds
    // the feed closed. Releasing here, and not at the end of the scope, makes the server go before
    // the switch changes.
    closing = nullptr;
    if (openSwitch_)
        openSwitch_->setState(0);
}

void SDMFunctionGraph2DKeyValueController::panelWillClose()
{
    // Closing the feed first keeps further records out; values still waiting for the delayed store
    // are then written now instead of after the panel has gone.
    closeLiveFeed();
    if (storePending_)
        storeArrivedValues();
}

void SDMFunctionGraph2DKeyValueController::addRecord(Object* received)
{
    Ref<Dictionary> record = measurementRecord(received);
    if (!record || !importRecordsFromDic(*record))
        return;
    // Reached only with a record that was imported. One that is unusable or lacks a key schedules
    // nothing, but a store already pending for earlier records still runs.
    scheduleStore();
}

void SDMFunctionGraph2DKeyValueController::setRecordsExponents(Object* received, Object* exponents)
{
    // An argument that is no array counts as an empty list: the old values are cleared and none
    // take their place. The limit is checked before anything is cleared, which is what lets the
    // exception promise that nothing was replaced.
    auto* records = as<Array>(received);
    if (records && static_cast<long long>(records->count()) > recordLimit())
        throw InvalidArgumentException("more measurement records than SDMFunctionGraphLiveFeedRecordLimit allows: nothing was replaced");
    OVObject* record = graph();
    if (record)
        clearMeasuredValues(*record);
    if (!record || !measurementKey(*record)) {
        reportMessage(NoAbscissaKeyMessage);
        // The last record's keys become the choices in the key panel; without a usable last record
        // the panel is given no keys.
        Ref<Dictionary> last = records && records->count() > 0 ? measurementRecord(records->objectAtIndex(records->count() - 1)) : nullptr;
        selectMode_ = 1;
        updateValuesTableView();
        showKeyPanel(last ? sortedKeys(*last).get() : nullptr);
        return;
    }
    for (const Ref<Object>& each : records ? records->elements() : Array::Elements {}) {
        Ref<Dictionary> measured = measurementRecord(each.get());
        // The first record that lacks a key ends the import, so the key is asked for once and not
        // for each record. Those imported before it stay and are still stored below; entries that
        // are no records are passed over.
        if (measured && !importRecordsFromDic(*measured))
            break;
    }
    exponents_ = displayExponents(exponents);
    rebuildValuesTableView();
    // Written at once, not through scheduleStore; this also cancels a store that an earlier
    // addRecord left pending.
    storeArrivedValues();
}

bool SDMFunctionGraph2DKeyValueController::importRecordsFromDic(const Dictionary& record)
{
    OVObject* measured = graph();
    if (!measured)
        return false;
    const SDMMeasurementImportResult result = importMeasurementRecord(*measured, record);
    if (result.succeeded())
        return true;
    Ref<OVObjectID> trace = result.traceWithoutKey ? result.traceWithoutKey->objectID() : nullptr;
    const int mode = measurementKey(*measured) ? 2 : 1;
    // Records that keep coming while the person chooses the key are not stored either, but the
    // message has been given.
    GSPanel* asking = keyPanel_ ? keyPanel_->panel() : nullptr;
    // Worked out before selectMode_ and traceIdentity_ are overwritten below, since it compares
    // them with the new question. A panel open for one trace does not count as asked for another,
    // so a second trace gets its own message.
    const bool alreadyAsked = asking && asking->isVisible() && selectMode_ == mode && (mode == 1 || ::isEqual(trace.get(), traceIdentity_.get()));
    if (mode == 2)
        traceIdentity_ = trace;
    selectMode_ = mode;
    if (!alreadyAsked)
        reportMessage(mode == 1 ? NoAbscissaKeyMessage : NoOrdinateKeyMessage);
    showKeyPanel(sortedKeys(record).get());
    return false;
}

void SDMFunctionGraph2DKeyValueController::scheduleStore()
{
    // Later records do not restart the delay, so a steady stream cannot put the store off: records
    // at 0, 0.05 and 0.15 seconds share one store at about 0.2.
    if (storePending_)
        return;
    storePending_ = true;
    performSelector(*this, Selector("storeArrivedValues"), nullptr, StoreDelay);
}

void SDMFunctionGraph2DKeyValueController::storeArrivedValues()
{
    // Clearing the flag lets the next record schedule again. The cancel matters when the call
    // comes directly from panelWillClose or setRecordsExponents: without it the delayed call would
    // store a second time.
    storePending_ = false;
    cancelPreviousPerformRequestsWithTarget(*this, Selector("storeArrivedValues"), nullptr);
    if (OVObject* record = graph())
        storeMeasuredValues(*record);
    updateValuesTableView();
    NotificationCenter::defaultCenter().postNotificationName(SDMFunctionGraph2DKeyValueAddedNotificationName, panel());
}

// Choosing keys.

void SDMFunctionGraph2DKeyValueController::setAbscissaKey()
{
    selectMode_ = 1;
    showKeyPanel(nullptr);
}

void SDMFunctionGraph2DKeyValueController::setOrdinateKey()
{
    selectMode_ = 2;
    showKeyPanel(nullptr);
}

void SDMFunctionGraph2DKeyValueController::showKeyPanel(const Array* keys)
{
    // Panel and observer are made together and once; registering at each showing would handle one
    // selection several times.
    if (!keyPanel_) {
        keyPanel_ = make<SelectKeyPanelController>();
        observations_.push_back(NotificationCenter::defaultCenter().observe(&SelectKeyPanelSelectedNotificationName, keyPanel_.get(),
            [this](Notification& notification) { keySelected(notification); }));
    }
    keyPanel_->setKeys(keys, selectMode_ == 1 ? *"Abscissa:"_s : *"Ordinate:"_s);
    keyPanel_->show();
}

void SDMFunctionGraph2DKeyValueController::keySelected(Notification& notification)
{
    Dictionary* info = notification.userInfo().get();
    auto* key = info ? as<String>(info->objectForKey("key")) : nullptr;
    OVObject* record = graph();
    if (key && key->length() > 0 && record) {
        if (selectMode_ == 2) {
            OVDataSource* source = graphDisplayGroup_ ? graphDisplayGroup_->dataSource() : nullptr;
            OVEditingContext* context = source ? source->editingContext() : record->editingContext();
            // The trace is kept as an identity and looked up again here, in the display group's
            // context if there is one, else in the graph's own.
            Ref<OVObject> trace = traceIdentity_ && context ? context->objectForObjectID(*traceIdentity_) : nullptr;
            if (trace)
                takeOrdinateKey(*trace, *key);
        } else if (selectMode_ == 1) {
            record->takeValueForKey(key, "abscissaKey"_s.get());
        }
    }
    // Takes the focus out of the key field, since the key fields open the key panel.
    if (Window* window = abscissaKeyField_ ? abscissaKeyField_->window() : nullptr)
        window->makeFirstResponder(nullptr);
    rebuildValuesTableView();
    updateValuesTableView();
}

// The experiment.

void SDMFunctionGraph2DKeyValueController::showExperiment()
{
    OVObject* record = graph();
    Ref<Object> experiment = record ? nilForNull(record->valueForKey(*"backTo_Experiment_functionGraphs"_s)) : nullptr;
    auto* form = graphWindow_ ? as<FBMarkupController>(graphWindow_->delegate()) : nullptr;
    if (!experiment || !form || !form->openViewerForObject(experiment.get(), nullptr, false))
        Application::beep();
}

Ref<Array> SDMFunctionGraph2DKeyValueController::acceptedPboardTypesInTextField(GSTextField*)
{
    return Array::withObjects({String::withUTF8(ObjectsPboardType)});
}

void SDMFunctionGraph2DKeyValueController::textFieldConcludeDragWithPasteboardForPboardType(GSTextField*, Pasteboard* pasteboard, String* type)
{
    OVObject* record = graph();
    OVEditingContext* context = record ? record->editingContext() : nullptr;
    Ref<Array> identities = pasteboard && type ? as<Array>(pasteboard->propertyListForType(*type)) : nullptr;
    if (!context || !identities)
        return;
    // Each identity is looked up in the graph's own context, so the link joins objects of one
    // context. Entries are judged one by one: one that is no experiment beeps and the rest still
    // count, a later experiment replacing an earlier one.
    for (const Ref<Object>& each : identities->elements()) {
        Ref<OVObjectID> identity = OVObjectID::objectIDWithStringRepresentation(as<String>(each.get()));
        Ref<OVObject> object = identity ? context->objectForObjectID(*identity) : nullptr;
        if (object && object->isKindOfEntityNamed(*"SDM_Experiment"_s))
            record->takeValueForKey(object.get(), "backTo_Experiment_functionGraphs"_s.get());
        else
            Application::beep();
    }
}
