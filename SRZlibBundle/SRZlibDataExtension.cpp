// Compression of data with zlib, added to data objects when the bundle is loaded. The format is a
// zlib stream (RFC 1950).

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Sockets/SRSocketSettings.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"

#include <algorithm>
#include <climits>
#include <vector>
#include <zlib.h>

namespace {

constexpr size_t OutputPieceLength = 64 * 1024;

Ref<Data> deflatedData(Data& self)
{
    uLongf length = compressBound(self.length());
    std::vector<uint8_t> compressed(length);
    if (compress2(compressed.data(), &length, self.bytes(), self.length(), Z_DEFAULT_COMPRESSION) != Z_OK)
        return nullptr;
    compressed.resize(length);
    return Data::withBytes(std::move(compressed));
}

// nil for input that is no complete zlib stream (also with bytes behind it) and for output longer
// than the maximum message length, which stops a small stream from inflating without bound.
Ref<Data> inflatedData(Data& self)
{
    const size_t limit = SRSocketSettings::maximumMessageLength();
    z_stream stream {};
    if (inflateInit(&stream) != Z_OK)
        return nullptr;
    std::vector<uint8_t> inflated;
    std::vector<uint8_t> piece(OutputPieceLength);
    size_t consumed = 0;
    int status = Z_OK;
    while (status == Z_OK) {
        if (stream.avail_in == 0) {
            size_t left = self.length() - consumed;
            stream.next_in = const_cast<Bytef*>(self.bytes() + consumed);
            stream.avail_in = static_cast<uInt>(std::min<size_t>(left, UINT_MAX));
            consumed += stream.avail_in;
        }
        stream.next_out = piece.data();
        stream.avail_out = static_cast<uInt>(piece.size());
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END)
            break;
        size_t produced = piece.size() - stream.avail_out;
        if (inflated.size() + produced > limit) {
            SRLog("unzippedData: the data inflates to more than %lu bytes", limit);
            status = Z_MEM_ERROR;
            break;
        }
        inflated.insert(inflated.end(), piece.begin(), piece.begin() + static_cast<long>(produced));
    }
    bool complete = status == Z_STREAM_END && stream.avail_in == 0 && consumed == self.length();
    inflateEnd(&stream);
    if (!complete)
        return nullptr;
    return Data::withBytes(std::move(inflated));
}

} // namespace

DEFINE_CATEGORY(Data, SRZlibBundle,
    c.method("zippedData", &deflatedData);
    c.method("unzippedData", &inflatedData););
