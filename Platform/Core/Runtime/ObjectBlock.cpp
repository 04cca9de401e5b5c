#include "Platform/Core/Runtime/ObjectBlock.h"

#include <new>

ObjectBlock::ObjectBlock(size_t bytes)
{
    char* block = static_cast<char*>(::operator new(sizeof(Header) + bytes));
    header_ = new (block) Header {MakerHold};
    next_ = block + sizeof(Header);
    end_ = next_ + bytes;
}

ObjectBlock::~ObjectBlock()
{
    const uint32_t hold = MakerHold - joined_;
    if (__atomic_fetch_sub(&header_->holders, hold, __ATOMIC_ACQ_REL) == hold)
        ::operator delete(header_);
}

// Each object lies right after a pointer to the block's header, which finds the block again when
// the object goes.
void* ObjectBlock::room(size_t size, size_t alignment) noexcept
{
    const auto linkEnd = reinterpret_cast<uintptr_t>(next_ + sizeof(Header*));
    char* object = reinterpret_cast<char*>((linkEnd + alignment - 1) & ~(uintptr_t(alignment) - 1));
    if (object > end_ || static_cast<size_t>(end_ - object) < roundedUp(size))
        return nullptr;
    reinterpret_cast<Header**>(object)[-1] = header_;
    next_ = object + roundedUp(size);
    return object;
}

void ObjectBlock::join(const Object& made) noexcept
{
    const_cast<Object&>(made).inBlock_ = true;
    ++joined_;
}

void ObjectBlock::release(Header* header) noexcept
{
    if (__atomic_fetch_sub(&header->holders, 1, __ATOMIC_ACQ_REL) == 1)
        ::operator delete(header);
}

// The room roomFor gave starts the whole object, wherever its Object part lies.
ObjectBlock::Header* ObjectBlock::headerOf(const Object& object) noexcept
{
    return static_cast<Header* const*>(dynamic_cast<const void*>(&object))[-1];
}

void ObjectBlock::releaseHeldBy(const Object& holder, Ref<Object>* references, size_t count) noexcept
{
    Header* own = holder.inBlock_ ? headerOf(holder) : nullptr;
    uint32_t gone = 0;
    for (size_t index = 0; index < count; ++index) {
        const Object* object = references[index].leak();
        if (!object)
            continue;
        if (!own || !object->inBlock_ || headerOf(*object) != own) {
            object->release();
        } else if (object->releasedLast()) {
            const_cast<Object*>(object)->~Object();
            ++gone;
        }
    }
    // The holder still counts on the block: this cannot be its last count.
    if (gone)
        __atomic_fetch_sub(&own->holders, gone, __ATOMIC_ACQ_REL);
}

void Object::leaveBlock() const noexcept
{
    ObjectBlock::Header* header = ObjectBlock::headerOf(*this);
    const_cast<Object*>(this)->~Object();
    ObjectBlock::release(header);
}
