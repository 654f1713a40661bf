#include "persistence/memory_file_loader.h"

#include <algorithm>
#include <cassert>
#include <future>
#include <optional>
#include <type_traits>

#include "persistence/memory_file_checks.h"

namespace corvane {

namespace {

// Tells a load's progress in whole percents, on the thread that reads the
// file: reading it is the first kReadingShare percent, checking its links
// and placing their lastWords the rest.
class ProgressReport {
 public:
  explicit ProgressReport(const LoadProgress& tell) : tell_(tell) {}
  void reading(std::uint64_t bytes, std::uint64_t fileSize) {
    tell(kReadingShare * bytes / std::max<std::uint64_t>(fileSize, 1));
  }
  void placing(std::uint64_t link, std::uint64_t links) {
    tell(kReadingShare + (100 - kReadingShare) * link / std::max<std::uint64_t>(links, 1));
  }
  void done() { tell(100); }

 private:
  static constexpr std::uint64_t kReadingShare = 70;
  void tell(std::uint64_t percent) {
    assert(percent <= 100);
    if (!tell_ || static_cast<int>(percent) <= told_) return;
    told_ = static_cast<int>(percent);
    tell_(told_);
  }
  const LoadProgress& tell_;
  int told_ = -1;
};

// Puts the steps of reading, checking and deriving on their threads and
// reports the refusal that comes first. The builder derives what the file
// does not hold.
//
// Threads. In a file of kThreadedFileBytes or more, the steps below marked
// aside run on a thread each, beside the reading thread; in a smaller one
// each runs where its future is asked for. What each writes, phase by phase:
//
//   phase               | reading thread (load())           | aside
//   --------------------+-----------------------------------+------------------------------------
//   1 head, vocabulary, | name, excludedIds, vocabulary,    | -
//     word ids          | wordNeuronIds                     |
//   2 records, link     | every record's stored fields, the | word maps (fillWordMaps): the
//     lists             | word bits, the reader's record    | builder's two maps, nothing else;
//                       | gate                              | link lists (readLinkLists), read
//                       |                                   | from the file beside the records:
//                       |                                   | each record's `links`, the arena's
//                       |                                   | link slots
//   3 lastWords         | the lastWord slots (along         | record checks and chainLength of
//                       | prefixes, else link by link, each | every record (chainLengthFromEarlier
//                       | checked), the first link refusal  | as checked, computeChainLengths),
//                       |                                   | from the end of the records on;
//                       |                                   | the index (indexLongLists): the
//                       |                                   | index
//   4 checks, totals    | the totals (countTotals)          | -
//
// The link lists go into record j only once the reading thread has placed
// it (the reader's record gate): the record is then whole, and the reading
// thread does not touch it again. Every other step aside only reads what
// an earlier phase finished: the word maps read phase 1, the record checks
// the records' stored fields and the word bits, the index the link slots
// and the stored fields. A record's `links` and its `chainLength` are
// separate members of it, so the link lists and the checks never write the
// same bytes. The phases meet where load() asks the futures for their
// results: the link lists' at the end of phase 2, the index's at the end
// of phase 3, the checks' and the word maps' in phase 4, before anything
// they read is freed and before the builder hands the model over.
class ModelLoader {
 public:
  ModelLoader(const ReadAt& readAt, std::uint64_t fileSize, MemoryBuilder& b, ProgressReport& progress)
      : reader_(readAt, fileSize, b,
                [this, fileSize](std::uint64_t offset) {
                  const std::uint64_t linksAt = reader_.sections().links;
                  progress_.reading(offset, linksAt ? linksAt : fileSize);
                }),
        b_(b),
        parts_(b, reader_.wordBits(), reader_.sections()),
        threaded_(fileSize >= kThreadedFileBytes),
        progress_(progress) {}

