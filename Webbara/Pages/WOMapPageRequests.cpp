// One request to a map page: the posted switches and position, the route, the picture computed
// within the time limit and registered in the session, and the PDF download.

#include "Baserik/Images/ImageConversion.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Maps/SRHintPath.h"
#include "Baserik/Maps/SRMapLocation.h"
#include "Baserik/Maps/SRMapRequest.h"
#include "Baserik/Maps/SRMapResponse.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Threads/WorkerThread.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Drawing/PDFDrawing.h"
#include "Webbara/HTML/WebbaraText.h"
#include "Webbara/Pages/WOMapPage.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

namespace {

// A posted coordinate: a finite decimal number within ±limit, written with ".", nothing else.
std::optional<double> postedCoordinate(Object* value, double limit)
{
    auto* text = as<String>(value);
    if (!text)
        return std::nullopt;
    const std::string digits = text->utf8();
    double number = 0;
    // from_chars ignores the locale and accepts neither leading spaces nor a plus sign. It stops
    // at the first character that does not fit: "9,5" is read as 9 with the end at the comma.
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // The end check refuses such half-read texts. from_chars also accepts "inf" and "nan", hence
    // the test for a finite number. The limit itself is allowed: with 180, "180" passes and
    // "180.5" does not.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(number) || std::fabs(number) > limit)
        return std::nullopt;
    return number;
}

bool postedSwitchIsOn(const Dictionary& sessionInfo, const String* ident)
{
    // Browsers send "on" for a checked box without a value of its own and nothing for an unchecked
    // one, so a missing entry means off.
    auto* value = ident ? as<String>(sessionInfo.objectForKey(*ident)) : nullptr;
    return value && value->uppercaseString()->isEqualToASCII("ON");
}

} // namespace

Ref<Dictionary> WOMapPage::processSessionInfo(const Dictionary* sessionInfo, Object* userInfo, bool)
{
    // Without session info an empty dictionary stands in, so the lookups below need no null
    // checks.
    Ref<Dictionary> info = sessionInfo ? Ref<Dictionary>(const_cast<Dictionary*>(sessionInfo)) : Dictionary::dictionary();
    auto* sender = as<WOPage>(info->objectForKey("sendingPage"));
    // Only a post from this page's own form carries out actions and updates the switches. A visit
    // from another page keeps the switches as they were.
    if (sender == this) {
        // This runs before the flags are looked at, because actions such as back and generatePDF
        // do no more than set them.
        WOPage::processSessionInfo(info.get(), userInfo, true);
        WOPage* owner = owningPage_.get();
        if (returnToOwningPage_ && owner) {
            // Cleared before handing over; otherwise the next post to this page would go straight
            // back to the owner again.
            returnToOwningPage_ = false;
            return owner->processSessionInfo(info.get(), userInfo, false);
        }
        // The posted switches are read after the actions and have the last word on both flags.
        showCurrentLocation_ = postedSwitchIsOn(*info, identForOutlet(*webText("showMeSwitch")).get());
        showRoute_ = postedSwitchIsOn(*info, identForOutlet(*webText("routeSwitch")).get());
        if (downloadPDF_) {
            // The flag holds for one post. The download returns here, before position, route and
            // map are brought up to date.
            downloadPDF_ = false;
            return pdfDownload(info.get());
        }
    } else if (sender && !owningPage_.get()) {
        // The first other page that leads here becomes the owner; later senders do not replace it.
        owningPage_ = sender;
    }
    // Registering null removes the value, so a switch that is off has no entry at all.
    registerValueForKey(showCurrentLocation_ ? Number::numberWithInt(1).get() : nullptr, webText("showMeSwitch").get());
    registerValueForKey(showRoute_ ? Number::numberWithInt(1).get() : nullptr, webText("routeSwitch").get());
    // The order matters: the position can be the second location calculateRoute needs, and the
    // route must be known before computeMap draws it into the request.
    takePosition(*info);
    if (showRoute_ && !routeResponse_)
        calculateRoute();
    else if (!showRoute_)
        clearRoute();
    // A response that is still there is reused; each change to the content of the map has cleared
    // it.
    if (shouldCalculateMapLocally() && !mapResponse_)
        computeMap();
    return WOPage::processSessionInfo(info.get(), userInfo, false);
}

void WOMapPage::takePosition(const Dictionary& sessionInfo)
{
    if (!mapRequest_)
        return;
    // With the switch off, the position is removed once; later passes find currentLocation_ empty
    // and keep the section and picture.
    if (!showCurrentLocation_) {
        if (currentLocation_)
            forgetCurrentLocation();
        return;
    }
    auto longitude = postedCoordinate(sessionInfo.objectForKey("longitude"), 180);
    auto latitude = postedCoordinate(sessionInfo.objectForKey("latitude"), 90);
    // A position taken away leaves the map as well, also when no new one came.
    if (currentLocation_) {
        // Each pass replaces the position instead of moving it, so the request never collects a
        // trail of old ones.
        mapRequest_->removeLocation(currentLocation_.get());
        mapResponse_ = nullptr;
    }
    currentLocation_ = nullptr;
    if (!longitude || !latitude)
        return;
    currentLocation_ = mapRequest_->addLocationAtLocation({*longitude, *latitude});
    if (currentLocation_) {
        currentLocation_->setVehicleMarker(true);
        currentLocation_->setMark(webText("Fahrzeug").get());
    }
    // The rectangle stops counting as manually set before it is determined anew, and this happens
    // only once the new location is in the list.
    mapRequest_->setVisibleRectManuallySet(false);
    mapRequest_->determineVisibleRect();
    mapResponse_ = nullptr;
}

