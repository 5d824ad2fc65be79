// Searches and SAT engines as values: several of them at once on the threads
// of one process give the answers each gives alone (first paths by the walk
// the engine guides, every path, whether a path exists, the maker's "is there
// another path?"), with their watchers kept apart; and a stop request set
// from another thread, or by a watcher, ends a search promptly with its board
// consistent.
#include "sat/sat.h"
#include "search/search.h"
#include "tests/drive.h"
#include "tests/random_picture.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

#ifdef TRAZOR_SANITIZE
constexpr int RUNS = 1; // each thread's job, so many times over
#else
constexpr int RUNS = 4;
#endif


std::string letters_of(const int16_t* moves, int count) {
    std::string letters;
    for (int i = 0; i < count; i++) letters += DIR_LETTER[moves[i]];
    return letters;
}

// The watcher of one search: every path it reports, as letters.
void keep_path(void* watcher, const Search& s) {
    *static_cast<std::string*>(watcher) += letters_of(s.moves, s.depth) + "\n";
}

// One question: a search in a mode, or (sat_only) the engine's first path and
// then, with that one ruled out, another.
struct Job {
    const char* name;
    Board board;
    SearchMode mode;
    int all;
    SearchOptions options;
    bool sat_only;
};

std::string engine_answers(const Board& board) {
    SatEngine* e = sat_new(board, SatOptions{INT64_MAX}, nullptr);
    std::string answers;
    for (int question = 0; question < 2; question++) {
        int verdict = question == 0 ? sat_begin(e, INT64_MAX) : sat_resume(e, INT64_MAX);
        answers += std::to_string(verdict) + " ";
        for (int square = start_index(board), dir;
             verdict == SAT_PATH && (dir = sat_model_step(e, square)) >= 0;
             square += DIR_OFFSET[dir])
            answers += DIR_LETTER[dir];
        answers += "\n";
        sat_block_path(e);
    }
    sat_free(e);
    return answers;
}

// Everything the job's answer shows: the verdict, the counts, every path the
// watcher heard of and the path the search ended on.
std::string answer(const Job& job) {
    if (job.sat_only) return engine_answers(job.board);
    auto s = std::make_unique<Search>();
    std::string heard;
    s->options = job.options;
    s->hooks = SearchHooks{&heard, nullptr, nullptr, keep_path, nullptr};
    int found = search_paths(*s, job.board, job.mode, job.all);
    return std::to_string(found) + " paths " + std::to_string(s->solution_count) + " entered " +
           std::to_string(s->visit_count) + " by engine " + std::to_string(s->engine_answered) +
           " open " + std::to_string(s->walk_questions_open) + " stopped " +
           std::to_string(s->stopped) + "\n" + heard + "ended on " + letters_of(s->moves, s->depth);
}

std::vector<Job> jobs() {
    SearchOptions engine_at_once;
    engine_at_once.engine_search_budget = 0;
    SearchOptions defaults;
    std::string families = examples_dir() + "/../bench/families/";
    Board room = board_of_file(families + "rooms/rooms-25x30-0.txt");
    Board walls = board_of_file(families + "walls/walls-12x12-0.txt");
    Board pocket = board_of_file(families + "pocket/pocket-12x12-0.txt");
    Board large_room = board_of_file(families + "rooms/rooms-31x37-10.txt");
    Board open5 = board_of(open_square_picture(5));
    return {
        {"first path, guided walk", walls, SearchMode::with_engine, 0, engine_at_once, false},
        {"first path, guided walk, large", large_room, SearchMode::with_engine, 0, defaults, false},
        {"first path, room", room, SearchMode::with_engine, 0, defaults, false},
        {"every path", open5, SearchMode::turning, 1, defaults, false},
        {"exists, engine's turns", pocket, SearchMode::exists, 0, engine_at_once, false},
        {"exists, rounds", walls, SearchMode::exists, 0, defaults, false},
        {"another path", room, SearchMode::original, 0, defaults, true},
    };
}

TEST(EngineThreads, AtOnceTheAnswersAreThoseOfOneAtATime) {
    std::vector<Job> all = jobs();
    std::vector<std::string> alone;
    for (const Job& job : all) alone.push_back(answer(job));
    // Each answer says something: a path, or a verdict after real work.
    for (size_t j = 0; j < all.size(); j++) EXPECT_GT(alone[j].size(), 20u) << all[j].name;
    // Two threads for every job, each asking it several times over.
    std::vector<std::vector<std::string>> got(2 * all.size());
    std::vector<std::thread> threads;
    for (size_t t = 0; t < got.size(); t++)
        threads.emplace_back([&, t] {
            for (int run = 0; run < RUNS; run++) got[t].push_back(answer(all[t % all.size()]));
        });
    for (std::thread& thread : threads) thread.join();
    for (size_t t = 0; t < got.size(); t++)
        for (const std::string& answered : got[t])
            EXPECT_EQ(answered, alone[t % all.size()]) << all[t % all.size()].name;
}

