// The counting engine against the search that walks every path, against known
// counts, and against a count multiplied from independent parts; its memory
// bound, its threads and its stop request, in-process (each count with its
// own options) and through the program's command line.
#include "count/count.h"
#include "tests/drive.h"
#include "tests/random_picture.h"
#include "tests/support.h"

#include <fcntl.h>
#include <gmp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using Picture = std::vector<std::string>;
Picture hook(int across, int down);

void load(const TempDir& dir, const Picture& picture) {
    std::string path = dir.write("p", sjis_picture(picture));
    ASSERT_EQ(load_puzzle(path), 0) << sjis_picture(picture);
}

// The Board of a picture, as the reader makes it.
Board board_of(const TempDir& dir, const Picture& picture) {
    load(dir, picture);
    return loaded;
}

// The options the program would give, the squares taken in the order given.
CountOptions options_for(int16_t sweep = SWEEP_CHOSEN) {
    CountOptions options{default_memory_bound(), default_thread_count()};
    options.tuning.sweep = sweep;
    return options;
}

// A count as decimal text; "gave up" when the engine did.
std::string text_of(const CountResult& result) {
    return result.status == COUNT_DONE ? result.text : "gave up";
}

std::string engine_count(const TempDir& dir, const Picture& picture, const CountOptions& options) {
    return text_of(count_paths(board_of(dir, picture), options, nullptr));
}

std::string engine_count(const TempDir& dir, const Picture& picture, int16_t sweep = SWEEP_CHOSEN) {
    return engine_count(dir, picture, options_for(sweep));
}

constexpr int16_t EVERY_SWEEP[] = {SWEEP_BY_ROWS, SWEEP_GROWN};

// The paths the last search_count found.
int64_t searched_paths;

// The count of the search of the original tests; "capped" past the squares.
std::string search_count(const TempDir& dir, const Picture& picture, int64_t cap) {
    load(dir, picture);
    Settings settings = default_settings();
    settings.search.visit_limit = cap;
    Verdict verdict = solve_puzzle(loaded, Question{ASK_COUNT, SHOW_NOTHING, QuestionTuning{1}},
                                   settings, SolveWatch{}, nullptr);
    searched_paths = verdict.paths;
    return verdict.visit_count >= cap ? "capped" : verdict.paths_text;
}

// Engine and search on one picture; false when the search was capped.
bool same_count(const TempDir& dir, const Picture& picture, int64_t cap) {
    std::string searched = search_count(dir, picture, cap);
    if (searched == "capped") return false;
    for (int16_t sweep : EVERY_SWEEP)
        EXPECT_EQ(engine_count(dir, picture, sweep), searched) << sweep << "\n"
                                                               << sjis_picture(picture);
    return true;
}

int pick(std::mt19937& rng, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(rng);
}

// Puts the start square somewhere of a kind: a corner, an edge or the inside
// of the framed picture, on the frame itself, or walled in. False when no
// floor square is left.
bool place_start(std::mt19937& rng, Picture& picture, int kind) {
    for (size_t r = 0; r < picture.size(); r++)
        for (size_t c = 0; c < picture[r].size(); c++)
            if (picture[r][c] == 'S') picture[r][c] = r && c ? '.' : '#';
    int height = static_cast<int>(picture.size()) - 2;
    int width = static_cast<int>(picture[0].size()) - 2;
    int row = pick(rng, 1, height), col = pick(rng, 1, width);
    bool flip = pick(rng, 0, 1), far = pick(rng, 0, 1);
    if (kind == 0) { // a corner
        row = far ? height : 1, col = flip ? width : 1;
    } else if (kind == 1) { // an edge
        if (flip)
            row = far ? height : 1;
        else
            col = far ? width : 1;
    } else if (kind == 2) { // the frame's first row or column
        (flip ? row : col) = 0;
    } else if (kind == 3) { // no floor beside it
        const int sides[4][2] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};
        for (const auto& side : sides)
            if (row + side[0] > 0 && col + side[1] > 0) picture[row + side[0]][col + side[1]] = '#';
    }
    picture[row][col] = 'S';
    for (const std::string& line : picture)
        if (line.find('.') != std::string::npos) return true;
    return false;
}

TEST(Frontier, TheSmallestPictures) {
    TempDir dir;
    const struct {
        Picture picture;
        const char* count;
    } cases[] = {
        {{"###", "#S.#", "###"}, "1"},      {{"#S#", "#.#", "###"}, "1"},
        {{"####", "#S#.#", "####"}, "0"},   {{"S#", "#.#", "###"}, "0"},
        {{"#####", "#.S.#", "#####"}, "0"}, {WORKED_PICTURE, "2"},
    };
    for (const auto& c : cases)
        for (int16_t sweep : EVERY_SWEEP)
            EXPECT_EQ(engine_count(dir, c.picture, sweep), c.count) << sweep;
}

