// Different questions at once on the threads of one process: the first path
// on one picture, a count on another, every path, whether a path exists,
// unique, hints, a grade and a new puzzle on others, each several times over,
// give the answers each gives when it runs alone. Every question holds its
// own Board, Search, engines and stop request; nothing of one reaches another.
#include "maker/maker.h"
#include "solve/solve.h"
#include "tests/drive.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

#ifdef TRAZOR_SANITIZE
constexpr int RUNS = 1; // each question's threads ask it so many times over
#else
constexpr int RUNS = 3;
#endif
constexpr int THREADS_A_QUESTION = 2;

// An open room of w x h squares, entered at its top left corner.
std::vector<std::string> open_room(int w, int h) {
    std::vector<std::string> rows(static_cast<size_t>(h + 2), "#" + std::string(w, '.') + "#");
    rows.front() = rows.back() = std::string(static_cast<size_t>(w + 2), '#');
    rows[1][1] = 'S';
    return rows;
}

// Every path's letters, in the order found, one a line.
bool keep_letters(void* watcher, const std::string& path, int64_t) {
    *static_cast<std::string*>(watcher) += path + '\n';
    return true;
}

// The solver's answer as text: the paths it found as it went, its first
// path and its verdict.
std::string solved(const Board& board, Ask ask, int threads = 1) {
    std::string out;
    Settings settings = default_settings();
    settings.count.threads = threads;
    settings.count.tuning.parallel_from = 1; // the sweep's workers from its first square
    SolveWatch watch{&out, nullptr, nullptr, keep_letters, nullptr, nullptr};
    Verdict verdict = solve_puzzle(board, Question{ask, SHOW_NOTHING}, settings, watch, nullptr);
    return out + verdict.path + " " + verdict.paths_text + (verdict.stopped ? " stopped" : "");
}

std::string unique_text(const Board& board) {
    Uniqueness u = ask_unique(board, MakerOptions{}, nullptr);
    std::string out = std::to_string(u.status) + " " + std::to_string(u.answer);
    for (const std::string& path : u.paths) out += " " + path;
    for (const Reason& reason : u.reasons) out += " | " + reason.text;
    return out;
}

std::string hints_text(const Board& board) {
    Hints h = ask_hints(board, MakerOptions{}, nullptr);
    std::string out = std::to_string(h.status) + " " + h.path;
    for (const Step& step : h.forced)
        out += " " + std::to_string(step.square) + DIR_LETTER[step.dir];
    return out;
}

std::string generated_text(int w, int h, uint64_t seed) {
    Generated made = generate_puzzle(w, h, seed, MakerOptions{}, nullptr);
    std::string out = std::to_string(made.status);
    for (const std::string& row : made.rows) out += "\n" + row;
    return out;
}

TEST(Concurrent, DifferentQuestionsAtOnceAnswerAsAlone) {
    std::string families = examples_dir() + "/../bench/families/";
    Board room = board_of_file(families + "rooms/rooms-31x37-10.txt");
    Board no_path = board_of_file(families + "rooms/rooms-25x30-3.txt");
    Board open8 = board_of(open_room(8, 8)), open5 = board_of(open_room(5, 5));
    Board large = board_of_file(examples_dir() + "/large.txt");
    Board corridor = board_of_file(examples_dir() + "/corridor.txt");
    Board room4 = board_of_file(examples_dir() + "/room4.txt");
    const std::vector<std::function<std::string()>> questions = {
        [&] { return solved(room, ASK_FIRST_PATH); },
        [&] { return solved(no_path, ASK_EXISTS); },
        [&] { return solved(open8, ASK_COUNT, 3); },
        [&] { return solved(open5, ASK_ALL_PATHS); },
        [&] { return unique_text(large); },
        [&] { return unique_text(corridor); },
        [&] { return hints_text(room4); },
        [&] { return std::to_string(grade_puzzle(corridor, true).grade); },
        [&] { return generated_text(8, 8, 3); },
    };
    std::vector<std::string> alone;
    for (const auto& question : questions) alone.push_back(question());
    EXPECT_EQ(alone[0].size(), static_cast<size_t>(room.floor_count) + 2) << alone[0];
    EXPECT_EQ(alone[1], " 0") << "the room has no path";
    EXPECT_EQ(alone[2].find('\n'), std::string::npos) << "the sweep counts without walking";
    // Every question on its threads at once, each answer kept by its thread.
    std::vector<std::vector<std::string>> answers(questions.size() * THREADS_A_QUESTION);
    std::vector<std::thread> threads;
    for (size_t q = 0; q < questions.size(); q++)
        for (int t = 0; t < THREADS_A_QUESTION; t++)
            threads.emplace_back([&, q, t] {
                for (int run = 0; run < RUNS; run++)
                    answers[q * THREADS_A_QUESTION + static_cast<size_t>(t)].push_back(
                        questions[q]());
            });
    for (std::thread& thread : threads) thread.join();
    for (size_t q = 0; q < questions.size(); q++)
        for (int t = 0; t < THREADS_A_QUESTION; t++)
            for (const std::string& answer :
                 answers[q * THREADS_A_QUESTION + static_cast<size_t>(t)])
                EXPECT_EQ(answer, alone[q]) << "question " << q;
}

} // namespace
