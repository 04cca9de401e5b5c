#pragma once

#include "Baserik/Archiving/SRArchivingProtocol.h"
#include "Baserik/Locating/LocateRequestExchange.h"

class SRLocateResponse;
class SRLocateReverseRequest;

// Finds the positions of an address (street with house number, postal code, city, country code).
// The class-wide locate server kind decides which class the factory makes: 0 this one (a
// map&guide server), 1 the own engine's "VIZLocateRequest".
//
// Archived as street, postal code, city and country code; a request read from an archive takes
// host and port from the reading process's user defaults.
class SRLocateRequest : public LocateRequestExchange, public SRArchivingProtocol {
    OBJECT_CLASS(SRLocateRequest)
public:
    SRLocateRequest();
    ~SRLocateRequest() override;

    // The locate server kind (class-wide): 0 map&guide, 1 own locate server; initially 1.
    static void setLocateServer(int32_t kind);
    static int32_t locateServer();
    // The server types of map and route requests: 0 sets kind 0, 3 sets kind 1, others nothing.
    static void setServerType(int32_t type);
    // 3 when the kind is not 0, else 0.
    static int32_t serverType();
    // A new request of the current kind's class; nil when that class is absent.
    static Ref<SRLocateRequest> createLocateRequest();
    static Ref<SRLocateReverseRequest> createLocateReverseRequest();

    // A new request read back from this one's archive.
    Ref<Object> copy() const override;

    const Ref<String>& street() const noexcept { return street_; }
    // Street name and house number together; the empty text stores nil.
    void setStreet(const String* street);
    const Ref<String>& zip() const noexcept { return zip_; }
    void setZip(const String* zip);
    const Ref<String>& city() const noexcept { return city_; }
    void setCity(const String* city);
    const Ref<String>& countryCode() const noexcept { return countryCode_; }
    void setCountryCode(const String* countryCode);

    // The address in one line: "country postal-code city" (only with all three), else postal code
    // and city as far as set, then the street, joined with ", ".
    Ref<String> searchString() const;
    Ref<String> templateName() const override;
    // searchString, street (without its last word), houseNumber (its last word), zip, city and
    // countryCode ("D" when none is set); any other key answers nil.
    Ref<Object> ownValueForKey(const String& key) override;

    // The waiting exchange: the response (kept as locateResponse), or nil.
    virtual Ref<SRLocateResponse> executeRequest();
    Ref<SRLocateResponse> locateResponse() const;

    void encodeWithArchiver(SRArchiver& archiver) const override;
    void initWithArchiver(SRUnarchiver&) override { }
    void initializeFromArchiver(SRUnarchiver& unarchiver) override;

protected:
    Ref<LocateResponseContents> responseFromAnswerText(const String* text) const override;

private:
    Ref<String> street_;
    Ref<String> zip_;
    Ref<String> city_;
    Ref<String> countryCode_;
};
