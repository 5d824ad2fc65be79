// The server: one thread waits on the listening socket and every connection
// (epoll), reads what comes, writes what is due and keeps each connection's
// deadline; whole requests go to the lanes' threads, whose replies come back
// through a list and an eventfd. A connection has at most one request on a
// lane at a time, so pipelined requests are answered in order; while it has
// one, its socket is still read, so that a client that goes is seen at once
// and its request's stop request set.
//
// A client that has closed its socket and one that has only shut its sending
// side (and still reads) both show a FIN. When a FIN comes with or during an
// HTTP/1.1 request, the server sends an interim "100 Continue", which every
// HTTP/1.1 client reads and ignores: a closed socket answers those bytes with
// a reset, which sets the stop request; a half-closed client reads them and
// gets its whole answer. HTTP/1.0 has no interim responses, and a request
// already sent its 100 Continue for "Expect: 100-continue" is sent no second
// one: for those a FIN is taken as the client gone.
#include "http/http.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

using Clock = std::chrono::steady_clock;

namespace {

// How often the deadlines are looked at, at least.
constexpr int SWEEP_MS = 100;
// Descriptors kept free for everything else the process opens.
constexpr int SPARE_DESCRIPTORS = 64;

struct Connection {
    int fd = -1;
    std::string client; // its address, for the limit per client
    std::string in;     // read, not yet taken as a request
    std::string out;    // to write
    Clock::time_point deadline;
    bool request_started = false; // bytes of a request have come
    bool continue_sent = false;
    bool fin_answered = false; // the FIN seen with the request on a lane is dealt with
    bool busy = false;         // its request is on a lane
    bool peer_closed = false;  // the client shut its side
    bool broken = false;       // the socket failed: close once not busy
    bool close_after = false;  // close once out is written
    bool keep_alive = true;
    bool head_only = false;
    bool reading = true; // EPOLLIN wanted
    bool writing = false;
    StopRequest gone;
    HttpRequest request;
};

struct Lane {
    std::mutex lock;
    std::condition_variable ready;
    std::deque<Connection*> queue;
    std::vector<std::thread> threads;
    bool ending = false;
};

struct Done {
    Connection* connection;
    HttpReply reply;
};

} // namespace

struct HttpServer {
    HttpService service;
    int listener = -1, epoll = -1, wake = -1;
    std::atomic<bool> stopping{false};
    std::map<Connection*, std::unique_ptr<Connection>> connections;
    std::map<std::string, int> per_client;
    Lane cheap, expensive;
    std::mutex done_lock;
    std::vector<Done> done;
};

namespace {

Clock::time_point after(int ms) {
    return Clock::now() + std::chrono::milliseconds(ms);
}

void watch(HttpServer& server, Connection& c) {
    epoll_event event{};
    // Errors and resets are always reported; a shut side once, as a read of 0.
    bool read = c.reading && !c.peer_closed;
    event.events = (read ? EPOLLIN | EPOLLRDHUP : 0u) | (c.writing ? EPOLLOUT : 0u);
    event.data.ptr = &c;
    epoll_ctl(server.epoll, EPOLL_CTL_MOD, c.fd, &event);
}

// A connection whose request is on a lane is closed when the reply comes
// back: until then its stop request is set and its socket no longer watched.
void close_connection(HttpServer& server, Connection& c) {
    epoll_ctl(server.epoll, EPOLL_CTL_DEL, c.fd, nullptr);
    if (c.busy) {
        c.broken = true;
        c.gone.requested = true;
        return;
    }
    close(c.fd);
    if (--server.per_client[c.client] == 0) server.per_client.erase(c.client);
    server.connections.erase(&c);
}

// ---- The lanes ----------------------------------------------------------------

void lane_thread(HttpServer& server, Lane& lane) {
    while (true) {
        Connection* c;
        {
            std::unique_lock<std::mutex> held(lane.lock);
            lane.ready.wait(held, [&] { return lane.ending || !lane.queue.empty(); });
            if (lane.queue.empty()) return;
            c = lane.queue.front();
            lane.queue.pop_front();
        }
        HttpReply reply;
        try {
            reply = server.service.answer(c->request);
        } catch (const std::exception&) {
            reply = server.service.fault(500, "the answer failed");
        }
        {
            std::lock_guard<std::mutex> held(server.done_lock);
            server.done.push_back(Done{c, std::move(reply)});
        }
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(server.wake, &one, sizeof one);
    }
}

void start_lane(HttpServer& server, Lane& lane, int threads) {
    for (int i = 0; i < std::max(threads, 1); i++)
        lane.threads.emplace_back([&server, &lane] { lane_thread(server, lane); });
}

void end_lane(Lane& lane) {
    {
        std::lock_guard<std::mutex> held(lane.lock);
        lane.ending = true;
    }
    lane.ready.notify_all();
    for (std::thread& thread : lane.threads) thread.join();
}

// ---- Writing ------------------------------------------------------------------

void flush(HttpServer& server, Connection& c) {
    while (!c.out.empty()) {
        ssize_t n = send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n <= 0) return close_connection(server, c);
        c.out.erase(0, static_cast<size_t>(n));
        c.deadline = after(server.service.limits.idle_ms);
    }
    if (c.out.empty() && c.close_after) return close_connection(server, c);
    if (c.writing != !c.out.empty()) {
        c.writing = !c.out.empty();
        watch(server, c);
    }
}

