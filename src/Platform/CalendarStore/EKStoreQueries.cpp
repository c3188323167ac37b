#include "Platform/CalendarStore/EKStoreRoot_p.h"

#include "Platform/CalendarStore/ItemRecords_p.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Log/Logging.h"

#include <algorithm>

using namespace CalendarStore;

namespace {

// How far past a query's end the series it reaches are expanded: the next queries of the
// months after find them done.
constexpr qint64 kExpansionMarginSeconds = qint64(180) * 86400;
// Rounds of expansion for one query: each lets the lock go, so the collections may change.
constexpr int kExpansionRounds = 8;
// From how many events a query makes them on the store's threads.
constexpr std::size_t kParallelEvents = 4096;
// How many events a query makes before it fills them: what it keeps of each meanwhile stays
// small.
constexpr std::size_t kBatchEvents = std::size_t(1) << 16;
// How many events a query makes in one block.
constexpr std::size_t kBlockEvents = 32;
// How many events the store keeps to hand out again, at most (about 0.2 KB each): past it, the
// events that the latest query did not take are let go.
constexpr std::size_t kMaxKeptEvents = std::size_t(1) << 15;
// Events that no query took in this many queries are let go as well.
constexpr quint64 kKeptEventQueries = 256;
// The bit that sets the stamps of a query's second walk apart from every query's own.
constexpr quint64 kRecountStamp = quint64(1) << 63;

// The events a query makes, in blocks of a few with their records: a block is one allocation
// with one count of owners, where each event and each record would take one of each. Whoever
// holds an event holds its block; a block goes when the last of its events does (an event
// held alone keeps a few kilobytes, so blocks stay small).
class EventBlocks
{
public:
    struct Made
    {
        EKEvent event;
        EKItemStoreData data;
    };

    explicit EventBlocks(std::size_t count)
        : m_left(count)
    {
    }

    // A new event at the end of out, with its record.
    Made* next(QList<EKEventConstPtr>& out)
    {
        if (m_used == m_size) {
            m_size = std::clamp<std::size_t>(m_left, 1, kBlockEvents);
            m_block = std::make_shared<Made[]>(m_size);
            m_used = 0;
        }
        Made* made = &m_block[m_used++];
        if (m_left > 0)
            --m_left;
        made->event.setStoreDataInBlock(
            std::shared_ptr<const EKItemStoreData>(m_block, &made->data));
        out << EKEventConstPtr(m_block, &made->event);
        return made;
    }

private:
    std::shared_ptr<Made[]> m_block;
    std::size_t m_size = 0;
    std::size_t m_used = 0;
    std::size_t m_left = 0; // events still to make
};

bool isShown(const EKCalendarPtr& calendar)
{
    return calendar && !calendar->calendarIdentifier().isEmpty();
}

bool selected(const std::optional<QList<EKCalendarPtr>>& calendars, const EKCalendarPtr& calendar)
{
    if (!calendars)
        return true;
    for (const EKCalendarPtr& c : *calendars) {
        if (c && c->calendarIdentifier() == calendar->calendarIdentifier())
            return true;
    }
    return false;
}

} // namespace

