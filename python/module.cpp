// The Python module trazor: a Puzzle (read from a file, made from a text
// picture or generated) and the questions about it as Python values. Every
// question runs on a thread of its own while the calling thread waits with
// the interpreter's lock released, so that other Python threads go on; the
// waiting thread looks for signals now and then and turns Ctrl-C into the
// question's stop request and a KeyboardInterrupt. The questions share
// nothing, so any number of them run at once, on as many Python threads, and
// an open paths() iterator holds back no other question. paths() is an iterator
// whose search hands its paths over through a small queue, so that no more
// than a few hundred paths are ever held; closing it stops the search.
// questions.cpp asks the solver and the maker; nothing here calls them.
#include "python/puzzle.h"
#include "python/questions.h"
#include "python/results.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace py = pybind11;

// How often a waiting thread looks for signals and for a wait that cannot end.
constexpr auto WAIT_SLICE = std::chrono::milliseconds(50);

// The paths a walk may have found and not yet handed over.
constexpr size_t WALK_QUEUE_PATHS = 256;

// ---- Waiting without the interpreter's lock --------------------------------------

// True while the interpreter ends.
static bool interpreter_ending() {
#if PY_VERSION_HEX >= 0x030D0000
    return Py_IsFinalizing();
#else
    return _Py_IsFinalizing();
#endif
}

// Runs wait() without the interpreter's lock and takes it back. A daemon
// thread that asks for the lock while the interpreter ends is ended by
// Python on the spot, which C++ code waiting on a question cannot survive: a
// waiting thread that finds the interpreter ending stays where it is, without
// the lock, until the process ends.
template <typename Wait> static auto without_lock(Wait wait) {
    PyThreadState* state = PyEval_SaveThread();
    auto result = wait();
    while (interpreter_ending()) std::this_thread::sleep_for(std::chrono::hours(1));
    PyEval_RestoreThread(state);
    return result;
}

// Looks for a signal's handler to have raised (KeyboardInterrupt): thrown on.
static void check_signals() {
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
}

// ---- Threads of the module ----------------------------------------------------

// Memory a new thread takes and gives back before anything else.
constexpr size_t THREAD_ROOM = 64 * 1024;

// Readies a new thread: true when there is memory for it. The C++ runtime's
// data of a thread (the exception in flight) lives in the runtime's
// thread-local storage, which a library loaded by dlopen, as this module and
// its runtime are, gets only at its first use on each thread; when that
// allocation fails the C library ends the process. So a thread first asks
// the allocator for some room itself, which fails softly, and gives it back
// for the runtime's data, which it then has allocated at once, by asking how
// many exceptions are in flight: a later throw of std::bad_alloc out of
// memory finds it in place.
static bool ready_thread() {
    void* room = std::malloc(THREAD_ROOM);
    if (!room) return false;
    std::free(room);
    // Kept, so that the call (declared pure) is not left out.
    volatile int in_flight = std::uncaught_exceptions();
    return in_flight == 0;
}

// Starts body on a new thread, which runs it when ready_thread finds room
// and else calls refused(); a thread the system cannot start is
// std::bad_alloc too (MemoryError), as it is for want of memory or threads.
template <typename Body, typename Refused>
static std::thread start_thread(Body body, Refused refused) {
    try {
        return std::thread([body, refused] {
            if (ready_thread())
                body();
            else
                refused();
        });
    } catch (const std::system_error&) {
        throw std::bad_alloc();
    }
}

// ---- A question on a thread of its own ----------------------------------------

// What a question's thread and the thread that waits for it share: held by
// both, so that the question's thread never reads the waiting thread's stack.
template <typename Answer> struct QuestionRun {
    StopRequest stop;
    Answer answer{};
    std::exception_ptr error;
    bool no_room = false; // the thread found no memory to start with
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
};

// Marks a question's run ended, for the thread that waits for it.
template <typename Answer> static void end_question(QuestionRun<Answer>& run) {
    std::lock_guard<std::mutex> lock(run.mutex);
    run.done = true;
    run.ended.notify_all();
}

// A question's thread left behind by a waiting thread that unwinds without
// waiting for it: asked to stop and detached.
struct LeftBehind {
    std::thread& thread;
    StopRequest& stop;
    ~LeftBehind() {
        if (!thread.joinable()) return;
        stop.requested = true;
        thread.detach();
    }
};

