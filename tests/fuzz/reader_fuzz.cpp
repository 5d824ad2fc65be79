// Any bytes as a puzzle file. The reader either refuses the file with one of
// its messages (kept in the record, never written), or accepts it and leaves a Board that the search can walk
// without bounds tests: floor squares framed by non-floor board.cells, shut bits
// that say exactly which neighbours are floor, a start square that is no floor
// square, and a count and extents that agree with the board.cells.
#include "puzzle/puzzle.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstdint>
#include <string>

static std::string puzzle_path;
static Board board;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    puzzle_path = fuzz_scratch_dir() + "/puzzle";
    return 0;
}

static bool is_floor(int row, int col) {
    return !(board.cells[row * BOARD_WIDTH + col] & CELL_NOT_FLOOR);
}

static void check_board() {
    int floor = 0, last_row = -1, last_col = -1;
    for (int row = 0; row < BOARD_HEIGHT; row++) {
        for (int col = 0; col < BOARD_WIDTH; col++) {
            uint8_t cell = board.cells[row * BOARD_WIDTH + col];
            FUZZ_CHECK(!(cell & ~(CELL_SHUT_ALL | CELL_NOT_FLOOR)));
            for (int dir = 0; dir < 4; dir++) {
                int r = row + (dir == DIR_DOWN) - (dir == DIR_UP);
                int c = col + (dir == DIR_RIGHT) - (dir == DIR_LEFT);
                bool shut = cell & (1 << dir);
                bool inside = r >= 0 && r < BOARD_HEIGHT && c >= 0 && c < BOARD_WIDTH;
                // Toward the outside a cell stays shut; inside, open exactly
                // toward floor squares.
                FUZZ_CHECK(inside ? shut == !is_floor(r, c) : shut);
            }
            if (!is_floor(row, col)) continue;
            FUZZ_CHECK(row >= 1 && row <= 38 && col >= 1 && col <= 31);
            floor++;
            if (row > last_row) last_row = row;
            if (col > last_col) last_col = col;
        }
    }
    FUZZ_CHECK(floor == board.floor_count && floor >= 1 && floor <= MAX_FLOOR);
    FUZZ_CHECK(board.row_extent == last_row + 1 && board.row_extent >= 2 && board.row_extent <= 39);
    FUZZ_CHECK(board.col_extent == last_col + 1 && board.col_extent >= 2 && board.col_extent <= 32);
    FUZZ_CHECK(board.start_row >= 0 && board.start_row <= 38 && board.start_col >= 0 && board.start_col <= 31);
    FUZZ_CHECK(!is_floor(board.start_row, board.start_col));
}

static bool is_reader_message(const std::string& message) {
    return message == "not game file\n" || message == "not game file or too large size\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    write_file(puzzle_path, data, size);
    // The reader writes nothing: anything on standard error is a fault.
    char* message = nullptr;
    size_t message_size = 0;
    FILE* caught = open_memstream(&message, &message_size);
    FUZZ_CHECK(caught != nullptr);
    FILE* saved = stderr;
    stderr = caught;
    int fd_before = lowest_free_descriptor();
    ReadRecord record;
    int refused = read_puzzle(puzzle_path.c_str(), board, record);
    stderr = saved;
    FUZZ_CHECK(std::fclose(caught) == 0);
    FUZZ_CHECK(lowest_free_descriptor() == fd_before);
    std::string said(message, message_size);
    std::free(message);
    FUZZ_CHECK(said.empty());
    if (refused) {
        FUZZ_CHECK(refused == 1 && is_reader_message(read_refusal_text(record, "p")));
    } else {
        FUZZ_CHECK(record.refusal == READ_ACCEPTED);
        check_board();
    }
    return 0;
}
