/*
 * Indexes calendar events by the time they cover and keeps that index in step while series come,
 * change, expand and go. CollectionIndex gives a series a slot, writes its single event, overrides
 * and expanded occurrences as intervals into a wall-time or an epoch space, and later finds the
 * same entries again by recomputing them from the series. IntervalIndex sorts the intervals by
 * length into tiers and by start into buckets, and can keep a ready-made event beside an entry.
 * Repeating series that are not fully expanded wait in a queue ordered by key, and whoever expands
 * one must report it with the previous keys so entries, counts and queue follow. OccurrenceKeys is
 * the packed form in which a series holds its expanded keys.
 */
#include "Platform/CalendarStore/EKStoreIndex_p.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace CalendarStore {

// Picks the first tier whose width is at least the length, so a length equal to a width still
// belongs to that tier. Negative lengths and those above the last width give kTiers, which callers
// take to mean the unbucketed m_longest list.
int IntervalIndex::tierOf(qint64 length)
{
    // A tier's entries keep their start in the bucket and their length in 32 bits.
    static_assert(widthOf(kTiers - 1) <= qint64(0xffffffff));
    if (length < 0)
        return kTiers;
    for (int tier = 0; tier < kTiers; ++tier) {
        if (length <= widthOf(tier))
            return tier;
    }
    return kTiers;
}

// Grows by a quarter instead of leaving the growth to push_back, which keeps little unused room in
// the many small vectors. The step is at least 4: 0 entries reserve 4, 4 reserve 8, 40 reserve 50.
// Call it directly before adding one entry.
template <typename Entry> void IntervalIndex::makeRoom(std::vector<Entry>& entries)
{
    if (entries.size() == entries.capacity())
        entries.reserve(entries.size() + std::max<std::size_t>(4, entries.size() / 4));
}

void IntervalIndex::insert(const IndexEntry& entry)
{
    ++m_size;
    const int tier = tierOf(entry.end - entry.start);
    if (tier == kTiers) {
        makeRoom(m_longest.entries);
        m_longest.entries.push_back(entry);
        // The made list is either empty or exactly as long as the entries, with equal positions
        // belonging together. Once it exists, a new entry needs a blank place in it too.
        if (!m_longest.made.empty())
            m_longest.made.emplace_back();
        return;
    }
    const qint64 width = widthOf(tier);
    const qint64 number = bucketOf(entry.start, width);
    TierBucket& bucket = m_tiers[std::size_t(tier)][number];
    // Buckets are erased as soon as they lose their last entry, so an empty one was created just
    // now. m_byNumber stores its address, which therefore has to stay put until the bucket is
    // erased.
    if (bucket.entries.empty())
        m_byNumber[std::size_t(tier)].insert(number, &bucket);
    makeRoom(bucket.entries);
    // The start is stored relative to the bucket: with a width of 100, a start of 730 in bucket 7
    // is kept as offset 30. Both casts rely on tierOf having limited the length and on bucketOf
    // rounding down, so that the offset is not negative.
    bucket.entries.push_back(TierEntry { quint32(entry.start - number * width),
        quint32(entry.end - entry.start), entry.slot, entry.item });
    if (!bucket.made.empty())
        bucket.made.emplace_back();
}

// Adds many entries of one length with fewer lookups than repeated insert calls. The tier is taken
// from the first entry alone, so all entries must have the same length; ascending starts make it
// fastest.
void IntervalIndex::insertRun(const std::vector<IndexEntry>& entries)
{
    if (entries.empty())
        return;
    const int tier = tierOf(entries.front().end - entries.front().start);
    // insert counts each entry itself, so this branch has to leave before m_size is raised for the
    // whole run.
    if (tier == kTiers) {
        for (const IndexEntry& entry : entries)
            insert(entry);
        return;
    }
    m_size += entries.size();
    Buckets& buckets = m_tiers[std::size_t(tier)];
    const qint64 width = widthOf(tier);
    auto next = buckets.end();
    auto bucket = buckets.end();
    for (const IndexEntry& entry : entries) {
        const qint64 number = bucketOf(entry.start, width);
        if (bucket == buckets.end() || bucket->first != number) {
            // The hint is the place after the bucket used last, where the next number of an
            // ascending run belongs. A wrong hint costs time only, and an existing bucket is
            // returned as it is.
            bucket = buckets.try_emplace(next, number);
            next = std::next(bucket);
            if (bucket->second.entries.empty())
                m_byNumber[std::size_t(tier)].insert(number, &bucket->second);
        }
        TierBucket& b = bucket->second;
        makeRoom(b.entries);
        b.entries.push_back(TierEntry { quint32(entry.start - number * width),
            quint32(entry.end - entry.start), entry.slot, entry.item });
        if (!b.made.empty())
            b.made.emplace_back();
    }
}

