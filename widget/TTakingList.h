// TTakingList: entries taken one at a time by passes over one list, for a
// GUI thread that calls out to code of the application's while it takes
// them (a repaint's time source, a request's callback). Such code may run an
// event loop in which another pass starts: every pass reads on from the same
// index, so an inner pass goes on where the outer one stopped and the outer
// then finds the rest taken. An entry that goes meanwhile is blanked out of
// what is still to be read. Owning thread only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace LumitraHost {

template <typename T>
class TTakingList
{
public:
    // Room for N entries, so that appending them allocates nothing.
    void Reserve(std::size_t N) { FItems.reserve(N); }
    template <typename TIter>
    void Append(TIter First, TIter Last)
    {
        FItems.insert(FItems.end(), First, Last);
    }
    void Blank(T *Item)
    {
        std::replace(FItems.begin() + std::ptrdiff_t(FRead), FItems.end(), Item, static_cast<T *>(nullptr));
    }
    // Entries not yet taken.
    std::size_t Left() const { return FItems.size() - FRead; }
    // Calls Each with every entry not yet taken nor blanked, including those
    // appended meanwhile; the list is empty afterwards.
    template <typename TEach>
    void Take(TEach &&Each)
    {
        while (FRead < FItems.size()) {
            if (T *Item = FItems[FRead++])
                Each(Item);
        }
        FItems.clear();
        FRead = 0;
    }

private:
    std::vector<T *> FItems;
    std::size_t FRead = 0;
};

} // namespace LumitraHost