  void load() {
    reader_.readHead();
    reader_.readVocabulary();
    reader_.readWordNeuronIds();
    std::future<std::optional<MemoryBuilder::WordRepeat>> wordMaps = aside([this] { return b_.fillWordMaps(); });
    const std::uint64_t records = reader_.readRecordCount();
    std::future<std::uint64_t> linkLists = aside([this, records] { return reader_.readLinkLists(records); });
    reader_.readNeuronRecords(records);
    std::future<std::optional<Refusal>> recordChecks = aside([this] { return checkRecordsAndChains(); });
    links_ = linkLists.get();

    // The index needs only the links and the stored fields of the neurons
    // they lead to, so it is built beside the placing of the lastWords. A
    // failure to build it waits in its future until every refusal is told.
    std::future<void> indexing = aside([this] { b_.indexLongLists(parts_); });
    const bool alongPrefixes = placeLastWordsAlongPrefixes();
    if (!alongPrefixes) b_.placeLastWords(linkChecks_);
    indexing.wait();

    // The checks in the order of Check, so that the first refusal is
    // reported before a later step's result is asked for: one that failed
    // for want of memory comes after every refusal, as it always did.
    std::optional<Refusal> refusal = checkExcludedIds(parts_, b_.excludedIds());
    if (!refusal) refusal = checkWordNeuronIds(parts_, b_.wordNeuronIds());
    if (!refusal) {
      refusal = recordChecks.get();
      if (!alongPrefixes) refusal = firstOf(refusal, checkPrefixOrders(parts_));
    }
    if (!refusal) refusal = linkChecks_.refusal;
    if (!refusal) refusal = wordMapRefusal(parts_, b_.wordNeuronIds(), wordMaps.get());
    if (refusal) throw MemoryFileError(refusal->text());
    indexing.get();
    b_.countTotals();
    progress_.done();
  }

 private:
  // Below this, starting the threads costs more than they save.
  static constexpr std::uint64_t kThreadedFileBytes = std::uint64_t{1} << 20;
  static constexpr std::uint64_t kLinksPerReport = std::uint64_t{1} << 16;
  static constexpr std::size_t kRecordsPerReport = std::size_t{1} << 16;

  // On its own thread where that pays and one can be started, else when its
  // result is asked for.
  template <typename Work>
  std::future<std::invoke_result_t<Work>> aside(Work&& work) const {
    const auto policy = threaded_ ? std::launch::async | std::launch::deferred : std::launch::deferred;
    return std::async(policy, std::forward<Work>(work));
  }

  // A suffix checked before its record ends its chain; the chains the
  // checks could not follow that way are known to end once every record
  // passed.
  std::optional<Refusal> checkRecordsAndChains() {
    bool chainsKnown = true;
    std::optional<Refusal> refusal =
        checkRecords(parts_, [&](std::size_t j) { chainsKnown &= b_.chainLengthFromEarlier(j); });
    if (!refusal && !chainsKnown) b_.computeChainLengths();
    return refusal;
  }

  // Links as training leaves them pass every check of linkLeadsOn(): they
  // need no other, and they prove every prefix shorter than its neuron.
  bool placeLastWordsAlongPrefixes() {
    const std::size_t neurons = b_.records().size();
    std::uint64_t placed = 0;
    for (std::size_t first = 0; first < neurons; first += kRecordsPerReport) {
      const std::size_t last = std::min(neurons, first + kRecordsPerReport);
      const std::optional<std::uint64_t> run = b_.placeLastWordsAlongPrefixes(first, last);
      if (!run) return false;
      placed += *run;
      progress_.placing(last, neurons);
    }
    return placed == links_;
  }

  // The source the builder places lastWords from where the links are any
  // other way: each link checked in list order, the first refused kept.
  struct LinkChecks {
    NeuronId lastWordOf(std::size_t j, std::uint64_t i, std::uint32_t k, NeuronId child) {
      if (i % kLinksPerReport == 0) loader.progress_.placing(i, loader.links_);
      if (linkLeadsOn(loader.parts_, j, child)) [[likely]]
        return loader.parts_.lastTokenOf(child);
      if (!refusal) refusal = linkRefusal(loader.parts_, j, i, k, child);
      return loader.parts_.lastWordOf(child);
    }
    void prefetch(NeuronId id) const { loader.parts_.prefetch(id); }

    ModelLoader& loader;
    std::optional<Refusal> refusal;
  };

  SectionReader reader_;
  MemoryBuilder& b_;
  const StoredParts parts_;
  const bool threaded_;
  ProgressReport& progress_;
  std::uint64_t links_ = 0;
  LinkChecks linkChecks_{*this, std::nullopt};
};

}  // namespace

void loadInto(MemoryBuilder& builder, const ReadAt& readAt, std::uint64_t fileSize, const LoadProgress& progress) {
  assert(builder.records().empty());
  ProgressReport report(progress);
  ModelLoader(readAt, fileSize, builder, report).load();
}

}  // namespace corvane
