#include "Platform/CalendarStore/EKStoreIndex_p.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace CalendarStore {

int IntervalIndex::tierOf(qint64 length)
{
    for (int tier = 0; tier < kTiers; ++tier) {
        if (length <= widthOf(tier))
            return tier;
    }
    return kTiers;
}

void IntervalIndex::insert(const IndexEntry& entry)
{
    ++m_size;
    const int tier = tierOf(entry.end - entry.start);
    if (tier == kTiers) {
        m_longest.push_back(entry);
        return;
    }
    m_tiers[std::size_t(tier)][bucketOf(entry.start, widthOf(tier))].push_back(entry);
}

void IntervalIndex::insertRun(const std::vector<IndexEntry>& entries)
{
    if (entries.empty())
        return;
    m_size += entries.size();
    const int tier = tierOf(entries.front().end - entries.front().start);
    if (tier == kTiers) {
        m_longest.insert(m_longest.end(), entries.begin(), entries.end());
        return;
    }
    Buckets& buckets = m_tiers[std::size_t(tier)];
    const qint64 width = widthOf(tier);
    auto next = buckets.end();
    auto bucket = buckets.end();
    for (const IndexEntry& entry : entries) {
        const qint64 number = bucketOf(entry.start, width);
        if (bucket == buckets.end() || bucket->first != number) {
            bucket = buckets.try_emplace(next, number);
            next = std::next(bucket);
        }
        bucket->second.push_back(entry);
    }
}

void IntervalIndex::remove(quint32 slot, qint64 start, qint64 end, qint32 item)
{
    auto take = [&](std::vector<IndexEntry>& entries) {
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it->slot == slot && it->start == start && it->end == end && it->item == item) {
                *it = entries.back();
                entries.pop_back();
                --m_size;
                return;
            }
        }
    };
    const int tier = tierOf(end - start);
    if (tier == kTiers) {
        take(m_longest);
        return;
    }
    Buckets& buckets = m_tiers[std::size_t(tier)];
    const auto it = buckets.find(bucketOf(start, widthOf(tier)));
    if (it == buckets.end())
        return;
    take(it->second);
    if (it->second.empty())
        buckets.erase(it);
}

namespace {

// The first key the series can have: its start, or an RDATE before it.
qint64 firstPossibleKey(const Series& series)
{
    qint64 first = series.master->startKey();
    for (qint64 key : series.repetition->rdates)
        first = std::min(first, key);
    return first;
}

std::vector<qint64> overriddenKeys(const Series& series)
{
    std::vector<qint64> keys;
    keys.reserve(std::size_t(series.overrides.size()));
    for (const ParsedEvent& o : series.overrides)
        keys.push_back(o.cachedRecurrenceKey);
    std::sort(keys.begin(), keys.end());
    return keys;
}

} // namespace

void CollectionIndex::sync(
    const std::vector<std::pair<const void*, std::shared_ptr<Series>>>& series)
{
    // The first sync makes every slot: made at once, the slots take no room to grow in.
    if (m_slots.empty())
        m_slots.reserve(series.size());
    std::vector<bool> kept(m_slots.size(), false);
    for (const auto& [file, s] : series) {
        const qint64 at = slotOf(s.get());
        if (at >= 0 && m_slots[std::size_t(at)].file == file) {
            kept[std::size_t(at)] = true;
            continue;
        }
        if (at >= 0)
            drop(quint32(at));
        add(file, s);
        if (kept.size() < m_slots.size())
            kept.resize(m_slots.size(), false);
        kept[std::size_t(s->indexSlot)] = true;
    }
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i].live && !kept[i])
            drop(quint32(i));
    }
}

void CollectionIndex::replace(
    const Series* old, const void* file, const std::shared_ptr<Series>& series)
{
    const qint64 at = slotOf(old);
    if (at >= 0)
        drop(quint32(at));
    add(file, series);
}