// Random pictures with walls and holes, several regions, the start in every
// kind of place.
TEST(Frontier, MatchesTheSearchOnRandomPictures) {
    std::mt19937 rng(21);
    TempDir dir;
#ifdef TRAZOR_SANITIZE
    const int pictures = 600;
#else
    const int pictures = 4000;
#endif
    int compared = 0, with_paths = 0;
    for (int i = 0; i < pictures; i++) {
        int side = i % 3 == 0 ? 8 : 6;
        Picture picture = random_picture(rng, side, side, i % 50);
        if (!place_start(rng, picture, i % 5) || !same_count(dir, picture, 200000)) continue;
        compared++;
        with_paths += searched_paths > 0;
    }
    EXPECT_GT(compared, pictures * 9 / 10);
    EXPECT_GT(with_paths, pictures / 4);
}

// A picture as large as the reader takes: 32 squares wide (the start in the
// first column), 39 lines. Corridors run to and fro, each joined to the next
// at one end; openings two squares wide in the walls between them give more
// than one way through. Swept by rows, its frontier has 33 positions.
Picture winding_corridors(std::mt19937& rng) {
    Picture picture(39, std::string(32, '#'));
    for (int row = 1; row <= 37; row += 2) {
        for (int col = 1; col <= 31; col++) picture[row][col] = '.';
        if (row < 37) picture[row + 1][(row / 2) % 2 ? 1 : 31] = '.';
    }
    int openings = pick(rng, 1, 6);
    for (int k = 0; k < openings; k++) {
        int row = 2 * pick(rng, 1, 18), col = pick(rng, 1, 30);
        picture[row][col] = picture[row][col + 1] = '.';
    }
    picture[1][0] = 'S';
    return picture;
}

TEST(Frontier, MatchesTheSearchAtTheReadersLimits) {
    std::mt19937 rng(22);
    TempDir dir;
    int compared = 0, with_paths = 0;
    for (int i = 0; i < 40; i++) {
        Picture picture = winding_corridors(rng);
        if (!same_count(dir, picture, 2000000)) continue;
        compared++;
        with_paths += searched_paths > 0;
    }
    EXPECT_GT(compared, 30);
    EXPECT_GT(with_paths, 10);
}

// Open squares entered at a corner: 2, 8, 52, ... paths for sides 2, 3, 4, ...
TEST(Frontier, CornerCountsOfOpenSquares) {
    TempDir dir;
    const char* known[] = {
        nullptr,
        nullptr,
        "2",
        "8",
        "52",
        "824",
        "22144",
        "1510446",
        "180160012",
        "54986690944",
        "29805993260994",
        "41433610713353366",
        "103271401574007978038",
    };
#ifdef TRAZOR_SANITIZE
    const int largest = 10;
#else
    const int largest = 12;
#endif
    for (int n = 2; n <= largest; n++) {
        EXPECT_EQ(engine_count(dir, open_square_picture(n)), known[n]) << n;
        if (n <= largest - 2) {
            EXPECT_EQ(engine_count(dir, open_square_picture(n), SWEEP_GROWN), known[n]) << n;
        }
    }
}

// Hamiltonian paths of a block of squares from one of its squares, to another
// or (to == -1) anywhere: a plain depth-first walk.
struct Block {
    int width, height;
    std::vector<bool> used;
    int to;
    long paths = 0;
};

const int STEPS[4][2] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};

// The squares beside a square that the walk can still come from or go to:
// those not walked yet, and the head.
int ways_beside(const Block& block, int at, int head) {
    int row = at / block.width, col = at % block.width, ways = 0;
    for (const auto& step : STEPS) {
        int r = row + step[0], c = col + step[1];
        if (r < 0 || r >= block.height || c < 0 || c >= block.width) continue;
        int next = r * block.width + c;
        ways += !block.used[next] || next == head;
    }
    return ways;
}

// Every square not walked yet needs two ways, but the end of the walk one.
bool dead(const Block& block, int head) {
    int short_of_ways = 0;
    for (int at = 0; at < block.width * block.height; at++) {
        if (block.used[at]) continue;
        int ways = ways_beside(block, at, head);
        if (ways == 0 || (ways == 1 && at != block.to && (block.to >= 0 || ++short_of_ways > 1)))
            return true;
    }
    return false;
}

void walk(Block& block, int at, int left) {
    if (left == 0) {
        block.paths += block.to < 0 || at == block.to;
        return;
    }
    if (at == block.to || dead(block, at)) return;
    int row = at / block.width, col = at % block.width;
    for (const auto& step : STEPS) {
        int r = row + step[0], c = col + step[1];
        if (r < 0 || r >= block.height || c < 0 || c >= block.width) continue;
        int next = r * block.width + c;
        if (block.used[next]) continue;
        block.used[next] = true;
        walk(block, next, left - 1);
        block.used[next] = false;
    }
}

long block_paths(int width, int height, int from, int to) {
    Block block{width, height, std::vector<bool>(width * height), to};
    block.used[from] = true;
    walk(block, from, width * height - 1);
    return block.paths;
}

// Rooms of 6 x 6 squares, two to a row of rooms, the rows of rooms walked to
// and fro. Each room is joined to the next by one corridor square, so a path
// crosses the rooms in order, each whole from the corner it enters to the one
// it leaves, and ends in the last: its count is the product of the rooms'.
constexpr int ROOM = 6;

