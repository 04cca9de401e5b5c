#pragma once

class SRProtocol;

// The operations of the blob (file) service that the system calls. File identifiers and the
// counters' numbers cross as numbers, contents as data; a
// counter's hint is a number or a text (nil: the plain series).
const SRProtocol& blobServiceProtocol();

// The TCP port of the blob service unless the setting BlobService_PORT names another.
inline constexpr int BlobServiceDefaultPort = 47002;
