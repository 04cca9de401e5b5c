#pragma once

// What a project file or a caller may hand to the code-project tools as a name. Nothing that comes
// from a project file becomes a shell text, a path outside the project or a make command: names
// are checked before they are joined to a path or filled into a makefile.

class String;

// A plain file name: not empty, no "/", not "." or "..", no leading "-", no control character.
bool isPlainFileName(const String* name);
// A name that a makefile may hold: letters, digits, ".", "_", "-" and "+" only (not "." or "..");
// empty counts as safe.
bool isMakefileName(const String& name);
// A file list entry: such names joined by "/" between them.
bool isMakefileFilePath(const String& path);
// A framework list entry: a makefile name whose dots stand between other characters, without
// ".framework", followed by ".framework". The makefile's framework and library lists are made by
// taking ".framework" and "-lFoundation" out, so "...framework" or "Foundation...framework"
// would leave "..".
bool isFrameworkFileName(const String& name);
// Flags and folders: one line without "`", "$", ";", "|", "&", "<" or ">".
bool isMakefileFlagText(const String& text);
// Letters, digits, "_" and "-", at least one: a language name of a project file.
bool isPlainWord(const String& word);