struct RoomChain {
    Picture picture;
    std::vector<std::pair<int, int>> ends; // per room: entered, left (-1: the path ends)
};

RoomChain room_chain(int per_row, int room_rows, int side = ROOM) {
    RoomChain chain;
    chain.picture.assign(1 + room_rows * (side + 1), std::string(1 + per_row * (side + 1), '#'));
    const int top_left = 0, top_right = side - 1, bottom_left = (side - 1) * side,
              bottom_right = side * side - 1;
    for (int rr = 0; rr < room_rows; rr++) {
        bool rightward = rr % 2 == 0;
        for (int k = 0; k < per_row; k++) {
            int rc = rightward ? k : per_row - 1 - k;
            int top = 1 + rr * (side + 1), left = 1 + rc * (side + 1);
            for (int r = 0; r < side; r++)
                for (int c = 0; c < side; c++) chain.picture[top + r][left + c] = '.';
            bool last_in_row = k == per_row - 1;
            // Entered from above or from the left at the top left corner; from
            // the right at the bottom right one.
            int entered = rightward || k == 0 ? top_left : bottom_right;
            if (last_in_row && rr == room_rows - 1) {
                chain.ends.push_back({entered, -1});
            } else if (last_in_row) { // down to the next row of rooms
                chain.ends.push_back({entered, bottom_left});
                chain.picture[top + side][left] = '.';
            } else if (rightward) {
                chain.ends.push_back({entered, top_right});
                chain.picture[top][left + side] = '.';
            } else {
                chain.ends.push_back({entered, bottom_left});
                chain.picture[top + side - 1][left - 1] = '.';
            }
        }
    }
    chain.picture[1][0] = 'S';
    return chain;
}

// The count of a chain of rooms of side x side squares: the product of the
// rooms' own counts, each walked whole from the corner it is entered at.
std::string chain_count(const RoomChain& chain, int side) {
    std::map<std::pair<int, int>, long> room_paths;
    mpz_t product;
    mpz_init_set_ui(product, 1);
    for (const auto& ends : chain.ends) {
        if (!room_paths.count(ends))
            room_paths[ends] = block_paths(side, side, ends.first, ends.second);
        mpz_mul_ui(product, product, static_cast<unsigned long>(room_paths[ends]));
    }
    char* digits = mpz_get_str(nullptr, 10, product);
    std::string count = digits;
    std::free(digits);
    mpz_clear(product);
    return count;
}

TEST(Frontier, CountPastTenToTheThirtyMultipliesFromItsParts) {
    RoomChain chain = room_chain(2, 5);
    std::string expected = chain_count(chain, ROOM);
    ASSERT_GT(expected.size(), 31u);
    TempDir dir;
    EXPECT_EQ(engine_count(dir, chain.picture), expected);
    // The verdict line carries every digit.
    dir.write("rooms", sjis_picture(chain.picture));
    RunResult r = run_trazor({"-c", "-a", "rooms"}, {.cwd = dir.path(), .input_null = true});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "rooms " + expected + "\n");
}

// The grown sweep with keys of two words: taken in the order of the rows, a
// chain of rooms of 5 x 5, three to a row, holds 16 slots at once. Its count
// is the product of the rooms', and the same at every width of the counts;
// the sweep by lines (keys of one word) gives it too.
TEST(Frontier, GrownSweepWithKeysOfTwoWords) {
    constexpr int SIDE = 5;
    RoomChain chain = room_chain(3, 4, SIDE);
    std::string expected = chain_count(chain, SIDE);
    ASSERT_GT(expected.size(), 20u);
    TempDir dir;
    Board board = board_of(dir, chain.picture);
    CountResult by_rows = count_paths(board, options_for(SWEEP_BY_ROWS), nullptr);
    EXPECT_EQ(text_of(by_rows), expected);
    EXPECT_EQ(by_rows.key_words, 1);
    for (int16_t limbs : {int16_t{1}, int16_t{2}, int16_t{3}}) {
        CountOptions options = options_for(SWEEP_GROWN_BY_ROWS);
        options.tuning.limbs_first = limbs;
        CountResult grown = count_paths(board, options, nullptr);
        EXPECT_EQ(text_of(grown), expected) << limbs;
        EXPECT_EQ(grown.key_words, 2);
    }
}

