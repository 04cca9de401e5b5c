#pragma once

#include "Platform/Core/Runtime/Object.h"

#include <cstddef>
#include <cstdint>

// One allocation for objects that are made together and mostly go together, such as the values of
// a fetched row. Each object is counted as usual and destroyed when its last reference goes; the
// block's memory is freed when all of its objects and its maker are gone. An object kept longer
// than its neighbours keeps the block's memory, nothing else.
class ObjectBlock {
public:
    // Room for objects taking up to `bytes` in all (bytesFor each).
    explicit ObjectBlock(size_t bytes);
    ~ObjectBlock();
    ObjectBlock(const ObjectBlock&) = delete;
    ObjectBlock& operator=(const ObjectBlock&) = delete;

    // What an object of type T with `extra` bytes after it takes of the block at most.
    template <class T>
    static constexpr size_t bytesFor(size_t extra = 0) noexcept
    {
        return sizeof(Header*) + (alignof(T) > alignof(Header*) ? alignof(T) - alignof(Header*) : 0) + sizeof(T) + roundedUp(extra);
    }
    // Bytes still free.
    size_t freeBytes() const noexcept { return static_cast<size_t>(end_ - next_); }

    // Room for a T with `extra` bytes after it, for the T's own factory to make it in; nullptr
    // when the block is full (the factory then makes it with new).
    template <class T>
    void* roomFor(size_t extra = 0) noexcept
    {
        return room(sizeof(T) + extra, alignof(T));
    }
    // Lets go of the references an object holds in its own block's room (a row's values), the
    // deaths of the objects of that block counted on it at once rather than one by one.
    static void releaseHeldBy(const Object& holder, Ref<Object>* references, size_t count) noexcept;
    // The first reference to an object just made in the room roomFor gave.
    template <class T>
    Ref<T> adopt(T* made) noexcept
    {
        join(*made);
        return ::adopt(made);
    }

private:
    friend class Object;
    // The count of the block's live objects. While the maker holds the block, it holds MakerHold
    // less the objects made so far, so that objects join without an atomic operation each.
    struct alignas(16) Header {
        uint32_t holders;
    };
    static constexpr uint32_t MakerHold = 0x80000000u;

    static constexpr size_t roundedUp(size_t bytes) noexcept { return (bytes + alignof(Header*) - 1) & ~(alignof(Header*) - 1); }
    void* room(size_t size, size_t alignment) noexcept;
    void join(const Object& made) noexcept;
    static void release(Header* header) noexcept;
    static Header* headerOf(const Object& object) noexcept;

    Header* header_;
    uint32_t joined_ = 0;
    char* next_;
    char* end_;
};