QList<EKEventConstPtr> EKStoreRoot::events(const EKEventPredicate& predicate)
{
    QList<EKEventConstPtr> out;
    QMutexLocker locker(&m_mutex);
    if (!m_eventAccess || !predicate.startDate.isValid() || !predicate.endDate.isValid()
        || predicate.endDate <= predicate.startDate)
        return out;
    refresh(locker);
    const KeyRange range = KeyRange::of(predicate.startDate, predicate.endDate);
    std::vector<Collection*> chosen;
    std::vector<const Account*> owners;
    // The expansion lets the lock go: what it chose is chosen again after, and what the
    // collections chosen then need is expanded (a few rounds at most while others change them).
    for (int round = 0; round < kExpansionRounds; ++round) {
        chosen.clear();
        owners.clear();
        for (auto& [name, account] : m_accounts) {
            for (auto& [cname, collection] : account.collections) {
                if (!isShown(collection.eventCalendar)
                    || !selected(predicate.calendars, collection.eventCalendar))
                    continue;
                chosen.push_back(&collection);
                owners.push_back(&account);
            }
        }
        if (!expandFor(chosen, owners, range, locker))
            break;
    }

    m_times.use(readerZone());
    if (m_times.zone().id() != m_madeZone) {
        dropMadeLocked();
        m_madeZone = m_times.zone().id();
    }
    for (Collection* collection : chosen) {
        if (collection->madeCalendar != collection->eventCalendar) {
            collection->index.dropMade();
            collection->madeCalendar = collection->eventCalendar;
        }
    }
    const quint64 stamp = ++m_queryStamp;
    if (stamp > kKeptEventQueries && stamp % kKeptEventQueries == 0)
        dropMadeLocked(stamp - kKeptEventQueries);
    // A walk over the entries in the range: the events kept from earlier queries are handed
    // out again, found beside their entries; the hits left are those to make, with the place
    // where their events are kept. Each series gives a query kMaxOccurrencesPerQuery
    // occurrences at most, counted afresh for each countStamp.
    struct Hit
    {
        IndexEntry entry;
        IntervalIndex* space;
        IntervalIndex::Bucket* bucket;
        quint32 place;
        quint32 collection;
    };
    auto walk = [&](quint64 countStamp, auto&& onFound, auto&& onHit) {
        for (std::size_t c = 0; c < chosen.size(); ++c) {
            CollectionIndex& index = chosen[c]->index;
            auto take = [&](IntervalIndex& space, const IndexEntry& entry,
                            IntervalIndex::Bucket& bucket, std::size_t place) {
                if (entry.item == IndexEntry::kMasterOccurrence
                    && !index.give(entry.slot, countStamp)) {
                    Series& series = *index.slot(entry.slot).series;
                    if (!series.queryCapLogged)
                        qCWarning(lcCalendarStore,
                            "Repeating event in %s gives more than %d occurrences; the rest is "
                            "left out",
                            qUtf8Printable(
                                static_cast<const ItemFile*>(index.slot(entry.slot).file)->path),
                            kMaxOccurrencesPerQuery);
                    series.queryCapLogged = true;
                    return;
                }
                if (const EKEventConstPtr* made = IntervalIndex::madeAt(bucket, place, stamp))
                    onFound(made);
                else
                    onHit(Hit { entry, &space, &bucket, quint32(place), quint32(c) });
            };
            for (const bool wall : { false, true }) {
                IntervalIndex& space = index.space(wall);
                space.forEachOverlappingIn(wall ? range.wallFrom : range.from,
                    wall ? range.wallTo : range.to,
                    [&](const IndexEntry& entry, IntervalIndex::Bucket& bucket, std::size_t place) {
                        take(space, entry, bucket, place);
                    });
            }
        }
    };
    // What a query returns is kept up to a bound, the events of the latest queries first: a
    // query that returns more keeps none of those it makes (they go with its result). The
    // first walk gathers the hits of a query that keeps them; past the bound it only counts
    // them, and a second walk makes them into a result sized once, a batch at a time: what the
    // making holds besides the result stays small.
    std::vector<Hit> hits;
    std::vector<const EKEventConstPtr*> found;
    std::size_t hitCount = 0;
    walk(
        stamp, [&](const EKEventConstPtr* made) { found.push_back(made); },
        [&](const Hit& hit) {
            if (found.size() + ++hitCount <= kMaxKeptEvents)
                hits.push_back(hit);
        });
    const std::size_t resultSize = found.size() + hitCount;
    const bool keep = resultSize <= kMaxKeptEvents;
    out.reserve(qsizetype(resultSize));
    for (const EKEventConstPtr* made : found)
        out << *made;
    if (hitCount == 0)
        return out;
    found = {};

    auto originOf = [&](const auto& h) {
        Collection& collection = *chosen[h.collection];
        const IndexSlot& slot = collection.index.slot(h.entry.slot);
        const auto& file = *static_cast<const ItemFile*>(slot.file);
        return ItemOrigin { file.path, file.parsed, collection.eventCalendar,
            owners[h.collection]->addresses, &m_times };
    };
    auto seriesOf = [&](const auto& h) -> const Series& {
        return *chosen[h.collection]->index.slot(h.entry.slot).series;
    };
    auto itemOf = [](const auto& h, const Series& series) -> const ParsedEvent& {
        return h.entry.item >= 0 ? series.overrides.at(h.entry.item) : *series.master;
    };
    auto occurrenceKeyOf = [](const auto& h) {
        return h.entry.item == IndexEntry::kMasterOccurrence ? std::optional<qint64>(h.entry.start)
                                                             : std::nullopt;
    };
    // Threads that fill events only look their times up: they are made here first.
    auto makeTimes = [&](const auto& h) {
        const EventTimeKeys keys = eventTimeKeys(itemOf(h, seriesOf(h)), occurrenceKeyOf(h));
        if (keys.wall) {
            m_times.fromWall(keys.start);
            m_times.fromWall(keys.end);
        } else {
            m_times.fromEpoch(keys.start);
            m_times.fromEpoch(keys.end);
        }
    };
    // Calls work(i) for each i below count on the store's threads, a part of them at a time.
    auto inParts = [](std::size_t count, auto&& work) {
        constexpr std::size_t kPart = kParallelEvents / 4;
        parallelFor((count + kPart - 1) / kPart, [&](std::size_t p) {
            const std::size_t to = std::min(count, (p + 1) * kPart);
            for (std::size_t i = p * kPart; i < to; ++i)
                work(i);
        });
    };
    // The events are made here, in blocks (EventBlocks), in the order of the result, and
    // filled in batches: here, or on the store's threads when the query makes many. Objects
    // made on those threads would each sit in its thread's arena of the C library, which
    // would hold far more memory once the caller frees them; the threads only fill. The
    // occurrences of a series' master share the fields and the item's record of the first one
    // made; any other component gives one event to a query.
    const bool parallel = hitCount >= kParallelEvents;
    EventBlocks blocks(hitCount);
    // A hit's event, and what it is filled from.
    struct Pending
    {
        EventBlocks::Made* made;
        struct
        {
            qint64 start;
            quint32 slot;
            qint32 item;
        } entry; // of the IndexEntry
        quint32 collection;
    };
    static_assert(sizeof(Pending) == 32);
    std::vector<Pending> batch;
    batch.reserve(std::min(hitCount, kBatchEvents));
    std::vector<quint32> firstsInBatch;
    // The first event made of each series' master, by collection and slot.
    QHash<quint64, const EventBlocks::Made*> firstOfSeries;
    auto seriesKey
        = [](quint32 collection, quint32 slot) { return (quint64(collection) << 32) | slot; };
    auto fillBatch = [&] {
        auto fillFirst = [&](std::size_t i) {
            const Pending& h = batch[i];
            EventBlocks::Made& made = *h.made;
            const Series& series = seriesOf(h);
            fillItem(made.event, const_cast<EKStoredItem&>(*made.data.stored), originOf(h), series,
                itemOf(h, series));
        };
        auto fill = [&](std::size_t i) {
            const Pending& h = batch[i];
            EventBlocks::Made& made = *h.made;
            if (h.entry.item == IndexEntry::kMasterOccurrence) {
                const EventBlocks::Made* same
                    = firstOfSeries.value(seriesKey(h.collection, h.entry.slot));
                if (same != &made)
                    shareItem(made.event, made.data, same->event, same->data);
            }
            ItemOrigin origin = originOf(h);
            origin.sharedTimes = parallel;
            const Series& series = seriesOf(h);
            fillOccurrence(
                made.event, made.data, origin, series, itemOf(h, series), occurrenceKeyOf(h));
        };
        if (!parallel) {
            for (quint32 first : firstsInBatch)
                fillFirst(first);
            for (std::size_t i = 0; i < batch.size(); ++i)
                fill(i);
        } else {
            inParts(firstsInBatch.size(), [&](std::size_t k) { fillFirst(firstsInBatch[k]); });
            inParts(batch.size(), fill);
        }
        batch.clear();
        firstsInBatch.clear();
    };
    // Makes the event of a hit at the end of the result; it is filled with its batch.
    std::size_t made = 0;
    auto make = [&](const Hit& h) {
        // The threads look up the times of a batch: none may be let go before it is filled.
        if (batch.empty() && parallel)
            m_times.makeRoom(2 * qsizetype(std::min(kBatchEvents, hitCount - made)));
        ++made;
        EventBlocks::Made* event = blocks.next(out);
        bool first = true;
        if (h.entry.item == IndexEntry::kMasterOccurrence) {
            const quint64 series = seriesKey(h.collection, h.entry.slot);
            first = !firstOfSeries.contains(series);
            if (first)
                firstOfSeries.insert(series, event);
        }
        if (first) {
            firstsInBatch.push_back(quint32(batch.size()));
            event->data.stored = std::make_shared<EKStoredItem>();
            // The first field set makes the event's fields: here, not on a thread.
            event->event.setCalendar(chosen[h.collection]->eventCalendar);
        }
        batch.push_back(
            Pending { event, { h.entry.start, h.entry.slot, h.entry.item }, h.collection });
        if (parallel)
            makeTimes(h);
        if (batch.size() == kBatchEvents)
            fillBatch();
    };
    if (keep) {
        for (const Hit& h : hits) {
            make(h);
            h.space->keepMade(*h.bucket, h.place, out.last(), stamp);
        }
        fillBatch();
        std::size_t held = 0;
        for (auto& [name, account] : m_accounts) {
            for (auto& [cname, collection] : account.collections)
                held += collection.index.madeCount();
        }
        if (held > kMaxKeptEvents)
            dropMadeLocked(stamp);
        return out;
    }
    // The second walk finds what the first did, the kept events already in the result: it
    // counts each series' occurrences afresh, with a stamp that no query has, and makes the
    // events as it goes.
    hits = {};
    walk(
        stamp | kRecountStamp, [](const EKEventConstPtr*) {}, make);
    fillBatch();
    Q_ASSERT(std::size_t(out.size()) == resultSize);
    return out;
}

