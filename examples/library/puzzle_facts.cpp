// What the trazor library tells of a puzzle file: its first path in the
// turning order, the number of its paths, and whether it has exactly one.
// Every question takes the Board it asks about and its own settings, so a
// program may ask several at once.
#include "maker/maker.h"
#include "solve/solve.h"

#include <cstdio>
#include <memory>
#include <string>

// The letters of the path a search found.
static void keep_path(void* watcher, const Search& s) {
    std::string& letters = *static_cast<std::string*>(watcher);
    letters.clear();
    for (int i = 0; i < s.depth; i++) letters += DIR_LETTER[s.moves[i]];
}

static Verdict ask(const Board& board, Ask question, std::string* letters) {
    auto search = std::make_unique<Search>();
    SolveWatch watch{SearchHooks{letters, nullptr, nullptr, letters ? keep_path : nullptr, nullptr},
                     nullptr};
    return solve_puzzle(board, Question{question, SHOW_NOTHING, 0}, default_settings(), watch,
                        nullptr, *search);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: puzzle_facts PUZZLE\n");
        return 2;
    }
    Board board;
    ReadRecord record;
    if (read_puzzle(argv[1], board, record)) {
        std::fputs(read_refusal_text(record, argv[1]).c_str(), stderr);
        return 1;
    }
    std::string first;
    Verdict found = ask(board, ASK_FIRST_PATH, &first);
    std::printf("first path: %s\n", found.paths ? first.c_str() : "none");
    std::printf("paths: %s\n", ask(board, ASK_COUNT, nullptr).paths_text.c_str());
    const char* answers[] = {"exactly one", "several", "none"};
    std::printf("unique: %s\n", answers[ask_unique(board, MakerOptions{}, nullptr).answer]);
    return 0;
}