void CollectionIndex::add(const void* file, const std::shared_ptr<Series>& series)
{
    quint32 index;
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
    } else {
        index = quint32(m_slots.size());
        m_slots.emplace_back();
    }
    IndexSlot& slot = m_slots[index];
    slot.file = file;
    slot.series = series;
    slot.live = true;
    series->indexSlot = qint32(index);
    const Series& s = *series;
    auto put = [&](const ParsedEvent& item, qint32 which) {
        (isWallKind(item.start.kind) ? m_wall : m_epoch)
            .insert(IndexEntry { item.startKey(), item.endKey(), index, which });
    };
    if (!s.isRepeating()) {
        // The event, or the overrides of a series whose master the file does not hold.
        if (s.master) {
            put(*s.master, IndexEntry::kSingle);
        } else {
            for (qsizetype i = 0; i < s.overrides.size(); ++i)
                put(s.overrides.at(i), qint32(i));
        }
        return;
    }
    for (qsizetype i = 0; i < s.overrides.size(); ++i)
        put(s.overrides.at(i), qint32(i));
    insertOccurrences(index, s.occurrences);
    queue(index);
}

void CollectionIndex::insertOccurrences(quint32 index, const std::vector<qint64>& keys)
{
    const Series& s = *m_slots[index].series;
    const ParsedEvent& master = *s.master;
    const qint64 duration = master.endKey() - master.startKey();
    IntervalIndex& space = isWallKind(master.start.kind) ? m_wall : m_epoch;
    const std::vector<qint64> overridden = overriddenKeys(s);
    std::vector<IndexEntry> run;
    run.reserve(keys.size());
    for (qint64 key : keys) {
        if (!std::binary_search(overridden.begin(), overridden.end(), key))
            run.push_back(IndexEntry { key, key + duration, index, IndexEntry::kMasterOccurrence });
    }
    space.insertRun(run);
}

void CollectionIndex::drop(quint32 index)
{
    IndexSlot& slot = m_slots[index];
    const Series& s = *slot.series;
    auto take = [&](const ParsedEvent& item, qint32 which) {
        (isWallKind(item.start.kind) ? m_wall : m_epoch)
            .remove(index, item.startKey(), item.endKey(), which);
    };
    auto takeOverrides = [&] {
        for (qsizetype i = 0; i < s.overrides.size(); ++i)
            take(s.overrides.at(i), qint32(i));
    };
    if (!s.isRepeating()) {
        if (s.master)
            take(*s.master, IndexEntry::kSingle);
        else
            takeOverrides();
    } else {
        takeOverrides();
        const qint64 duration = s.master->endKey() - s.master->startKey();
        IntervalIndex& space = isWallKind(s.master->start.kind) ? m_wall : m_epoch;
        const std::vector<qint64> overridden = overriddenKeys(s);
        for (qint64 key : s.occurrences) {
            if (!std::binary_search(overridden.begin(), overridden.end(), key))
                space.remove(index, key, key + duration, IndexEntry::kMasterOccurrence);
        }
    }
    unqueue(index);
    dropMadeOf(slot);
    slot = IndexSlot();
    m_free.push_back(index);
}

void CollectionIndex::queue(quint32 index)
{
    IndexSlot& slot = m_slots[index];
    const Series& s = *slot.series;
    if (!s.isRepeating() || s.expansionComplete)
        return;
    slot.pendingKey = std::max(s.expandedUntil, firstPossibleKey(s));
    (isWallKind(s.master->start.kind) ? m_pendingWall : m_pendingEpoch)
        .insert({ slot.pendingKey, index });
}

void CollectionIndex::unqueue(quint32 index)
{
    const IndexSlot& slot = m_slots[index];
    m_pendingWall.erase({ slot.pendingKey, index });
    m_pendingEpoch.erase({ slot.pendingKey, index });
}

void CollectionIndex::needingExpansion(bool wall, qint64 hi, std::vector<quint32>& out) const
{
    for (const auto& [key, index] : wall ? m_pendingWall : m_pendingEpoch) {
        if (key >= hi)
            break;
        out.push_back(index);
    }
}

