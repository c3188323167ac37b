/*
 * Packs a sorted list of 64-bit keys into one array of 32-bit words and rebuilds each key on
 * access. The indexing operator is the single place that decodes the two layouts; front, back and
 * the iterators go through it. An iterator holds the address of its container and a position, so
 * the container must stay where it is while the iterator is in use.
 */
#pragma once

#include <QtGlobal>

#include <compare>
#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

namespace CalendarStore {

// The sorted occurrence keys of a series, as the index and the records read them: 4 bytes
// each, from the first one, when they span less than 136 years (nearly always), else 8. The
// store keeps one per repeating series, for hundreds of thousands of occurrences.
class OccurrenceKeys
{
public:
    // Reads the keys by value.
    class const_iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = qint64;
        using difference_type = std::ptrdiff_t;
        using reference = qint64;
        using pointer = void;

        const_iterator() = default;
        qint64 operator*() const { return (*m_keys)[m_at]; }
        qint64 operator[](difference_type n) const { return (*m_keys)[std::size_t(m_at + n)]; }
        const_iterator& operator++()
        {
            ++m_at;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_at;
            return before;
        }
        const_iterator& operator--()
        {
            --m_at;
            return *this;
        }
        const_iterator operator--(int)
        {
            const_iterator before = *this;
            --m_at;
            return before;
        }
        const_iterator& operator+=(difference_type n)
        {
            // Signed arithmetic lets n be negative, which operator-= relies on.
            m_at = std::size_t(difference_type(m_at) + n);
            return *this;
        }
        const_iterator& operator-=(difference_type n) { return *this += -n; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b)
        {
            return difference_type(a.m_at) - difference_type(b.m_at);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b)
        {
            // Only positions are compared, so both iterators must come from the same container.
            return a.m_at == b.m_at;
        }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b)
        {
            return a.m_at <=> b.m_at;
        }

    private:
        friend class OccurrenceKeys;
        const_iterator(const OccurrenceKeys* keys, std::size_t at)
            : m_keys(keys)
            , m_at(at)
        {
        }
        const OccurrenceKeys* m_keys = nullptr;
        std::size_t m_at = 0;
    };

    OccurrenceKeys() = default;
    // From sorted keys.
    OccurrenceKeys(const std::vector<qint64>& keys);
    // Declared because the array's unique_ptr cannot be copied by default.
    OccurrenceKeys(const OccurrenceKeys& other);
    OccurrenceKeys(OccurrenceKeys&& other) noexcept = default;
    OccurrenceKeys& operator=(const OccurrenceKeys& other);
    OccurrenceKeys& operator=(OccurrenceKeys&& other) noexcept = default;

    bool empty() const { return m_size == 0; }
    std::size_t size() const { return m_size; }
    // Needs i below size(); nothing checks it. Narrow words {0, 1000, 0, 3600} hold the keys 1000
    // and 4600: index 1 gives 1000 + w[3].
    qint64 operator[](std::size_t i) const
    {
        const quint32* w = m_words.get();
        return m_wide ? joined(w[2 * i], w[2 * i + 1]) : joined(w[0], w[1]) + w[2 + i];
    }
    qint64 front() const { return (*this)[0]; }
    // Not for an empty list: m_size - 1 would wrap round to the largest quint32.
    qint64 back() const { return (*this)[m_size - 1]; }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_size); }

    friend bool operator==(const OccurrenceKeys& a, const OccurrenceKeys& b);

private:
    static qint64 joined(quint32 high, quint32 low)
    {
        // Widened before the shift, as a 32-bit value cannot be shifted by 32. Negative keys
        // survive: two words of 0xffffffff give -1.
        return qint64((quint64(high) << 32) | quint64(low));
    }
    // Three keys take 5 words narrow and 6 wide; an empty list takes none, not even the two for a
    // first key.
    std::size_t wordCount() const { return m_size == 0 ? 0 : m_wide ? 2 * m_size : 2 + m_size; }

    // Narrow: the first key in two words, then each key's distance from it; wide: each key in
    // two words.
    std::unique_ptr<quint32[]> m_words;
    quint32 m_size = 0;
    // Decides how m_words is read, so the two must change together.
    bool m_wide = false;
};

} // namespace CalendarStore