// Runs ask(stop) on a new thread until it returns; the calling thread waits
// without the interpreter's lock. A signal whose handler raises sets the stop
// request, waits for the question to end and raises on. An exception of the
// question (out of memory) is thrown on in the calling thread. `ask` holds
// copies of what it asks about.
template <typename Answer, typename Ask> static Answer run_question(Ask ask) {
    auto run = std::make_shared<QuestionRun<Answer>>();
    std::thread worker = start_thread(
        [run, ask] {
            try {
                run->answer = ask(&run->stop);
            } catch (...) {
                run->error = std::current_exception();
            }
            end_question(*run);
        },
        [run] {
            run->no_room = true;
            end_question(*run);
        });
    LeftBehind guard{worker, run->stop};
    bool interrupted = false;
    for (bool finished = false; !finished && !interrupted;) {
        finished = without_lock([&] {
            std::unique_lock<std::mutex> lock(run->mutex);
            return run->ended.wait_for(lock, WAIT_SLICE, [&] { return run->done; });
        });
        interrupted = !finished && PyErr_CheckSignals() != 0;
    }
    run->stop.requested = true;
    without_lock([&] {
        worker.join();
        return 0;
    });
    if (interrupted) throw py::error_already_set();
    if (run->no_room) throw std::bad_alloc();
    if (run->error) std::rethrow_exception(run->error);
    return std::move(run->answer);
}

// ---- Errors -------------------------------------------------------------------

// OSError(errno, message): Python makes it the subclass of the errno
// (FileNotFoundError, PermissionError, ...).
[[noreturn]] static void raise_os_error(int error, const py::str& message) {
    PyErr_SetObject(PyExc_OSError, py::make_tuple(error, message).ptr());
    throw py::error_already_set();
}

// A maker's question that ended without an answer; a stop was raised already.
static void check_maker_status(MakerStatus status) {
    if (status == MAKER_OUT_OF_MEMORY) throw std::bad_alloc();
    if (status == MAKER_UNDECIDED) throw UndecidedError("no answer within the conflicts");
    if (status == MAKER_STOPPED) throw UndecidedError("stopped");
}

static void check_solver_end(SolverEnd end) {
    if (end == SOLVER_STOPPED) throw UndecidedError("stopped");
}

// ---- The Puzzle ---------------------------------------------------------------

// Text that holds a file's name, decoded as Python decodes names of files
// (a byte that is not UTF-8 kept as a lone surrogate, as os.fsdecode does).
static py::str file_text(const std::string& text) {
    PyObject* decoded =
        PyUnicode_DecodeFSDefaultAndSize(text.data(), py::ssize_t_cast(text.size()));
    if (!decoded) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(decoded);
}

static Puzzle read_file(const py::object& path) {
    std::string name = py::bytes(py::module_::import("os").attr("fsencode")(path));
    // The system reads a name up to its first zero byte: refused, as open does.
    if (name.find('\0') != std::string::npos) throw py::value_error("embedded null byte");
    Puzzle puzzle;
    ReadOutcome read;
    {
        py::gil_scoped_release release;
        read = read_board(name, puzzle.board);
    }
    if (read.open_error)
        raise_os_error(read.open_error,
                       file_text(read.message + ": " + std::strerror(read.open_error)));
    if (!read.ok) {
        PyErr_SetObject(py::module_::import("trazor").attr("PuzzleError").ptr(),
                        file_text(read.message).ptr());
        throw py::error_already_set();
    }
    return puzzle;
}

static Puzzle from_text(const std::string& text) {
    Puzzle puzzle;
    PictureOutcome made = board_of_picture(text, "picture", puzzle.board, puzzle.rules);
    if (!made.ok) throw PuzzleError(made.message);
    for (const std::string& note : made.notes)
        if (PyErr_WarnEx(PyExc_UserWarning, note.c_str(), 1) != 0) throw py::error_already_set();
    return puzzle;
}

// The settings of the environment, read at each question from the C
// environment (os.environ's changes reach it: Python sets and unsets its
// variables there); a value that does not read is warned of, with trazor's
// words (RuntimeWarning), and its default applies.
static Settings environment_settings() {
    SettingsRead read = read_settings(std::getenv);
    for (const SettingRefusal& refusal : read.refusals)
        if (PyErr_WarnEx(PyExc_RuntimeWarning, refusal_text(refusal).c_str(), 1) != 0)
            throw py::error_already_set();
    return read.settings;
}