// Counts of every width from the first state on give the same totals, past
// 2^64 and 2^128 too, where the widths are chosen as the counts grow.
TEST(Frontier, CountsOfEveryWidthAgree) {
    TempDir dir;
#ifdef TRAZOR_SANITIZE
    const int side = 9;
#else
    const int side = 11;
#endif
    std::vector<Picture> pictures = {open_square_picture(7), open_square_picture(side),
                                     room_chain(2, 3).picture, room_chain(2, 5).picture};
    // Rooms with a wall square or two, whose counts pass 2^64 and 2^128 at
    // squares of every kind.
    std::mt19937 rng(23);
    for (int k = 0; k < 6; k++) {
        Picture picture = room_chain(2, 3 + k % 3).picture;
        for (int walls = 0; walls < 1 + k % 2; walls++) {
            int row = pick(rng, 2, static_cast<int>(picture.size()) - 2);
            int col = pick(rng, 2, static_cast<int>(picture[row].size()) - 2);
            if (picture[row][col] == '.') picture[row][col] = '#';
        }
        pictures.push_back(picture);
    }
    // Lines of 33 positions: keys of two words for the sweep by lines.
    pictures.push_back(winding_corridors(rng));
    bool line_keys_seen[3] = {};
    for (const Picture& picture : pictures) {
        Board board = board_of(dir, picture);
        std::string chosen = text_of(count_paths(board, options_for(), nullptr));
        for (int16_t limbs : {int16_t{1}, int16_t{2}, int16_t{3}, int16_t{5}}) {
            for (int16_t sweep : EVERY_SWEEP) {
                CountOptions options = options_for(sweep);
                options.tuning.limbs_first = limbs;
                CountResult result = count_paths(board, options, nullptr);
                EXPECT_EQ(text_of(result), chosen) << limbs << " " << sweep << "\n"
                                                   << sjis_picture(picture);
                if (sweep == SWEEP_BY_ROWS) line_keys_seen[result.key_words] = true;
            }
        }
    }
    EXPECT_TRUE(line_keys_seen[1] && line_keys_seen[2]);
}

// The sweep on 1, 2 and 8 threads, the workers started at the first square:
// the search's counts on the random pictures, and the same counts as on one
// thread on pictures with keys of two words and counts past 2^64 and 2^128.
TEST(Frontier, EveryThreadCountGivesTheSameCounts) {
    TempDir dir;
    auto on_threads = [&](const Picture& picture, int16_t sweep, int threads) {
        CountOptions options = options_for(sweep);
        options.threads = threads;
        options.tuning.parallel_from = 1;
        CountResult result = count_paths(board_of(dir, picture), options, nullptr);
        // Every sweep that takes a square goes parallel at the first; only a
        // picture the layout finds hopeless takes none.
        EXPECT_EQ(result.workers_used, result.states == 0 ? 1 : threads) << threads;
        return text_of(result);
    };
    std::mt19937 rng(21);
#ifdef TRAZOR_SANITIZE
    const int pictures = 60;
#else
    const int pictures = 600;
#endif
    int compared = 0;
    for (int i = 0; i < pictures; i++) {
        Picture picture = random_picture(rng, i % 3 == 0 ? 8 : 6, i % 3 == 0 ? 8 : 6, i % 50);
        if (!place_start(rng, picture, i % 5)) continue;
        std::string searched = search_count(dir, picture, 200000);
        if (searched == "capped") continue;
        compared++;
        for (int threads : {1, 2, 8})
            for (int16_t sweep : EVERY_SWEEP)
                EXPECT_EQ(on_threads(picture, sweep, threads), searched)
                    << threads << " " << sweep << "\n"
                    << sjis_picture(picture);
    }
    EXPECT_GT(compared, pictures * 9 / 10);
    std::vector<Picture> wide = {room_chain(2, 5).picture, room_chain(3, 4, 5).picture,
                                 winding_corridors(rng), hook(14, 12), open_square_picture(9)};
    for (const Picture& picture : wide)
        for (int16_t sweep : EVERY_SWEEP) {
            std::string alone = on_threads(picture, sweep, 1);
            for (int threads : {2, 8})
                EXPECT_EQ(on_threads(picture, sweep, threads), alone)
                    << threads << " " << sweep << "\n"
                    << sjis_picture(picture);
        }
}

// The states parted into one shard a thread, into a few, and into many, more
// than there are states at the first squares: any thread may take any
// shard's part of a round, one that took none in a round before among them,
// and the counts are those of one thread.
TEST(Frontier, AnyNumberOfShardsGivesTheSameCounts) {
    TempDir dir;
    // Each kind of picture at a size of a few tens of thousands of states at
    // most, so that the 56 counts take a second or two on a busy machine; the
    // corridors (seed 6: 64 paths) are as wide as the reader takes.
    std::mt19937 rng(6);
    std::vector<Picture> pictures = {room_chain(2, 3, 5).picture, hook(14, 12),
                                     winding_corridors(rng), open_square_picture(8)};
    const struct {
        int threads, shards_per_thread;
    } cases[] = {{2, 1}, {2, 16}, {3, 5}, {8, 1}, {8, 3}, {8, 16}};
    for (const Picture& picture : pictures)
        for (int16_t sweep : EVERY_SWEEP) {
            Board board = board_of(dir, picture);
            CountOptions options = options_for(sweep);
            options.threads = 1;
            CountResult alone = count_paths(board, options, nullptr);
            ASSERT_EQ(alone.status, COUNT_DONE) << sjis_picture(picture);
            options.tuning.parallel_from = 1;
            for (const auto& c : cases) {
                options.threads = c.threads;
                options.tuning.shards_per_thread = c.shards_per_thread;
                CountResult result = count_paths(board, options, nullptr);
                EXPECT_EQ(text_of(result), alone.text)
                    << c.threads << " x " << c.shards_per_thread << " " << sweep << "\n"
                    << sjis_picture(picture);
                EXPECT_EQ(result.workers_used, c.threads);
                EXPECT_EQ(result.states, alone.states) << "the same states, parted otherwise";
            }
        }
}

