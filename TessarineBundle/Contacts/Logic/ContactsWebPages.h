#pragma once

class OVDisplayGroup;
class OVObject;
class WOPage;

// What the module's web pages share.
// The display group the page's form connects to the outlet, nil without.
OVDisplayGroup* displayGroupOfOutlet(const WOPage& page, const char* outlet);
// The database user of the page's session, nil for a website user (a shop customer) or without
// session.
OVObject* databaseUserOfPage(const WOPage& page);