static py::object first_path(const Puzzle& puzzle) {
    FirstPath first =
        run_question<FirstPath>([puzzle, settings = environment_settings()](StopRequest* stop) {
            return ask_first_path(puzzle.board, puzzle.rules, settings, stop);
        });
    check_solver_end(first.end);
    if (!first.found) return py::none();
    return py::str(first.path);
}

static bool exists(const Puzzle& puzzle) {
    Existence answer =
        run_question<Existence>([puzzle, settings = environment_settings()](StopRequest* stop) {
            return ask_exists(puzzle.board, puzzle.rules, settings, stop);
        });
    check_solver_end(answer.end);
    return answer.exists;
}

// An optional keyword argument: None, or a whole number from low to high
// (a Python int of any size is compared whole); else TypeError or ValueError
// naming it.
std::optional<uint64_t> whole_number(const py::object& value, const char* name, uint64_t low,
                                     uint64_t high) {
    if (value.is_none()) return std::nullopt;
    if (!py::isinstance<py::int_>(value) || py::isinstance<py::bool_>(value))
        throw py::type_error(std::string(name) + " must be an int or None");
    py::int_ number(value);
    if (number < py::int_(low) || number > py::int_(high))
        throw py::value_error(std::string(name) + " must be from " + std::to_string(low) + " to " +
                              std::to_string(high));
    return number.cast<uint64_t>();
}

// The count as a Python int of any size, from its decimal text; memory and
// threads as TRAZOR_MEMORY (in bytes) and TRAZOR_THREADS set them for trazor,
// the environment's settings where None.
static py::int_ count(const Puzzle& puzzle, const py::object& memory, const py::object& threads) {
    CountLimits limits;
    limits.memory = whole_number(memory, "memory", 0, UINT64_MAX);
    if (auto given = whole_number(threads, "threads", 1, MAX_COUNT_THREADS))
        limits.threads = static_cast<int>(*given);
    PathCount answer = run_question<PathCount>(
        [puzzle, settings = environment_settings(), limits](StopRequest* stop) {
            return ask_count(puzzle.board, puzzle.rules, settings, limits, stop);
        });
    check_solver_end(answer.end);
    PyObject* number = PyLong_FromString(answer.decimal.c_str(), nullptr, 10);
    if (!number) throw py::error_already_set();
    return py::reinterpret_steal<py::int_>(number);
}

// The maker's answers as results made of their JSON (results.h): the same
// fields as trazor-pic's --json and the studio's API.
static py::object check(const Puzzle& puzzle, const ResultTypes& types) {
    std::vector<Reason> reasons = run_question<std::vector<Reason>>(
        [puzzle](StopRequest*) { return ask_reasons(puzzle.board, puzzle.rules); });
    return result_of(types.check, picture_json(puzzle.board, reasons), types);
}

static py::object unique(const Puzzle& puzzle, const ResultTypes& types) {
    Uniqueness answer = run_question<Uniqueness>(
        [puzzle, threads = environment_settings().count.threads](StopRequest* stop) {
            return ask_uniqueness(puzzle.board, puzzle.rules, threads, stop);
        });
    check_maker_status(answer.status);
    return result_of(types.unique, unique_json(puzzle.board, answer), types);
}

static py::object hints(const Puzzle& puzzle, const ResultTypes& types) {
    Hints answer = run_question<Hints>(
        [puzzle, threads = environment_settings().count.threads](StopRequest* stop) {
            return ask_forced_steps(puzzle.board, puzzle.rules, threads, stop);
        });
    check_maker_status(answer.status);
    return result_of(types.hints, hints_json(answer), types);
}

// The grade as trazor-pic grade --json writes it; a Grade has every field, so
// its trail is empty without explain (the JSON has none).
static py::object grade(const Puzzle& puzzle, bool explain, const ResultTypes& types) {
    Grade answer =
        run_question<Grade>([board = puzzle.board, rules = puzzle.rules, explain](StopRequest*) {
            return ask_grade(board, rules, explain);
        });
    AnswerJson graded = grade_json(puzzle.board, answer, explain);
    if (!graded.contains("trail")) graded["trail"] = AnswerJson::array();
    return result_of(types.grade, graded, types);
}

