// corvane-cli corpus: what corpus files are before training (the encoding
// found, lines, tokens, distinct tokens, and the most memory training them
// could take), and how fast they are read.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "engine/text_encoding.h"
#include "engine/token_index.h"
#include "engine/training_bound.h"
#include "persistence/corpus_reader.h"

namespace corvane::cli {

namespace {

struct CorpusOptions {
  std::vector<std::string> corpora;
  bool lowerCase = false;
  bool json = false;
};

// One file's figures, or the total of several (no encoding then).
struct Report {
  std::string name;
  std::string encoding;
  std::uint64_t bytes = 0;
  std::uint64_t lines = 0;
  CorpusFigures figures;
  double seconds = 0;
};

// The distinct tokens of several files together: one type index over all.
class DistinctTokens {
 public:
  // A type counts only if interning it made the index grow, so one met in an earlier file adds
  // nothing. Files with the types {"a", "bc"} and {"bc", "def"} give a count of 3 and 1 + 2 + 3 =
  // 6 units.
  void add(const Corpus& corpus) {
    for (const std::u16string& type : corpus.types()) {
      const std::size_t before = index_.size();
      // WTF-8 can encode unpaired surrogates too, so types that differ only in those keep separate
      // keys.
      index_.intern(utf16ToWtf8(type));
      if (index_.size() > before) units_ += type.size();
    }
  }
  std::uint64_t count() const { return index_.size(); }
  std::uint64_t units() const { return units_; }

