#pragma once

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Data.h"

// Decodes a MIME mail, or one part of one, into a dictionary whose keys are present only when they
// have a value:
//   "subject", "from", "to"          the header lines "Subject: ", "From: ", "To: "
//   "contentType", "transferEncoding" of a single part
//   "body"                           a single part without file name, decoded, as ISO Latin-1 text
//   "attachments"                    {"mimeData": decoded bytes, "filename": name} of every part
//                                    with a file name, collected through all nesting levels
//   "parts"                          the decoded mails of the parts of a multipart mail
// Base64 and quoted-printable transfer encodings are decoded; character sets are not consulted.
// nil when the data has no blank line ending a head.
Ref<Dictionary> decodedMultipartMail(const Data& self);
