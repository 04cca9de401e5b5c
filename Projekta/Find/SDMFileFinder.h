#pragma once

#include "Projekta/Find/FileFinder.h"

// The document window's find panel: a FileFinder with a shared instance, and so a search text, of
// its own, whose panel is the form "SDMFind".
class SDMFileFinder : public FileFinder {
    OBJECT_CLASS(SDMFileFinder)
public:
    SDMFileFinder();
    ~SDMFileFinder() override;
    static SDMFileFinder& sharedInstance();

protected:
    const char* findFormName() const override { return "SDMFind"; }
};
