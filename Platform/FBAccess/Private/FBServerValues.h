#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <string>

class Data;
class Object;
struct pg_result;

namespace fbaccess {

// The value of a column of a result row by the column's server type: numbers (booleans,
// integers, floating point), decimal numbers, dates (timestamps in the default time zone,
// timestamps with zone at their instant), data (byte and bit strings), FBNull for NULL, and the
// server's text for everything else (times among them).
Ref<Object> columnValue(pg_result* result, int row, int column);
// The data as a byte-string literal of the server.
std::string byteaLiteral(const Data& data);

} // namespace fbaccess
