// trazor-pic serve as its users start it: on any free port, printing the
// address; spoken to over HTTP from plain sockets, so that a request can
// carry any Host, body or framing; many clients at once; stopped by SIGTERM.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// The server, started with the words given; port 0 unless the words say.
struct Server {
    pid_t pid = -1;
    int port = 0;
    std::string first_line;
    std::string error_path; // its standard error

    // cpus > 0: the server may run on that many of the test's processors
    // only, and so has the fewest threads for expensive questions (two).
    explicit Server(const std::vector<std::string>& words = {"--port", "0"}, int cpus = 0) {
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe failed");
        char error_name[] = "/tmp/studio_e2e_stderr_XXXXXX";
        int error_fd = mkstemp(error_name);
        if (error_fd < 0) throw std::runtime_error("mkstemp failed");
        error_path = error_name;
        pid = fork();
        if (pid == 0) {
            if (cpus > 0) keep_cpus(cpus);
            dup2(out[1], 1);
            dup2(error_fd, 2);
            close(out[0]);
            std::vector<const char*> argv = {TRAZOR_PIC_BINARY, "serve"};
            for (const std::string& word : words) argv.push_back(word.c_str());
            argv.push_back(nullptr);
            execv(argv[0], const_cast<char* const*>(argv.data()));
            _exit(127);
        }
        close(out[1]);
        close(error_fd);
        FILE* in = fdopen(out[0], "r");
        char line[256] = "";
        if (std::fgets(line, sizeof line, in)) first_line = line;
        std::fclose(in);
        std::sscanf(first_line.c_str(), "trazor-pic: serving the studio at http://127.0.0.1:%d/",
                    &port);
    }
    static void keep_cpus(int cpus) {
        cpu_set_t set, kept;
        CPU_ZERO(&kept);
        if (sched_getaffinity(0, sizeof set, &set) != 0) return;
        for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&kept) < cpus; cpu++)
            if (CPU_ISSET(cpu, &set)) CPU_SET(cpu, &kept);
        sched_setaffinity(0, sizeof kept, &kept);
    }
    // The exit status after the signal, or -1.
    int stop(int signal_number = SIGTERM) {
        if (pid < 0) return -1;
        kill(pid, signal_number);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::string error_text() const {
        std::ifstream in(error_path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    ~Server() {
        stop(SIGKILL);
        unlink(error_path.c_str());
    }
};

// How much of the reply to wait for: all of it (until the server closes), its
// status line (a server keeps a connection it could not read open), nothing.
enum class Wait { all, status, nothing };

// A socket connected to the port on the loopback, or -1.
int connect_to(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Sends the bytes to the port and reads the reply.
std::string http_exchange(int port, const std::string& request, Wait wait = Wait::all) {
    int fd = connect_to(port);
    if (fd < 0) return "";
    for (size_t sent = 0; sent < request.size();) {
        ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    std::string reply;
    char buffer[4096];
    for (ssize_t n; wait != Wait::nothing && (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) {
        reply.append(buffer, static_cast<size_t>(n));
        if (wait == Wait::status && reply.find("\r\n") != std::string::npos) break;
    }
    close(fd);
    return reply;
}

// A question of the API with its JSON body, its connection to close after it.
std::string api_request(int port, const std::string& path, const std::string& body,
                        const std::string& host = "", const std::string& version = "HTTP/1.1") {
    std::string name = host.empty() ? "127.0.0.1:" + std::to_string(port) : host;
    return "POST " + path + " " + version + "\r\nHost: " + name +
           "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string post(int port, const std::string& path, const std::string& body,
                 const std::string& host = "") {
    return http_exchange(port, api_request(port, path, body, host));
}

// The messages of what the server wrote, in order: interim responses (a
// status 1xx and a blank line) and replies with their body of Content-Length
// bytes. Bytes that make no whole message are the last one.
std::vector<std::string> messages_of(const std::string& bytes) {
    std::vector<std::string> messages;
    for (size_t at = 0; at < bytes.size();) {
        size_t head_end = bytes.find("\r\n\r\n", at);
        if (head_end == std::string::npos) {
            messages.push_back(bytes.substr(at));
            break;
        }
        std::string head = bytes.substr(at, head_end + 4 - at);
        size_t length_at = head.find("\r\nContent-Length: ");
        size_t length =
            length_at == std::string::npos ? 0 : std::stoul(head.substr(length_at + 18));
        size_t size = std::min(head.size() + length, bytes.size() - at);
        messages.push_back(bytes.substr(at, size));
        at += size;
    }
    return messages;
}

bool is_interim(const std::string& message) {
    return message.rfind("HTTP/1.1 1", 0) == 0;
}

// The reply as a client reads it: past the interim responses before it.
std::string final_reply(const std::string& reply) {
    size_t at = 0;
    while (reply.compare(at, 10, "HTTP/1.1 1") == 0) {
        size_t end = reply.find("\r\n\r\n", at);
        if (end == std::string::npos) break;
        at = end + 4;
    }
    return reply.substr(at);
}

std::string status_line(const std::string& reply) {
    std::string last = final_reply(reply);
    return last.substr(0, last.find("\r\n"));
}

std::string body_of(const std::string& reply) {
    std::string last = final_reply(reply);
    size_t end = last.find("\r\n\r\n");
    return end == std::string::npos ? "" : last.substr(end + 4);
}

TEST(StudioServe, PrintsItsAddressAndAnswers) {
    Server server;
    ASSERT_GT(server.port, 0) << server.first_line;
    std::string page = http_exchange(
        server.port, "GET / HTTP/1.1\r\nHost: localhost:" + std::to_string(server.port) +
                         "\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(status_line(page), "HTTP/1.1 200 OK");
    EXPECT_NE(page.find("<title>trazor studio</title>"), std::string::npos);
    std::string unique = post(server.port, "/api/unique", R"({"picture": "S..\n"})");
    EXPECT_EQ(status_line(unique), "HTTP/1.1 200 OK");
    EXPECT_NE(body_of(unique).find(R"("answer":"one")"), std::string::npos) << unique;
    EXPECT_EQ(server.stop(), 0) << "SIGTERM stops the server in order";
}

TEST(StudioServe, RefusesOtherHostsLargeBodiesAndGarbage) {
    Server server;
    ASSERT_GT(server.port, 0) << server.first_line;
    std::string rebound =
        post(server.port, "/api/unique", R"({"picture": "S..\n"})", "attacker.example:80");
    EXPECT_EQ(status_line(rebound), "HTTP/1.1 403 Forbidden");
    std::string large =
        post(server.port, "/api/check", "{\"picture\":\"" + std::string(70 * 1024, '#') + "\"}");
    EXPECT_EQ(status_line(large), "HTTP/1.1 413 Payload Too Large");
    EXPECT_NE(body_of(large).find("\"error\""), std::string::npos) << large;
    std::string garbage =
        http_exchange(server.port, "\x01\x02 nothing like HTTP\r\n\r\n", Wait::status);
    // rfind from position 0 is a test for a prefix: the status must be 400, while the words after
    // it are left open.
    EXPECT_EQ(garbage.rfind("HTTP/1.1 400", 0), 0u) << garbage;
    // A client that sends half a request and goes: the server goes on.
    http_exchange(server.port, "POST /api/unique HTTP/1.1\r\nContent-Length: 100\r\n\r\n{\"pi",
                  Wait::nothing);
    std::string after = post(server.port, "/api/unique", R"({"picture": "S..\n"})");
    EXPECT_EQ(status_line(after), "HTTP/1.1 200 OK");
    EXPECT_EQ(server.stop(SIGINT), 0);
}

TEST(StudioServe, AnswersManyClientsAtOnce) {
    Server server;
    ASSERT_GT(server.port, 0) << server.first_line;
    // Sized before the threads start and never resized, so each client writes its own element
    // without a lock.
    std::vector<std::string> replies(24);
    std::vector<std::thread> clients;
    for (size_t k = 0; k < replies.size(); k++)
        clients.emplace_back([&, k] {
            // Even k ask for unique and odd k for hints, 12 clients each; both answer "several"
            // for this 4 x 3 room, so one check serves all replies.
            replies[k] = post(server.port, k % 2 ? "/api/hints" : "/api/unique",
                              R"({"picture": "S...\n....\n....\n"})");
        });
    for (std::thread& client : clients) client.join();
    for (const std::string& reply : replies) {
        EXPECT_EQ(status_line(reply), "HTTP/1.1 200 OK");
        EXPECT_NE(body_of(reply).find(R"("answer":"several")"), std::string::npos) << reply;
    }
}

TEST(StudioServe, AWrongCommandLineOrAddressIsReported) {
    Server port_word({"--port", "http"});
    EXPECT_EQ(port_word.stop(), 2) << "the usage";
    // 256 is past the largest value of an IPv4 octet, so there is nothing to listen on: no address
    // is printed and the status is 1, against 2 for the wrong word above.
    Server no_address({"--host", "256.0.0.1", "--port", "0"});
    EXPECT_EQ(no_address.first_line, "");
    EXPECT_EQ(no_address.stop(), 1);
}

// ---- Hostile clients: the server stays available ----------------------------

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void send_all(int fd, const std::string& bytes) {
    for (size_t sent = 0; sent < bytes.size();) {
        ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
    }
}

// What the socket receives until the server closes it or the seconds pass.
std::string receive_until_closed(int fd, double seconds) {
    std::string reply;
    Clock::time_point start = Clock::now();
    char buffer[4096];
    while (true) {
        int left = static_cast<int>((seconds - seconds_since(start)) * 1000);
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, left) <= 0) break;
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        reply.append(buffer, static_cast<size_t>(n));
    }
    return reply;
}

// A request sent in one write, with the write side shut after it or not;
// the reply until the server closes, at most the seconds given.
struct Timed {
    std::string reply;
    double seconds;
};
Timed timed_exchange(int port, const std::string& request, bool half_close, double seconds) {
    Clock::time_point start = Clock::now();
    int fd = connect_to(port);
    send_all(fd, request);
    if (half_close) shutdown(fd, SHUT_WR);
    std::string reply = receive_until_closed(fd, seconds);
    close(fd);
    return Timed{reply, seconds_since(start)};
}

std::string check_request(int port, const std::string& connection = "close") {
    std::string body = R"({"picture": "S...\n....\n"})";
    return "POST /api/check HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nContent-Type: application/json\r\nConnection: " + connection +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A check from a client of its own answers in well under its bound, however
// busy the server is with the others.
constexpr double CHECK_SECONDS = 1.5;
void expect_prompt_check(int port, const std::string& load) {
    Timed check = timed_exchange(port, check_request(port), false, 10);
    EXPECT_EQ(status_line(check.reply), "HTTP/1.1 200 OK") << load;
    EXPECT_LT(check.seconds, CHECK_SECONDS) << load;
}

// A request whose framing is at fault is answered at once with its status and
// the error in the handler's form, and its connection closed.
TEST(StudioServe, FaultsOfFramingAreAnsweredAtOnce) {
    Server server;
    ASSERT_GT(server.port, 0) << server.first_line;
    std::string host = "Host: 127.0.0.1:" + std::to_string(server.port) + "\r\n";
    struct Case {
        const char* what;
        std::string request;
        const char* status;
    } cases[] = {
        {"two Host headers, the good one first",
         "GET / HTTP/1.1\r\n" + host + "Host: attacker.example:80\r\n\r\n", "400 Bad Request"},
        {"no Host header", "GET / HTTP/1.1\r\n\r\n", "400 Bad Request"},
        {"two Content-Length headers that differ",
         "POST /api/check HTTP/1.1\r\n" + host +
             "Content-Length: 2\r\nContent-Length: 30\r\n\r\n{}",
         "400 Bad Request"},
        {"a negative Content-Length",
         "POST /api/check HTTP/1.1\r\n" + host + "Content-Length: -5\r\n\r\n", "400 Bad Request"},
        {"a POST without Content-Length", "POST /api/check HTTP/1.1\r\n" + host + "\r\n{}",
         "411 Length Required"},
        {"a Content-Length past the bound",
         "POST /api/check HTTP/1.1\r\n" + host + "Content-Length: 1000000\r\n\r\n{",
         "413 Payload Too Large"},
        {"a Content-Length past any number",
         "POST /api/check HTTP/1.1\r\n" + host +
             "Content-Length: 99999999999999999999999999\r\n\r\n",
         "413 Payload Too Large"},
        {"a chunked body",
         "POST /api/check HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n",
         "501 Not Implemented"},
        {"an unknown method", "BREW /api/check HTTP/1.1\r\n" + host + "\r\n",
         "501 Not Implemented"},
    };
    for (const Case& c : cases) {
        Timed t = timed_exchange(server.port, c.request, false, 4);
        EXPECT_EQ(status_line(t.reply), std::string("HTTP/1.1 ") + c.status) << c.what;
        EXPECT_EQ(body_of(t.reply).rfind("{\"error\":\"", 0), 0u) << c.what << ": " << t.reply;
        EXPECT_NE(t.reply.find("Cache-Control: no-store\r\n"), std::string::npos) << c.what;
        EXPECT_LT(t.seconds, CHECK_SECONDS) << c.what << ": answered and closed at once";
    }
}

// Whether the message is whole: its head and its body of Content-Length bytes.
bool is_whole(const std::string& message) {
    size_t head_end = message.find("\r\n\r\n");
    size_t length_at = message.find("\r\nContent-Length: ");
    if (head_end == std::string::npos || length_at == std::string::npos || length_at > head_end)
        return false;
    return message.size() - head_end - 4 == std::stoul(message.substr(length_at + 18));
}

// What a client that shut its sending side reads: the replies, each 200,
// whole and in one piece, each after at most one interim 100 Continue.
void expect_whole_replies(const std::string& bytes, size_t count, const std::string& what) {
    size_t replies = 0;
    bool after_interim = false;
    for (const std::string& message : messages_of(bytes)) {
        if (is_interim(message)) {
            EXPECT_EQ(message, "HTTP/1.1 100 Continue\r\n\r\n") << what;
            EXPECT_FALSE(after_interim) << what << ": two interim responses before a reply";
            after_interim = true;
            continue;
        }
        EXPECT_EQ(message.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << what << ": " << message;
        EXPECT_TRUE(is_whole(message)) << what << ": " << message;
        after_interim = false;
        replies++;
    }
    EXPECT_EQ(replies, count) << what << ": " << bytes;
    EXPECT_FALSE(after_interim) << what << ": an interim response after the last reply";
}

// Requests in one write are each answered, in their order; so is a request
// whose client shuts its side of the connection after it (as nc -N does).
TEST(StudioServe, PipelinedAndHalfClosedRequestsAreAnswered) {
    Server server;
    ASSERT_GT(server.port, 0) << server.first_line;
    std::string host = "Host: 127.0.0.1:" + std::to_string(server.port) + "\r\n";
    for (int count : {2, 5, 20}) {
        std::string requests;
        for (int k = 0; k < count; k++)
            requests += "GET /nothing-" + std::to_string(k) + " HTTP/1.1\r\n" + host +
                        (k + 1 == count ? "Connection: close\r\n\r\n" : "\r\n");
        Timed t = timed_exchange(server.port, requests, false, 4);
        size_t at = 0;
        for (int k = 0; k < count; k++) {
            at = t.reply.find("no such page or question: /nothing-" + std::to_string(k) + "\"", at);
            ASSERT_NE(at, std::string::npos) << count << " requests: reply " << k << "\n"
                                             << t.reply;
        }
        EXPECT_LT(t.seconds, CHECK_SECONDS) << count << " requests";
    }
    struct Case {
        const char* what;
        std::string request;
        const char* expected;
        size_t replies;
    } cases[] = {
        {"the page", "GET / HTTP/1.1\r\n" + host + "\r\n", "<title>trazor studio</title>", 1},
        {"a check", check_request(server.port, "keep-alive"), "\"reasons\"", 1},
        {"two checks", check_request(server.port, "keep-alive") + check_request(server.port),
         "HTTP/1.1 200 OK", 2},
        {"the page and a check", "GET / HTTP/1.1\r\n" + host + "\r\n" + check_request(server.port),
         "\"reasons\"", 2},
    };
    for (const Case& c : cases) {
        Timed t = timed_exchange(server.port, c.request, true, 4);
        EXPECT_EQ(status_line(t.reply), "HTTP/1.1 200 OK") << c.what;
        EXPECT_NE(t.reply.find(c.expected), std::string::npos) << c.what << ": " << t.reply;
        expect_whole_replies(t.reply, c.replies, c.what);
        EXPECT_LT(t.seconds, CHECK_SECONDS) << c.what;
    }
}

// 100 clients that send a request a byte at a time and 100 that send
// nothing hold no thread: a check answers at once. Each trickling request is
// answered 408 once its deadline has passed.
TEST(StudioServe, TricklingAndIdleClientsDoNotDelayACheck) {
    Server server;
    ASSERT_GT(server.port, 0) << server.first_line;
    std::vector<int> idle, trickling;
    for (int k = 0; k < 100; k++) idle.push_back(connect_to(server.port));
    for (int k = 0; k < 100; k++) trickling.push_back(connect_to(server.port));
    std::string request = check_request(server.port);
    Clock::time_point start = Clock::now();
    for (size_t byte = 0; byte < 3; byte++) {
        for (int fd : trickling) send_all(fd, request.substr(byte, 1));
        expect_prompt_check(server.port, "100 trickling and 100 idle clients");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    int timed_out = 0;
    for (int fd : trickling) {
        std::string reply = receive_until_closed(fd, 10 - seconds_since(start));
        timed_out += reply.rfind("HTTP/1.1 408 Request Timeout\r\n", 0) == 0;
        close(fd);
    }
    EXPECT_EQ(timed_out, 100) << "a request not whole in its time is answered 408";
    EXPECT_LT(seconds_since(start), 10);
    for (int fd : idle) close(fd);
    expect_prompt_check(server.port, "after them");
}

// Clients that keep asking for 31 x 38 puzzles keep the expensive questions'
// threads busy; a check goes past them.
TEST(StudioServe, ExpensiveQuestionsDoNotDelayACheck) {
    Server server;
    ASSERT_GT(server.port, 0) << server.first_line;
    std::atomic<bool> done{false};
    std::vector<std::thread> clients;
    for (int k = 0; k < 8; k++)
        clients.emplace_back([&, k] {
            for (int seed = k; !done; seed += 8)
                post(server.port, "/api/generate",
                     R"({"width": 31, "height": 38, "seed": )" + std::to_string(seed) + "}");
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (int k = 0; k < 5; k++) expect_prompt_check(server.port, "8 clients asking for puzzles");
    done = true;
    server.stop(SIGKILL);
    for (std::thread& client : clients) client.join();
}

// A client that asks for a puzzle and closes its socket at once does not
// want it: the question is stopped, and the next one is answered at once
// rather than after 40 puzzles nobody reads (minutes of work; each stopped
// one still starts, which the sanitizers make slow on a small machine).
#ifdef TRAZOR_SANITIZE
constexpr double GONE_QUESTIONS_SECONDS = 20;
#else
constexpr double GONE_QUESTIONS_SECONDS = 5;
#endif

TEST(StudioServe, AQuestionWhoseClientHasGoneIsStopped) {
    Server server;
    ASSERT_GT(server.port, 0) << server.first_line;
    for (int seed = 0; seed < 40; seed++) {
        std::string body = R"({"width": 31, "height": 38, "seed": )" + std::to_string(seed) + "}";
        int fd = connect_to(server.port);
        send_all(fd,
                 "POST /api/generate HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port) +
                     "\r\nContent-Type: application/json\r\nContent-Length: " +
                     std::to_string(body.size()) + "\r\n\r\n" + body);
        close(fd);
    }
    Clock::time_point start = Clock::now();
    std::string unique = post(server.port, "/api/unique", R"({"picture": "S..\n"})");
    EXPECT_NE(body_of(unique).find(R"("answer":"one")"), std::string::npos) << unique;
    EXPECT_LT(seconds_since(start), GONE_QUESTIONS_SECONDS)
        << "the unique question waited behind the puzzles";
}

// Two clients that ask for the largest puzzles and close their sockets at
// once: their questions, under way on both of the server's threads for
// expensive questions, are stopped rather than holding them for seconds.
TEST(StudioServe, AQuestionUnderWayForAClosedSocketIsStopped) {
    Server server({"--port", "0"}, 2);
    ASSERT_GT(server.port, 0) << server.first_line;
    for (int seed : {2, 3}) {
        std::string body = R"({"width": 31, "height": 38, "seed": )" + std::to_string(seed) + "}";
        int fd = connect_to(server.port);
        send_all(fd, api_request(server.port, "/api/generate", body));
        close(fd);
    }
    // Both questions are on their threads.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Timed unique = timed_exchange(
        server.port, api_request(server.port, "/api/unique", R"({"picture": "S..\n"})"), false, 60);
    EXPECT_NE(body_of(unique.reply).find(R"("answer":"one")"), std::string::npos) << unique.reply;
    EXPECT_LT(unique.seconds, CHECK_SECONDS) << "the unique question waited behind the puzzles";
}

// An open room of 12 x 12 squares, as a JSON string's text: its unique
// question (two paths) answers well within the studio's bound of 300 ms
// even under the sanitizers on a busy machine, which the largest room's
// does not.
std::string open_room_json() {
    std::string text;
    for (int row = 0; row < 12; row++)
        text += (row == 0 ? "S" : ".") + std::string(11, '.') + "\\n";
    return text;
}

// A client that sends its question and shuts its sending side (as nc -N
// does) still reads: it gets the whole answer a client on an open connection
// gets, after at most one interim 100 Continue.
TEST(StudioServe, AHalfClosedQuestionGetsItsWholeAnswer) {
    Server server;
    ASSERT_GT(server.port, 0) << server.first_line;
    struct Case {
        const char* path;
        std::string body;
        std::string answer;
    } cases[] = {
        {"/api/unique", R"({"picture": ")" + open_room_json() + R"("})", "several"},
        {"/api/generate", R"({"width": 20, "height": 20, "seed": 1})", "done"},
    };
    for (const Case& c : cases) {
        std::string request = api_request(server.port, c.path, c.body);
        Timed open = timed_exchange(server.port, request, false, 60);
        ASSERT_NE(body_of(open.reply).find("\"answer\":\"" + c.answer + "\""), std::string::npos)
            << c.path << ": " << open.reply;
        Timed half = timed_exchange(server.port, request, true, 60);
        EXPECT_EQ(body_of(half.reply), body_of(open.reply)) << c.path;
        expect_whole_replies(half.reply, 1, c.path);
    }
}

// What the socket receives up to the end of a head, at most the seconds given.
std::string receive_head(int fd, double seconds) {
    std::string head;
    Clock::time_point start = Clock::now();
    char byte;
    while (head.find("\r\n\r\n") == std::string::npos) {
        int left = static_cast<int>((seconds - seconds_since(start)) * 1000);
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, left) <= 0 || recv(fd, &byte, 1, 0) != 1) break;
        head += byte;
    }
    return head;
}

// Where no interim response may go before the reply (HTTP/1.0 has none; a
// request already sent its 100 Continue gets no second one), a client that
// shuts its sending side cannot be told from one that has gone: its question
// stops and answers "open", as one whose connection stays open does not. The
// puzzle asked for takes long enough to make for the FIN to come first.
TEST(StudioServe, WithoutAnInterimResponseAShutSideIsAClientGone) {
    Server server;
    ASSERT_GT(server.port, 0) << server.first_line;
    std::string body = R"({"width": 20, "height": 20, "seed": 1})";
    std::string expecting = api_request(server.port, "/api/generate", body);
    expecting.insert(expecting.find("\r\n") + 2, "Expect: 100-continue\r\n");
    struct Case {
        const char* what;
        std::string head; // sent first; the body after the 100 Continue, if it asks for one
        std::string body;
    } cases[] = {
        {"HTTP/1.0", api_request(server.port, "/api/generate", body, "", "HTTP/1.0"), ""},
        {"HTTP/1.1 sent its 100 Continue", expecting.substr(0, expecting.size() - body.size()),
         body},
    };
    for (const Case& c : cases) {
        Timed open = timed_exchange(server.port, c.head + c.body, false, 60);
        EXPECT_NE(body_of(open.reply).find(R"("answer":"done")"), std::string::npos)
            << c.what << ": " << open.reply;
        int fd = connect_to(server.port);
        send_all(fd, c.head);
        if (!c.body.empty()) {
            EXPECT_EQ(receive_head(fd, 10), "HTTP/1.1 100 Continue\r\n\r\n") << c.what;
            send_all(fd, c.body);
        }
        shutdown(fd, SHUT_WR);
        std::string reply = receive_until_closed(fd, 60);
        close(fd);
        EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << c.what << ": " << reply;
        EXPECT_EQ(body_of(reply), "{\"answer\":\"open\"}\n") << c.what;
    }
}

// A port another server listens on is not shared.
TEST(StudioServe, ABusyPortIsRefused) {
    Server first;
    ASSERT_GT(first.port, 0) << first.first_line;
    std::string port = std::to_string(first.port);
    Server second({"--port", port});
    EXPECT_EQ(second.first_line, "");
    int status = -1;
    for (int k = 0; k < 50 && waitpid(second.pid, &status, WNOHANG) == 0; k++)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (status != -1) second.pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(second.error_text(), "trazor-pic: can't listen on 127.0.0.1 port " + port + "\n");
    expect_prompt_check(first.port, "the first server goes on");
}

} // namespace