 private:
  TokenIndex index_;
  std::uint64_t units_ = 0;
};

// Counts UTF-16 code units, not characters: one outside the basic plane counts as 2.
// DistinctTokens measures its units the same way, which keeps single files and totals comparable.
std::uint64_t unitsOf(const std::vector<std::u16string>& types) {
  std::uint64_t units = 0;
  for (const std::u16string& type : types) units += type.size();
  return units;
}

// `acrossFiles` is null for a single file, whose own figures are all there
// is: the union would look up its hundreds of thousands of types again.
Report readReport(const std::string& path, bool lowerCase, DistinctTokens* acrossFiles) {
  const auto start = std::chrono::steady_clock::now();
  ReadCorpus read;
  try {
    read = readCorpusFile(path, lowerCase);
  } catch (const CorpusReadError& e) {
    throw CommandFailure(e.what());
  }
  Report report;
  // Taken before the figures and the union are worked out, so the time covers readCorpusFile
  // alone.
  report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  report.name = path;
  report.encoding = encodingName(read.encoding);
  report.bytes = read.bytes;
  report.lines = read.lines;
  // A single file is also the largest one, hence its token count both first and last.
  report.figures = {read.corpus.size(), 1, read.corpus.types().size(), unitsOf(read.corpus.types()),
                    read.corpus.size()};
  // The corpus itself is freed on return; across files only the reports and this union stay in
  // memory.
  if (acrossFiles != nullptr) acrossFiles->add(read.corpus);
  return report;
}

// Sums what adds up, but takes the distinct figures from the union, since files share types. Files
// of 100 and 300 tokens give 400 tokens, 2 files and a largest file of 300. The encoding stays
// empty, which makes fieldsOf leave that field out.
Report totalOf(const std::vector<Report>& reports, const DistinctTokens& distinct) {
  Report total;
  total.name = "(all " + std::to_string(reports.size()) + " files)";
  for (const Report& report : reports) {
    total.bytes += report.bytes;
    total.lines += report.lines;
    total.seconds += report.seconds;
    total.figures.tokens += report.figures.tokens;
    total.figures.files += 1;
    total.figures.largestFileTokens = std::max(total.figures.largestFileTokens, report.figures.tokens);
  }
  total.figures.distinctTokens = distinct.count();
  total.figures.distinctUnits = distinct.units();
  return total;
}

std::string decimal(double value, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", digits, value);
  return text;
}

// Decimal megabytes: 2,500,000 bytes are 2.5, not a count of 2^20 blocks.
double megabytes(std::uint64_t bytes) { return static_cast<double>(bytes) / 1e6; }

// Without the test, a read too short for the clock to register would divide by zero and print
// "inf" or "nan", which JSON has no number for.
double megabytesPerSecond(const Report& report) {
  return report.seconds > 0 ? megabytes(report.bytes) / report.seconds : 0.0;
}

// Name and value of each figure, in the order printed.
std::vector<std::pair<std::string, std::string>> fieldsOf(const Report& report) {
  // The total gets a bound of its own from the combined figures; the bounds of the single files
  // are not added up.
  const TrainingBound bound = trainingBound(report.figures);
  std::vector<std::pair<std::string, std::string>> fields = {{"file", report.name}};
  if (!report.encoding.empty()) fields.emplace_back("encoding", report.encoding);
  fields.insert(fields.end(), {
                                  {"bytes", std::to_string(report.bytes)},
                                  {"lines", std::to_string(report.lines)},
                                  {"tokens", std::to_string(report.figures.tokens)},
                                  {"distinct_tokens", std::to_string(report.figures.distinctTokens)},
                                  {"training_neurons_at_most", std::to_string(bound.neurons)},
                                  {"training_bytes_at_most", std::to_string(bound.bytes)},
                                  {"training_mb_at_most", decimal(megabytes(bound.bytes), 1)},
                                  {"read_seconds", decimal(report.seconds, 3)},
                                  {"read_mb_per_second", decimal(megabytesPerSecond(report), 1)},
                              });
  return fields;
}

// Decides which values printJson quotes and escapes; the others are printed bare as numbers. A new
// field holding text has to be named here, or the JSON becomes invalid.
bool isText(const std::string& field) { return field == "file" || field == "encoding"; }

void printPlain(const std::vector<Report>& reports) {
  for (std::size_t k = 0; k < reports.size(); ++k) {
    if (k != 0) std::cout << '\n';
    for (const auto& [name, value] : fieldsOf(reports[k])) std::cout << name << ": " << value << '\n';
  }
}

// The output is an array even for one file. Each object after the first brings its own leading
// comma, so none trails at the end.
void printJson(const std::vector<Report>& reports) {
  std::cout << "[";
  for (std::size_t k = 0; k < reports.size(); ++k) {
    std::cout << (k == 0 ? "\n  {" : ",\n  {");
    const auto fields = fieldsOf(reports[k]);
    for (std::size_t f = 0; f < fields.size(); ++f)
      std::cout << (f == 0 ? "" : ", ") << '"' << fields[f].first
                << "\": " << (isText(fields[f].first) ? jsonString(fields[f].second) : fields[f].second);
    std::cout << '}';
  }
  std::cout << "\n]\n";
}

// Every file is read before anything is printed, so a file that fails to read leaves standard
// output without a partial report.
void runCorpus(const CorpusOptions& options) {
  std::vector<Report> reports;
  DistinctTokens distinct;
  // Set under the same condition that appends a total below, more than one file, so `distinct` is
  // filled whenever totalOf uses it.
  DistinctTokens* const acrossFiles = options.corpora.size() > 1 ? &distinct : nullptr;
  for (const std::string& path : options.corpora) reports.push_back(readReport(path, options.lowerCase, acrossFiles));
  if (reports.size() > 1) reports.push_back(totalOf(reports, distinct));
  if (options.json) printJson(reports);
  else printPlain(reports);
}

}  // namespace

void registerCorpusCommand(CLI::App& app) {
  // Parsing fills these options after this function has returned. The library keeps references to
  // the fields, and the callback's copy of the shared pointer keeps them alive until then.
  auto options = std::make_shared<CorpusOptions>();
  CLI::App* corpus = app.add_subcommand(
      "corpus", "Read corpus files as train does and print what they hold: encoding, lines, tokens, distinct "
                "tokens, the most neurons and memory training them could take, and the reading speed");
  corpus->add_flag("--lower-case", options->lowerCase, "Lower-case the corpus before tokenizing, as train does");
  corpus->add_flag("--json", options->json, "Print the figures as a JSON array of objects, the total last");
  // Shifting by 30 turns bytes into whole GiB, so the help text follows the reader's limit.
  corpus->add_option("corpus", options->corpora,
                     "Plain-text corpus files or pipes of at most " + std::to_string(kMaxCorpusBytes >> 30) +
                         " GiB each")
      ->required();
  corpus->callback([options] { runCorpus(*options); });
}

}  // namespace corvane::cli
