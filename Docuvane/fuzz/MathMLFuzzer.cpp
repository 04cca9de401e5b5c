// Fuzz target of the formula MathML reader: formulas come from records, pasteboards and other
// processes. A formula read is written, read back and written again: both texts must be the same.

#include "Docuvane/fuzz/FormulaFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silenceFuzzLogs();
    readRefusingQuietly([&] {
        auto row = reopenedRow(std::string(fuzzInputText(data, size)));
        requireReopenedEqual(*row);
    });
    return 0;
}
