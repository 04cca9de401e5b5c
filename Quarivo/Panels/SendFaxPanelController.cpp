/*
 * Ties the form's fields to the sending of one PDF document. controller loads the form, which sets
 * the outlets by key; setCompanyFaxNumberPdfData then stores the document and shows the panel, and
 * fax checks the fields, reduces the number to digits and passes it to sendToFaxServer. The
 * document travels from one call to the other in data_, so fax does nothing until a document has
 * been set. Server address, port, dial prefix and sender's email are read from the user defaults
 * at each sending, so a changed setting counts from the next fax on.
 */
#include "Quarivo/Panels/SendFaxPanelController.h"

#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Entavo/ChangePropagation/FaxServiceProtocol.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Quarivo/FormViews/Quarivo.h"

// The key setters are how the form reaches the private weak outlets, and "fax" is the name under
// which it finds the action. A renamed outlet or action has to change here and in the form
// together.
DEFINE_CLASS(SendFaxPanelController, Object,
    c.keySetter("setCompanyField:", &setPanelOutlet<SendFaxPanelController, TextField, &SendFaxPanelController::companyField_>);
    c.keySetter("setFaxField:", &setPanelOutlet<SendFaxPanelController, TextField, &SendFaxPanelController::faxField_>);
    c.method("fax", &SendFaxPanelController::fax););

namespace {

// A setting that is not stored reads as empty text, so callers can test the length without a null
// check.
Ref<String> faxSetting(const char* key)
{
    Ref<String> value = UserDefaults::standardUserDefaults().stringForKey(*String::withUTF8(key));
    return value ? value : ""_s;
}

Ref<String> textOrEmpty(const String* text) { return text ? Ref<String>(const_cast<String*>(text)) : ""_s; }

} // namespace

Ref<SendFaxPanelController> SendFaxPanelController::controller()
{
    assertMainThread();
    auto made = make<SendFaxPanelController>();
    made->loadPanel();
    return made;
}

SendFaxPanelController::SendFaxPanelController() = default;
SendFaxPanelController::~SendFaxPanelController() = default;

void SendFaxPanelController::loadPanel()
{
    // The carrier is stored in a member because the outlets are weak: without it the window and
    // fields would have no owner here. A root window that is not a GSPanel counts as a failed
    // load.
    markupCarrier_ = loadSmibNamed(*"SendFaxPanel"_s, this);
    mainWin_ = markupCarrier_ ? as<GSPanel>(markupCarrier_->rootWindow()) : nullptr;
    // A failed load is only logged and the controller is returned all the same; the later methods
    // test the outlets again and do nothing without them.
    if (!mainWin_ || !companyField_ || !faxField_)
        SRLog("The form SendFaxPanel could not be loaded: no fax can be sent");
}

void SendFaxPanelController::setCompanyFaxNumberPdfData(const String* company, const String* faxNumber, const Data* pdfData)
{
    // Returns before anything changes, so a document set earlier stays in place, as do the texts
    // in the fields.
    if (!pdfData) {
        Application::beep();
        return;
    }
    // The document is stored before the outlets are tested, so pdfData answers it even when the
    // form did not load.
    data_ = Ref<Data>(const_cast<Data*>(pdfData));
    if (!mainWin_ || !companyField_ || !faxField_)
        return;
    companyField_->setStringValue(*textOrEmpty(company));
    faxField_->setStringValue(*textOrEmpty(faxNumber));
    mainWin_->makeKeyAndOrderFront(nullptr);
}

Ref<String> SendFaxPanelController::dialledNumber(const String* dialPrefix, const String& typedNumber)
{
    // The prefix and the typed number are joined first and filtered together, so separators in
    // either are dropped. Prefix "0" and typed "+49 (30) 123-45" give "0493012345": the plus sign,
    // spaces, brackets and hyphen go, the order of the digits stays.
    std::string digits;
    for (char each : textOrEmpty(dialPrefix)->utf8() + typedNumber.utf8())
        if (each >= '0' && each <= '9')
            digits += each;
    return String::withUTF8(digits);
}

void SendFaxPanelController::fax()
{
    assertMainThread();
    if (!companyField_ || !faxField_ || !data_)
        return;
    // Holds the controller until the method returns, even if its owner lets go of it while an
    // error is shown or the server is called.
    Ref<SendFaxPanelController> keep(this);
    if (companyField_->stringValue()->length() == 0) {
        SRErrorManager::errorCode(60, Quarivo::projectKey());
        return;
    }
    if (faxField_->stringValue()->length() == 0) {
        SRErrorManager::errorCode(61, Quarivo::projectKey());
        return;
    }
    // Both failures return before the window is hidden, so the person can correct the number and
    // try again. A false answer has already beeped in sendToFaxServer; an exception is reported
    // here.
    try {
        if (!sendToFaxServer(*dialledNumber(faxSetting("FaxServer_DIALPREFIX").get(), *faxField_->stringValue())))
            return;
    } catch (const Exception& refusal) {
        SRErrorManager::reportException(refusal);
        return;
    }
    // The window is ordered out, not closed, and the document is kept, so the same controller can
    // be shown again with another one.
    if (mainWin_)
        mainWin_->orderOut(nullptr);
}

bool SendFaxPanelController::sendToFaxServer(const String& number)
{
    const int port = UserDefaults::standardUserDefaults().integerForKey(*"FaxServer_PORT"_s);
    Ref<String> host = faxSetting("FaxServer_IPADDRESS");
    // Without a host or with a port of 0 or less no connection is tried; this ends in the same
    // beep as a connection that fails or has no root proxy.
    Ref<SRConnection> connection = host->length() > 0 && port > 0 ? SRConnection::initWithPort(port, *host) : nullptr;
    Ref<SRProxy> server = connection ? connection->rootProxy() : nullptr;
    if (!server) {
        Application::beep();
        return false;
    }
    server->setProtocolForProxy(&faxServiceProtocol());
    Ref<String> email = faxSetting("FaxServer_EMAIL");
    // The values follow the selector's ten parts in order: subject, comment, company and attention
    // go as null and createCover is false. The last one, versatile, is true exactly when a
    // sender's email is set.
    server->forwardInvocation(Selector("faxDocument:extension:number:email:subject:comment:company:attention:createCover:versatile:"),
        {data_, "pdf"_s, Ref<String>(const_cast<String*>(&number)), email, nullptr, nullptr, nullptr, nullptr, Number::numberWithBool(false),
            Number::numberWithBool(email->length() > 0)});
    return true;
}
