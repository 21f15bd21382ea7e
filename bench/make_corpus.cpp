// Writes a benchmark corpus to standard output: make_corpus ascii|chinese|mixed BYTES
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Corpus.h"

// Builds the whole corpus in memory and writes it with one call; the usage message goes to
// standard error, keeping it out of redirected output.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_corpus ascii|chinese|mixed BYTES\n");
        return 2;
    }
    // Any word other than ascii or chinese selects Mixed.
    const corpus::Kind kind = std::strcmp(argv[1], "ascii") == 0     ? corpus::Kind::Ascii
                              : std::strcmp(argv[1], "chinese") == 0 ? corpus::Kind::Chinese
                                                                     : corpus::Kind::Mixed;
    const std::string text = corpus::Text(kind, std::strtoull(argv[2], nullptr, 10));
    // A short count from fwrite gives status 1, distinct from 2 for a wrong argument count.
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
}
