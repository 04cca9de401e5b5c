#pragma once

#include <string>

// The viewer's description with the Remarks page of a contact in place of "@REMARKS@" in its
// pages: the contact's proceeding entries with New, Delete, Alert and My only, the links of the
// selected one as a container, and the colleagues it is forwarded to. The viewer's form prefix is
// given; the viewer holds the display groups 50 (the entries, the detail "proceedingEntries" of
// its anchor group 1), 51 (the employees) and 52 (the links, the detail "sources" of 50).
std::string contactsViewerWithRemarksPage(const char* viewer, const char* prefix, const char* identifier);
