// prizewheel-server: the game's REST backend and analytics event service.
#include <httplib.h>
#include <signal.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "app.h"
#include "sql.h"

namespace {

// Reads the whole file byte for byte. A file that cannot be opened throws, which main turns into a
// message and exit code 1.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// With start position 0, rfind can match only at the beginning, so this is a prefix test.
// OpenSqlDb makes the same test to pick the backend; the two must agree, or main would create
// directories named after a URL or report the wrong store name.
bool IsPostgres(const std::string& db) {
    return db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace pw::server;
    CLI::App cli{"prizewheel-server: the game's backend and analytics event service"};
    std::string settings_path = "config/settings.local.json";
    std::string db = ".prizewheel/server/prizewheel.db";
    std::string host = "127.0.0.1";
    // A negative port means that none was given; zero cannot be that mark because it asks for a
    // free port.
    int port = -1;
    std::string economy_path;
    std::string tls_cert;
    std::string tls_key;
    std::string access_log = "-";
    int threads = 0;
    int connections = 0;
    bool assign_ids = false;
    cli.add_option("--settings", settings_path, "the game's settings file")->capture_default_str();
    cli.add_option("--db", db, "SQLite file, or postgresql://... for PostgreSQL")
        ->capture_default_str();
    cli.add_option("--host", host, "address to listen on")->capture_default_str();
    cli.add_option("--port", port, "port; 0 picks a free one (default: the port of backendHost)");
    cli.add_option("--economy", economy_path, "economy file: currency, credits, payout options");
    cli.add_option("--tls-cert", tls_cert, "certificate chain (PEM) for HTTPS");
    cli.add_option("--tls-key", tls_key, "private key (PEM) for HTTPS");
    cli.add_option("--access-log", access_log, "file for the access log, - for standard error")
        ->capture_default_str();
    cli.add_option(
        "--threads", threads,
        "request threads; a keep-alive connection holds one (default: 2 per core, at least 32)");
    cli.add_option("--db-connections", connections,
                   "store connections (default: the threads, at most 16)");
    cli.add_flag("--assign-user-ids", assign_ids, "account creation hands out new user ids");
    CLI11_PARSE(cli, argc, argv);
    if (tls_cert.empty() != tls_key.empty()) {
        std::fprintf(stderr, "prizewheel-server: --tls-cert and --tls-key go together\n");
        return 2;
    }

    // SIGTERM and SIGINT are taken by a thread of their own, blocked everywhere else.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    // Threads inherit the mask of the thread that creates them, so this must come before the first
    // one starts. Otherwise a signal could reach a thread that does not block it and end the
    // process without an orderly stop.
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    // A write to a connection the client has closed then fails with an error instead of killing
    // the process.
    signal(SIGPIPE, SIG_IGN);

    try {
        AppConfig config;
        config.settings = ServerSettings::Load(settings_path);
        config.economy_path = economy_path;
        config.assign_new_ids = assign_ids;
        config.store_name = IsPostgres(db) ? "postgresql" : "sqlite";
        // Parsed before the store is opened, so a bad economy file ends the start with the
        // database untouched.
        Economy economy =
            ParseEconomy(economy_path.empty() ? BuiltInEconomy() : ReadFile(economy_path));
        if (port < 0) {
            port = UrlPort(config.settings.backend_host);
        }
        if (threads <= 0) {
            // hardware_concurrency may return 0, which the lower bound covers. 8 cores give
            // max(32, 16) = 32 threads, 24 cores give 48.
            threads = static_cast<int>(std::max(32u, 2 * std::thread::hardware_concurrency()));
        }
        if (connections <= 0) {
            // 32 threads share 16 connections, while --threads 4 gets 4.
            connections = std::min(threads, 16);
        }

        if (!IsPostgres(db)) {
            const auto parent = std::filesystem::path(db).parent_path();
            // A bare file name such as prizewheel.db has an empty parent, which leaves nothing to
            // create.
            if (!parent.empty()) {
                std::filesystem::create_directories(parent);
            }
        }
        auto store = OpenSqlDb(db, connections);
        Clock clock;
        // The lambda refers to clock and the ledger to the store, so both are declared earlier and
        // are destroyed after it.
        Ledger ledger(*store, [&clock] { return clock.NowMs(); });
        ledger.Migrate();

        std::FILE* log_file = stderr;
        if (access_log != "-") {
            log_file = std::fopen(access_log.c_str(), "a");
            if (!log_file) {
                throw std::runtime_error("cannot open " + access_log);
            }
        }
        AccessLog log(log_file);
        // config and economy are moved away here; whatever main needs from them, such as the port,
        // has to be read before.
        App app(std::move(config), std::move(economy), ledger, *store, clock, log);

        std::unique_ptr<httplib::Server> server;
        if (!tls_cert.empty()) {
            server = std::make_unique<httplib::SSLServer>(tls_cert.c_str(), tls_key.c_str());
        } else {
            server = std::make_unique<httplib::Server>();
        }
        // An unusable certificate or key does not make the SSLServer constructor throw; it shows
        // only in this check.
        if (!server->is_valid()) {
            throw std::runtime_error("cannot load the TLS certificate or key");
        }
        // The server owns the returned pool and deletes it when listening ends.
        server->new_task_queue = [threads] {
            return new httplib::ThreadPool(static_cast<size_t>(threads));
        };
        server->set_payload_max_length(4 * 1024 * 1024);
        server->set_keep_alive_max_count(1000);
        server->set_tcp_nodelay(true);
        app.Install(*server);

        int bound = port;
        // For port 0 the system picks the port and the call returns it; a failure comes back
        // negative and is caught by the check below.
        if (port == 0) {
            bound = server->bind_to_any_port(host);
        } else if (!server->bind_to_port(host, port)) {
            bound = -1;
        }
        if (bound <= 0) {
            throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
        }
        const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
        std::printf("%s://%s:%d\n", tls_cert.empty() ? "http" : "https", shown.c_str(), bound);
        // Output to a pipe is buffered and main is about to block, so without the flush a process
        // waiting for the URL would not see it.
        std::fflush(stdout);

        // sigwait takes the signal in ordinary thread context, so calling stop() here is free of
        // the limits on signal handlers. It makes listen_after_bind return in main.
        std::thread stopper([&] {
            int sig = 0;
            sigwait(&stop_signals, &sig);
            server->stop();
        });
        server->listen_after_bind();
        // listen_after_bind also returns when the socket fails; make the stopper leave too.
        pthread_kill(stopper.native_handle(), SIGTERM);
        // The thread uses server and stop_signals by reference, so it must end before they do;
        // destroying an unjoined std::thread would also terminate the process.
        stopper.join();
        if (log_file != stderr) {
            std::fclose(log_file);
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "prizewheel-server: %s\n", e.what());
        return 1;
    }
}
