#pragma once

// The designer's inspector window as the design surface sees it. The inspector controller installs
// itself once; without one, selections and drops inspect nothing.

class Dictionary;
class Object;

class CarrierFormInspector {
public:
    virtual ~CarrierFormInspector() = default;

    // Inspect the client (nil: nothing); the user info holds the client's "formController".
    virtual void activateClient(Object* client, Dictionary* userInfo) {}
    // Brings the inspector window forward.
    virtual void show() {}
    // Shows the page of the tag: 0 attributes, 1 connections, 2 columns.
    virtual void showPageWithTag(int tag) {}
};

// Installs the inspector (held for the process, the controller being shared); an object that does
// not adopt the protocol is refused with a log line. nil removes it.
void setCarrierFormInspector(Object* inspector);
// The installed inspector; nil when none is.
CarrierFormInspector* carrierFormInspector();
