#pragma once

#include "Entavo/Objects/OVCustomClassProtocol.h"
#include "Platform/Core/Geometry/Geometry.h"

class Number;

// Locations: postal addresses with geographic coordinates (x the longitude, y the latitude in
// degrees). The class operations read and copy their positions; the custom logic describes them,
// refuses to move a location a logistics item with withdrawal orders uses, and tells the objects
// that own a location when its place changed.
class Contacts_Location : public OVCustomClassProtocol {
    OBJECT_CLASS(Contacts_Location)
public:
    // Kilometres between a location's coordinates and an address chosen for it that the location
    // form accepts without asking.
    static float maxAcceptedDistance() { return 10.9F; }
    // x and y in single precision; the zero point when either is unset.
    static Point pointForLocation(OVObject* location);
    // The object's location's point; without a location the average of the places its last
    // withdrawal order's intermediates lie at (the zero point when there are none).
    static Point pointForLocatable(OVObject& object);
    // A coordinate in single precision as the number its shortest digits read ("8.00314", not the
    // float's binary expansion 8.003140449523926): it is stored and shown with those digits.
    static Ref<Number> coordinateNumber(float degrees);
    // coordinateNumber of a number; nil for anything else.
    static Ref<Number> coordinateNumber(Object* degrees);
    // YES when x and y are set and form a valid map position.
    static bool validLocation(OVObject* location);
    // city, country, state, street, x, y and zip, in this order.
    static void copyLocationValuesFrom(OVObject& source, OVObject& target);
    // The stored object of the entity (or one derived from it) whose location this is; nil for
    // none or a location not saved yet.
    static Ref<OVObject> ownerOfEntityNamed(OVObject& location, const String& entityName);
    // The logistics item (entity "VolatileItem", sharing the location's primary key) that this
    // location is; nil without the logistics modules or such an item.
    static Ref<OVObject> logisticsItemOf(OVObject& location);
    // "zip city", or the one of them present.
    static Ref<String> zipCityOf(OVObject& location);

    // The model loading the locations' entity gets "TXObject_Location", the entity of every object
    // with a location: a display group over it holds objects of any entity, and their
    // "location.<key>" resolves through their own "location" (a foreign key of their own row).
    void setEntity(OVEntity* entity) override;

    Ref<Object> xString(OVObject& location);
    Ref<Object> yString(OVObject& location);

    // x, y, zip and city stay while a logistics item of the location has withdrawal orders.
    bool shouldChangeProperty(const String& key, OVObject& location) override;
    // The stored "zipCity" follows zip and city; a new place, zip, city or country is told to
    // the objects of the context that own the location as "location.<key>".
    void didChangeProperty(const String& key, OVObject& location) override;
};
