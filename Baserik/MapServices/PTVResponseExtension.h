#pragma once

// The readers of map&guide answers: each walks the answer's elements and fills the response
// given (nothing happens for a nil response). A "Response" element whose "Status" is not "0"
// sets the error message to its "Descr". Elements with missing attributes are passed over.

class LocateResponseContents;
class SRMapResponse;
class SRRouteResponse;
class String;

// "VisibleMapSection" (left, top, right, bottom; geodecimal for coordinate format 0, else
// Mercator metres) gives the section.
void scanMapResponseString(const String& self, SRMapResponse* response);
// "Route" (Distance m, Time s), "List" (geodecimal x y pairs), "TotalRect", "Country"
// (TotalTollDist m), "RouteItem" and "Seg" elements.
void scanRouteResponseString(const String& self, SRRouteResponse* response);
// Each "ResultAddress" (locate) or "Address" (reverse) with X and Y in Mercator metres adds an
// address at its position, which also becomes the response's position.
void scanLocateResponseString(const String& self, LocateResponseContents* response);
void scanLocateReverseResponseString(const String& self, LocateResponseContents* response);
