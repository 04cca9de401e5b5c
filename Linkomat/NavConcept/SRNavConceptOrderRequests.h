#pragma once

// The session requests about tour orders: add, change, delete and list them. The add, change and
// delete requests answer every key from their tour event or tour (any object answering keys):
// its non-nil value wins, otherwise the base classes answer.

#include "Linkomat/NavConcept/SRNavConceptRequest.h"

class Number;

class SRNavConceptItemAddOrderRequest : public SRNavConceptSessionRequest {
    OBJECT_CLASS(SRNavConceptItemAddOrderRequest)
public:
    using SRNavConceptSessionRequest::SRNavConceptSessionRequest;
    Ref<String> templateName() const override { return "NavConceptItemAddOrderRequest"_s; }
    Ref<String> asmxTarget() const override { return "NavSync"_s; }
    Ref<Object> ownValueForKey(const String& key) override;
    void setTourEvent(Object* tourEvent) { tourEvent_ = tourEvent; }

private:
    Ref<Object> tourEvent_;
};

class SRNavConceptItemChangeOrderRequest : public SRNavConceptSessionRequest {
    OBJECT_CLASS(SRNavConceptItemChangeOrderRequest)
public:
    using SRNavConceptSessionRequest::SRNavConceptSessionRequest;
    Ref<String> templateName() const override { return "NavConceptItemChangeOrderRequest"_s; }
    Ref<String> asmxTarget() const override { return "NavSync"_s; }
    Ref<Object> ownValueForKey(const String& key) override;
    void setTour(Object* tour) { tour_ = tour; }

private:
    Ref<Object> tour_;
};

class SRNavConceptDeleteOrderRequest : public SRNavConceptSessionRequest {
    OBJECT_CLASS(SRNavConceptDeleteOrderRequest)
public:
    using SRNavConceptSessionRequest::SRNavConceptSessionRequest;
    Ref<String> templateName() const override { return "NavConceptDeleteOrderRequest"_s; }
    Ref<String> asmxTarget() const override { return "NavSync"_s; }
    Ref<Object> ownValueForKey(const String& key) override;
    void setTourEvent(Object* tourEvent) { tourEvent_ = tourEvent; }

private:
    Ref<Object> tourEvent_;
};

// "lastLogTimestamp": one day before the moment of filling, "%Y-%m-%dT%H:%M:%S"; "lastLogID".
class SRNavConceptGetOrdersRequest : public SRNavConceptSessionRequest {
    OBJECT_CLASS(SRNavConceptGetOrdersRequest)
public:
    using SRNavConceptSessionRequest::SRNavConceptSessionRequest;
    Ref<String> templateName() const override { return "NavConceptGetOrdersRequest"_s; }
    Ref<String> asmxTarget() const override { return "NavSync"_s; }
    Ref<Object> ownValueForKey(const String& key) override;
    void setLastLogID(Number* lastLogID);

private:
    Ref<Number> lastLogID_;
};
