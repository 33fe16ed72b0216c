// The benchmark's peer: cpp-httplib with the server's thread pool and connection settings,
// answering every request with a fixed JSON body and no store at all: the ceiling a request
// to prizewheel-server is measured against.
#include <httplib.h>
#include <signal.h>

#include <cstdio>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    const int threads = argc > 1 ? std::stoi(argv[1]) : 8;
    signal(SIGPIPE, SIG_IGN);
    httplib::Server server;
    server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    server.set_keep_alive_max_count(1000);
    server.set_tcp_nodelay(true);
    const auto answer = [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"amount":50,"currency":"vouchers"})", "application/json");
    };
    server.Get(".*", answer);
    server.Post(".*", answer);
    const int port = server.bind_to_any_port("127.0.0.1");
    std::printf("http://127.0.0.1:%d\n", port);
    std::fflush(stdout);
    server.listen_after_bind();
    return 0;
}
