#pragma once

// The answers of the telematics service that carry data, one class per operation.

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

// A list field of a response: made on the first add, nil before.
struct NavConceptResponseList {
    void add(Object* item)
    {
        if (!items)
            items = make<MutableArray>();
        items->addObject(item);
    }

    Ref<MutableArray> items;
};

class SRNavConceptGetCarsResponse : public Object {
    OBJECT_CLASS(SRNavConceptGetCarsResponse)
public:
    void addCarDic(Object* dic) { cars_.add(dic); }
    MutableArray* carDics() const noexcept { return cars_.items.get(); }

private:
    NavConceptResponseList cars_;
};

class SRNavConceptGetWorkerResponse : public Object {
    OBJECT_CLASS(SRNavConceptGetWorkerResponse)
public:
    void addWorkerDic(Object* dic) { workers_.add(dic); }
    MutableArray* workerDics() const noexcept { return workers_.items.get(); }

private:
    NavConceptResponseList workers_;
};

class SRNavConceptGetPosesResponse : public Object {
    OBJECT_CLASS(SRNavConceptGetPosesResponse)
public:
    void addPositionDic(Object* dic) { positions_.add(dic); }
    MutableArray* positionDics() const noexcept { return positions_.items.get(); }

private:
    NavConceptResponseList positions_;
};

class SRNavConceptGetRoutesOverviewResponse : public Object {
    OBJECT_CLASS(SRNavConceptGetRoutesOverviewResponse)
public:
    void addMapPresentableDic(Object* dic) { dics_.add(dic); }
    MutableArray* mapPresentableDics() const noexcept { return dics_.items.get(); }

private:
    NavConceptResponseList dics_;
};

class SRNavConceptGetEventsResponse : public Object {
    OBJECT_CLASS(SRNavConceptGetEventsResponse)
public:
    void addEventDic(Object* dic) { eventDics_.add(dic); }
    MutableArray* eventDics() const noexcept { return eventDics_.items.get(); }

private:
    NavConceptResponseList eventDics_;
};

class SRNavConceptGetMinMaxPosResponse : public Object {
    OBJECT_CLASS(SRNavConceptGetMinMaxPosResponse)
public:
    void setMin(String* min) { min_ = min; }
    String* min() const noexcept { return min_.get(); }
    void setMax(String* max) { max_ = max; }
    String* max() const noexcept { return max_.get(); }

private:
    Ref<String> min_;
    Ref<String> max_;
};

// The answer dictionary of a response that reports the outcome of an operation.
struct NavConceptResponseDic {
    // The dictionary's value for the key; nil when there is none or the answer is no dictionary.
    Object* entry(const char* key) const;
    // Whether the entry is the text.
    bool entryIs(const char* key, const char* text) const;

    Ref<Object> dic;
};

// Success when "OK" is "true".
class SRNavConceptSendMessageResponse : public Object {
    OBJECT_CLASS(SRNavConceptSendMessageResponse)
public:
    void setResponseDic(Object* dic) { response_.dic = dic; }
    bool success() const { return response_.entryIs("OK", "true"); }

private:
    NavConceptResponseDic response_;
};

// Success when "OK" is "true".
class SRNavConceptDeleteOrderResponse : public Object {
    OBJECT_CLASS(SRNavConceptDeleteOrderResponse)
public:
    void setResponseDic(Object* dic) { response_.dic = dic; }
    bool success() const { return response_.entryIs("OK", "true"); }

private:
    NavConceptResponseDic response_;
};

// Success when "OK" is "true" and the integer value of "FILEID" is above 0.
class SRNavConceptSendFileResponse : public Object {
    OBJECT_CLASS(SRNavConceptSendFileResponse)
public:
    void setResponseDic(Object* dic) { response_.dic = dic; }
    bool success() const;

private:
    NavConceptResponseDic response_;
};

// Success when "State" is "Ok".
class SRNavConceptItemAddOrderResponse : public Object {
    OBJECT_CLASS(SRNavConceptItemAddOrderResponse)
public:
    void setResponseDic(Object* dic) { response_.dic = dic; }
    bool success() const { return response_.entryIs("State", "Ok"); }
    // The "ID" of entry "0" of "NewDataRESPONSERowVALUES" of "Result" when its "CODE" is "1".
    Ref<Object> ID() const;

private:
    NavConceptResponseDic response_;
};

// Success when "OK" is "true".
class SRNavConceptGetOrdersResponse : public Object {
    OBJECT_CLASS(SRNavConceptGetOrdersResponse)
public:
    void setResponseDic(Object* dic) { response_.dic = dic; }
    bool success() const { return response_.entryIs("OK", "true"); }
    // The values of the entry "Tour" (a dictionary's values, a list's elements) in order, each
    // list among them replaced by its elements; empty without the entry.
    Ref<Array> tourDics() const;

private:
    NavConceptResponseDic response_;
};
