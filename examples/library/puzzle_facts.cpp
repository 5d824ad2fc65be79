// What the trazor library tells of a puzzle file: its first path in the
// turning order, the number of its paths, and whether it has exactly one.
// Every question takes the Board it asks about and its own settings, so a
// program may ask several at once.
#include "maker/maker.h"
#include "solve/solve.h"

#include <cstdio>
#include <string>

static Verdict ask(const Board& board, Ask question) {
    return solve_puzzle(board, Question{question, SHOW_NOTHING}, default_settings(), SolveWatch{},
                        nullptr);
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
    Verdict found = ask(board, ASK_FIRST_PATH);
    std::printf("first path: %s\n", found.paths ? found.path.c_str() : "none");
    std::printf("paths: %s\n", ask(board, ASK_COUNT).paths_text.c_str());
    const char* answers[] = {"exactly one", "several", "none"};
    std::printf("unique: %s\n", answers[ask_unique(board, MakerOptions{}, nullptr).answer]);
    return 0;
}
