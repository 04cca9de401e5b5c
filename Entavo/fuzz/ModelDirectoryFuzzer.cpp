// Fuzz target of the model-directory reader: a person opens model directories and model export
// files. The input holds the directory's files: the index first, then each further file after a
// line "=== <file name>". The model read is written as a property list, the system's own form:
// read back and written again, it must come out the same.

#include "Entavo/Model/OVModel.h"
#include "FuzzTargetSupport.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Values/String.h"

#include <filesystem>
#include <fstream>
#include <cctype>
#include <unistd.h>

namespace {

bool isPlainFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char character : name)
        if (!std::isalnum(static_cast<unsigned char>(character)) && character != '.' && character != '_' && character != '-')
            return false;
    return true;
}

// The files of the input, laid out as a model directory of its own for this process.
std::filesystem::path modelDirectoryOf(std::string_view input)
{
    static const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("ModelDirectoryFuzzer-" + std::to_string(getpid())) / "Fuzz.eomodeld";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::string name = "index.eomodeld";
    size_t position = 0;
    while (position <= input.size()) {
        size_t marker = input.find("\n=== ", position);
        std::string_view contents = input.substr(position, marker == std::string_view::npos ? std::string_view::npos : marker + 1 - position);
        if (isPlainFileName(name))
            std::ofstream(folder / name, std::ios::binary) << contents;
        if (marker == std::string_view::npos)
            break;
        size_t nameEnd = input.find('\n', marker + 5);
        name = std::string(input.substr(marker + 5, nameEnd == std::string_view::npos ? std::string_view::npos : nameEnd - marker - 5));
        position = nameEnd == std::string_view::npos ? input.size() + 1 : nameEnd + 1;
    }
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silenceFuzzLogs();
    auto folder = modelDirectoryOf(fuzzInputText(data, size));
    readRefusingQuietly([&] {
        auto model = OVModel::modelWithPath(*String::withUTF8(folder.string()));
        if (!model)
            return;
        auto written = PropertyList::openStepText(model->propertyList().get());
        auto readBack = as<Dictionary>(PropertyList::propertyListFromString(*written));
        auto again = readBack ? OVModel::modelWithPropertyList(*readBack) : nullptr;
        if (!again)
            fuzzFault("the written model does not read back: " + written->utf8());
        requireStableRoundTrip("A model", written->utf8(), PropertyList::openStepText(again->propertyList().get())->utf8());
    });
    return 0;
}
