#pragma once

// What the formula fuzz targets share: the well-known identifier classes and operators seeded
// into a context in memory, as a log-on does, for the whole run; and the check that a row's
// MathML, read back into a row and written again, is the same.

#include "Docuvane/Formulas/MathML/SDMPartGeneration.h"
#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"
#include "Docuvane/tests/FormulaTableSupport.h"
#include "FuzzTargetSupport.h"

inline SeededFormulaTables& formulaFuzzTables()
{
    static SeededFormulaTables* tables = new SeededFormulaTables;
    return *tables;
}

// The MathML of the row's children, as a document stores it; empty for an empty row.
inline std::string storedMathML(SDMExpressionPart& row)
{
    row.determineOperatorsAndIdentifierClasses();
    return row.isEmpty() ? std::string() : SDMExpressionPart::mathmlForParts(row.parts())->utf8();
}

// The row that reopening the stored MathML gives.
inline Ref<SDMExpressionPart> reopenedRow(const std::string& mathml)
{
    auto row = make<SDMExpressionPart>();
    SDMPartGeneration::setMathml(*row, *String::withUTF8(mathml), formulaFuzzTables().identifierDictionary().get());
    return row;
}

inline void requireReopenedEqual(SDMExpressionPart& row)
{
    auto stored = storedMathML(row);
    auto reopened = reopenedRow(stored);
    auto again = storedMathML(*reopened);
    if (!stored.empty() && again.empty())
        fuzzFault("the formula \"" + stored + "\" reads back as nothing");
    requireStableRoundTrip("A formula", stored, again);
}
