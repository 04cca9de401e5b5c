#pragma once

#include <string>

// The viewer's description with the pages every contact's viewer has in place of their
// placeholders among its pages: "@REMARKS@" the Remarks page (the contact's proceeding entries with
// New, Delete, Alert and My only, the links of the selected one as a container, and the colleagues
// it is forwarded to), "@TELECOMS@" the Telecommunications page (the contact's telecommunications
// with New, Delete and the selected one's kind chosen from the telecommunication kinds, and Dial,
// a phone number's Dial opening the phone panel whose own Dial has it dialled). The
// viewer's form prefix is given; the viewer holds the display groups 50 (the
// entries, the detail "proceedingEntries" of its anchor group 1), 51 (the employees), 52 (the
// links, the detail "sources" of 50) and 53 (the detail "telecommunications" of 1).
std::string contactsViewerWithContactPages(const char* viewer, const char* prefix, const char* identifier);