// A search whose board and counts agree: the squares on the path are the
// start square and those its moves enter (none at all when it was unwound to
// the start), and the counts are those of a fresh count of that board.
void expect_consistent(const Search& s) {
    bool start_marked = s.board.cells[start_index(s.board)] & CELL_VISITED;
    std::vector<bool> on_path(BOARD_CELLS, false);
    int square = start_index(s.board);
    on_path[square] = start_marked;
    for (int i = 0; i < s.depth && start_marked; i++)
        on_path[square += DIR_OFFSET[s.moves[i]]] = true;
    if (!start_marked) {
        EXPECT_EQ(s.depth, 0);
    }
    for (int i = 0; i < BOARD_CELLS; i++)
        ASSERT_EQ((s.board.cells[i] & CELL_VISITED) != 0, on_path[i]) << i;
    auto fresh = std::make_unique<Search>();
    search_init(*fresh, s.board);
    EXPECT_EQ(s.dead_end_count, fresh->dead_end_count);
    EXPECT_EQ(s.isolated_count, fresh->isolated_count);
    EXPECT_EQ(s.open_count[0], fresh->open_count[0]);
    EXPECT_EQ(s.open_count[1], fresh->open_count[1]);
    for (int row = 0; row < BOARD_HEIGHT; row++) EXPECT_EQ(s.open_rows[row], fresh->open_rows[row]);
}

// The watcher stops the search at its first progress report.
void stop_at_progress(void* watcher, const Search&) {
    static_cast<StopRequest*>(watcher)->requested.store(true);
}



// Searches that would not end within any test's lifetime (every path of an
// open square of 10 x 10, also after the engine has found one; the rounds of
// -c on a crowded picture, the engine kept out) are stopped at the first
// progress report, right after PROGRESS_EVERY squares, and come back with
// every square taken off the path.
TEST(EngineThreads, AStopRequestUnwindsEveryMode) {
    Board open10 = board_of(open_square_picture(10));
    Board crowded = board_of(CROWDED_PICTURE);
    struct Case {
        const Board& board;
        SearchMode mode;
        int all;
        int64_t engine_search_budget;
    };
    const Case cases[] = {{open10, SearchMode::original, 1, 0},
                          {open10, SearchMode::turning, 1, 0},
                          {open10, SearchMode::with_engine, 1, 0},
                          {crowded, SearchMode::exists, 0, INT64_MAX}};
    for (const Case& test : cases) {
        auto s = std::make_unique<Search>();
        StopRequest stop;
        s->stop = &stop;
        s->hooks = SearchHooks{&stop, nullptr, nullptr, nullptr, stop_at_progress};
        s->options.engine_search_budget = test.engine_search_budget;
        EXPECT_EQ(search_paths(*s, test.board, test.mode, test.all), 0);
        EXPECT_TRUE(s->stopped);
        EXPECT_EQ(s->visit_count, PROGRESS_EVERY) << static_cast<int>(test.mode);
        EXPECT_EQ(s->sat, nullptr) << "the engine is freed";
        expect_consistent(*s);
        EXPECT_FALSE(s->board.cells[start_index(s->board)] & CELL_VISITED);
    }
}

// A cancel from another thread reaches a search on its own: in its rounds
// (every path of an open square of 10 x 10) and in the walk the engine guides
// (the first path of a large open room), wherever it stands.
TEST(EngineThreads, ACancelFromAnotherThreadStopsTheSearch) {
    Board open10 = board_of(open_square_picture(10));
    Board room = board_of_file(examples_dir() + "/../bench/families/rooms/rooms-31x37-10.txt");
    struct Case {
        const Board& board;
        SearchMode mode;
        int all;
    };
    const Case cases[] = {{open10, SearchMode::turning, 1}, {room, SearchMode::with_engine, 0}};
    int stopped = 0;
    for (const Case& test : cases) {
        auto s = std::make_unique<Search>();
        StopRequest stop;
        s->stop = &stop;
        s->options.engine_search_budget = 0; // the engine at once where it is asked
        std::thread search([&] { search_paths(*s, test.board, test.mode, test.all); });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stop.requested.store(true);
        search.join();
        // The walk may end by itself first on a fast machine; the rounds never.
        stopped += s->stopped;
        if (s->stopped && !test.all) {
            EXPECT_EQ(s->solution_count, 0);
        }
        EXPECT_EQ(s->sat, nullptr);
        expect_consistent(*s);
    }
    EXPECT_GE(stopped, 1);
}

} // namespace
