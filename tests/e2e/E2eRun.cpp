// Runs game_host as a player would and checks what it printed: status 0, no
// error-level log line, and the expected lines in their order; with --twice
// a second run from a fresh writable folder must print the same host lines.
//
//   e2e_run --expect FILE --writable DIR [--twice]
//           [--inspect INSPECT --store-expect FILE] [--serve METHOD PATH FILE]...
//           -- GAME_HOST ARGS...
//
// An expected line "!FRAGMENT" bans the fragment from the lines between the
// expected lines around it (to the end when it is last).
//
// With --inspect, `inspect store` reads the store the first run left in its
// writable folder and its lines are checked against the store's expected file.
// Each --serve METHOD PATH FILE answers that route of a loopback game server
// with the file's text (other routes get 404); the server's address then
// takes the place of "@GAME_SERVER@" in the host's --settings file.

#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/LoopbackServer.h"

namespace fs = std::filesystem;

namespace {

struct Run {
    int status = -1;
    std::string out;
    std::string err;
};

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

// The command with its output in the files OUTPUT.out and OUTPUT.err.
Run runCommand(std::vector<std::string> args, const std::string& output) {
    Run run;
    const fs::path outPath = output + ".out";
    const fs::path errPath = output + ".err";
    const pid_t pid = fork();
    if (pid < 0) return run;
    if (pid == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = ::open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) == pid) run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    return run;
}

// The host in a writable folder made afresh.
Run runHost(std::vector<std::string> args, const fs::path& writable) {
    std::error_code ec;
    fs::remove_all(writable, ec);
    fs::create_directories(writable, ec);
    args.push_back("--writable");
    args.push_back(writable.string());
    return runCommand(std::move(args), writable.string());
}

// Expected fragments, one a line in order; '#' lines and blank ones skipped.
std::vector<std::string> expectedLines(const fs::path& path) {
    std::vector<std::string> out;
    for (const std::string& line : lines(readFile(path)))
        if (!line.empty() && line[0] != '#') out.push_back(line);
    return out;
}

bool check(const Run& run, const std::vector<std::string>& expected, const std::string& name) {
    bool ok = true;
    if (run.status != 0) {
        std::cout << name << ": exit status " << run.status << "\n";
        ok = false;
    }
    for (const std::string& line : lines(run.err))
        if (line.rfind("[error]", 0) == 0) {
            std::cout << name << ": error line: " << line << "\n";
            ok = false;
        }
    const std::vector<std::string> out = lines(run.out);
    std::size_t at = 0;
    // "!FRAGMENT": no line between the lines matched before and after it holds it.
    std::vector<std::string> banned;
    auto checkBanned = [&](std::size_t from, std::size_t to) {
        for (const std::string& ban : banned)
            for (std::size_t i = from; i < to; ++i)
                if (out[i].find(ban) != std::string::npos) {
                    std::cout << name << ": printed where it must not: " << out[i] << "\n";
                    ok = false;
                }
        banned.clear();
    };
    for (const std::string& want : expected) {
        if (want[0] == '!') {
            banned.push_back(want.substr(1));
            continue;
        }
        const std::size_t from = at;
        while (at < out.size() && out[at].find(want) == std::string::npos) ++at;
        if (at == out.size()) {
            std::cout << name << ": missing or out of order: " << want << "\n";
            ok = false;
            break;
        }
        checkBanned(from, at);
        ++at;
    }
    if (ok) checkBanned(at, out.size());
    if (!ok) std::cout << "---- " << name << " output\n" << run.out << "---- " << name << " log\n" << run.err;
    return ok;
}

// The host's settings file with the server's address filled in, written
// beside the writable folder; false when there is no --settings argument.
bool fillServer(std::vector<std::string>& host, const std::string& url, const std::string& writable) {
    for (std::size_t i = 0; i + 1 < host.size(); ++i) {
        if (host[i] != "--settings") continue;
        std::string text = readFile(host[i + 1]);
        const std::string token = "@GAME_SERVER@";
        for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + url.size()))
            text.replace(at, token.size(), url);
        const std::string filled = writable + ".settings.json";
        std::ofstream(filled, std::ios::binary) << text;
        host[i + 1] = filled;
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    std::string expect, writable, inspect, storeExpect;
    bool twice = false;
    std::vector<std::string> host;
    struct Route {
        std::string method, path, file;
    };
    std::vector<Route> routes;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--expect" && i + 1 < argc) expect = argv[++i];
        else if (a == "--writable" && i + 1 < argc) writable = argv[++i];
        else if (a == "--twice") twice = true;
        else if (a == "--inspect" && i + 1 < argc) inspect = argv[++i];
        else if (a == "--store-expect" && i + 1 < argc) storeExpect = argv[++i];
        else if (a == "--serve" && i + 3 < argc) {
            routes.push_back({argv[i + 1], argv[i + 2], argv[i + 3]});
            i += 3;
        } else if (a == "--") {
            for (++i; i < argc; ++i) host.push_back(argv[i]);
        } else {
            std::cerr << "e2e_run: unexpected " << a << "\n";
            return 2;
        }
    }
    if (expect.empty() || writable.empty() || host.empty() || inspect.empty() != storeExpect.empty()) {
        std::cerr << "usage: e2e_run --expect FILE --writable DIR [--twice] [--inspect INSPECT --store-expect FILE]"
                     " [--serve METHOD PATH FILE]... -- GAME_HOST ARGS...\n";
        return 2;
    }
    const std::vector<std::string> expected = expectedLines(expect);
    if (expected.empty()) {
        std::cerr << "e2e_run: no expected lines in " << expect << "\n";
        return 2;
    }
    std::unique_ptr<testsupport::LoopbackServer> server;
    if (!routes.empty()) {
        server = std::make_unique<testsupport::LoopbackServer>();
        if (!server->ok()) {
            std::cerr << "e2e_run: no loopback server\n";
            return 2;
        }
        for (const Route& r : routes) {
            testsupport::LoopbackServer::Reply reply;
            reply.body = readFile(r.file);
            reply.contentType = "application/json";
            server->route(r.method, r.path, reply);
        }
        std::string url = server->url("/");
        url.pop_back();
        if (!fillServer(host, url, writable)) {
            std::cerr << "e2e_run: --serve needs the host's --settings\n";
            return 2;
        }
    }
    const Run first = runHost(host, writable);
    bool ok = check(first, expected, "run");
    if (ok && !inspect.empty()) {
        const std::vector<std::string> stored = expectedLines(storeExpect);
        const Run store = runCommand({inspect, "store", (fs::path(writable) / "userstore.db").string()},
                                     writable + ".store");
        ok = !stored.empty() && check(store, stored, "inspect store");
    }
    if (ok && twice) {
        const Run second = runHost(host, writable);
        ok = check(second, expected, "second run");
        if (ok && second.out != first.out) {
            std::cout << "the second run printed other host lines:\n---- first\n"
                      << first.out << "---- second\n" << second.out;
            ok = false;
        }
    }
    std::cout << (ok ? "passed" : "FAILED") << ": " << expected.size() << " expected lines"
              << (twice ? ", two runs" : "") << "\n";
    return ok ? 0 : 1;
}