// Finds where an entry with these times would be, without creating anything. The bucket is null if
// none is registered under the number, so callers test it; base is the bucket's start, which
// placeOf needs to turn a start into an offset.
IntervalIndex::Found IntervalIndex::bucketFor(qint64 start, qint64 end)
{
    const int tier = tierOf(end - start);
    if (tier == kTiers)
        return { tier, &m_longest, 0 };
    const qint64 width = widthOf(tier);
    const qint64 number = bucketOf(start, width);
    return { tier, m_byNumber[std::size_t(tier)].value(number), number * width };
}

// Searches the bucket in order for an entry that matches in slot, times and item, and returns its
// position or -1. The position is also valid for the bucket's made list, but only until the next
// removal. The bucket must not be null.
qsizetype IntervalIndex::placeOf(
    const Found& found, quint32 slot, qint64 start, qint64 end, qint32 item) const
{
    if (found.tier == kTiers) {
        const std::vector<IndexEntry>& entries = m_longest.entries;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const IndexEntry& e = entries[i];
            if (e.slot == slot && e.start == start && e.end == end && e.item == item)
                return qsizetype(i);
        }
        return -1;
    }
    const auto offset = quint32(start - found.base);
    const auto length = quint32(end - start);
    const std::vector<TierEntry>& entries = static_cast<const TierBucket*>(found.bucket)->entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TierEntry& e = entries[i];
        if (e.slot == slot && e.offset == offset && e.length == length && e.item == item)
            return qsizetype(i);
    }
    return -1;
}

// Removes one matching entry and the event kept for it; times that are not indexed leave
// everything as it was. The last entry moves into the gap, so removing B from A, B, C, D leaves A,
// D, C and the order within a bucket means nothing.
void IntervalIndex::remove(quint32 slot, qint64 start, qint64 end, qint32 item)
{
    const Found found = bucketFor(start, end);
    if (!found.bucket)
        return;
    const qsizetype at = placeOf(found, slot, start, end, item);
    if (at < 0)
        return;
    Bucket& bucket = *found.bucket;
    bool emptied = false;
    if (found.tier == kTiers) {
        m_longest.entries[std::size_t(at)] = m_longest.entries.back();
        m_longest.entries.pop_back();
    } else {
        std::vector<TierEntry>& entries = static_cast<TierBucket&>(bucket).entries;
        entries[std::size_t(at)] = entries.back();
        entries.pop_back();
        emptied = entries.empty();
    }
    --m_size;
    // The made list has to repeat the same swap, or the moved entry would be paired with another
    // entry's event. The counts are lowered first, while the event to be removed is still in its
    // place.
    if (!bucket.made.empty()) {
        if (bucket.made[std::size_t(at)].event) {
            --bucket.held;
            --m_made;
        }
        bucket.made[std::size_t(at)] = std::move(bucket.made.back());
        bucket.made.pop_back();
        // Assigning a new vector gives the memory back, which clear() would not do.
        if (bucket.held == 0)
            bucket.made = std::vector<MadeEvent>();
    }
    if (emptied) {
        const qint64 number = bucketOf(start, widthOf(found.tier));
        // The registered address goes before the bucket it points to is destroyed. The reference
        // taken above must not be used after the erase.
        m_byNumber[std::size_t(found.tier)].remove(number);
        m_tiers[std::size_t(found.tier)].erase(number);
    }
}

