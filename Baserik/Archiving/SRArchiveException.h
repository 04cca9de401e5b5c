#pragma once

#include "Platform/Core/Runtime/Exception.h"

// Raised for an archive whose parts contradict each other (lengths beyond the data, texts that are
// not the expected property lists, entries naming unknown class indexes, nesting beyond the
// limit) and for an object graph too deep or too large to archive.
DECLARE_EXCEPTION(SRArchiveException);
