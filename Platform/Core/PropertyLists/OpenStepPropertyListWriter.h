#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Object;
class String;

// Writes objects as OpenStep property-list text, the form of model files on disk and of the
// descriptions of collections:
//
//     {
//         key = value;
//         "other key" = (
//             a,
//             "b c"
//         );
//     }
//
// Dictionary keys are sorted by their text; each level is indented by four spaces; empty
// collections are "{}" and "()"; sets are written as arrays. A string is written bare when it is
// not empty, consists of letters, digits and "_$+/:.-" only and holds no comment opener ("//",
// "/*"); otherwise it is quoted, with the escapes \" \\ \n \t \r and \Uxxxx for other control
// characters and unpaired surrogates; other characters are written as they are. Data is written
// as "<0fbd7778 1a>", a number as its stringValue, and any other object (a date, the null value)
// as its description, written like a string. The text ends without a line feed.
class OpenStepPropertyListWriter {
public:
    // Raises InvalidArgumentException for collections nested deeper than the readers accept
    // (a collection that contains itself).
    static Ref<String> text(const Object& object);
};