void queue_reply(HttpServer& server, Connection& c, const HttpReply& reply, bool close) {
    c.close_after = c.close_after || close;
    c.out += http_reply_bytes(reply, server.service.reply_headers, close, c.head_only);
    c.deadline = after(server.service.limits.idle_ms);
}

// A fault of the request being read: answered, and the connection closed,
// since where the next request would begin is not known.
void refuse(HttpServer& server, Connection& c, int status, const std::string& message) {
    c.head_only = false;
    queue_reply(server, c, server.service.fault(status, message), true);
    c.in.clear();
    c.reading = false;
    watch(server, c);
}

// ---- Reading requests -------------------------------------------------------------

// The client has shut its sending side while its request is on a lane: the
// interim response that tells a closed socket (it answers with a reset) from
// a half-closed one (it reads on), once a request. It goes after the replies
// before it, which are in out whole, and before its own reply, which comes
// once the lane is done. Where none may be sent, the client counts as gone.
void answer_fin(Connection& c) {
    if (c.fin_answered) return;
    c.fin_answered = true;
    if (c.request.version == "HTTP/1.1" && !c.continue_sent)
        c.out += "HTTP/1.1 100 Continue\r\n\r\n";
    else
        c.gone.requested = true;
}

// Whether the expensive lane's queue is full. Only the server's own thread
// adds to it, so it is still not full when the request is added.
bool lane_full(HttpServer& server, Lane& lane) {
    std::lock_guard<std::mutex> held(lane.lock);
    return lane.queue.size() >= static_cast<size_t>(server.service.limits.expensive_queue);
}

void dispatch(HttpServer& server, Connection& c) {
    bool expensive = server.service.expensive(c.request);
    Lane& lane = expensive ? server.expensive : server.cheap;
    if (expensive && lane_full(server, lane))
        return queue_reply(server, c,
                           server.service.fault(503, "too many questions are waiting; ask again"),
                           !c.keep_alive);
    c.request.gone = &c.gone;
    c.gone.requested = false;
    c.fin_answered = false;
    c.busy = true;
    // A FIN that came with the request is dealt with before its question
    // starts, so that one whose client counts as gone starts stopped.
    if (c.peer_closed) answer_fin(c);
    {
        std::lock_guard<std::mutex> held(lane.lock);
        lane.queue.push_back(&c);
    }
    lane.ready.notify_one();
}

// Takes the next request out of what has come, if it is whole; answers a
// fault of its framing; closes a connection that has nothing more to say.
void advance(HttpServer& server, Connection& c) {
    const HttpLimits& limits = server.service.limits;
    if (c.busy || c.close_after) return;
    if (c.in.empty()) {
        c.request_started = false;
        c.close_after = c.peer_closed;
        return;
    }
    if (!c.request_started) {
        c.request_started = true;
        c.continue_sent = false;
        c.deadline = after(limits.request_ms);
    }
    HeadResult head = http_read_head(c.in, limits, c.request);
    if (head.state == HeadState::fault) return refuse(server, c, head.status, head.message);
    if (head.state == HeadState::complete && c.in.size() >= head.head_size + head.content_length) {
        c.request.body = c.in.substr(head.head_size, head.content_length);
        c.in.erase(0, head.head_size + head.content_length);
        c.request_started = false;
        c.keep_alive = head.keep_alive;
        c.head_only = c.request.method == "HEAD";
        return dispatch(server, c);
    }
    // The client has shut its side with a request not whole: none will come.
    if (c.peer_closed) {
        c.close_after = true;
        return;
    }
    if (head.state == HeadState::complete && head.expects_continue && !c.continue_sent) {
        c.continue_sent = true;
        c.out += "HTTP/1.1 100 Continue\r\n\r\n";
    }
}