// Drops the event kept for an entry while the entry itself stays indexed, so that the event can be
// made anew. An entry that is not found, or has no event, is passed over, which lets callers name
// entries the index does not hold.
void IntervalIndex::forgetMade(quint32 slot, qint64 start, qint64 end, qint32 item)
{
    const Found found = bucketFor(start, end);
    if (!found.bucket || found.bucket->made.empty())
        return;
    Bucket& bucket = *found.bucket;
    const qsizetype at = placeOf(found, slot, start, end, item);
    if (at < 0 || !bucket.made[std::size_t(at)].event)
        return;
    bucket.made[std::size_t(at)] = MadeEvent();
    --m_made;
    if (--bucket.held == 0)
        bucket.made = std::vector<MadeEvent>();
}

// Keeps an event for the entry at the given position, which must be below the bucket's entry
// count. The first event kept in a bucket creates the full made list; replacing an event changes
// neither count.
void IntervalIndex::keepMade(
    Bucket& bucket, std::size_t place, EKEventConstPtr event, quint64 stamp)
{
    if (bucket.made.empty())
        bucket.made.resize(entryCount(bucket));
    MadeEvent& made = bucket.made[place];
    if (!made.event) {
        ++bucket.held;
        ++m_made;
    }
    made.event = std::move(event);
    made.stamp = stamp;
}

// With a stamp of 0 every event in the bucket goes; otherwise those with a lower stamp go and
// equal or newer ones stay. For keepStamp 7, events stamped 5, 7 and 9 leave 7 and 9.
void IntervalIndex::dropMadeIn(Bucket& bucket, quint64 keepStamp)
{
    if (bucket.held == 0)
        return;
    if (keepStamp != 0) {
        for (MadeEvent& made : bucket.made) {
            if (made.event && made.stamp < keepStamp) {
                made = MadeEvent();
                --bucket.held;
                --m_made;
            }
        }
    }
    if (keepStamp == 0 || bucket.held == 0) {
        // After a selective pass held is already 0 here and nothing is subtracted twice; when
        // dropping everything, it is the number of events about to go.
        m_made -= bucket.held;
        bucket.held = 0;
        bucket.made = std::vector<MadeEvent>();
    }
}

void IntervalIndex::dropMade(quint64 keepStamp)
{
    if (m_made == 0)
        return;
    for (Buckets& buckets : m_tiers) {
        for (auto& [number, bucket] : buckets)
            dropMadeIn(bucket, keepStamp);
    }
    dropMadeIn(m_longest, keepStamp);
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

// Returns the keys of the occurrences that overrides stand in for, sorted because the callers use
// std::binary_search on them.
std::vector<qint64> overriddenKeys(const Series& series)
{
    std::vector<qint64> keys;
    keys.reserve(std::size_t(series.overrides.size()));
    for (const ParsedEvent& o : series.overrides)
        keys.push_back(o.cachedRecurrenceKey);
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Equal keys alone do not suffice: starts can share a key and still differ in kind or zone, which
// puts them in another space or makes them expand differently.
bool sameItemTimes(const ParsedEvent& a, const ParsedEvent& b)
{
    return a.startKey() == b.startKey() && a.endKey() == b.endKey()
        && a.cachedRecurrenceKey == b.cachedRecurrenceKey && a.start.kind == b.start.kind
        && a.start.date == b.start.date && a.start.time == b.start.time
        && a.start.zone == b.start.zone;
}

// Whether two versions of a series have the same entries in the index and expand alike: the
// same start, end, rules and dates, and overrides at the same places (their titles and the
// rest may differ).
bool sameTimes(const Series& a, const Series& b)
{
    if (a.master.has_value() != b.master.has_value()
        || (a.master && !sameItemTimes(*a.master, *b.master))
        || a.repetition.has_value() != b.repetition.has_value()
        || a.overrides.size() != b.overrides.size())
        return false;
    if (a.repetition
        && (a.repetition->rrules != b.repetition->rrules
            || a.repetition->rdates != b.repetition->rdates
            || a.repetition->exdates != b.repetition->exdates))
        return false;
    // Overrides are compared position by position because their index entries carry that position
    // as the item. The same overrides in another order therefore count as a change.
    for (qsizetype i = 0; i < a.overrides.size(); ++i) {
        if (!sameItemTimes(a.overrides.at(i), b.overrides.at(i)))
            return false;
    }
    return true;
}

} // namespace

// Makes the index hold exactly the given series. Those already present with the same file keep
// their slot, entries and kept events; a series that now comes with another file is dropped and
// added again; whatever was not named goes at the end.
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
        // add either reuses a free slot or appends one, so kept may have become too short for the
        // slot just given.
        if (kept.size() < m_slots.size())
            kept.resize(m_slots.size(), false);
        kept[std::size_t(s->indexSlot)] = true;
    }
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i].series && !kept[i])
            drop(quint32(i));
    }
}