void EKStoreRoot::dropMadeLocked(quint64 keepStamp)
{
    for (auto& [name, account] : m_accounts) {
        for (auto& [cname, collection] : account.collections)
            collection.index.dropMade(keepStamp);
    }
}

bool EKStoreRoot::expandFor(const std::vector<Collection*>& collections,
    const std::vector<const Account*>& owners, const KeyRange& range, QMutexLocker<QMutex>& locker)
{
    struct Job
    {
        std::shared_ptr<Series> series;
        Series work; // a copy, expanded without the lock
        qint64 until = 0;
        QString path;
        QString account;
        QString collection;
    };
    std::vector<Job> jobs;
    // Series that another thread is expanding: the result waits for them, since without them
    // it would lack their occurrences in the range.
    std::vector<std::shared_ptr<Series>> othersExpanding;
    std::vector<quint32> needing;
    for (std::size_t c = 0; c < collections.size(); ++c) {
        Collection* collection = collections[c];
        for (const bool wall : { false, true }) {
            needing.clear();
            const qint64 hi = wall ? range.wallTo : range.to;
            collection->index.needingExpansion(wall, hi, needing);
            for (quint32 index : needing) {
                const IndexSlot& slot = collection->index.slot(index);
                if (slot.series->expanding) {
                    othersExpanding.push_back(slot.series);
                    continue;
                }
                slot.series->expanding = true;
                jobs.push_back(Job { slot.series, *slot.series, hi + kExpansionMarginSeconds,
                    static_cast<const ItemFile*>(slot.file)->path, owners[c]->name,
                    collection->name });
            }
        }
    }
    if (jobs.empty() && othersExpanding.empty())
        return false;
    if (jobs.empty()) {
        waitForExpansions(othersExpanding);
        return true;
    }
    auto expandOne = [&jobs](std::size_t i) {
        Job& job = jobs[i];
        if (const EKStoreTestHooks* hooks = testHooks(); hooks && hooks->whileExpanding)
            hooks->whileExpanding(job.path);
        expandSeries(job.work, job.until, job.path);
    };
    // Without the lock: a series of a hostile file takes its budget of time, and queries on
    // other threads go on meanwhile.
    locker.unlock();
    if (jobs.size() < 16) {
        for (std::size_t i = 0; i < jobs.size(); ++i)
            expandOne(i);
    } else {
        parallelFor(jobs.size(), expandOne);
    }
    locker.relock();
    for (Job& job : jobs) {
        Series& series = *job.series;
        series.expanding = false;
        // The series may be gone (its file changed) or expanded further meanwhile.
        const auto account = m_accounts.find(job.account);
        if (account == m_accounts.end())
            continue;
        const auto collection = account->second.collections.find(job.collection);
        if (collection == account->second.collections.end())
            continue;
        CollectionIndex& index = collection->second.index;
        const qint64 slot = index.slotOf(&series);
        if (slot < 0)
            continue;
        const bool further = job.work.expandedUntil > series.expandedUntil
            || (job.work.expansionComplete && !series.expansionComplete);
        // What the index holds of the series, so that it takes the difference.
        const OccurrenceKeys before = further
            ? std::exchange(series.occurrences, std::move(job.work.occurrences))
            : OccurrenceKeys();
        if (further) {
            series.expandedUntil = job.work.expandedUntil;
            series.expansionComplete = job.work.expansionComplete;
            series.repetition = std::move(job.work.repetition);
            series.capLogged = job.work.capLogged;
        }
        index.expanded(quint32(slot), further ? before : series.occurrences);
    }
    m_expandedCondition.notify_all();
    // This thread's own series are in place (and marked so) before it waits: two queries that
    // wait for each other's series never wait on each other.
    waitForExpansions(othersExpanding);
    return true;
}

