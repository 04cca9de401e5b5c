#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/WeakRef.h"

class Data;
class GSMarkupCarrier;
class GSPanel;
class String;
class TextField;

// The panel that sends a PDF document to a fax number through the fax server
// (FaxServiceProtocol), found at the settings FaxServer_IPADDRESS and FaxServer_PORT, which the
// system leaves unset. The person checks company and number and presses Send. Its views come from
// the form "SendFaxPanel", whose carrier it owns; the outlets are weak. The caller keeps the
// controller as long as its panel is to stay. Main thread only.
class SendFaxPanelController : public Object {
    OBJECT_CLASS(SendFaxPanelController)
public:
    // A new panel, its window loaded (not shown).
    static Ref<SendFaxPanelController> controller();
    SendFaxPanelController();
    ~SendFaxPanelController() override;

    // Without data a beep and nothing else; otherwise the fields show company and number (empty
    // for nil), the data is kept and the panel comes to the front.
    void setCompanyFaxNumberPdfData(const String* company, const String* faxNumber, const Data* pdfData);
    // Sends the document as a fax (Send). An empty company (error 60) or number (61) sends
    // nothing; a server that cannot be reached beeps; a refusal of the server is told with its
    // reason. In all these cases the panel stays; once the server took the document it hides.
    void fax();
    // The number the server is given: the dial prefix before the typed number, digits only.
    static Ref<String> dialledNumber(const String* dialPrefix, const String& typedNumber);

    // Outlets.
    GSPanel* mainWin() const { return mainWin_.get(); }
    TextField* companyField() const { return companyField_.get(); }
    TextField* faxField() const { return faxField_.get(); }
    const Data* pdfData() const { return data_.get(); }

private:
    void loadPanel();
    // Whether the server was reached; its refusal raises.
    bool sendToFaxServer(const String& number);

    Ref<GSMarkupCarrier> markupCarrier_;
    WeakRef<GSPanel> mainWin_;
    WeakRef<TextField> companyField_;
    WeakRef<TextField> faxField_;
    Ref<Data> data_;
};
