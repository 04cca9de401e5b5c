#pragma once

// The readers of Map24 answers (SOAP envelopes). A "faultstring" becomes the response's error
// message; nothing happens for a nil response.

class LocateResponseContents;
class SRMapResponse;
class String;

// A "Coordinate" (Longitude, Latitude in minutes of arc) sets the position; a following
// "PropertiesMajor" with a "City" pair adds an address at that position.
void scanM24LocateResponseString(const String& self, LocateResponseContents* response);
// "NorthWest" and "SouthEast" (minutes of arc) give the section, "BitmapData" the picture.
void scanM24MapResponseString(const String& self, SRMapResponse* response);
