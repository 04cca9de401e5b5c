#pragma once

// The opened items of a form container view, for its own source files: each item with its
// private folder, the file as last written or read back, and its change-check timer. Items are
// told apart by identity, not by value.

#include "Quarivo/FormViews/FormContainerView.h"

#include "Platform/Core/Files/FileWrapper.h"
#include "Platform/Core/RunLoop/Timer.h"

#include <vector>

struct FormContainerView::OpenedItems {
    struct Entry {
        Ref<Object> item;
        Ref<String> folder;
        // Set once the item's file is on disk.
        Ref<FileWrapper> wrapper;
        Ref<Timer> timer;
        // Opened without the object's lock: the copy is read-only and not watched.
        bool readOnly = false;
    };

    Entry* find(const Object* item)
    {
        for (Entry& entry : entries)
            if (entry.item.get() == item)
                return &entry;
        return nullptr;
    }

    std::vector<Entry> entries;
};
