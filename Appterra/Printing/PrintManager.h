#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>

class Array;
class Dictionary;
class FileManager;

// Prints objects to PDF through LaTeX templates: fills the template found for an object, writes
// it with the resources it needs into a work directory, runs a typesetting script there and
// answers the PDF. Objects reach it through their printing category (PrintableObjectExtension.h).
//
// Templates and resource lists are read as UTF-8, else (older files) as Mac OS Roman. A print is
// one synchronous call on the main thread. The typesetting runs as a child process
// with an argument list, without shell escape, reading and writing only inside its work
// directory, and within a time limit (the setting PrintScriptTimeLimit). Every file the print
// writes into the work directory must have a plain file name. Work directories are private to
// the user and stay after the print, until removeTemporaryDirectoryForPath.
//
// The settings below are class-wide, start empty and are changed only by their setters; no part
// of the kit sets them.
class PrintManager : public Object {
    OBJECT_CLASS(PrintManager)
public:
    PrintManager() = delete;

    // printObject:script:name:filename:resourceDic: — the path of the PDF ("<filename>.pdf",
    // "output.pdf" without a file name) in the work directory, or nil when the print failed (the
    // reason in the error manager's buffer or the log) or was abandoned. The script is the name
    // of a script resource (nil: the kit's "generatePDF"); the resource dictionary maps file
    // names to data or texts written into the work directory.
    static Ref<String> printObject(Object* object, const String* script, const String& name, const String* filename = nullptr,
        const Dictionary* resourceDic = nullptr);
    // exportObject:name:extension: — the resource of the name and extension filled from the
    // object for LaTeX; nil when there is no such resource.
    static Ref<String> exportObject(Object* object, const String& name, const String& extension);
    // Removes the work directory that holds the PDF at the path, but only a work directory this
    // process made and only for a path ending in ".pdf", both compared after resolving ".." and
    // links. Anything else is left alone.
    static void removeTemporaryDirectoryForPath(const String& path);
    // fileManager:shouldProceedAfterError: — the copy handler of a print: logs the error and
    // answers NO, which ends the print.
    static bool fileManagerShouldProceedAfterError(FileManager* fileManager, const String& errorDescription);

    // setSuppressOpenFile: — the finished PDF is not opened.
    static void setSuppressOpenFile(bool suppress);
    static bool suppressOpenFile();
    // setTempDir: — every print uses this directory instead of a fresh one; nil: fresh ones.
    static void setTempDir(const String* path);
    static Ref<String> tempDir();
    // setLayoutHacks:startFromZero: — the layout hacks every print applies (LaTeXLayoutHacks.h).
    static void setLayoutHacks(const Array* hacks, bool startFromZero);
    static Ref<Array> layoutHacks();
    static bool layoutHacksStartFromZero();
    // setLaTeXReplacements: — every key is replaced by its value in the finished LaTeX text.
    static void setLaTeXReplacements(const Dictionary* replacements);
    static Ref<Dictionary> laTeXReplacements();
    // setPrintResourceKindDataDic: — data files (file name to data) every print writes.
    static void setPrintResourceKindDataDic(const Dictionary* dataByFileName);
    static Ref<Dictionary> printResourceKindDataDic();

    // The desktop's part of a print (PrintManagerInteraction.h): an object adopting that
    // protocol, kept for the process; an object that does not adopt it is refused with a log
    // line. nil restores the answers of a process without windows.
    static void setInteraction(Object* interaction);
    static Object* interaction();

    // sectionForString:table: — the number of a layout hack's place part ("3" or "3_2") and, in
    // *table, its table number (0 without "_").
    static int32_t sectionForString(const String& text, int32_t* table);
};