// What the socket holds now; a request's bytes are kept up to the most one
// request may hold, beyond which the socket waits to be read.
void read_some(HttpServer& server, Connection& c) {
    const HttpLimits& limits = server.service.limits;
    char buffer[16 * 1024];
    while (c.in.size() < limits.max_head + limits.max_body) {
        ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n < 0) {
            c.broken = true;
            return;
        }
        if (n == 0) {
            c.peer_closed = true;
            return;
        }
        c.in.append(buffer, static_cast<size_t>(n));
    }
    c.reading = false;
    watch(server, c);
}

void connection_event(HttpServer& server, Connection& c, uint32_t events) {
    if (events & (EPOLLERR | EPOLLHUP)) c.broken = true;
    if (!c.broken && (events & (EPOLLIN | EPOLLRDHUP))) read_some(server, c);
    if (c.peer_closed && c.reading) {
        c.reading = false;
        watch(server, c);
    }
    // A client that has gone no longer wants the answer being made: closing
    // the connection sets its stop request.
    if (c.broken) return close_connection(server, c);
    if (c.busy && c.peer_closed) answer_fin(c);
    advance(server, c);
    if (server.connections.count(&c)) flush(server, c);
}

// A reply back from a lane.
void finish(HttpServer& server, Connection& c, const HttpReply& reply) {
    c.busy = false;
    if (c.broken) return close_connection(server, c);
    bool stopping = server.stopping.load();
    queue_reply(server, c, reply, !c.keep_alive || stopping);
    if (!c.reading && !c.close_after && !c.peer_closed) {
        c.reading = true;
        watch(server, c);
    }
    advance(server, c);
    if (server.connections.count(&c)) flush(server, c);
}

void take_done(HttpServer& server) {
    uint64_t count;
    [[maybe_unused]] ssize_t n = read(server.wake, &count, sizeof count);
    std::vector<Done> done;
    {
        std::lock_guard<std::mutex> held(server.done_lock);
        done.swap(server.done);
    }
    for (Done& d : done) finish(server, *d.connection, d.reply);
}

// ---- Accepting, deadlines, stopping ------------------------------------------------

std::string client_address(const sockaddr_storage& address) {
    char text[INET6_ADDRSTRLEN] = "";
    if (address.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text,
                  sizeof text);
    else if (address.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text,
                  sizeof text);
    return text;
}

void accept_all(HttpServer& server) {
    const HttpLimits& limits = server.service.limits;
    while (true) {
        sockaddr_storage address{};
        socklen_t size = sizeof address;
        int fd = accept4(server.listener, reinterpret_cast<sockaddr*>(&address), &size,
                         SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        std::string client = client_address(address);
        // Past a limit, the connection is closed at once: the others go on.
        if (static_cast<int>(server.connections.size()) >= limits.max_connections ||
            server.per_client[client] >= limits.max_per_client) {
            close(fd);
            if (server.per_client[client] == 0) server.per_client.erase(client);
            continue;
        }
        // A reply goes out at once, not after the client's delayed ACK.
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        c->client = client;
        c->deadline = after(limits.idle_ms);
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP;
        event.data.ptr = c.get();
        epoll_ctl(server.epoll, EPOLL_CTL_ADD, fd, &event);
        server.per_client[client]++;
        server.connections.emplace(c.get(), std::move(c));
    }
}

// A request not whole by its deadline is answered 408; an idle connection, or
// one whose client reads no answer, is closed.
void sweep(HttpServer& server) {
    Clock::time_point now = Clock::now();
    std::vector<Connection*> due;
    for (auto& [key, c] : server.connections)
        if (!c->busy && c->deadline <= now) due.push_back(key);
    for (Connection* c : due) {
        if (c->request_started && c->out.empty() && !c->close_after) {
            refuse(server, *c, 408, "the request did not come whole in time");
            flush(server, *c);
        } else {
            close_connection(server, *c);
        }
    }
}

// Stopping: no more connections; those with nothing under way are closed, the
// others once their answers are written.
void begin_stop(HttpServer& server) {
    epoll_ctl(server.epoll, EPOLL_CTL_DEL, server.listener, nullptr);
    close(server.listener);
    server.listener = -1;
    std::vector<Connection*> idle;
    for (auto& [key, c] : server.connections)
        if (!c->busy && c->out.empty()) idle.push_back(key);
    for (Connection* c : idle) close_connection(server, *c);
    for (auto& [key, c] : server.connections) c->close_after = !c->busy || c->close_after;
}

int make_listener(const addrinfo& info) {
    int fd =
        socket(info.ai_family, info.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, info.ai_protocol);
    if (fd < 0) return -1;
    // Only a port left in TIME_WAIT is taken again: never one that another
    // socket listens on (no SO_REUSEPORT).
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd, info.ai_addr, info.ai_addrlen) == 0 && listen(fd, SOMAXCONN) == 0) return fd;
    close(fd);
    return -1;
}