void CollectionIndex::expanded(quint32 index, const std::vector<qint64>& before)
{
    IndexSlot& slot = m_slots[index];
    const Series& s = *slot.series;
    unqueue(index);
    // The events made know whether they are the first occurrence: a series whose first
    // occurrence moved (or whose indexed occurrences a cap cut) makes them again.
    const bool firstMoved
        = (before.empty() ? std::optional<qint64>() : std::optional(before.front()))
        != (s.occurrences.empty() ? std::optional<qint64>() : std::optional(s.occurrences.front()));
    // Expansion starts over from the series' start each time; what was indexed before is
    // nearly always a prefix of what it gives now, but a cap may cut it otherwise.
    std::vector<qint64> added;
    std::vector<qint64> removed;
    std::set_difference(s.occurrences.begin(), s.occurrences.end(), before.begin(), before.end(),
        std::back_inserter(added));
    std::set_difference(before.begin(), before.end(), s.occurrences.begin(), s.occurrences.end(),
        std::back_inserter(removed));
    if (!removed.empty()) {
        const qint64 duration = s.master->endKey() - s.master->startKey();
        IntervalIndex& space = isWallKind(s.master->start.kind) ? m_wall : m_epoch;
        const std::vector<qint64> overridden = overriddenKeys(s);
        for (qint64 key : removed) {
            if (!std::binary_search(overridden.begin(), overridden.end(), key))
                space.remove(index, key, key + duration, IndexEntry::kMasterOccurrence);
        }
    }
    if (firstMoved || !removed.empty())
        dropMadeOf(slot);
    insertOccurrences(index, added);
    queue(index);
}

void CollectionIndex::expandedInPlace(const Series& series, const std::vector<qint64>& before)
{
    // A series that does not repeat is indexed as its one event, whatever it expands to.
    const qint64 at = slotOf(&series);
    if (at >= 0 && series.isRepeating() && series.occurrences != before)
        expanded(quint32(at), before);
}

EKEventConstPtr CollectionIndex::madeFor(const IndexEntry& entry, quint64 stamp)
{
    MadeEvents* kept = m_slots[entry.slot].made.get();
    if (!kept)
        return nullptr;
    MadeEvent* made = nullptr;
    if (entry.item == IndexEntry::kMasterOccurrence) {
        const auto it = kept->occurrences.find(entry.start);
        if (it != kept->occurrences.end())
            made = &*it;
    } else {
        const std::size_t at = entry.item == IndexEntry::kSingle ? 0 : std::size_t(entry.item) + 1;
        if (at < kept->items.size() && kept->items[at].event)
            made = &kept->items[at];
    }
    if (!made)
        return nullptr;
    made->stamp = stamp;
    return made->event;
}

void CollectionIndex::keepMade(const IndexEntry& entry, EKEventConstPtr event, quint64 stamp)
{
    IndexSlot& slot = m_slots[entry.slot];
    if (!slot.made)
        slot.made = std::make_unique<MadeEvents>();
    MadeEvents& kept = *slot.made;
    MadeEvent* made;
    if (entry.item == IndexEntry::kMasterOccurrence) {
        made = &kept.occurrences[entry.start];
    } else {
        const std::size_t at = entry.item == IndexEntry::kSingle ? 0 : std::size_t(entry.item) + 1;
        if (kept.items.size() <= at)
            kept.items.resize(at + 1);
        made = &kept.items[at];
    }
    if (!made->event) {
        ++kept.count;
        ++m_madeCount;
    }
    made->event = std::move(event);
    made->stamp = stamp;
}

void CollectionIndex::dropMade(quint64 keepStamp)
{
    if (m_madeCount == 0)
        return;
    for (IndexSlot& slot : m_slots) {
        if (!slot.made)
            continue;
        if (keepStamp == 0) {
            dropMadeOf(slot);
            continue;
        }
        MadeEvents& kept = *slot.made;
        for (auto it = kept.occurrences.begin(); it != kept.occurrences.end();) {
            if (it->stamp < keepStamp) {
                it = kept.occurrences.erase(it);
                --kept.count;
                --m_madeCount;
            } else {
                ++it;
            }
        }
        for (MadeEvent& made : kept.items) {
            if (made.event && made.stamp < keepStamp) {
                made = MadeEvent();
                --kept.count;
                --m_madeCount;
            }
        }
        if (kept.count == 0)
            slot.made.reset();
    }
}

void CollectionIndex::dropMadeOf(IndexSlot& slot)
{
    if (!slot.made)
        return;
    m_madeCount -= slot.made->count;
    slot.made.reset();
}

} // namespace CalendarStore