// The puzzle of ask.seed; ask.seed moves on to the next seed.
static Puzzle generate_numbered(GenerateAsk& ask) {
    int threads = environment_settings().count.threads;
    GeneratedRuled made = run_question<GeneratedRuled>([ask, threads](StopRequest* stop) {
        return ask_generate_ruled(ask.width, ask.height, ask.seed, ask.ruled, ask.shape, threads,
                                  stop);
    });
    check_maker_status(made.status);
    if (!made.found && ask.grade >= 0)
        throw PuzzleError(std::string("no ") + grade_name(ask.grade) +
                          " numbered puzzle found from seed " + std::to_string(ask.seed));
    if (!made.found)
        throw PuzzleError("no numbered puzzle with one path found for seed " +
                          std::to_string(ask.seed));
    ask.seed++;
    return Puzzle{board_of_rows(made.rows), made.rules};
}

static Puzzle generate_one(GenerateAsk& ask) {
    if (ask.numbered) return generate_numbered(ask);
    int threads = environment_settings().count.threads;
    Generated made = run_question<Generated>([ask, threads](StopRequest* stop) {
        return ask_generate(ask.width, ask.height, ask.seed, ask.shape, ask.grade, threads, stop);
    });
    check_maker_status(made.status);
    if (!made.found && ask.grade < 0)
        throw PuzzleError("no puzzle with one path found for seed " + std::to_string(ask.seed));
    if (!made.found)
        throw PuzzleError(std::string("no ") + grade_name(ask.grade) + " puzzle found from seed " +
                          std::to_string(ask.seed) + " within the steering's budget");
    ask.seed++;
    return Puzzle{board_of_rows(made.rows), {}};
}

// A Puzzle, or with count a list of count puzzles: puzzle k (from 1) of the
// seed + k - 1, as trazor-pic generate --count makes them; a grade that the
// size cannot have is refused at once, in trazor-pic's words.
static py::object generate(int64_t width, int64_t height, const py::object& seed,
                           const py::object& walls, const py::object& start,
                           const py::object& grade, const py::object& count,
                           const py::object& numbers, const py::object& walls_between,
                           const py::object& end) {
    GenerateAsk ask = generate_ask(width, height, seed, walls, start, grade, count,
                                   NumberedWords{numbers, walls_between, end});
    std::string refusal = ask.numbered ? "" : grade_refusal(ask.width, ask.height, ask.grade);
    if (!refusal.empty()) throw PuzzleError(refusal);
    if (ask.count == 0) return py::cast(generate_one(ask));
    py::list puzzles;
    for (long k = 0; k < ask.count; k++) puzzles.append(generate_one(ask));
    return puzzles;
}

// ---- paths() ------------------------------------------------------------------

// A walk over every path: its search runs on a thread of its own, started at
// the first next(), and hands its paths over through a queue of at most
// WALK_QUEUE_PATHS; the taker takes them all at once and hands them out one
// by one. Closing the walk (close(), the end of a with block, or its end as
// an object) stops the search and waits for its thread.
struct PathWalk {
    Board board;
    Rules rules;
    StopRequest stop;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> queue; // found, not yet taken
    bool finished = false;
    std::exception_ptr error;
    bool no_room = false;          // its thread found no memory to start with
    std::deque<std::string> taken; // taken, not yet handed out
    bool in_next = false;          // a thread is in next_path (under the interpreter's lock)
    std::thread worker;

    explicit PathWalk(const Puzzle& puzzle) : board(puzzle.board), rules(puzzle.rules) {}
    ~PathWalk() { close(); }
    PathWalk(const PathWalk&) = delete;
    PathWalk& operator=(const PathWalk&) = delete;

    void close() {
        stop.requested = true;
        {
            std::lock_guard<std::mutex> lock(mutex);
            taken.clear();
            changed.notify_all();
        }
        if (!worker.joinable()) return;
        py::gil_scoped_release release;
        worker.join();
    }
};

// The search's hand-over: waits while the queue is full; false when the walk
// is to stop.
static bool hand_over(void* context, const std::string& letters) {
    PathWalk& walk = *static_cast<PathWalk*>(context);
    std::unique_lock<std::mutex> lock(walk.mutex);
    walk.changed.wait(
        lock, [&] { return walk.queue.size() < WALK_QUEUE_PATHS || walk.stop.requested.load(); });
    if (walk.stop.requested) return false;
    walk.queue.push_back(letters);
    if (walk.queue.size() == 1) walk.changed.notify_all();
    return true;
}

static void end_walk(PathWalk& walk) {
    std::lock_guard<std::mutex> lock(walk.mutex);
    walk.finished = true;
    walk.changed.notify_all();
}

