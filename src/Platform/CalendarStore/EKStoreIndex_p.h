#pragma once

#include "Platform/CalendarStore/EKStoreData_p.h"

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

// Entries of one key space, in tiers by length: a tier holds entries no longer than its
// width, in buckets of that width by start, so that a window looks back one width for the
// entries that start before it and reach into it. Entries longer than the widest tier (over
// eleven years) are kept in a list of their own.
class IntervalIndex
{
public:
    void insert(const IndexEntry& entry);
    // Entries of one length by ascending start, as an expansion gives them.
    void insertRun(const std::vector<IndexEntry>& entries);
    void remove(quint32 slot, qint64 start, qint64 end, qint32 item);
    // Calls f(const IndexEntry&) for each entry overlapping [lo, hi); an entry of no length
    // overlaps when it starts inside.
    template <typename F> void forEachOverlapping(qint64 lo, qint64 hi, F&& f) const;
    std::size_t size() const { return m_size; } // entries held

    static bool overlaps(qint64 start, qint64 end, qint64 lo, qint64 hi)
    {
        return start < hi && (end > lo || (end == start && start >= lo));
    }

private:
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

    using Buckets = std::map<qint64, std::vector<IndexEntry>>;
    std::array<Buckets, kTiers> m_tiers;
    std::vector<IndexEntry> m_longest;
    std::size_t m_size = 0;
};

template <typename F> void IntervalIndex::forEachOverlapping(qint64 lo, qint64 hi, F&& f) const
{
    for (int tier = 0; tier < kTiers; ++tier) {
        const Buckets& buckets = m_tiers[std::size_t(tier)];
        if (buckets.empty())
            continue;
        const qint64 width = widthOf(tier);
        const qint64 last = bucketOf(hi - 1, width);
        for (auto it = buckets.lower_bound(bucketOf(lo - width, width));
             it != buckets.end() && it->first <= last; ++it) {
            for (const IndexEntry& entry : it->second) {
                if (overlaps(entry.start, entry.end, lo, hi))
                    f(entry);
            }
        }
    }
    for (const IndexEntry& entry : m_longest) {
        if (overlaps(entry.start, entry.end, lo, hi))
            f(entry);
    }
}

// An event handed out for an indexed item, kept to be handed out again: with the stamp of the
// last query that took it.
struct MadeEvent
{
    EKEventConstPtr event;
    quint64 stamp = 0;
};

// The events made for the items of a series: the master's occurrences by start key; the items
// by place (0: a master that does not repeat, 1 + i: override i).
struct MadeEvents
{
    QHash<qint64, MadeEvent> occurrences;
    std::vector<MadeEvent> items;
    std::size_t count = 0;
};

// A series the index holds, with the file it came from. The occurrences of its master in the
// index are series->occurrences: whoever expands an indexed series tells the index
// (CollectionIndex::expanded), so that they are kept once.
struct IndexSlot
{
    const void* file = nullptr; // the store's record of the file
    std::shared_ptr<Series> series;
    qint64 pendingKey = 0; // its place among the series waiting for expansion
    // The current query's count of occurrences given (kMaxOccurrencesPerQuery).
    quint64 queryStamp = 0;
    // The events made for its items, which go with the series (none: none made); apart, so
    // that a slot stays small.
    std::unique_ptr<MadeEvents> made;
    int given = 0;
    bool live = false;
};

class CollectionIndex
{
public:
    // Makes the index hold exactly these series (of the collection's files, in its order).
    void sync(const std::vector<std::pair<const void*, std::shared_ptr<Series>>>& series);

    // One series of a file in place of another.
    void replace(const Series* old, const void* file, const std::shared_ptr<Series>& series);

    // The slots of repeating series in the space whose occurrences below hi are not all
    // indexed yet.
    void needingExpansion(bool wall, qint64 hi, std::vector<quint32>& out) const;
    // After the slot's series was expanded further: before is what its occurrences were, and
    // what the index held of it; the new ones go in, those no longer there go out.
    void expanded(quint32 slot, const std::vector<qint64>& before);
    // The same for a series expanded where it stands, when the index holds it as a repeating
    // one and its occurrences changed.
    void expandedInPlace(const Series& series, const std::vector<qint64>& before);

    const IntervalIndex& space(bool wall) const { return wall ? m_wall : m_epoch; }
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

    // The event kept for an entry, or null; one found takes the stamp.
    EKEventConstPtr madeFor(const IndexEntry& entry, quint64 stamp);
    void keepMade(const IndexEntry& entry, EKEventConstPtr event, quint64 stamp);
    // Drops the kept events whose stamp is older than keepStamp (0: every one).
    void dropMade(quint64 keepStamp = 0);
    std::size_t madeCount() const { return m_madeCount; }

private:
    void add(const void* file, const std::shared_ptr<Series>& series);
    void drop(quint32 slot);
    void insertOccurrences(quint32 slot, const std::vector<qint64>& keys);
    void queue(quint32 slot);
    void unqueue(quint32 slot);
    void dropMadeOf(IndexSlot& slot);

    IntervalIndex m_epoch;
    IntervalIndex m_wall;
    std::vector<IndexSlot> m_slots;
    std::vector<quint32> m_free;
    // Repeating series not expanded to the end, by the key up to which they are indexed.
    std::set<std::pair<qint64, quint32>> m_pendingEpoch;
    std::set<std::pair<qint64, quint32>> m_pendingWall;
    std::size_t m_madeCount = 0;
};

} // namespace CalendarStore
