#pragma once

#include "Platform/CalendarStore/EKStoreData_p.h"
#include "Platform/CalendarStore/ICalendarItem_p.h"

#include <QHash>

#include <array>
#include <map>
#include <memory>
#include <set>
#include <vector>

// The occurrence index of one collection: every event, override and expanded occurrence of its
// series, found by time. A window query costs the entries it returns and a few map lookups,
// not the collection; a changed file takes out and puts in only its own entries.
namespace CalendarStore {

// One indexed item. Keys are those of ParsedEvent: epoch seconds, or wall seconds for dates
// and floating times (each kind has an index of its own).
struct IndexEntry
{
    qint64 start = 0;
    qint64 end = 0;
    quint32 slot = 0;
    // kMasterOccurrence: an occurrence of the master at start; kSingle: the master of a series
    // that does not repeat; otherwise the index of an override.
    qint32 item = 0;

    static constexpr qint32 kMasterOccurrence = -1;
    static constexpr qint32 kSingle = -2;
};

// An event handed out for an indexed entry, kept to be handed out again: with the stamp of the
// last query that took it.
struct MadeEvent
{
    EKEventConstPtr event;
    quint64 stamp = 0;
};

// Entries of one key space, in tiers by length: a tier holds entries no longer than its
// width, in buckets of that width by start, so that a window looks back one width for the
// entries that start before it and reach into it. Entries longer than the widest tier (over
// eleven years), or ending before they start, are kept in a list of their own.
//
// A bucket keeps its entries in 16 bytes each, as their start within the bucket and their
// length (both below the tier's width), where an IndexEntry takes 24: a store holds hundreds
// of thousands.
//
// The events kept for entries sit beside them in their bucket: a query finds the one of each
// entry it walks without a search, and an entry taken out takes its kept event with it.
class IntervalIndex
{
public:
    // The events kept for the entries of a bucket, as a walk hands it out with each entry.
    struct Bucket
    {
        // Empty while none of the bucket's entries has an event kept, else one per entry.
        std::vector<MadeEvent> made;
        std::size_t held = 0; // the kept events among made
    };

    void insert(const IndexEntry& entry);
    // Entries of one length by ascending start, as an expansion gives them.
    void insertRun(const std::vector<IndexEntry>& entries);
    void remove(quint32 slot, qint64 start, qint64 end, qint32 item);
    // Lets the kept event of an entry go, if it has one.
    void forgetMade(quint32 slot, qint64 start, qint64 end, qint32 item);
    // Calls f(const IndexEntry&) for each entry overlapping [lo, hi); an entry of no length
    // overlaps when it starts inside.
    template <typename F> void forEachOverlapping(qint64 lo, qint64 hi, F&& f) const;
    // The same with the entry's bucket and place in it: f(const IndexEntry&, Bucket&, place).
    // Both stand until the index changes; the entry is made for the call.
    template <typename F> void forEachOverlappingIn(qint64 lo, qint64 hi, F&& f);
    std::size_t size() const { return m_size; } // entries held

    // The event kept for the entry at place of the bucket, or null; one found takes the stamp.
    static const EKEventConstPtr* madeAt(Bucket& bucket, std::size_t place, quint64 stamp)
    {
        if (bucket.made.empty())
            return nullptr;
        MadeEvent& made = bucket.made[place];
        if (!made.event)
            return nullptr;
        made.stamp = stamp;
        return &made.event;
    }
    void keepMade(Bucket& bucket, std::size_t place, EKEventConstPtr event, quint64 stamp);
    // Drops the kept events whose stamp is older than keepStamp (0: every one).
    void dropMade(quint64 keepStamp = 0);
    std::size_t madeCount() const { return m_made; }

