#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <string_view>

class OVEditingContext;
class String;

// The person manager's two upkeep imports of the executive news, from tab-separated lists of the
// mailing service: company name (0), salutation (4), last name (5), first name (6) and title (7);
// lines of fewer than 8 fields are left out. The files are outside input (ContactsImportFile).
// Nothing is saved: the user saves the form.
//
// The correction finds, for each line, the one company contact marked for the news whose person has
// these names and whose company's name begins with the first word of the line's company as written
// (no wildcards, the case of letters counting, as in the removal). Its person gets the
// salutation's sex ("Herr" 0, "Frau" 1) and the title of that denotation (a title text without
// title object becomes the academic degree where the person has none). A line matching no
// contact is added to the report file (line number, first name, last name, company), which keeps
// the lines of earlier runs and is written also when every line matched; a line matching several
// changes nothing.
//
// The removal takes, for each line, the contacts marked for the news whose person has these names,
// and for those whose company's name begins the line's company it clears the mark, notes the
// removal in the remark and gives the person the title as the correction does.
struct NewsletterImport {
    // The contacts changed, and (correction) the lines that matched none.
    long changed = 0;
    long unmatched = 0;
    // Why nothing was imported; nil when the file was read.
    Ref<String> refusal;

    // The correction's report file: Library/Tessarine/NewsletterCorrection.txt in the home folder,
    // the folder only the user's (0700), the file too (0600).
    static Ref<String> reportPath();
    // What the removal appends to a remark.
    static constexpr const char* removalNote = "Newsletter abbestellt";

    static NewsletterImport correctFile(const String& path, OVEditingContext& context);
    static NewsletterImport correctText(std::string_view text, OVEditingContext& context);
    static NewsletterImport removeFile(const String& path, OVEditingContext& context);
    static NewsletterImport removeText(std::string_view text, OVEditingContext& context);
};