void EKStoreRoot::waitForExpansions(const std::vector<std::shared_ptr<Series>>& series)
{
    const auto done = [&series] {
        return std::none_of(
            series.cbegin(), series.cend(), [](const auto& s) { return s->expanding; });
    };
    while (!done()) {
        if (const EKStoreTestHooks* hooks = testHooks(); hooks && hooks->waitingForExpansion)
            hooks->waitingForExpansion();
        m_expandedCondition.wait(m_mutex);
    }
}

QList<EKReminderPtr> EKStoreRoot::reminders(const EKReminderPredicate& predicate)
{
    QList<EKReminderPtr> out;
    QMutexLocker locker(&m_mutex);
    if (!m_reminderAccess)
        return out;
    refresh(locker);
    for (auto& [name, account] : m_accounts) {
        for (auto& [cname, collection] : account.collections) {
            if (!isShown(collection.reminderList)
                || !selected(predicate.calendars, collection.reminderList))
                continue;
            for (const auto& [file, todo] : collection.todos)
                out << makeReminder(
                    originOf(account, collection, *file, EKEntityType::Reminder), *todo);
        }
    }
    return out;
}

QList<EKCalendarPtr> EKStoreRoot::calendars(EKEntityType type)
{
    QList<EKCalendarPtr> out;
    QMutexLocker locker(&m_mutex);
    if (!hasAccess(type))
        return out;
    refresh(locker);
    for (auto& [name, account] : m_accounts) {
        for (auto& [cname, collection] : account.collections) {
            const EKCalendarPtr& calendar
                = type == EKEntityType::Event ? collection.eventCalendar : collection.reminderList;
            if (isShown(calendar))
                out << calendar;
        }
    }
    return out;
}