    static bool overlaps(qint64 start, qint64 end, qint64 lo, qint64 hi)
    {
        return start < hi && (end > lo || (end == start && start >= lo));
    }

private:
    // The narrowest tier is a day wide. Narrower buckets would make finding one file's
    // entries cheaper, but a window's walk would go from one small bucket to the next in memory.
    static constexpr int kTiers = 5;
    static constexpr qint64 widthOf(int tier)
    {
        qint64 width = 86400;
        for (int i = 0; i < tier; ++i)
            width *= 8;
        return width;
    }
    static int tierOf(qint64 length);
    static qint64 bucketOf(qint64 key, qint64 width)
    {
        return key >= 0 ? key / width : -((-key + width - 1) / width);
    }
    // An entry of a tier's bucket: its start from the bucket's first key, and its length.
    struct TierEntry
    {
        quint32 offset = 0;
        quint32 length = 0;
        quint32 slot = 0;
        qint32 item = 0;
    };
    static_assert(sizeof(TierEntry) == 16);
    struct TierBucket : Bucket
    {
        std::vector<TierEntry> entries;
    };
    struct LongestBucket : Bucket
    {
        std::vector<IndexEntry> entries;
    };
    using Buckets = std::map<qint64, TierBucket>;
    // Room for one more entry: a bucket grows by a quarter, not twice its size, as most take
    // an entry or two at a time (a day of a series) and stay as they are then.
    template <typename Entry> static void makeRoom(std::vector<Entry>& entries);
    // The bucket that holds the entries of this start and end (null when there is none), with
    // its tier and first key; the list of the longest is tier kTiers.
    struct Found
    {
        int tier = kTiers;
        Bucket* bucket = nullptr;
        qint64 base = 0;
    };
    Found bucketFor(qint64 start, qint64 end);
    // The place of an entry in the bucket found for it, or -1.
    qsizetype placeOf(
        const Found& found, quint32 slot, qint64 start, qint64 end, qint32 item) const;
    std::size_t entryCount(const Bucket& bucket) const
    {
        return &bucket == &m_longest ? m_longest.entries.size()
                                     : static_cast<const TierBucket&>(bucket).entries.size();
    }
    void dropMadeIn(Bucket& bucket, quint64 keepStamp);
    template <typename F>
    static void walkTier(TierBucket& bucket, qint64 base, qint64 lo, qint64 hi, F& f);
    template <typename F> void walkLongest(qint64 lo, qint64 hi, F& f);

    std::array<Buckets, kTiers> m_tiers;
    // The buckets of each tier by number as well: taking a file's entries out finds each of
    // their buckets at once, where the map would walk down its tree.
    std::array<QHash<qint64, TierBucket*>, kTiers> m_byNumber;
    LongestBucket m_longest;
    std::size_t m_size = 0;
    std::size_t m_made = 0;
};

// The walk of one bucket is a function of its own, with f and what it calls made part of it
// (flatten): a compiler left to itself calls f for each entry found, which costs a warm query
// a fifth of its time.
template <typename F>
Q_NEVER_INLINE __attribute__((flatten)) void IntervalIndex::walkTier(
    TierBucket& bucket, qint64 base, qint64 lo, qint64 hi, F& f)
{
    const TierEntry* entries = bucket.entries.data();
    const std::size_t count = bucket.entries.size();
    for (std::size_t i = 0; i < count; ++i) {
        const qint64 start = base + entries[i].offset;
        const qint64 end = start + entries[i].length;
        if (overlaps(start, end, lo, hi))
            f(IndexEntry { start, end, entries[i].slot, entries[i].item }, bucket, i);
    }
}

template <typename F>
Q_NEVER_INLINE __attribute__((flatten)) void IntervalIndex::walkLongest(qint64 lo, qint64 hi, F& f)
{
    const IndexEntry* entries = m_longest.entries.data();
    const std::size_t count = m_longest.entries.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (overlaps(entries[i].start, entries[i].end, lo, hi))
            f(entries[i], m_longest, i);
    }
}

template <typename F> void IntervalIndex::forEachOverlappingIn(qint64 lo, qint64 hi, F&& f)
{
    for (int tier = 0; tier < kTiers; ++tier) {
        Buckets& buckets = m_tiers[std::size_t(tier)];
        if (buckets.empty())
            continue;
        const qint64 width = widthOf(tier);
        const qint64 last = bucketOf(hi - 1, width);
        for (auto it = buckets.lower_bound(bucketOf(lo - width, width));
             it != buckets.end() && it->first <= last; ++it)
            walkTier(it->second, it->first * width, lo, hi, f);
    }
    if (!m_longest.entries.empty())
        walkLongest(lo, hi, f);
}

template <typename F> void IntervalIndex::forEachOverlapping(qint64 lo, qint64 hi, F&& f) const
{
    // Walks without changing anything.
    const_cast<IntervalIndex*>(this)->forEachOverlappingIn(
        lo, hi, [&f](const IndexEntry& entry, Bucket&, std::size_t) { f(entry); });
}