// Puts a new version of a series in the place of the old one and returns the slot it ended up in.
// If the old one is not indexed or any time differs, this is a plain remove and add, possibly in
// another slot.
quint32 CollectionIndex::replace(
    const Series* old, const void* file, const std::shared_ptr<Series>& series)
{
    const qint64 at = slotOf(old);
    if (at < 0 || !sameTimes(*m_slots[std::size_t(at)].series, *series)) {
        remove(old);
        return add(file, series);
    }
    // The same occurrences: the entries stay where they are, the series takes over what the
    // old one expanded, and only the events kept for them go.
    const auto index = quint32(at);
    forEachEntryOf(index, [index](IntervalIndex& space, qint64 start, qint64 end, qint32 item) {
        space.forgetMade(index, start, end, item);
    });
    IndexSlot& slot = m_slots[index];
    const Series& before = *slot.series;
    Series& after = *series;
    after.occurrences = before.occurrences;
    after.expandedUntil = before.expandedUntil;
    after.expansionComplete = before.expansionComplete;
    // sameTimes has made sure that both versions have a repetition or neither has. As start,
    // RDATEs and expandedUntil now agree as well, the slot's place in the expansion queue and in
    // the large count stays right without being touched.
    if (before.repetition) {
        after.repetition->activeRules = before.repetition->activeRules;
        after.repetition->rulesChecked = before.repetition->rulesChecked;
        after.repetition->ruleStops = before.repetition->ruleStops;
    }
    after.capLogged = before.capLogged;
    after.indexSlot = qint32(index);
    slot.file = file;
    // This must come last: it lets go of the old series, which the slot may be the last to hold,
    // and before refers to it.
    slot.series = series;
    return index;
}

void CollectionIndex::remove(const Series* series)
{
    const qint64 at = slotOf(series);
    if (at >= 0)
        drop(quint32(at));
}

// Indexes a series under a free or new slot. The entries written here must be the same ones
// forEachEntryOf computes later, so the two have to be changed together.
quint32 CollectionIndex::add(const void* file, const std::shared_ptr<Series>& series)
{
    quint32 index;
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
    } else {
        index = quint32(m_slots.size());
        m_slots.emplace_back();
    }
    // A reused slot must not show what was recorded for its previous series. m_given can be
    // shorter than the slots, so the index is checked first.
    if (index < m_given.size())
        m_given[index] = Given();
    IndexSlot& slot = m_slots[index];
    slot.file = file;
    slot.series = series;
    series->indexSlot = qint32(index);
    const Series& s = *series;
    // The space is chosen for each item, since an override may be of another kind than its master
    // and then lies in the other space.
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
        return index;
    }
    for (qsizetype i = 0; i < s.overrides.size(); ++i)
        put(s.overrides.at(i), qint32(i));
    insertOccurrences(index, s.occurrences);
    countLarge(0, s.occurrences.size());
    queue(index);
    return index;
}

// Writes the master's occurrences for the given keys, each as long as the master, which meets
// insertRun's demand for one length. Overridden keys are left out because the override has its own
// entry: keys 100, 200 and 300 with an override for 200 write 100 and 300.
template <typename Keys> void CollectionIndex::insertOccurrences(quint32 index, const Keys& keys)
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