EKCalendarPtr EKStoreRoot::calendar(const QString& identifier)
{
    QMutexLocker locker(&m_mutex);
    if (!m_eventAccess && !m_reminderAccess)
        return nullptr;
    refresh(locker);
    for (EKEntityType type : { EKEntityType::Event, EKEntityType::Reminder }) {
        if (!hasAccess(type))
            continue;
        Account* account = nullptr;
        if (Collection* c = findCollection(identifier, type, &account))
            return type == EKEntityType::Event ? c->eventCalendar : c->reminderList;
    }
    return nullptr;
}

EKCalendarPtr EKStoreRoot::defaultCalendar()
{
    const QList<EKCalendarPtr> all = calendars(EKEntityType::Event);
    for (const EKCalendarPtr& calendar : all) {
        if (calendar->allowsContentModifications())
            return calendar;
    }
    return nullptr;
}

EKEventPtr EKStoreRoot::event(const QString& identifier)
{
    QMutexLocker locker(&m_mutex);
    if (!m_eventAccess)
        return nullptr;
    refresh(locker);
    for (auto& [name, account] : m_accounts) {
        for (auto& [cname, collection] : account.collections) {
            if (!isShown(collection.eventCalendar))
                continue;
            for (const auto [file, series] : collection.series()) {
                if (series->identifier != identifier)
                    continue;
                // Its first occurrence may take an expansion, which the index then holds.
                const OccurrenceKeys before = series->occurrences;
                EKEventPtr found = firstEvent(
                    originOf(account, collection, *file, EKEntityType::Event), *series);
                collection.index.expandedInPlace(*series, before);
                return found;
            }
        }
    }
    return nullptr;
}

EKStoreRoot::Collection* EKStoreRoot::findCollection(
    const QString& identifier, EKEntityType type, Account** accountOut)
{
    for (auto& [name, account] : m_accounts) {
        for (auto& [cname, collection] : account.collections) {
            const EKCalendarPtr& calendar
                = type == EKEntityType::Event ? collection.eventCalendar : collection.reminderList;
            if (isShown(calendar) && calendar->calendarIdentifier() == identifier) {
                if (accountOut)
                    *accountOut = &account;
                return &collection;
            }
        }
    }
    return nullptr;
}

ItemOrigin EKStoreRoot::originOf(
    const Account& account, const Collection& collection, const ItemFile& file, EKEntityType type)
{
    return ItemOrigin { file.path, file.parsed,
        type == EKEntityType::Event ? collection.eventCalendar : collection.reminderList,
        account.addresses };
}
