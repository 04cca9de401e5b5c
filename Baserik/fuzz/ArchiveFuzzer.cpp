// Fuzz target of archives and remote messages, which come from other processes and storage: the
// message reader (command, kind, parameter or carried exception), then the data read as an
// archive. What an archive reads back as is archived again, the system's own form: read and
// archived once more, it must come out the same.

#include "Baserik/Archiving/SRUnarchiver.h"
#include "Baserik/RemoteMessaging/SRMessage.h"
#include "FuzzTargetSupport.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

namespace {

std::string bytesOf(const Data* data) { return data ? std::string(reinterpret_cast<const char*>(data->bytes()), data->length()) : std::string(); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silenceFuzzLogs();
    auto input = Data::withBytes(data, size);
    readRefusingQuietly([&] {
        int command = 0;
        Ref<Object> parameter;
        extractCommand(*input, command, parameter);
    });
    readRefusingQuietly([&] { decodeProxy(*input); });
    readRefusingQuietly([&] {
        auto object = unarchivedObject(*input);
        if (!object)
            return;
        auto written = archivedObject(object.get());
        auto again = archivedObject(unarchivedObject(*written).get());
        requireStableRoundTrip("An archive", bytesOf(written.get()), bytesOf(again.get()));
    });
    return 0;
}
