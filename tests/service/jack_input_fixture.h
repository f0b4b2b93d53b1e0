// The real service on a JACK server of the test's own: the manager's settings name PXMPC with
// only JACK's ports, and a python3-rtmidi script owns the JACK MIDI sources the service reads.
#pragma once
#include "jack_source.h"
#include "program.h"
#include "testing/jack_peer.h"
#include "testing/wait.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

class JackInputService : public testing::Test {
  protected:
    // Starts the server and the sources named; the service starts with the first program.
    void start(const std::vector<std::string>& sources, const std::string& settings = "") {
        start_server();
        if (HasFatalFailure()) return;
        start_sources(sources);
        if (HasFatalFailure()) return;
        write_settings(settings);
    }
    void start_server() {
        std::string error;
        ASSERT_TRUE(jackd_.start("virella-input-" + std::to_string(::getpid()), env_.home, error))
            << error;
    }
    void start_sources(const std::vector<std::string>& sources) {
        ASSERT_TRUE(source_.start(sources)) << "the python3-rtmidi source did not start";
        for (const std::string& s : sources) wait_port(s + ":out");
    }
    void wait_port(const std::string& port) {
        ASSERT_TRUE(virella::test::wait_until([&] { return virella::test::jack_port_exists(port); },
                                              std::chrono::seconds(5)))
            << port;
    }
    // PXMPC with JACK's ports only, and more of the manager's settings when given.
    void write_settings(const std::string& more) {
        std::ofstream(env_.home + "/MPlxDemo.INI") << "[MIDIPlx.Ports]\npxmpc.so=0, 0, 0\n" << more;
        std::ofstream(env_.home + "/SYSTEM.INI")
            << "[Virella.MMSystem]\nSynthesizer=0\nALSA=0\nJACK=1\n";
    }
    void TearDown() override {
        // The service first, while the server it is a client of still runs.
        EXPECT_TRUE(env_.wait_service_gone(10000));
        source_.stop();
        jackd_.stop();
        ::unsetenv("JACK_DEFAULT_SERVER");
        ::unsetenv("JACK_NO_START_SERVER");
    }

    // Records read from a program's input ring until done(records) holds or 5 s have passed.
    template <class Done>
    std::vector<std::vector<int>> read_until(Program& p, int handle, Done done,
                                             int limit_ms = 5000) {
        std::vector<std::vector<int>> records;
        virella::test::wait_until(
            [&] {
                append_records(p.command("read " + std::to_string(handle) + " 16"), records);
                return done(records);
            },
            std::chrono::milliseconds(limit_ms));
        return records;
    }
    static void append_records(const std::string& answer, std::vector<std::vector<int>>& records) {
        if (answer == "none" || answer.empty()) return;
        std::stringstream all(answer);
        std::string one;
        while (std::getline(all, one, ',')) {
            std::istringstream words(one);
            std::vector<int> r;
            std::string w;
            while (words >> w) r.push_back(int(std::stoul(w, nullptr, 16)));
            records.push_back(r);
        }
    }

    ServiceEnvironment env_;
    virella::test::JackServer jackd_;
    JackSource source_;
};
