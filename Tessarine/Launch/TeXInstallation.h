#pragma once

class String;

// Whether a TeX installation that can make PDF files is present: a "pdflatex" program in one of
// the folders of the search path (folders separated by ":", as in PATH; empty entries are
// skipped), or any path below the TeX Live folder whose text ends with "pdflatex" (a file or
// folder at any depth). A missing folder counts as no installation; nothing is downloaded or run.
// Without an installation, message 1 names the Debian package that brings pdflatex.
bool isTeXInstalled(const String& searchPath, const String& texLiveFolder);
// The same with the process's PATH and "/usr/local/texlive".
bool isTeXInstalled();
