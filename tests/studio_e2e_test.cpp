// trazor-pic serve as its users start it: on any free port, printing the
// address; spoken to over HTTP from plain sockets, so that a request can
// carry any Host, body or framing; many clients at once; stopped by SIGTERM.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// The server, started with the words given; port 0 unless the words say.
struct Server {
    // Stays -1 while there is no process to signal. stop() puts it back to -1 after reaping, so
    // the destructor that runs after an explicit stop() returns early instead of signalling a pid
    // the system may have reused.
    pid_t pid = -1;
    // Stays 0 when the first line is missing or reads differently; tests that need a running
    // server assert that it is above 0.
    int port = 0;
    std::string first_line;

    explicit Server(const std::vector<std::string>& words = {"--port", "0"}) {
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe failed");
        pid = fork();
        if (pid == 0) {
            // Only standard output goes into the pipe. Standard error stays that of the test run,
            // so error messages written there show up in its log and not in first_line.
            dup2(out[1], 1);
            close(out[0]);
            std::vector<const char*> argv = {TRAZOR_PIC_BINARY, "serve"};
            for (const std::string& word : words) argv.push_back(word.c_str());
            argv.push_back(nullptr);
            execv(argv[0], const_cast<char* const*>(argv.data()));
            // Reached only when execv fails. _exit skips the exit handlers and the stdio buffers
            // the child copied from the test process, which exit would run and flush a second
            // time.
            _exit(127);
        }
        // The parent must give up its write end: otherwise fgets would never see end of file when
        // the server exits without printing a line, and the constructor would hang.
        close(out[1]);
        FILE* in = fdopen(out[0], "r");
        char line[256] = "";
        // Blocks until the server prints a line or exits, so once the constructor returns with a
        // port, clients can start to connect without any sleep.
        if (std::fgets(line, sizeof line, in)) first_line = line;
        std::fclose(in);
        std::sscanf(first_line.c_str(), "trazor-pic: serving the studio at http://127.0.0.1:%d/",
                    &port);
    }
    // The exit status after the signal, or -1.
    int stop(int signal_number = SIGTERM) {
        if (pid < 0) return -1;
        // A server that has already exited stays a zombie until it is waited for, so the signal
        // changes nothing and waitpid still returns its own exit status.
        kill(pid, signal_number);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        // Death by a signal is told apart from an orderly exit: SIGTERM is 15, so a server that
        // did not handle it would give 143 and not 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // Also runs when a failed ASSERT leaves the test early, so no server outlives its test.
    // SIGKILL cannot be ignored, so the wait in stop() ends.
    ~Server() { stop(SIGKILL); }
};

// How much of the reply to wait for: all of it (until the server closes), its
// status line (a server keeps a connection it could not read open), nothing.
enum class Wait { all, status, nothing };

// Sends the bytes to the port and reads the reply.
std::string http_exchange(int port, const std::string& request, Wait wait = Wait::all) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return "";
    }
    for (size_t sent = 0; sent < request.size();) {
        // send may take only a part, hence the loop. MSG_NOSIGNAL turns a write to a connection
        // the server has closed into an error; without it SIGPIPE would end the whole test
        // process.
        ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        // Stops sending but still goes on to read: a server may refuse a large body before taking
        // all of it, and its reply is what the test wants.
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    std::string reply;
    char buffer[4096];
    // With Wait::nothing the condition fails before recv is called. With Wait::all the loop ends
    // when the server closes, so such requests carry "Connection: close".
    for (ssize_t n; wait != Wait::nothing && (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) {
        reply.append(buffer, static_cast<size_t>(n));
        // Searches the whole reply and not just the new bytes, since CR and LF can arrive in two
        // separate reads.
        if (wait == Wait::status && reply.find("\r\n") != std::string::npos) break;
    }
    close(fd);
    return reply;
}

std::string post(int port, const std::string& path, const std::string& body,
                 const std::string& host = "") {
    // An empty host means the address really connected to; a test passes another one to send a
    // Host that does not match the connection.
    std::string name = host.empty() ? "127.0.0.1:" + std::to_string(port) : host;
    return http_exchange(port, "POST " + path + " HTTP/1.1\r\nHost: " + name +
                                   "\r\nContent-Type: application/json\r\nConnection: close\r\n"
                                   "Content-Length: " +
                                   std::to_string(body.size()) + "\r\n\r\n" + body);
}

std::string status_line(const std::string& reply) {
    // Without a line end find gives npos and substr returns the whole reply, so a failed exchange
    // yields "" and the comparison fails plainly.
    return reply.substr(0, reply.find("\r\n"));
}

std::string body_of(const std::string& reply) {
    size_t end = reply.find("\r\n\r\n");
    return end == std::string::npos ? "" : reply.substr(end + 4);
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

} // namespace
