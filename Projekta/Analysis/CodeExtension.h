#pragma once

#include "Platform/Core/Runtime/Ref.h"
#include "Platform/Core/Values/Range.h"

class Array;
class String;

// -[NSString(CodeExtension) ...]: comments and literals blanked, brace balance and the method
// index of the classes ("@interface"/"@implementation" ... "@end") in C-family source text.

// Every "//" to the line's end, then every "/*" up to its "*/" (which stays), become blanks; the
// length stays. The character is not used. Quoted texts are not considered.
Ref<String> stringByReplacingCCommentsWithCharacter(const String& self, char16_t character);
Ref<String> stringByDeletingCComments(const String& self);
// Every quoted text whose opening quote has no backslash right before it becomes as many copies of
// the character (removed with 0). One scan gives what checking rangeOfQuotedTextAtIndex after
// each quote gives; the character must be no quote and no backslash.
Ref<String> stringByReplacingQuotesWithCharacter(const String& self, char16_t character);
Ref<String> stringByDeletingQuotes(const String& self);
// "{" minus "}" outside quoted texts; a literal that does not close ends the count.
long blockOffset(const String& self);
long countBlockOffsetInRange(const String& self, Range range);
// The nearest line before the index's line with a character other than whitespace (the first line
// when none), terminator included; the index's line when it is the first.
Range previousNonEmtpyLineAtIndex(const String& self, size_t index);
// The class blocks: each {"location", "length"}, from "@interface" or "@implementation" to after
// the next "@end" (or the text's end).
Ref<Array> rangesOfObjectiveCBlocks(const String& self);
// The methods of the block: each {"name" ("-initWithFrame:textContainer:"), "line", "location"}.
Ref<Array> indexObjectiveCInRange(const String& self, Range range);
// The classes of the text: each {"name", "methods"}. Linear in the text's length.
Ref<Array> index(const String& self);