// Calls f with the space, times and item of every entry the series should have, computed from the
// series since the slot stores no list. If times or overrides were altered in place after
// indexing, the old entries could no longer be found this way.
template <typename F> void CollectionIndex::forEachEntryOf(quint32 index, F&& f)
{
    const IndexSlot& slot = m_slots[index];
    const Series& s = *slot.series;
    auto item = [&](const ParsedEvent& event, qint32 which) {
        f(isWallKind(event.start.kind) ? m_wall : m_epoch, event.startKey(), event.endKey(), which);
    };
    auto overrides = [&] {
        for (qsizetype i = 0; i < s.overrides.size(); ++i)
            item(s.overrides.at(i), qint32(i));
    };
    if (!s.isRepeating()) {
        if (s.master)
            item(*s.master, IndexEntry::kSingle);
        else
            overrides();
        return;
    }
    overrides();
    const qint64 duration = s.master->endKey() - s.master->startKey();
    IntervalIndex& space = isWallKind(s.master->start.kind) ? m_wall : m_epoch;
    const std::vector<qint64> overridden = overriddenKeys(s);
    for (qint64 key : s.occurrences) {
        if (!std::binary_search(overridden.begin(), overridden.end(), key))
            f(space, key, key + duration, IndexEntry::kMasterOccurrence);
    }
}

void CollectionIndex::drop(quint32 index)
{
    IndexSlot& slot = m_slots[index];
    // Its entries go, and with them the events kept for them.
    forEachEntryOf(index, [index](IntervalIndex& space, qint64 start, qint64 end, qint32 item) {
        space.remove(index, start, end, item);
    });
    // All steps that read the series or its queue key come before the slot is cleared, and only a
    // cleared slot goes on the free list.
    unqueue(index);
    if (slot.series->isRepeating())
        countLarge(slot.series->occurrences.size(), 0);
    slot = IndexSlot();
    m_free.push_back(index);
}

// Keeps the number of repeating series with more occurrences than one query may give. Adding
// passes 0 as before and dropping passes 0 as after; a change that stays on one side of the limit
// cancels out, and a count equal to the limit is not large.
void CollectionIndex::countLarge(std::size_t before, std::size_t after)
{
    const auto large
        = [](std::size_t count) { return count > std::size_t(kMaxOccurrencesPerQuery); };
    m_largeSlots -= large(before) ? 1 : 0;
    m_largeSlots += large(after) ? 1 : 0;
}

void CollectionIndex::queue(quint32 index)
{
    IndexSlot& slot = m_slots[index];
    const Series& s = *slot.series;
    if (!s.isRepeating() || s.expansionComplete)
        return;
    // The series needs no expansion for queries that end at or before this key. With a first key
    // of 450 and expandedUntil at 0 it waits at 450; once expanded until 900 it waits at 900.
    const qint64 key = std::max(s.expandedUntil, firstPossibleKey(s));
    // The key is remembered because expandedUntil may have changed by the time unqueue has to find
    // the set entry again.
    m_pendingKeys.insert(index, key);
    (isWallKind(s.master->start.kind) ? m_pendingWall : m_pendingEpoch).insert({ key, index });
}

void CollectionIndex::unqueue(quint32 index)
{
    const auto pending = m_pendingKeys.constFind(index);
    if (pending == m_pendingKeys.cend())
        return;
    // The slot is in one of the two sets, and erasing from the other does nothing. The remembered
    // key is erased last, as the iterator is still read here.
    m_pendingWall.erase({ *pending, index });
    m_pendingEpoch.erase({ *pending, index });
    m_pendingKeys.erase(pending);
}

// Appends the slots whose series may have occurrences before hi that are not expanded yet. The
// sets are ordered by key, so the first key at or past hi ends the search: keys 100, 200 and 300
// with hi 200 give the first slot only.
void CollectionIndex::needingExpansion(bool wall, qint64 hi, std::vector<quint32>& out) const
{
    for (const auto& [key, index] : wall ? m_pendingWall : m_pendingEpoch) {
        if (key >= hi)
            break;
        out.push_back(index);
    }
}

