/*
 * Carries a double click from pixel text to stored coordinates: the text is parsed to a point, the
 * map's function converts it, and x and y of the object's location are set. Pixel and location are
 * both checked before the first write, so false means that nothing changed. The function is called
 * unchecked and must not be empty.
 */
#include "TessarineBundle/ContactsForms/ContactsMapPlacing.h"

#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Location.h"

bool placeObjectAtDoubleClick(OVObject* object, Notification* doubleClick, const std::function<Point(Point)>& gpsFromPixel)
{
    auto* clicked = doubleClick && doubleClick->userInfo() ? as<String>(doubleClick->userInfo()->objectForKey("mouseDownLoc")) : nullptr;
    Ref<OVObject> location = object ? as<OVObject>(object->valueForKey(*"location"_s)) : nullptr;
    if (!clicked || !location)
        return false;
    const Point place = gpsFromPixel(pointFromText(*clicked));
    // The cast to float limits the precision: near 13 degrees, neighbouring values lie about
    // 0.000001 apart.
    location->takeValueForKey(Contacts_Location::coordinateNumber(static_cast<float>(place.x)).get(), *"x"_s);
    location->takeValueForKey(Contacts_Location::coordinateNumber(static_cast<float>(place.y)).get(), *"y"_s);
    return true;
}
