#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Dictionary;
class Object;
class String;
class View;

// What the inspector window asks of every inspector it shows. Page tags: 0 attributes,
// 1 connections, 2 columns. An adopter derives from it next to Object and registers
// `c.adopts<SRInspectorProtocol>()`.
class SRInspectorProtocol {
public:
    virtual ~SRInspectorProtocol() = default;

    // Inspect the client (nil: nothing).
    virtual void activateClient(Object* client) {}
    // With the window's user info ("formController" or "modelController"); the client alone here.
    virtual void activateClientUserInfo(Object* client, Dictionary* userInfo) { activateClient(client); }
    virtual Object* client() const { return nullptr; }
    // The inspector is no longer shown.
    virtual void deactivate() {}
    virtual void showPageWithTag(int tag) {}
    virtual int tagOfCurrentPage() const { return 0; }
    // The view the inspector window shows for this inspector.
    virtual View* inspectorView() { return nullptr; }
    // The name in the window's title; nil: the client's class name.
    virtual Ref<String> title() const { return nullptr; }
    // Edit commands of the inspector window; nothing by default.
    virtual void cut(Object* sender) {}
    virtual void paste(Object* sender) {}
    virtual void deleteSelection(Object* sender) {}

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("activateClient:", &SRInspectorProtocol::activateClient);
        c.method("activateClient:userInfo:", &SRInspectorProtocol::activateClientUserInfo);
        c.method("client", &SRInspectorProtocol::client);
        c.method("deactivate", &SRInspectorProtocol::deactivate);
        c.method("showPageWithTag:", &SRInspectorProtocol::showPageWithTag);
        c.method("tagOfCurrentPage", &SRInspectorProtocol::tagOfCurrentPage);
        c.method("inspectorView", &SRInspectorProtocol::inspectorView);
        c.method("title", &SRInspectorProtocol::title);
        c.method("cut:", &SRInspectorProtocol::cut);
        c.method("paste:", &SRInspectorProtocol::paste);
        c.method("delete:", &SRInspectorProtocol::deleteSelection);
    }
};
