#pragma once

// Stored body text: the form in which a section keeps its title and body, plain text with inline
// elements for properties ("emphasize", "puretex"), links and attachments. The writer turns
// document text into it, the reader turns it back; both work on the platform's attributed text.

#include "Platform/Core/Values/Range.h"

#include <string>

class Dictionary;
class MutableAttributedString;

// Turns document text into stored body text in place; the caller takes the plain string. Sets a
// link's `string` to its run's text where it differs. Attachment characters of no known kind are
// dropped.
void shutdownProperties(MutableAttributedString& self);

// Turns stored body text in place into document text. Every character carries
// SDMSectionAttributeName (and the base font). With copies, elements from other sections and
// documents get new records in the section's editing context, made only of records the user may
// read. Elements that do not parse, and kinds without a registered carrier, stay text; attachment
// characters of the stored text are dropped, as the writer drops those of no kind. Ends with the
// styling pass.
void powerupPropertiesWithIdentifierDic(MutableAttributedString& self, Dictionary* identifierDic, bool creatingTextObjectCopies);

// A stored body with its control characters made blanks and its line breaks line feeds; escaped
// sequences of pure TeX ("\newline") stay.
std::u16string storedBodyWithoutControlCharacters(const std::u16string& body);

// The hook for removing formula label text: removes nothing and answers 0.
size_t removeLabelTextAndAttributesInRange(MutableAttributedString& self, Range range);

// The characters the reader's searches for closing tags passed since the process started: the
// reader stays linear in the text, whatever its elements.
size_t storedBodyTextScannedCharacters();
