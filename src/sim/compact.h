// Stable removal in place from the entity lists.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

// One stable pass in place: looks at every element once, in order, calls
// drop(element) on it, and moves the survivors down over the dropped ones.
// drop may act on an element before it is overwritten. Keeps the storage.
template <class T, class Drop>
void compact_in_place(std::vector<T>& items, Drop&& drop)
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (drop(items[i])) continue;
        if (kept != i) items[kept] = std::move(items[i]);
        ++kept;
    }
    items.resize(kept);
}