// Past the memory bound the engine gives up and says which bound it reached,
// and nothing of an earlier count stays behind as its answer.
TEST(Frontier, GivesUpPastTheMemoryBound) {
    TempDir dir;
    constexpr uint64_t MIB = uint64_t{1} << 20;
    const struct {
        uint64_t bound;
        int side;
        const char* result;
    } cases[] = {
        {0, 3, "gave up"},
        {MIB, 11, "gave up"},
        {MIB, 4, "52"},
        {64 * MIB, 11, "41433610713353366"},
        {default_memory_bound(), 4, "52"},
    };
    for (const auto& c : cases) {
        for (int16_t sweep : EVERY_SWEEP) {
            // A count first, then the one that may give up.
            ASSERT_EQ(engine_count(dir, open_square_picture(11), sweep), "41433610713353366");
            CountOptions options = options_for(sweep);
            options.memory_bound = c.bound;
            CountResult result =
                count_paths(board_of(dir, open_square_picture(c.side)), options, nullptr);
            EXPECT_EQ(text_of(result), c.result) << c.bound << " " << c.side << " " << sweep;
            if (result.status == COUNT_DONE) {
                EXPECT_LE(result.bytes, c.bound) << "the most it held";
                continue;
            }
            EXPECT_EQ(result.status, COUNT_OVER_BOUND);
            EXPECT_EQ(result.bytes, c.bound);
            EXPECT_EQ(result.paths, 0);
            EXPECT_EQ(result.text, "");
        }
    }
}

// A bound that one thread's tables fit but not those of many threads, with
// their outboxes: the sweep tries again on fewer and counts. Below one
// thread's need it gives up.
TEST(Frontier, ATightBoundCountsOnFewerThreads) {
    TempDir dir;
    for (int16_t sweep : EVERY_SWEEP) {
        Board board = board_of(dir, open_square_picture(9));
        CountOptions options = options_for(sweep);
        options.tuning.parallel_from = 1;
        options.threads = 1;
        CountResult alone = count_paths(board, options, nullptr);
        ASSERT_EQ(text_of(alone), "54986690944");
        options.threads = 8;
        CountResult wide = count_paths(board, options, nullptr);
        ASSERT_EQ(wide.workers_used, 8);
        // A bound a little over one thread's need: eight threads that need
        // more than it (their outboxes, their shards' tables; how much more
        // depends on how the shards fell to them) count on fewer instead.
        options.memory_bound = alone.bytes + alone.bytes / 4;
        CountResult tight = count_paths(board, options, nullptr);
        EXPECT_EQ(text_of(tight), alone.text) << sweep;
        EXPECT_LE(tight.bytes, options.memory_bound) << sweep;
        EXPECT_TRUE(wide.bytes <= options.memory_bound || tight.workers_used < 8)
            << sweep << ": " << wide.bytes << " bytes on eight threads";
        options.memory_bound = alone.bytes / 2;
        CountResult short_of_one = count_paths(board, options, nullptr);
        EXPECT_EQ(short_of_one.status, COUNT_OVER_BOUND) << sweep;
        EXPECT_EQ(short_of_one.bytes, options.memory_bound) << sweep;
    }
}

// Threads that the system does not start leave the count to those it did:
// the same count on as many as started, or on the calling thread alone.
TEST(Frontier, ThreadsThatDoNotStartLeaveTheCountToThoseThatDid) {
    TempDir dir;
    Board board = board_of(dir, room_chain(2, 5).picture);
    CountOptions options = options_for();
    options.threads = 1;
    std::string alone = text_of(count_paths(board, options, nullptr));
    options.threads = 8;
    options.tuning.parallel_from = 1;
    for (int startable : {1, 2, 3, 8}) {
        options.tuning.startable_threads = startable;
        CountResult result = count_paths(board, options, nullptr);
        EXPECT_EQ(text_of(result), alone) << startable;
        EXPECT_EQ(result.workers_used, startable);
    }
}

// A band two squares high along the top, a corridor two squares wide down the
// right side and another band along the bottom: every row or column crosses a
// band or the corridor lengthwise, so a sweep by lines holds states of 20 and
// more crossings, while an order grown along the picture holds two or three.
Picture hook(int across, int down) {
    Picture picture(down + 6, std::string(across + 2, '#'));
    for (int col = 1; col <= across; col++)
        for (int row : {1, 2, down + 3, down + 4}) picture[row][col] = '.';
    for (int row = 3; row < down + 3; row++) picture[row][across - 1] = picture[row][across] = '.';
    picture[1][1] = 'S';
    return picture;
}

