// The form container view's change check over 20 opened, unchanged 50 MB files (goal: at most
// 1 ms, no file read), against the anchor of a bare stat of the same 20 files.

#include "Baserik/Logging/SRLogSink.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Gui/Application/Application.h"
#include "Quarivo/FormViews/FormContainerView.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr int OpenedFiles = 20;
constexpr size_t FileBytes = 50u * 1024 * 1024;

struct OpenedFilesFixture {
    Ref<FormContainerView> view;
    std::vector<Ref<MutableDictionary>> items;
    std::vector<std::string> paths;
};

// The view with its 20 items written to disk once per run; the items keep no data afterwards, so
// a check that read a file would store its data again.
OpenedFilesFixture& openedFiles()
{
    static OpenedFilesFixture fixture = [] {
        OpenedFilesFixture made;
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        Application::sharedApplication();
        setLogSink([](const String&) {});
        Ref<String> temporary = FileManager::defaultManager().createPrivateTemporaryDirectory();
        setenv("TMPDIR", temporary->utf8().c_str(), 1);
        made.view = make<FormContainerView>(makeRect(0, 0, 400, 300));
        made.view->setBlobKey(String::withUTF8("photo").get());
        made.view->setNameKey(String::withUTF8("name").get());
        Ref<Data> contents = Data::withBytes(std::vector<uint8_t>(FileBytes, 0x5a));
        for (int index = 0; index < OpenedFiles; ++index) {
            auto item = MutableDictionary::dictionary();
            item->setObjectForKey(String::withUTF8("file" + std::to_string(index) + ".bin").get(), "name");
            item->setObjectForKey(contents.get(), "photo");
            if (!made.view->writeItemToDisk(item.get()))
                std::abort();
            item->removeObjectForKey(*String::withUTF8("photo"));
            made.paths.push_back(made.view->pathForItem(item.get())->utf8());
            made.items.push_back(item);
        }
        return made;
    }();
    return fixture;
}

void BM_CheckOfUnchangedOpenedFiles(benchmark::State& state)
{
    OpenedFilesFixture& fixture = openedFiles();
    for (auto _ : state)
        fixture.view->checkForChanges();
    for (const Ref<MutableDictionary>& item : fixture.items)
        if (item->objectForKey("photo"))
            state.SkipWithError("an unchanged file was read back");
}
BENCHMARK(BM_CheckOfUnchangedOpenedFiles)->Unit(benchmark::kMicrosecond);

void BM_AnchorStatOfTheSameFiles(benchmark::State& state)
{
    OpenedFilesFixture& fixture = openedFiles();
    for (auto _ : state) {
        for (const std::string& path : fixture.paths) {
            struct stat status {};
            benchmark::DoNotOptimize(stat(path.c_str(), &status));
        }
    }
}
BENCHMARK(BM_AnchorStatOfTheSameFiles)->Unit(benchmark::kMicrosecond);

} // namespace
