#include "Object.h"

#include <cstring>
#include <new>

#include "ObjectHeap.h"

Object::Object(long id) : mId(id) {}

// Under AddressSanitizer the objects come from the general allocator, so that
// the sanitizer still sees every overrun, use after free and leak of a
// diagram object; the heap itself has its own tests there.
#if defined(__SANITIZE_ADDRESS__)
void* Object::operator new(std::size_t size)
{
    return ::operator new(size);
}

void Object::operator delete(void* block, std::size_t) noexcept
{
    ::operator delete(block);
}
#else
void* Object::operator new(std::size_t size)
{
    return ObjectHeap::allocate(size);
}

void Object::operator delete(void* block, std::size_t size) noexcept
{
    ObjectHeap::release(block, size);
}
#endif

void Object::drawSelectionPreview(cairo_t*, int, int, int) {}

void Object::setName(const char* name)
{
    mName = name ? name : "";
    for (char& c : mName) {
        if (c == '\n' || c == '\r' || c == ' ')
            c = '_';
    }
}

namespace {

char gEmptyCaption[1] = {'\0'};

}  // namespace

char* CopyCaptionText(const char* text)
{
    if (text == nullptr || text[0] == '\0') return gEmptyCaption;
    const std::size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

void FreeCaptionText(char* text) noexcept
{
    if (text != gEmptyCaption) delete[] text;
}