TEST(Frontier, AnOrderGrownAlongThePictureCountsWhereLinesCannot) {
    TempDir dir;
    // Small enough for lines too: both sweeps give the same count.
    Picture small = hook(14, 12);
    std::string lines = engine_count(dir, small, SWEEP_BY_ROWS);
    EXPECT_EQ(engine_count(dir, small, SWEEP_GROWN), lines);
    EXPECT_EQ(engine_count(dir, small), lines);
    EXPECT_NE(lines, "0");
    // Larger, within 8 MiB: lines give up, the chosen sweep counts at once.
    Board large = board_of(dir, hook(30, 30));
    CountOptions within = options_for(SWEEP_BY_ROWS);
    within.memory_bound = uint64_t{8} << 20;
    EXPECT_EQ(count_paths(large, within, nullptr).status, COUNT_OVER_BOUND);
    within.tuning.sweep = SWEEP_CHOSEN;
    CountResult grown = count_paths(large, within, nullptr);
    EXPECT_EQ(grown.status, COUNT_DONE);
    EXPECT_LT(grown.states, 100000);
    EXPECT_EQ(text_of(count_paths(large, options_for(SWEEP_GROWN), nullptr)), grown.text);
}

// TRAZOR_MEMORY in MiB or with a unit, TRAZOR_THREADS from 1 to 64; what
// does not read leaves the value as it was.
TEST(Frontier, MemorySizesAndThreadCountsRead) {
    constexpr uint64_t MIB = uint64_t{1} << 20;
    const struct {
        const char* text;
        uint64_t bytes;
    } sizes[] = {
        {"0", 0},
        {"1", MIB},
        {"1024", 1024 * MIB},
        {"512M", 512 * MIB},
        {"8G", uint64_t{8} << 30},
        {"8g", uint64_t{8} << 30},
        {"64K", 64 << 10},
        {"2T", uint64_t{2} << 40},
        {"16777215T", UINT64_MAX - ((uint64_t{1} << 40) - 1)}, // the largest
    };
    for (const auto& c : sizes) {
        uint64_t bytes = 7;
        EXPECT_TRUE(read_memory_size(c.text, bytes)) << c.text;
        EXPECT_EQ(bytes, c.bytes) << c.text;
    }
    for (const char* text : {"", " 8G", "8G ", "-0", "+0", " -1", "-1", "1.5G", "8GB", "8Q", "G",
                             "0x10", "16777216T", "17592186044416", "18446744073709551616"}) {
        uint64_t bytes = 7;
        EXPECT_FALSE(read_memory_size(text, bytes)) << '"' << text << '"';
        EXPECT_EQ(bytes, 7u) << text;
    }
    int threads = 0;
    EXPECT_TRUE(read_thread_count("1", threads) && threads == 1);
    EXPECT_TRUE(read_thread_count("64", threads) && threads == 64);
    for (const char* text :
         {"", "0", "65", "-1", " 2", "2 ", "2K", "two", "99999999999999999999"}) {
        threads = 5;
        EXPECT_FALSE(read_thread_count(text, threads)) << '"' << text << '"';
        EXPECT_EQ(threads, 5) << text;
    }
    EXPECT_GE(default_memory_bound(), 1024 * MIB);
    EXPECT_EQ(default_memory_bound() % MIB, 0u);
    EXPECT_GE(default_thread_count(), 1);
}

// A sweep that gives up says so on standard error, one line a file, before
// the search counts the same paths by walking them; on one thread or two.
TEST(Frontier, ASweepThatGivesUpSaysSo) {
    TempDir dir;
    dir.write("a", sjis_picture(open_square_picture(5)));
    dir.write("b", sjis_picture(open_square_picture(6)));
    auto gave_up = [](const char* file) {
        return std::string("trazor: ") + file +
               ": counting without walking needs more than its memory bound, 1K "
               "(TRAZOR_MEMORY=2K raises it); counting by walking every path instead, which may "
               "not end\n";
    };
    for (const char* threads : {"TRAZOR_THREADS=1", "TRAZOR_THREADS=2"}) {
        RunResult r = run_trazor(
            {"-c", "-a", "a", "b"},
            {.cwd = dir.path(), .input_null = true, .env = {"TRAZOR_MEMORY=1K", threads}});
        EXPECT_EQ(r.status, 0) << threads;
        EXPECT_EQ(r.out, "a 824\nb 22144\n") << threads;
        EXPECT_EQ(r.err, gave_up("a") + gave_up("b")) << threads;
    }
}