static void run_walk(PathWalk& walk) {
    try {
        walk_paths(walk.board, walk.rules, hand_over, &walk, &walk.stop);
    } catch (...) {
        walk.error = std::current_exception();
    }
    end_walk(walk);
}

// The walk's thread; one that finds no memory to start with ends the walk
// with std::bad_alloc.
static void start_walk(PathWalk& walk) {
    PathWalk* at = &walk;
    walk.worker = start_thread([at] { run_walk(*at); },
                               [at] {
                                   at->no_room = true;
                                   end_walk(*at);
                               });
}

// What a wait for paths found.
enum Found { FOUND_PATHS, FOUND_END, FOUND_NOTHING };

// Waits a slice for paths or the walk's end; paths found are taken all at once.
static Found wait_for_paths(PathWalk& walk) {
    std::unique_lock<std::mutex> lock(walk.mutex);
    walk.changed.wait_for(lock, WAIT_SLICE, [&] { return !walk.queue.empty() || walk.finished; });
    if (!walk.queue.empty()) {
        walk.taken.swap(walk.queue);
        walk.changed.notify_all();
        return FOUND_PATHS;
    }
    return walk.finished ? FOUND_END : FOUND_NOTHING;
}

// Waits for paths or the walk's end; true when paths were taken.
static bool take_paths(PathWalk& walk) {
    for (;;) {
        Found found = without_lock([&] { return wait_for_paths(walk); });
        if (found != FOUND_NOTHING) return found == FOUND_PATHS;
        check_signals();
    }
}

// The next path: the walk's thread is started at the first. One thread at a
// time takes the walk's paths, as one runs a Python generator.
static std::string next_path(PathWalk& walk) {
    if (walk.in_next) throw py::value_error("paths() iterator already executing");
    walk.in_next = true;
    struct Leave {
        PathWalk& walk;
        ~Leave() { walk.in_next = false; }
    } leave{walk};
    if (walk.taken.empty() && !walk.worker.joinable() && !walk.stop.requested) start_walk(walk);
    if (walk.taken.empty() && !walk.stop.requested && !take_paths(walk)) {
        walk.stop.requested = true;
        if (walk.no_room) throw std::bad_alloc();
        if (walk.error) std::rethrow_exception(walk.error);
    }
    if (walk.taken.empty()) throw py::stop_iteration();
    std::string letters = std::move(walk.taken.front());
    walk.taken.pop_front();
    return letters;
}

// ---- The module ---------------------------------------------------------------

// A Puzzle or Paths comes only from the module's functions, which make its
// C++ value; one made by __new__ would have none, so __new__ is refused.
static PyObject* refuse_new(PyTypeObject* type, PyObject*, PyObject*) {
    PyErr_Format(PyExc_TypeError, "cannot create '%s' instances", type->tp_name);
    return nullptr;
}

static void refuse_instances(const py::handle& type) {
    reinterpret_cast<PyTypeObject*>(type.ptr())->tp_new = refuse_new;
}

// The picture's columns and rows as to_text writes them, and the start as
// (row, col) from 1, as every square of the module.
static int picture_width(const Puzzle& p) {
    std::string text = picture_of_board(p.board);
    return static_cast<int>(text.find('\n'));
}

