#pragma once

#include "Platform/Core/Values/Data.h"

// Compression of data comes from the optional bundle "SRZlibBundle". Once it is loaded, data
// objects answer the selectors "zippedData" and "unzippedData"; the functions below call them by
// name, since their code lives in the bundle. Both ends of a connection use the same bundle.

// YES when data objects answer "zippedData".
bool dataCanCompress();
// Loads "SRZlibBundle" from the bundle folders unless data objects can compress already; answers
// dataCanCompress(). Loading registers selectors, so call it on the main thread.
bool loadCompressionBundle();
// The compressed bytes; nil when data objects cannot compress.
Ref<Data> zippedData(const Data& self);
// The uncompressed bytes; nil for damaged input, for more than the maximum message
// length of output, or when data objects cannot decompress.
Ref<Data> unzippedData(const Data& self);
