#include "Projekta/Find/SDMFileFinder.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(SDMFileFinder, FileFinder, );

SDMFileFinder::SDMFileFinder() = default;

SDMFileFinder::~SDMFileFinder() = default;

SDMFileFinder& SDMFileFinder::sharedInstance()
{
    static const Ref<SDMFileFinder> shared = [] {
        auto finder = make<SDMFileFinder>();
        finder->markShared();
        return finder;
    }();
    return *shared;
}
