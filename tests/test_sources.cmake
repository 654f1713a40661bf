# Test sources that build and pass on every platform, relative to tests/.
set(engine_test_sources
  engine/memory_test.cpp
  engine/memory_makeup_test.cpp
  engine/tokenizer_test.cpp
  engine/token_index_test.cpp
  engine/training_test.cpp
  engine/statistics_test.cpp
  engine/text_encoding_test.cpp
  engine/random_test.cpp
  engine/walk_test.cpp
  engine/next_words_test.cpp
  engine/generation_test.cpp
  engine/word_lookup_test.cpp
  engine/prune_test.cpp
  engine/corpus_index_test.cpp
  engine/scoring_test.cpp
)
