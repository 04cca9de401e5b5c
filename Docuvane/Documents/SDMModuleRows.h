#pragma once

#include "Platform/Core/Runtime/Ref.h"

class OVDatabaseEditingContext;
class OVObject;
class TXModule;

// The module "SDM" of the application model: the records of documents as the document framework
// keeps them (sections and documents, their text objects, links and identifiers, identifier
// classes and contexts, operators, document classes, categories, bibliography entries, books with
// their chapters and entries, embedded databases, coding projects, function graphs with their
// formulas and measured points, simulations). Made as meta rows of fixed identification ("SDM."
// and the path) in a ROOT context on a database with the meta tables and joined to the
// application; nothing saved. Answers the module, whose classes carry no time of change.
Ref<TXModule> insertSDMModuleRows(OVDatabaseEditingContext& context, OVObject& application);
