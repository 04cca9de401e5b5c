/*
 * Feeds locate tests with known map rows and turns the answers back into plain strings. A fixed
 * table of rows is walked once by the storing function, which creates a Location for each row,
 * hangs the node, way or place node on it that the row asks for, and saves after the last one. The
 * text functions work on a response alone and need no database, so a test stores first, runs its
 * lookup, then compares strings. Nothing is shared between the two halves except the row values
 * that a test expects to see again.
 */
#pragma once

// Location rows of the map database for the locate server (the rows of
// fixtures/locate/make_golden_locate.py, whose files the writer must give), and the addresses of
// locate responses as texts.

#include "Baserik/Locating/SRLocateResponse.h"
#include "Baserik/Locating/SRLocateResponseAddress.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

// The pointers are borrowed, here from string literals, so a row built from temporary strings
// would dangle. Only city and placeKind are tested for null before use: zip, street and
// houseNumber must be set, and placeName too wherever placeKind is.
struct LocateFixtureRow {
    const char* zip;
    const char* city;
    const char* street;
    const char* houseNumber;
    // A node's point, or the two ends of a way; none: the row has no position.
    std::optional<Point> node;
    std::optional<std::pair<Point, Point>> way;
    // The place node standing for a row without city: its kind and name.
    const char* placeKind = nullptr;
    const char* placeName = nullptr;
};

inline std::vector<LocateFixtureRow> locateFixtureRows()
{
    // Zeil 3 has neither node nor way, so it is stored without a position. Hauptstraße 10 has a
    // way whose ends average to 8.594, 50.194, the very point of number 12. The 01072 rows carry a
    // tab, a line feed and a carriage return inside their texts.
    return {
        {"01067", "Dresden", "Altmarkt", "1", Point {13.7373, 51.0504}, {}},
        {"01067", "Dresden", "Schloßstraße", "2", Point {13.7383, 51.0514}, {}},
        {"01068", "Frankfurt am Main", "Zeil", "1", Point {8.6821, 50.1109}, {}},
        {"01068", "Frankfurt am Main", "Zeil", "3", std::nullopt, {}},
        {"01069", nullptr, "Berger Straße", "5", Point {8.6941, 50.1208}, {}, "place_city", "Frankfurt am Main"},
        {"01069", "Frankfurt am Main", "Berger Straße", "7", Point {8.6951, 50.1218}, {}},
        {"01069", nullptr, "Feldbergstraße", "1", Point {8.45, 50.23}, {}, "natural_peak", "Großer Feldberg"},
        {"01070", "Bad Homburg vor der Höhe", "Louisenstraße", "1", Point {8.605, 50.195}, {}},
        {"01070", "Bad Homburg vor der Höhe", "Louisenstraße", "3", Point {8.607, 50.197}, {}},
        {"01071", "Musterstadt", "Hauptstraße", "1", Point {8.591, 50.191}, {}},
        {"01071", "Musterstadt", "Hauptstraße", "2", Point {8.592, 50.192}, {}},
        {"01071", "Musterstadt", "Hauptstraße", "10", std::nullopt, std::pair {Point {8.593, 50.193}, Point {8.595, 50.195}}},
        {"01071", "Musterstadt", "Hauptstraße", "12", Point {8.594, 50.194}, {}},
        {"01071", "Musterstadt", "Haupt Straße", "3", Point {8.596, 50.196}, {}},
        {"01072", "Neu\tStadt", "Am\nBach", "1", Point {9.5, 51.5}, {}},
        {"01072", "Neu\tStadt", "Ring", "2\r", Point {9.502, 51.502}, {}},
        {"01073", "Nordstadt", "Haupt Str.", "7", Point {9.0, 51.0}, {}},
        {"01073", "Nordstadt", "Ringweg", "1", Point {9.001, 51.001}, {}},
    };
}