// Settings that do not read are named once, before the first count, and the
// defaults apply: the sweep counts as without them. Settings that read say
// nothing; nor does any setting where nothing is counted.
TEST(Frontier, SettingsThatDoNotReadAreNamed) {
    TempDir dir;
    dir.write("a", sjis_picture(open_square_picture(5)));
    dir.write("b", sjis_picture(open_square_picture(4)));
    auto run = [&](const std::vector<std::string>& args, const std::string& setting) {
        return run_trazor(args, {.cwd = dir.path(), .input_null = true, .env = {setting}});
    };
    for (const char* value : {"8Q", " -1", "+0", "-0", "1.5G", "8GB", "99999999999T"}) {
        RunResult r = run({"-c", "-a", "a", "b"}, std::string("TRAZOR_MEMORY=") + value);
        EXPECT_EQ(r.out, "a 824\nb 52\n") << value;
        std::string named =
            std::string("trazor: TRAZOR_MEMORY=\"") + value + "\" is no memory size";
        EXPECT_EQ(r.err.substr(0, named.size()), named) << value;
        EXPECT_EQ(r.err.find("applies\n"), r.err.size() - 8) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    for (const char* value : {"0", "65", "-1", "two"}) {
        RunResult r = run({"-c", "-a", "a"}, std::string("TRAZOR_THREADS=") + value);
        EXPECT_EQ(r.out, "a 824\n") << value;
        std::string named = std::string("trazor: TRAZOR_THREADS=\"") + value +
                            "\" is no number of threads from 1 to 64; the default, ";
        EXPECT_EQ(r.err.substr(0, named.size()), named) << value;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    for (const char* setting : {"TRAZOR_MEMORY=8G", "TRAZOR_MEMORY=512m", "TRAZOR_MEMORY=64",
                                "TRAZOR_MEMORY=", "TRAZOR_THREADS=3", "TRAZOR_THREADS="}) {
        RunResult r = run({"-c", "-a", "a"}, setting);
        EXPECT_EQ(r.out, "a 824\n") << setting;
        EXPECT_EQ(r.err, "") << setting;
    }
    RunResult exists = run({"-c", "a"}, "TRAZOR_MEMORY=8Q");
    EXPECT_EQ(exists.out, "a OK\n");
    EXPECT_EQ(exists.err, "");
}

// Held to no memory, the program counts by the search: the same verdicts.
TEST(Frontier, TheSearchAnswersAloneWithTheSameOutput) {
    TempDir dir;
    dir.write("a", sjis_picture(open_square_picture(5)));
    dir.write("b", sjis_picture({"#######", "#S....#", "#...#.#", "#.....#", "#######"}));
    dir.write("c", sjis_picture({"#####", "#.S.#", "#####"}));
    RunOptions swept{.cwd = dir.path(), .input_null = true};
    RunOptions searched = swept;
    searched.env = {"TRAZOR_MEMORY=0"};
    RunResult by_sweep = run_trazor({"-c", "-a", "a", "b", "c"}, swept);
    RunResult by_search = run_trazor({"-c", "-a", "a", "b", "c"}, searched);
    EXPECT_EQ(by_sweep.out, "a 824\nb 13\nc 0\n");
    EXPECT_EQ(by_search.out, by_sweep.out);
    EXPECT_EQ(by_search.status, 0);
    EXPECT_EQ(by_search.err, "");
}

} // namespace

namespace {

// A large picture without a path whose colours balance: the 3 x 3 room of the
// start can only be left from a corner, and its way out leaves from the middle
// of a side. The engine says so before any sweep begins.
TEST(Frontier, TheEngineRefutesALargePictureBeforeTheSweep) {
    TempDir dir;
    Picture picture = {"##############", "#S..##########", "#...##########", "#...##########",
                       "##.###########"};
    for (int row = 0; row < 10; row++) picture.push_back("#" + std::string(12, '.') + "#");
    picture.push_back(std::string(14, '#'));
    load(dir, picture);
    ASSERT_GE(loaded.floor_count, 100);
    Verdict verdict = solve_puzzle(loaded, Question{ASK_COUNT, SHOW_NOTHING}, default_settings(),
                                   SolveWatch{}, nullptr);
    EXPECT_EQ(verdict.paths, 0);
    EXPECT_EQ(verdict.paths_text, "0");
    EXPECT_EQ(verdict.answered_by, BY_SAT);
    EXPECT_EQ(verdict.states, 0) << "the sweep ran";
}

} // namespace

namespace {

// A stop request set before the count, found by its poll, or set from
// another thread while the workers run: the count returns stopped, without
// an answer. A request never set lets it count.
TEST(Frontier, AStopRequestStopsTheCount) {
    TempDir dir;
    Board board = board_of(dir, open_square_picture(12));
    CountOptions options = options_for(SWEEP_BY_ROWS);
    {
        StopRequest stop;
        stop.requested = true;
        CountResult result = count_paths(board, options, &stop);
        EXPECT_EQ(result.status, COUNT_STOPPED);
        EXPECT_EQ(result.states, 0);
    }
    // The poll answers yes at its third call, on one thread: a stop within
    // three polls' states.
    static std::atomic<int> polls;
    polls = 0;
    StopRequest by_poll;
    by_poll.poll = [] { return ++polls == 3 ? 1 : 0; };
    options.threads = 1;
    CountResult polled = count_paths(board, options, &by_poll);
    EXPECT_EQ(polled.status, COUNT_STOPPED);
    EXPECT_EQ(polled.text, "");
    EXPECT_EQ(polls, 3);
    // Set from another thread once the poll shows the sweep under way (its
    // second call, the first being at the start), on four workers.
    static std::atomic<bool> under_way;
    under_way = false;
    polls = 0;
    StopRequest from_outside;
    from_outside.poll = [] {
        if (++polls == 2) under_way = true, under_way.notify_all();
        return 0;
    };
    options.threads = 4;
    options.tuning.parallel_from = 1;
    std::thread canceller([&] {
        under_way.wait(false);
        from_outside.requested = true;
    });
    CountResult cancelled = count_paths(board, options, &from_outside);
    canceller.join();
    EXPECT_EQ(cancelled.status, COUNT_STOPPED);
    EXPECT_EQ(cancelled.workers_used, 4);
    // The same request, never set: the count.
    StopRequest never;
    CountResult counted = count_paths(board_of(dir, open_square_picture(8)), options, &never);
    EXPECT_EQ(text_of(counted), "180160012");
}

// Two counts at once on two threads of one process, several workers each:
// the same answers as one at a time.
TEST(Frontier, TwoCountsAtOnceGiveTheirOwnAnswers) {
    TempDir dir;
    std::vector<Picture> pictures = {room_chain(2, 5).picture, hook(14, 12),
                                     open_square_picture(10), room_chain(3, 4, 5).picture};
    std::vector<Board> boards;
    for (const Picture& picture : pictures) boards.push_back(board_of(dir, picture));
    for (int16_t sweep : EVERY_SWEEP) {
        CountOptions options = options_for(sweep);
        options.threads = 4;
        options.tuning.parallel_from = 1;
        std::vector<std::string> alone;
        for (const Board& board : boards)
            alone.push_back(text_of(count_paths(board, options, nullptr)));
        for (size_t a = 0; a + 1 < boards.size(); a += 2) {
            std::string first, second;
            std::thread other(
                [&] { second = text_of(count_paths(boards[a + 1], options, nullptr)); });
            first = text_of(count_paths(boards[a], options, nullptr));
            other.join();
            EXPECT_EQ(first, alone[a]) << sweep << " " << a;
            EXPECT_EQ(second, alone[a + 1]) << sweep << " " << a + 1;
        }
    }
}

// AddressSanitizer and ThreadSanitizer cannot run under a small address-space
// limit.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

// Under an address-space limit the system starts some of 64 threads only
// (each has its stack): the sweep counts on those it got. The allocator is
// held to one arena, as the reserve of an arena for every thread would take
// the rest of the address space.
TEST(Frontier, ASweepGoesOnWithTheThreadsItGot) {
    TempDir dir;
    Picture picture = open_square_picture(13);
    CountOptions one = options_for();
    one.threads = 1;
    std::string alone = text_of(count_paths(board_of(dir, picture), one, nullptr));
    dir.write("p", sjis_picture(picture));
    RunResult r = run_trazor(
        {"-c", "-a", "p"}, {.cwd = dir.path(),
                            .input_null = true,
                            .env = {"TRAZOR_THREADS=64", "GLIBC_TUNABLES=glibc.malloc.arena_max=1"},
                            .address_space_limit = 300L << 20});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "p " + alone + "\n");
    EXPECT_EQ(r.err, "");
}

// What trazor writes on standard error under an address-space limit, ended
// by a limit on its processor time: the walk after a sweep that gave up may
// not end.
std::string error_output_within(const TempDir& dir, const std::vector<std::string>& args,
                                long address_space, const std::string& setting) {
    int err[2];
    if (pipe2(err, O_CLOEXEC)) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(err[1], 2);
        if (chdir(dir.path().c_str()) != 0) _exit(126);
        putenv(strdup(setting.c_str()));
        limit_resource(RLIMIT_CORE, 0);
        limit_resource(RLIMIT_CPU, 2);
        limit_resource(RLIMIT_AS, address_space);
        exec_trazor(args);
    }
    close(err[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(err[0]);
    waitpid(pid, nullptr, 0);
    return text;
}

// The system refuses memory far below the bound: said as such, with what the
// sweep held, and not as a bound to raise.
TEST(Frontier, ASweepTheSystemRefusesSaysSo) {
    TempDir dir;
    dir.write("p", sjis_picture(open_square_picture(14)));
    const std::string head = "trazor: p: counting without walking ran out of memory after ";
    const std::string tail = " (the system refused more); counting by walking every path "
                             "instead, which may not end\n";
    for (const char* threads : {"TRAZOR_THREADS=1", "TRAZOR_THREADS=4"}) {
        std::string err = error_output_within(dir, {"-c", "-a", "p"}, 50000L << 10, threads);
        ASSERT_GT(err.size(), head.size() + tail.size()) << err;
        EXPECT_EQ(err.substr(0, head.size()), head) << err;
        EXPECT_EQ(err.substr(err.size() - tail.size()), tail) << err;
        // The size as memory_text writes it: whole KiB or MiB.
        std::string held = err.substr(head.size(), err.size() - head.size() - tail.size());
        ASSERT_GE(held.size(), 2u) << err;
        char unit = held.back();
        held.pop_back();
        ASSERT_TRUE(unit == 'K' || unit == 'M') << err;
        ASSERT_EQ(held.find_first_not_of("0123456789"), std::string::npos) << err;
        EXPECT_LT(std::stol(held) << (unit == 'M' ? 10 : 0), 50000) << "more than the system gave";
    }
}

#endif

} // namespace
