/*
 * Registers the finder class with the runtime and makes its shared instance on first use.
 */
#include "Projekta/Find/SDMFileFinder.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(SDMFileFinder, FileFinder, );

SDMFileFinder::SDMFileFinder() = default;

SDMFileFinder::~SDMFileFinder() = default;

SDMFileFinder& SDMFileFinder::sharedInstance() { return sharedFinderOfClass<SDMFileFinder>(); }
