#pragma once

#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

#include <string>

// Reading texts whose encoding is not known, and UTF-8 in and out of C strings and files.

// The file as text, its encoding guessed: UTF-16 or UTF-8 by a byte-order mark, else the
// default C-string encoding, then Mac OS Roman, then ISO Latin-1. nil when the file cannot be
// read or is no text (logged); an empty file gives the empty string.
Ref<String> stringWithCONTENTSOfFile(const String& path);
// The file decoded as UTF-8, else UTF-16 (with byte-order mark), else Mac OS Roman, else ASCII.
Ref<String> c_stringWithContentsOfFile(const String& path);
// A resource text of the system (messages, templates): UTF-8, or UTF-16 where the file begins
// with its byte-order mark. A file that is no UTF-8 is logged and read as Mac OS Roman, so none of
// its text is lost. nil when the file cannot be read.
Ref<String> stringWithResourceTextFile(const String& path);
// The data decoded by its byte-order mark, else as UTF-8, Mac OS Roman or ISO Latin-1; logs what
// it tries.
Ref<String> stringWithData(const Data& data);
// Hexadecimal text of either case to bytes; characters that start no digit pair are skipped, so
// "fe ff" gives FE FF. A digit pair ends early at a non-digit ("3g" gives 03).
Ref<Data> dataFromHexString(const String& text);

// UTF-8 C strings; a null pointer gives nil.
Ref<String> stringWithCSTRING(const char* utf8);
std::string cSTRING(const String& self);
std::string c_cString(const String& self);

// The text written as UTF-8; YES on success.
bool writeToFILE(const String& self, const String& path, bool atomically);
bool c_writeToFile(const String& self, const String& path);