void WOMapPage::forgetCurrentLocation()
{
    // Needs both a request and a position; takePosition, the caller, has checked them.
    mapRequest_->removeLocation(currentLocation_.get());
    currentLocation_ = nullptr;
    mapRequest_->setVisibleRectManuallySet(false);
    mapRequest_->determineVisibleRect();
    mapResponse_ = nullptr;
}

void WOMapPage::computeMap()
{
    if (!mapRequest_)
        return;
    // Done before the copy is made, so that the copy holds the route's line too.
    drawRouteIntoRequest();
    // The thread owns the request it runs; when it outlives the limit the page goes on with a copy
    // made before.
    Ref<SRMapRequest> running = mapRequest_;
    // The copy has to be made before the run: after a timeout the thread may still be working on
    // the original.
    auto spare = as<SRMapRequest>(running->copy());
    auto answer = std::make_shared<Ref<SRMapResponse>>();
    if (!pageRequestWorker().runWithinTimeLimit([running, answer] { *answer = running->executeRequest(); }, requestTimeLimit())) {
        SRLog("The map request took longer than %g seconds", requestTimeLimit());
        continueWithCopy(spare.get(), *running);
        return;
    }
    // A failed response is kept too, so the same request is not repeated on each pass until
    // something changes. A null one is asked for again next time.
    mapResponse_ = *answer;
    Data* image = mapResponse_ && mapResponse_->requestSucceeded() ? mapResponse_->imageData().get() : nullptr;
    auto type = image ? imageType(*image) : nullptr;
    if (!type)
        return;
    // The key is the identifier registered for "mapView", which is how the image element finds the
    // picture.
    registerContentDicInSession(Dictionary::withEntries({{webText("contentType"), mimeTypeForExtension(*type)}, {webText("value"), Ref<Object>(image)}}).get(),
        *uniqueIdent_);
}

void WOMapPage::drawRouteIntoRequest()
{
    if (!routeResponse_ || (routePath_ && mapRequest_->hintPaths()->indexOfObjectIdenticalTo(routePath_.get()) != NotFound))
        return;
    // The count shows whether the response really added a path. With 2 paths before and 3 after,
    // the last one is the route's; with no growth the last belongs to someone else, and clearRoute
    // would remove the wrong line.
    const size_t paths = mapRequest_->hintPaths()->count();
    mapRequest_->addRouteResponse(routeResponse_.get());
    routePath_ = mapRequest_->hintPaths()->count() > paths ? as<SRHintPath>(mapRequest_->hintPaths()->lastObject()) : nullptr;
}

namespace {

// The element of the copy at the index the element has in the original, none without.
template <class Element>
Ref<Element> sameInCopy(const Array& copy, const Array& original, Element* element)
{
    // Works by position: the element at index 1 of the original gives the one at index 1 of the
    // copy. A null or unlisted element gives none.
    const size_t index = element ? original.indexOfObjectIdenticalTo(element) : NotFound;
    return index != NotFound && index < copy.count() ? as<Element>(copy.objectAtIndex(index)) : nullptr;
}

} // namespace

void WOMapPage::continueWithCopy(SRMapRequest* copy, const SRMapRequest& late)
{
    // This drops the page's own reference to the late request; computeMap holds another, which
    // keeps late valid until the end. Without a copy the page is left with no request.
    mapRequest_ = copy;
    currentLocation_ = copy ? sameInCopy(*copy->locations(), *late.locations(), currentLocation_.get()) : nullptr;
    routePath_ = copy ? sameInCopy(*copy->hintPaths(), *late.hintPaths(), routePath_.get()) : nullptr;
    mapResponse_ = nullptr;
}

Ref<Dictionary> WOMapPage::pdfDownload(const Dictionary* sessionInfo)
{
    // Takes the picture of an earlier pass and computes none; without one the visitor gets a
    // message page.
    Data* image = mapResponse_ ? mapResponse_->imageData().get() : nullptr;
    if (!image)
        return pageWithMessage(*webbaraText("Map generation failed!"), sessionInfo, nullptr);
    Ref<Data> document(image);
    auto type = imageType(*image);
    // PDF data goes out unchanged and other pictures are drawn into a PDF first. If that fails,
    // the picture itself is downloaded.
    if (!type || !type->isEqualToASCII("pdf"))
        if (auto drawn = dataWithPDFOfPicture(*image))
            document = drawn;
    return downloadWithImageData(document.get(), webText("Karte").get(), sessionInfo);
}
