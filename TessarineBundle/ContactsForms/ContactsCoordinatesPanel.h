#pragma once

class OVDisplayGroup;

// Asks for the longitude, then the latitude of the group's selected location in the input panel,
// each proposed with its present value. Both answered with numbers forming a valid map position:
// they become its x and y through the group. Cancel at either leaves the location as it was; any
// other answer beeps and changes nothing.
void runContactsCoordinatesPanel(OVDisplayGroup& locations);