// A series the index holds, with the file it came from. The occurrences of its master in the
// index are series->occurrences: whoever expands an indexed series tells the index
// (CollectionIndex::expanded), so that they are kept once.
struct IndexSlot
{
    const void* file = nullptr; // the store's record of the file
    std::shared_ptr<Series> series; // null: a free slot
};

class CollectionIndex
{
public:
    // Makes the index hold exactly these series (of the collection's files, in its order).
    void sync(const std::vector<std::pair<const void*, std::shared_ptr<Series>>>& series);

    // One series of a file in place of another: only their own entries and kept events are
    // taken out and put in. The slot of the new one.
    quint32 replace(const Series* old, const void* file, const std::shared_ptr<Series>& series);
    // Takes out a series the index holds, with its entries and kept events.
    void remove(const Series* series);

    // The slots of repeating series in the space whose occurrences below hi are not all
    // indexed yet.
    void needingExpansion(bool wall, qint64 hi, std::vector<quint32>& out) const;
    // After the slot's series was expanded further: before is what its occurrences were, and
    // what the index held of it; the new ones go in, those no longer there go out.
    void expanded(quint32 slot, const OccurrenceKeys& before);
    // The same for a series expanded where it stands, when the index holds it as a repeating
    // one and its occurrences changed.
    void expandedInPlace(const Series& series, const OccurrenceKeys& before);

    const IntervalIndex& space(bool wall) const { return wall ? m_wall : m_epoch; }
    IntervalIndex& space(bool wall) { return wall ? m_wall : m_epoch; }
    IndexSlot& slot(quint32 index) { return m_slots[index]; }
    const IndexSlot& slot(quint32 index) const { return m_slots[index]; }
    // The slot of a series the index holds, or -1.
    qint64 slotOf(const Series* series) const
    {
        const qint32 at = series->indexSlot;
        return at >= 0 && std::size_t(at) < m_slots.size()
                && m_slots[std::size_t(at)].series.get() == series
            ? at
            : -1;
    }

    // Counts an occurrence of the slot given to the query of this stamp; false past
    // kMaxOccurrencesPerQuery. Kept apart from the slots, so that a query's counts stay close.
    bool give(quint32 slot, quint64 stamp)
    {
        // A series with no more occurrences indexed than that gives them all.
        if (m_largeSlots == 0)
            return true;
        // Made at the first count: most stores have no such series.
        if (slot >= m_given.size())
            m_given.resize(m_slots.size());
        Given& given = m_given[slot];
        if (given.stamp != stamp) {
            given.stamp = stamp;
            given.count = 0;
        }
        return ++given.count <= kMaxOccurrencesPerQuery;
    }

    // Drops the kept events whose stamp is older than keepStamp (0: every one).
    void dropMade(quint64 keepStamp = 0)
    {
        m_epoch.dropMade(keepStamp);
        m_wall.dropMade(keepStamp);
    }
    std::size_t madeCount() const { return m_epoch.madeCount() + m_wall.madeCount(); }

private:
    quint32 add(const void* file, const std::shared_ptr<Series>& series);
    void drop(quint32 slot);
    template <typename Keys> void insertOccurrences(quint32 slot, const Keys& keys);
    void queue(quint32 slot);
    void unqueue(quint32 slot);
    // Calls f(space, start, end, item) for each entry of the slot in the index.
    template <typename F> void forEachEntryOf(quint32 slot, F&& f);

    IntervalIndex m_epoch;
    IntervalIndex m_wall;
    std::vector<IndexSlot> m_slots;
    std::vector<quint32> m_free;
    // Repeating series not expanded to the end, by the key up to which they are indexed.
    std::set<std::pair<qint64, quint32>> m_pendingEpoch;
    std::set<std::pair<qint64, quint32>> m_pendingWall;
    struct Given
    {
        quint64 stamp = 0;
        int count = 0;
    };
    std::vector<Given> m_given; // per slot, once a slot is large
    // The place of each series waiting for expansion among them.
    QHash<quint32, qint64> m_pendingKeys;
    // Slots with more occurrences indexed than a query takes of one series.
    std::size_t m_largeSlots = 0;
    // Counts the slots whose occurrences in the index went from before to after.
    void countLarge(std::size_t before, std::size_t after);
};

} // namespace CalendarStore
