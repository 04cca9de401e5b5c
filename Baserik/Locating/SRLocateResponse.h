#pragma once

#include "Baserik/Archiving/SRArchivingProtocol.h"
#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Class.h"

class Array;
class MutableArray;
class SRLocateResponseAddress;
class String;

// What the answers of locate and reverse-locate servers share: the addresses found, the answer
// text, a position and an error message when the request failed.
class LocateResponseContents : public Object {
public:
    LocateResponseContents();
    ~LocateResponseContents() override;

    const Ref<String>& errorMessage() const noexcept { return errorMessage_; }
    void setErrorMessage(const String* message);
    const Ref<String>& xmlString() const noexcept { return xmlString_; }
    // Keeps a copy; nil also sets the error "No response received!".
    void setXMLString(const String* text);
    Point location() const noexcept { return location_; }
    void setLocation(Point location) noexcept { location_ = location; }
    // The addresses found; nil until the first is added.
    const Ref<MutableArray>& resultAddresses() const noexcept { return resultAddresses_; }
    void addResultAddress(SRLocateResponseAddress* address);
    virtual bool requestSucceeded() const = 0;

protected:
    Ref<String> errorMessage_;
    Ref<String> xmlString_;
    Point location_;
    Ref<MutableArray> resultAddresses_;
};

// The answer to a locate request. It succeeded when there is no error and at least one address.
//
// Archived as the error message and answer text, the position in single precision and the
// addresses.
class SRLocateResponse : public LocateResponseContents, public SRArchivingProtocol {
    OBJECT_CLASS(SRLocateResponse)
public:
    bool requestSucceeded() const override;

    void encodeWithArchiver(SRArchiver& archiver) const override;
    void initWithArchiver(SRUnarchiver& unarchiver) override;
};

// The answer to a reverse-locate request. It succeeded when there is no error.
//
// Archived as the addresses and the error message; answer text and position stay behind.
class SRLocateReverseResponse : public LocateResponseContents, public SRArchivingProtocol {
    OBJECT_CLASS(SRLocateReverseResponse)
public:
    static constexpr size_t ClosestAddressCount = 20;

    bool requestSucceeded() const override;
    // The addresses by their distance to the source, nearest first, at most 20.
    Ref<Array> closestResultAddresses() const;
    void reduceResultToClosestAddresses();

    void encodeWithArchiver(SRArchiver& archiver) const override;
    void initWithArchiver(SRUnarchiver&) override { }
    void initializeFromArchiver(SRUnarchiver& unarchiver) override;
};
