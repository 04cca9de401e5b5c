#pragma once

#include <string>

class OVEditingContext;

// The database a context works on, as its connection names it (adaptor, host, database name and,
// for a file, its path): what is remembered by object id is remembered per database, since an
// object id names one row only within one database and a program may log on to several.
std::string contactsDatabaseKey(OVEditingContext& context);