int bound_port(int fd) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.ss_family == AF_INET6
                     ? reinterpret_cast<const sockaddr_in6&>(address).sin6_port
                     : reinterpret_cast<const sockaddr_in&>(address).sin_port);
}

// The connections the descriptors allow, beside those kept spare.
int connection_bound(int wanted) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return wanted;
    long allowed = static_cast<long>(limit.rlim_cur) - SPARE_DESCRIPTORS;
    return static_cast<int>(std::max(1L, std::min(allowed, static_cast<long>(wanted))));
}

} // namespace

HttpServer* http_listen(const std::string& host, int& port, HttpService service) {
    addrinfo hints{}, *found = nullptr;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    std::string service_port = std::to_string(port);
    if (getaddrinfo(host.c_str(), service_port.c_str(), &hints, &found) != 0) return nullptr;
    int fd = -1;
    for (addrinfo* info = found; info && fd < 0; info = info->ai_next) fd = make_listener(*info);
    freeaddrinfo(found);
    if (fd < 0) return nullptr;
    auto server = std::make_unique<HttpServer>();
    server->service = std::move(service);
    HttpLimits& limits = server->service.limits;
    limits.max_connections = connection_bound(limits.max_connections);
    server->listener = fd;
    server->epoll = epoll_create1(EPOLL_CLOEXEC);
    server->wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.ptr = nullptr;
    epoll_ctl(server->epoll, EPOLL_CTL_ADD, fd, &event);
    event.data.ptr = &server->wake;
    epoll_ctl(server->epoll, EPOLL_CTL_ADD, server->wake, &event);
    port = bound_port(fd);
    return server.release();
}

void http_run(HttpServer* server) {
    HttpServer& s = *server;
    start_lane(s, s.cheap, s.service.limits.cheap_threads);
    start_lane(s, s.expensive, s.service.limits.expensive_threads);
    bool stop_begun = false;
    Clock::time_point next_sweep = after(SWEEP_MS);
    epoll_event events[256];
    while (!stop_begun || !s.connections.empty()) {
        int n = epoll_wait(s.epoll, events, 256, SWEEP_MS);
        for (int i = 0; i < n; i++) {
            void* key = events[i].data.ptr;
            if (key == nullptr) {
                if (!stop_begun) accept_all(s);
            } else if (key == &s.wake) {
                take_done(s);
            } else if (s.connections.count(static_cast<Connection*>(key))) {
                connection_event(s, *static_cast<Connection*>(key), events[i].events);
            }
        }
        if (s.stopping && !stop_begun) {
            stop_begun = true;
            begin_stop(s);
        }
        if (Clock::now() >= next_sweep) {
            sweep(s);
            next_sweep = after(SWEEP_MS);
        }
    }
    end_lane(s.cheap);
    end_lane(s.expensive);
}

void http_stop(HttpServer* server) {
    server->stopping = true;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(server->wake, &one, sizeof one);
}

void http_free(HttpServer* server) {
    if (server->listener >= 0) close(server->listener);
    close(server->epoll);
    close(server->wake);
    delete server;
}
