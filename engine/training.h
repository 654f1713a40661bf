// Training: grows the Memory from the corpus, one batch at a time.
//
// Called only by the training worker (or the command-line tool), once per
// batch in corpus order. Reads `settings.threshold`, `settings.limitLayers`
// and `trainingActive` once when the batch starts. Deterministic: draws no
// random numbers.
#pragma once

#include <cstdint>

namespace corvane {

void trainBatch(std::int32_t begin, std::int32_t end);

}  // namespace corvane
