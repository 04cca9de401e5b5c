#pragma once

#include "Webbara/Pages/WOMapPage.h"

// A map page whose form draws the map in the browser with the script of the site's own template
// ("MapGooglePage.smib"): no picture is computed. The page text gets the centre of the locations
// ("<centerLangitude>", "<centerLatitude>"), is filled as a placeholder template from the page
// (its enumerations list "locations" and "routeNodes", texts written as HTML), and "<MAPDATA>"
// becomes the locations and route nodes as JSON that a script element may hold: no text of a
// location can end the element or leave a string.
class WOMapGooglePage : public WOMapPage {
    OBJECT_CLASS(WOMapGooglePage)
public:
    Ref<String> resourceName() const override;
    Ref<String> menuTitle() const override { return nullptr; }
    bool shouldCalculateMapLocally() const override { return false; }
    using WOMapPage::processSessionInfo;
    Ref<Dictionary> processSessionInfo(const Dictionary* sessionInfo, Object* userInfo, bool populateValuesAndPerformActions) override;
    void insertingValuesForCustomPlaceHolderIntoString(std::u16string& page, const Dictionary* sessionInfo) override;

    // "locations" and "routeNodes"; nil for any other key.
    Ref<Object> ownValueForKey(const String& key) override;
    // Lists when not empty, numbers when not zero, texts when not empty; nil is false, anything
    // else true.
    bool boolForKey(const String& key);
    // The locations and route nodes as JSON for a script element.
    Ref<String> mapDataJSON();
};

// The smaller map page ("MapMiniPage.smib").
class WOMapMiniPage : public WOMapPage {
    OBJECT_CLASS(WOMapMiniPage)
public:
    Ref<String> resourceName() const override;
    Ref<String> menuTitle() const override { return nullptr; }
};
