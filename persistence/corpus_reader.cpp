#include "persistence/corpus_reader.h"
