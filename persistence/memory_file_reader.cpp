#include "persistence/memory_file_reader.h"

#include "engine/large_pages.h"

namespace corvane {

namespace {


// Reserves the whole of a table whose count was checked against the bytes
// left, so that it costs no more than the file holds.
template <typename Table>
void reserveTable(Table& values, std::uint64_t count) {
  values.reserve(static_cast<std::size_t>(count));
}

}  // namespace

void ByteReader::refuseCount(std::uint64_t n, std::uint64_t at, const char* what, std::uint64_t bytesEach,
                             Limit limit) const {
  const std::string counted = std::string(what) + " count " + std::to_string(n);
  if (n > remaining() / bytesEach) {
    const bool overflows = n > std::numeric_limits<std::uint64_t>::max() / bytesEach;
    fail(counted + " needs " + (overflows ? std::string("more") : std::to_string(n * bytesEach)) + " bytes, file has " +
             std::to_string(remaining()) + " left",
         at);
  }
  fail(counted + " is more than " + limit.what + " (" + std::to_string(limit.most) + ")", at);
}

void ByteReader::refill(std::size_t wanted) {
  std::size_t kept = static_cast<std::size_t>(end_ - next_);
  std::memmove(buffer_.get(), next_, kept);
  next_ = buffer_.get();
  end_ = next_ + kept;
  while (kept < wanted) {
    const std::uint64_t unread = remaining() - kept;
    const std::size_t got =
        readAt_(end_, static_cast<std::size_t>(std::min<std::uint64_t>(capacity_ - kept, unread)), offset_ + kept);
    if (got == 0) fail("the input ends " + std::to_string(unread) + " bytes before the size it was given", offset_ + kept);
    end_ += got;
    kept += got;
  }
  if (afterRefill_) afterRefill_(offset_ + kept);
}

SectionReader::SectionReader(const ReadAt& readAt, std::uint64_t fileSize, MemoryBuilder& builder,
                             std::function<void(std::uint64_t)> afterRefill)
    : readAt_(readAt), fileSize_(fileSize), in_(readAt, 0, fileSize, std::move(afterRefill)), b_(builder) {}

void SectionReader::readHead() {
  b_.name().clear();  // a new Memory is "unnamed"
  in_.append(b_.name(), nameLength());
  for (int k = 0; k < 8; ++k) (void)in_.value<std::int32_t>();
  sections_.excludedIds = in_.offset();
  in_.list(b_.excludedIds(), "excluded id", kIdLimit);
}

// The first 8 bytes of a text file, a picture or a program, read as the
// length of the model name, claim billions of units that the file does
// not hold: such a file is told apart from a damaged memory file.
std::uint64_t SectionReader::nameLength() {
  if (in_.remaining() < sizeof(std::uint64_t))
    throw NotAMemoryFile(in_.remaining() == 0 ? "it is empty" : "it is too short to hold a model");
  const std::uint64_t at = in_.offset();
  const auto length = in_.value<std::uint64_t>();
  if (length > in_.remaining() / sizeof(char16_t) && length > std::numeric_limits<std::uint32_t>::max())
    throw NotAMemoryFile("it does not start with a model name");
  return in_.checkedCount(length, at, "name", sizeof(char16_t));
}

// No token the tokenizer makes is empty; refusing them here also ends a
// file of zeros at its first token.
void SectionReader::readVocabulary() {
  const std::uint64_t vocabularySize = in_.count("vocabulary", sizeof(std::uint64_t), kIdLimit);
  // Room for all at once, as far as the file holds their bytes: growing
  // a table of strings moves them all each time.
  const std::size_t bytesEach = sizeof(std::u16string);
  b_.vocabulary().reserve(static_cast<std::size_t>(std::min(vocabularySize, in_.remaining() / bytesEach)));
  for (std::uint64_t k = 0; k < vocabularySize; ++k) {
    const std::uint64_t at = in_.offset();
    std::u16string& token = b_.vocabulary().emplace_back();
    in_.list(token, "token");
    if (token.empty()) in_.fail("vocabulary token " + std::to_string(k) + " is empty", at);
  }
}

void SectionReader::readWordNeuronIds() {
  const std::uint64_t at = sections_.wordNeuronIds = in_.offset();
  const std::uint64_t count = in_.count("word neuron id", sizeof(NeuronId));
  if (count != b_.vocabulary().size())
    in_.fail("file holds " + std::to_string(count) + " word neuron ids for " + std::to_string(b_.vocabulary().size()) +
                 " vocabulary tokens",
             at);
  in_.append(b_.wordNeuronIds(), count);
}

std::uint64_t SectionReader::readRecordCount() {
  sections_.records = in_.offset();
  const std::uint64_t recordCount = in_.count("neuron record", kRecordBytes, kIdLimit);
  sections_.links = in_.offset() + recordCount * kRecordBytes;
  reserveTable(b_.records(), recordCount);
  wordBits_.assign(recordCount);
  return recordCount;
}

void SectionReader::readNeuronRecords(std::uint64_t recordCount) {
  assert(sections_.links == in_.offset() + recordCount * kRecordBytes);
  auto& neurons = b_.records();
  try {
    const BackgroundCommit neuronPages = commitInBackground(neurons);
    in_.forEachRun(recordCount, kRecordBytes, [&](const char* bytes, std::uint64_t first, std::size_t n) {
      for (std::size_t k = 0; k < n; ++k) {
        FileRecord r;
        std::memcpy(&r, bytes + k * kRecordBytes, kRecordBytes);
        if (r.valueCount != kRecordValues)
          in_.fail("neuron record " + std::to_string(first + k) + " holds " + std::to_string(r.valueCount) + " values instead of 8",
                   in_.offset() - (n - k) * kRecordBytes);
        neurons.push_back(neuronOf(r));
        if (r.order == 1) wordBits_.set(first + k);
      }
      recordGate_.placed(first + n);
    });
  } catch (...) {
    recordGate_.abandon();
    throw;
  }
}

// Every composite neuron is linked once, from its prefix, so no model has
// more links than neurons. The bound also keeps every list, and the arena
// that holds them all, within 32-bit offsets. Links are read straight
// into their place; their lastWords follow once every link is known.
std::uint64_t SectionReader::readLinkLists(std::uint64_t neurons) {
  assert(sections_.links != 0);
  ByteReader in(readAt_, sections_.links, fileSize_);
  const std::uint64_t listCount = in.count("link list", sizeof(std::uint64_t));
  if (listCount != neurons)
    in.fail("file holds " + std::to_string(listCount) + " link lists for " + std::to_string(neurons) + " neurons", sections_.links);
  // A block holds less than twice its links: reserved ahead, the arena
  // never moves while it fills. Only the blocks taken are committed.
  b_.reserveLinkSlots(static_cast<std::size_t>(std::min<std::uint64_t>(2 * neurons, LinkArena::kMaxSlots / 2)));
  std::uint64_t links = 0;
  std::uint64_t placed = 0;
  for (std::size_t j = 0; j < neurons; ++j) {
    const Limit linksLeft{neurons - links, "the links left for the neurons"};
    const std::uint64_t count = in.count("link", sizeof(NeuronId), linksLeft);
    if (j >= placed && (placed = recordGate_.waitFor(j)) == 0) throw RecordsAbandoned{};
    in.copyTo(b_.reserveLinks(j, static_cast<std::uint32_t>(count)), count);
    links += count;
  }
  if (in.remaining() != 0)
    in.fail(std::to_string(in.remaining()) + " unexpected bytes after the last link list", in.offset());
  return links;
}

}  // namespace corvane