static int picture_height(const Puzzle& p) {
    std::string text = picture_of_board(p.board);
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

static std::string puzzle_repr(const Puzzle& p) {
    std::string text = puzzle_text(p.board, p.rules);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return "trazor.Puzzle.from_text(" + py::repr(py::str(text)).cast<std::string>() + ")";
}

static void define_values(py::class_<Puzzle>& puzzle) {
    puzzle.def_property_readonly("width", &picture_width, "The picture's columns.")
        .def_property_readonly("height", &picture_height, "The picture's rows.")
        .def_property_readonly(
            "start",
            [](const Puzzle& p) {
                return py::make_tuple(p.board.start_row + 1, p.board.start_col + 1);
            },
            "The start square, (row, col) of the picture from 1.")
        .def("__repr__", &puzzle_repr)
        .def("__eq__",
             [](const Puzzle& a, const py::object& b) -> py::object {
                 if (!py::isinstance<Puzzle>(b))
                     return py::reinterpret_borrow<py::object>(Py_NotImplemented);
                 const Puzzle& other = b.cast<const Puzzle&>();
                 return py::bool_(bytes_of_board(a.board) == bytes_of_board(other.board) &&
                                  rules_key(a.rules) == rules_key(other.rules));
             })
        .def("__hash__", [](const Puzzle& p) {
            return py::hash(py::bytes(bytes_of_board(p.board) + rules_key(p.rules)));
        });
}

// A puzzle file holds no rules: a numbered puzzle has no bytes.
static py::bytes to_bytes(const Puzzle& p) {
    if (!rules_empty(p.rules))
        throw PuzzleError("a puzzle file cannot hold a numbered puzzle's rules: to_text() keeps "
                          "them");
    return py::bytes(bytes_of_board(p.board));
}

static void define_puzzle(py::module_& m, const Types& types) {
    py::class_<Puzzle> puzzle(m, "Puzzle", "A one-stroke puzzle: floor squares, walls and a start.",
                              py::is_final());
    refuse_instances(puzzle);
    puzzle.def_static("read", &read_file, py::arg("path"), "Reads a puzzle file.")
        .def_static("from_text", &from_text, py::arg("text"),
                    "Makes a puzzle of a text picture: '#' wall, '.' floor, 'S' start; a numbered "
                    "picture's rules after it, a line each.")
        .def("first_path", &first_path, "The letters of the first path, or None.")
        .def(
            "paths", [](const Puzzle& p) { return new PathWalk(p); },
            "A Paths iterator over every path's letters, in the solver's order.")
        .def("count", &count, py::arg("memory") = py::none(), py::arg("threads") = py::none(),
             "The number of paths; memory: the counting sweep's bound in bytes (0: walk every "
             "path), threads: its threads (1 to 64); None: the programs' defaults.")
        .def("exists", &exists, "Whether there is a path.")
        .def(
            "check", [types](const Puzzle& p) { return check(p, *types); },
            "Check(floor, start, colours, reasons): the picture and why it has no path.")
        .def(
            "unique", [types](const Puzzle& p) { return unique(p, *types); },
            "Unique(answer, paths, apart, reasons, shown_by_engine): one, several or no path.")
        .def(
            "hints", [types](const Puzzle& p) { return hints(p, *types); },
            "Hints(answer, path, steps, forced, reasons, shown_by_engine): the forced steps.")
        .def(
            "grade", [types](const Puzzle& p, bool explain) { return grade(p, explain, *types); },
            py::arg("explain") = false,
            "Grade: how hard the puzzle is for a person; with explain its trail of "
            "deductions.")
        .def(
            "to_text", [](const Puzzle& p) { return puzzle_text(p.board, p.rules); },
            "The text picture, '#' wall, '.' floor, 'S' start, and a numbered puzzle's rules.")
        .def("to_bytes", &to_bytes, "The bytes of the puzzle file (Shift-JIS).");
    define_values(puzzle);
    define_numbered(puzzle);
}

static void define_walk(py::module_& m) {
    py::class_<PathWalk> paths(m, "Paths", "Every path of a puzzle, found as they are taken.",
                               py::is_final());
    refuse_instances(paths);
    paths.def("__iter__", [](PathWalk& walk) -> PathWalk& { return walk; })
        .def("__next__", &next_path)
        .def("close", &PathWalk::close, "Stops the search.")
        .def("__enter__", [](PathWalk& walk) -> PathWalk& { return walk; })
        .def("__exit__", [](PathWalk& walk, const py::args&) { walk.close(); });
}

PYBIND11_MODULE(trazor, m) {
    m.doc() = "Solves one-stroke grid puzzles and answers the puzzle maker's questions.";
    m.attr("__version__") = TRAZOR_VERSION;
    py::register_exception<PuzzleError>(m, "PuzzleError", PyExc_ValueError);
    py::register_exception<UndecidedError>(m, "UndecidedError", PyExc_RuntimeError);
    define_puzzle(m, define_results(m));
    define_walk(m);
    m.def("generate", &generate, py::arg("width"), py::arg("height"), py::arg("seed") = 1,
          py::kw_only(), py::arg("walls") = py::none(), py::arg("start") = py::none(),
          py::arg("grade") = py::none(), py::arg("count") = py::none(),
          py::arg("numbers") = py::none(), py::arg("walls_between") = py::none(),
          py::arg("end") = py::none(),
          "A puzzle of width x height squares with exactly one path, the same for a seed; "
          "walls: the share of walls to aim for (0 to 100); start: corner, edge, inside or "
          "(row, col); grade: easy, medium, hard or beyond; count: a list of that many puzzles; "
          "numbers, walls_between, end: a numbered puzzle, as trazor-pic generate --numbers.");
}
