// NodeList: a shape's list of node pointers (its vertices, border nodes and
// connection points). Most shapes have four of each, so up to four pointers
// are held inside the list itself and only a longer list takes a block of its
// own; a large diagram saves a block and its header three times per shape.
// The interface is the part of std::vector the model uses.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <vector>

template <class T>
class NodeList {
public:
    using value_type = T*;
    using size_type = std::size_t;
    using iterator = T**;
    using const_iterator = T* const*;
    using reference = T*&;
    using const_reference = T* const&;

    NodeList() noexcept = default;
    NodeList(std::initializer_list<T*> items)
    {
        reserve(items.size());
        for (T* item : items) push_back(item);
    }
    NodeList(const NodeList& other)
    {
        reserve(other.size());
        for (T* item : other) push_back(item);
    }
    NodeList(NodeList&& other) noexcept { take(other); }
    NodeList& operator=(const NodeList& other)
    {
        if (this != &other) {
            clear();
            reserve(other.size());
            for (T* item : other) push_back(item);
        }
        return *this;
    }
    NodeList& operator=(NodeList&& other) noexcept
    {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    ~NodeList() { release(); }

    size_type size() const noexcept { return mSize; }
    bool empty() const noexcept { return mSize == 0; }
    size_type capacity() const noexcept { return mCapacity; }

    T** data() noexcept { return onHeap() ? mHeap : mInline; }
    T* const* data() const noexcept { return onHeap() ? mHeap : mInline; }
    iterator begin() noexcept { return data(); }
    iterator end() noexcept { return data() + mSize; }
    const_iterator begin() const noexcept { return data(); }
    const_iterator end() const noexcept { return data() + mSize; }

    T*& operator[](size_type i) noexcept { return data()[i]; }
    T* const& operator[](size_type i) const noexcept { return data()[i]; }
    T*& at(size_type i)
    {
        if (i >= mSize) throw std::out_of_range("NodeList::at");
        return data()[i];
    }
    T* const& at(size_type i) const
    {
        if (i >= mSize) throw std::out_of_range("NodeList::at");
        return data()[i];
    }
    T*& front() noexcept { return data()[0]; }
    T*& back() noexcept { return data()[mSize - 1]; }
    T* const& front() const noexcept { return data()[0]; }
    T* const& back() const noexcept { return data()[mSize - 1]; }

    void push_back(T* item)
    {
        if (mSize == mCapacity) reserve(mCapacity * 2);
        data()[mSize++] = item;
    }
    void pop_back() noexcept { --mSize; }
    iterator erase(const_iterator position)
    {
        T** items = data();
        const size_type index = static_cast<size_type>(position - items);
        std::copy(items + index + 1, items + mSize, items + index);
        --mSize;
        return items + index;
    }
    iterator insert(const_iterator position, T* item)
    {
        const size_type index = static_cast<size_type>(position - data());
        push_back(item);
        T** items = data();
        std::rotate(items + index, items + mSize - 1, items + mSize);
        return items + index;
    }
    // Empties the list; a block of its own is kept for the next items.
    void clear() noexcept { mSize = 0; }
    void reserve(size_type wanted)
    {
        if (wanted <= mCapacity) return;
        T** block = new T*[wanted];
        std::copy(begin(), end(), block);
        if (onHeap()) delete[] mHeap;
        mHeap = block;
        mCapacity = static_cast<std::uint32_t>(wanted);
    }

    std::vector<T*> toVector() const { return std::vector<T*>(begin(), end()); }

    friend bool operator==(const NodeList& a, const NodeList& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    static constexpr std::uint32_t kInline = 4;

    bool onHeap() const noexcept { return mCapacity > kInline; }
    void release() noexcept
    {
        if (onHeap()) delete[] mHeap;
        mSize = 0;
        mCapacity = kInline;
    }
    // Takes over other's items and leaves it empty.
    void take(NodeList& other) noexcept
    {
        mSize = other.mSize;
        mCapacity = other.mCapacity;
        if (other.onHeap())
            mHeap = other.mHeap;
        else
            std::copy(other.mInline, other.mInline + other.mSize, mInline);
        other.mSize = 0;
        other.mCapacity = kInline;
    }

    // The items: in place while the capacity is kInline, else in mHeap.
    union {
        T* mInline[kInline];
        T** mHeap;
    };
    std::uint32_t mSize = 0;
    std::uint32_t mCapacity = kInline;
};
