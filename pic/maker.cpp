// unique and hints: the puzzle maker's questions, answered by the SAT engine
// on the picture as the solver reads it (and by the count, where the sweep
// counts a narrow picture at once). A second path is a path that leaves
// out an edge of the first (every covering path has as many edges), so a
// picture with many paths is answered at once and only a unique one needs a
// proof. A step of the path is forced when no path exists without it; one
// incremental engine answers every step in turn, and a path it finds without
// one step clears every step that path also leaves out.
#include "count/count.h"
#include "pic/pic.h"
#include "platform/platform.h"
#include "sat/sat.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Exit statuses of unique and hints beside PIC_OK and PIC_FAULT.
constexpr int PIC_MANY_PATHS = 3;
constexpr int PIC_NO_PATH = 4;

// Reads the puzzle as the solver does; 1 after a message when it refuses it.
static int read_question(const char* path, const std::string& name) {
    read_quiet = 1;
    if (!read_puzzle(path)) return 0;
    std::string message = read_record.message;
    message.pop_back(); // its line end
    pic_error("%s: refused by the solver: \"%s\"", name.c_str(), message.c_str());
    return 1;
}

// The letters of the engine's last path, from the start square.
static std::string model_letters() {
    std::string letters;
    int square = start_row * BOARD_WIDTH + start_col;
    for (int dir; (dir = sat_model_step(square)) >= 0; square += DIR_OFFSET[dir])
        letters += DIR_LETTER[dir];
    return letters;
}

// Starts the engine on the Board: SAT_PATH with a path, or SAT_NO_PATH after
// the reasons are written. The engine is given no bound: it always answers.
static int first_path(const std::string& name) {
    std::vector<std::string> reasons = no_path_reasons(1);
    for (const std::string& reason : reasons)
        std::printf("%s: no path: %s\n", name.c_str(), escape_controls(reason).c_str());
    if (!reasons.empty()) return SAT_NO_PATH;
    sat_set_budget(INT64_MAX);
    if (sat_begin(INT64_MAX) == SAT_PATH) return SAT_PATH;
    std::printf("%s: no path (shown by the SAT engine)\n", name.c_str());
    return SAT_NO_PATH;
}

static void draw_path(int number, const std::string& letters) {
    std::string fault;
    lay_path(letters, fault);
    std::printf("path %d: %s\n", number, letters.c_str());
    draw_text(stdout);
}

// The sweep counts a picture at once when the narrower side of the floor's
// bounding box is this short: its frontier holds few states.
constexpr int CHEAP_COUNT_SIDE = 8;

// The number of paths where the sweep finds it at once, else -1.
static int64_t cheap_count() {
    int top = BOARD_HEIGHT, left = BOARD_WIDTH, bottom = -1, right = -1;
    for (int index = 0; index < BOARD_CELLS; index++) {
        if (cells[index] & CELL_NOT_FLOOR && index != start_row * BOARD_WIDTH + start_col) continue;
        int row = index / BOARD_WIDTH, col = index % BOARD_WIDTH;
        top = std::min(top, row), bottom = std::max(bottom, row);
        left = std::min(left, col), right = std::max(right, col);
    }
    if (std::min(bottom - top, right - left) + 1 > CHEAP_COUNT_SIDE) return -1;
    CountResult counted =
        count_paths(current_board(), {default_memory_bound(), default_thread_count()}, nullptr);
    return counted.status == COUNT_DONE ? counted.paths : -1;
}

static int unique_answer(const std::string& name) {
    if (first_path(name) != SAT_PATH) return PIC_NO_PATH;
    std::string first = model_letters();
    // One path by the count needs no proof of the engine's.
    int64_t count = cheap_count();
    if (count != 1) sat_block_path();
    if (count == 1 || (count < 0 && sat_resume(INT64_MAX) != SAT_PATH)) {
        std::printf("%s: exactly one path\n", name.c_str());
        draw_path(1, first);
        return PIC_OK;
    }
    if (count > 1) sat_resume(INT64_MAX);
    std::string second = model_letters();
    std::printf("%s: at least two paths\n", name.c_str());
    draw_path(1, first);
    draw_path(2, second);
    return PIC_MANY_PATHS;
}

int unique_command(int argc, char** argv) {
    if (argc != 1) return PIC_USAGE;
    std::string name = escape_controls(argv[0]);
    if (read_question(argv[0], name)) return PIC_FAULT;
    int status = unique_answer(name);
    sat_end();
    return output_ok(stdout, "standard output") ? status : PIC_FAULT;
}

// ---- hints ----------------------------------------------------------------

struct Step {
    int square, dir;
    bool forced, cleared;
};

// Whether the engine's last path has the edge of a step, either way round.
static bool model_has(const Step& step) {
    int next = step.square + DIR_OFFSET[step.dir];
    return sat_model_step(step.square) == step.dir || sat_model_step(next) == (step.dir ^ 2);
}

static std::vector<Step> path_steps() {
    std::vector<Step> steps;
    int square = start_row * BOARD_WIDTH + start_col;
    for (int dir; (dir = sat_model_step(square)) >= 0; square += DIR_OFFSET[dir])
        steps.push_back(Step{square, dir, false, false});
    return steps;
}

// Asks for a path without each step in turn; a path found clears every step
// it leaves out too. Returns the number of forced steps.
static int find_forced(std::vector<Step>& steps) {
    int forced = 0;
    for (Step& step : steps) {
        if (step.cleared) continue;
        if (sat_try_without_step(step.square, step.dir) != SAT_PATH) {
            step.forced = true;
            forced++;
            continue;
        }
        for (Step& other : steps)
            if (!other.forced && !model_has(other)) other.cleared = true;
    }
    return forced;
}

// Lays the forced steps on the Board for drawing.
static void lay_forced(const std::vector<Step>& steps) {
    std::memset(path_links, 0, sizeof path_links);
    for (const Step& step : steps) {
        if (!step.forced) continue;
        path_links[step.square] |= static_cast<uint8_t>(1 << step.dir);
        path_links[step.square + DIR_OFFSET[step.dir]] |= static_cast<uint8_t>(1 << (step.dir ^ 2));
    }
}

static int hints_answer(const std::string& name, int svg) {
    if (first_path(name) != SAT_PATH) return PIC_NO_PATH;
    std::vector<Step> steps = path_steps();
    int forced = find_forced(steps);
    lay_forced(steps);
    char summary[128];
    std::snprintf(summary, sizeof summary, "%d of %d steps are forced", forced,
                  static_cast<int>(steps.size()));
    if (svg) {
        svg_begin(stdout, (name + ": " + summary).c_str(), 1);
        svg_draw_links(stdout, summary, 0);
        svg_end(stdout);
    } else {
        std::printf("%s: %s\n", name.c_str(), summary);
        draw_text(stdout);
    }
    return PIC_OK;
}

int hints_command(int argc, char** argv) {
    int svg = argc > 0 && std::strcmp(argv[0], "--svg") == 0;
    if (argc != 1 + svg) return PIC_USAGE;
    const char* path = argv[svg];
    std::string name = escape_controls(path);
    if (read_question(path, name)) return PIC_FAULT;
    int status = hints_answer(name, svg);
    sat_end();
    return output_ok(stdout, "standard output") ? status : PIC_FAULT;
}