// Brings the index up to date after the series has already received its new occurrences; before
// holds the previous ones. The slot leaves the queue under its old key and joins it again at the
// end under the new one, unless expansion is complete.
void CollectionIndex::expanded(quint32 index, const OccurrenceKeys& before)
{
    const Series& s = *m_slots[index].series;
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
    // Both lists must be ascending for std::set_difference. Going from 1, 2, 3 to 1, 2, 3, 4, 5
    // gives 4 and 5 as added and nothing as removed, so the existing entries and their events
    // stay.
    std::set_difference(s.occurrences.begin(), s.occurrences.end(), before.begin(), before.end(),
        std::back_inserter(added));
    std::set_difference(before.begin(), before.end(), s.occurrences.begin(), s.occurrences.end(),
        std::back_inserter(removed));
    // Those the index held and holds still (the new ones are not in it yet).
    if (firstMoved || !removed.empty()) {
        forEachEntryOf(index, [index](IntervalIndex& space, qint64 start, qint64 end, qint32 item) {
            space.forgetMade(index, start, end, item);
        });
    }
    if (!removed.empty()) {
        const qint64 duration = s.master->endKey() - s.master->startKey();
        IntervalIndex& space = isWallKind(s.master->start.kind) ? m_wall : m_epoch;
        const std::vector<qint64> overridden = overriddenKeys(s);
        for (qint64 key : removed) {
            // Overridden keys never got a master entry, so there is none to remove.
            if (!std::binary_search(overridden.begin(), overridden.end(), key))
                space.remove(index, key, key + duration, IndexEntry::kMasterOccurrence);
        }
    }
    insertOccurrences(index, added);
    countLarge(before.size(), s.occurrences.size());
    queue(index);
}

// For callers that expanded the series themselves: it passes the change on only if the series is
// indexed here and its keys really differ.
void CollectionIndex::expandedInPlace(const Series& series, const OccurrenceKeys& before)
{
    // A series that does not repeat is indexed as its one event, whatever it expands to.
    const qint64 at = slotOf(&series);
    if (at >= 0 && series.isRepeating() && series.occurrences != before)
        expanded(quint32(at), before);
}

} // namespace CalendarStore

namespace CalendarStore {

// Packs ascending keys into 32-bit words. If they span no more than 32 bits, the first key takes
// two words and each key then one word as its distance from it: 1000, 1060, 1120 become 0, 1000,
// 0, 60, 120. Otherwise each key takes two words, high half first.
OccurrenceKeys::OccurrenceKeys(const std::vector<qint64>& keys)
    : m_size(quint32(keys.size()))
{
    if (keys.empty())
        return;
    const qint64 first = keys.front();
    // This relies on the last key being the largest. It is set before the allocation because the
    // number of words depends on the layout.
    m_wide = quint64(keys.back() - first) > quint64(0xffffffff);
    m_words = std::make_unique_for_overwrite<quint32[]>(wordCount());
    quint32* w = m_words.get();
    auto split = [](qint64 key, quint32* to) {
        to[0] = quint32(quint64(key) >> 32);
        to[1] = quint32(quint64(key));
    };
    if (m_wide) {
        for (std::size_t i = 0; i < keys.size(); ++i)
            split(keys[i], w + 2 * i);
        return;
    }
    split(first, w);
    for (std::size_t i = 0; i < keys.size(); ++i)
        w[2 + i] = quint32(keys[i] - first);
}

OccurrenceKeys::OccurrenceKeys(const OccurrenceKeys& other)
    : m_size(other.m_size)
    , m_wide(other.m_wide)
{
    // An empty list owns no words, so there is nothing to allocate or copy.
    if (m_size == 0)
        return;
    m_words = std::make_unique_for_overwrite<quint32[]>(wordCount());
    std::copy_n(other.m_words.get(), wordCount(), m_words.get());
}

OccurrenceKeys& OccurrenceKeys::operator=(const OccurrenceKeys& other)
{
    // The copy is made in full before it is moved in, so a failed allocation leaves this list
    // unchanged.
    if (this != &other)
        *this = OccurrenceKeys(other);
    return *this;
}

bool operator==(const OccurrenceKeys& a, const OccurrenceKeys& b)
{
    // The sizes are compared first because std::equal reads as many keys from b as a has.
    return a.m_size == b.m_size && std::equal(a.begin(), a.end(), b.begin());
}

} // namespace CalendarStore