// Stores the rows (with their nodes, ways and place nodes) and the CityNode rows of the first and
// the last postal code, and saves.
inline void storeLocateFixture(OVEditingContext& context)
{
    OVModel* model = context.model();
    auto inserted = [&](const char* entityName) {
        auto object = context.createObjectForEntity(model->entityNamed(*String::withUTF8(entityName)).get());
        context.insertObject(*object);
        return object;
    };
    auto text = [](const char* value) { return String::withUTF8(value); };
    for (const LocateFixtureRow& row : locateFixtureRows()) {
        auto location = inserted("Location");
        location->takeValueForKey(text(row.zip).get(), &"addr:postcode"_key);
        // A null city leaves the key untouched, so the row is stored without a city and not with
        // an empty one.
        if (row.city)
            location->takeValueForKey(text(row.city).get(), &"addr:city"_key);
        location->takeValueForKey(text(row.street).get(), &"addr:street"_key);
        location->takeValueForKey(text(row.houseNumber).get(), &"addr:housenumber"_key);
        // The link is set from the node's side: the node is given its location, and the location
        // itself is not told. Ways and place nodes below are tied in the same way.
        if (row.node) {
            auto node = inserted("Node");
            node->takeValueForKey(Number::numberWithDouble(row.node->x).get(), &"x"_key);
            node->takeValueForKey(Number::numberWithDouble(row.node->y).get(), &"y"_key);
            node->takeValueForKey(location.get(), &"location"_key);
        }
        if (row.way) {
            auto way = inserted("Way");
            way->takeValueForKey(text("building").get(), &"kind"_key);
            const auto& [first, last] = *row.way;
            // Entries are parted by commas and their fields by semicolons. Hauptstraße 10 gives
            // "1;8.593;50.193,2;8.595;50.195".
            way->takeValueForKey(String::withUTF8(fmt::format("1;{};{},2;{};{}", first.x, first.y, last.x, last.y)).get(), &"commaSeparatedNodes"_key);
            way->takeValueForKey(location.get(), &"location"_key);
        }
        if (row.placeKind) {
            auto place = inserted("KindNode");
            place->takeValueForKey(text(row.placeKind).get(), &"kind"_key);
            place->takeValueForKey(text(row.placeName).get(), &"name"_key);
            place->takeValueForKey(location.get(), &"location"_key);
        }
    }
    // These rows get a zip and nothing else, neither name nor position.
    for (const char* zip : {"01067", "01073"}) {
        auto city = inserted("CityNode");
        city->takeValueForKey(text(zip).get(), &"zip"_key);
    }
    context.saveChanges();
}

// "<zip> <city>|<street> <house number>|<x> <y>" of each address, in the response's order.
inline std::vector<std::string> addressTexts(const LocateResponseContents* response)
{
    std::vector<std::string> texts;
    // A missing response and one without an address array both give an empty list, so a test that
    // must tell them from an empty result has to check the response itself.
    if (!response || !response->resultAddresses())
        return texts;
    for (const auto& element : response->resultAddresses()->elements()) {
        auto* address = static_cast<SRLocateResponseAddress*>(element.get());
        // A null part becomes "-", while an empty string stays empty, so the two can be told apart
        // in the text.
        auto part = [](const Ref<String>& value) { return value ? value->utf8() : std::string("-"); };
        // Four decimals hold the fixture's points without loss: "01067 Dresden|Altmarkt 1|13.7373
        // 51.0504", and 8.45 reads "8.4500".
        texts.push_back(part(address->zip()) + " " + part(address->city()) + "|" + part(address->street()) + " " + part(address->houseNumber()) + "|"
            + fmt::format("{:.4f} {:.4f}", address->location().x, address->location().y));
    }
    return texts;
}

// The addresses sorted, for lookups whose order does not matter.
inline std::vector<std::string> sortedAddressTexts(const LocateResponseContents* response)
{
    std::vector<std::string> texts = addressTexts(response);
    // The order is by bytes, not by house number: "Hauptstraße 10" comes before "Hauptstraße 2",
    // and "Haupt Straße 3" before both. Expected lists must be written in that order; duplicates
    // are kept.
    std::sort(texts.begin(), texts.end());
    return texts;
}
