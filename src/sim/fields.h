// A struct's fields as one list of member pointers, and the check that the
// list names every field of the struct exactly once. Whatever walks a
// struct through such a list (the digest) then reaches each field, and a
// field added to the struct does not build until the list names it.
#pragma once

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

namespace fields {

namespace detail {
// Stands for any one field in a trial brace-initialisation.
struct AnyField {
    template <class T>
    operator T() const;  // NOLINT(google-explicit-constructor): only ever named, never called
};

template <class T, class... A>
constexpr auto Initialises(int) -> decltype(T{std::declval<A>()...}, true)
{
    return true;
}
template <class T, class... A>
constexpr bool Initialises(...)
{
    return false;
}
template <class T, size_t... I>
constexpr bool InitialisesWith(std::index_sequence<I...>)
{
    return Initialises<T, decltype((void)I, AnyField{})...>(0);
}

template <class A, class B>
constexpr bool SameEntry(A a, B b)
{
    if constexpr (std::is_same_v<A, B> && std::is_member_object_pointer_v<A>)
        return a == b;
    else
        return false;
}
template <class Entry, class... E>
constexpr int Occurrences(Entry entry, const std::tuple<E...>& list)
{
    return std::apply(
        [&](auto... e) {
            const bool same[] = {false, SameEntry(entry, e)...};
            int count = 0;
            for (bool one : same)
                count += one;
            return count;
        },
        list);
}
}  // namespace detail

// How many fields the aggregate T has: the most values it can be
// brace-initialised from.
template <class T, size_t N = 0>
constexpr size_t Count()
{
    if constexpr (!detail::InitialisesWith<T>(std::make_index_sequence<N + 1>()))
        return N;
    else
        return Count<T, N + 1>();
}

// True when the member pointers in `list` are T's fields, each once. Other
// entries (marks between the fields) are passed over.
template <class T, class... E>
constexpr bool NamesEveryFieldOnce(const std::tuple<E...>& list)
{
    const bool isField[] = {false, std::is_member_object_pointer_v<E>...};
    size_t named = 0;
    for (bool field : isField)
        named += field;
    const bool once = std::apply(
        [&](auto... e) {
            const bool each[] = {
                true, (!std::is_member_object_pointer_v<decltype(e)> || detail::Occurrences(e, list) == 1)...};
            for (bool ok : each)
                if (!ok)
                    return false;
            return true;
        },
        list);
    return named == Count<T>() && once;
}

// Calls visit(object.*field) for each field of `list` in its order, and
// visit(mark) for each other entry.
template <class T, class Visit, class... E>
void ForEach(const std::tuple<E...>& list, const T& object, Visit&& visit)
{
    std::apply(
        [&](auto... e) {
            auto one = [&](auto entry) {
                if constexpr (std::is_member_object_pointer_v<decltype(entry)>)
                    visit(object.*entry);
                else
                    visit(entry);
            };
            const int inOrder[] = {0, (one(e), 0)...};
            (void)inOrder;
        },
        list);
}

}  // namespace fields
