// The JACK MIDI source script (jack_source.py, python3-rtmidi) as a test's child process: its
// ports are "NAME:out" for each name given; commands go to its standard input and each is
// answered with a line of its own.
#pragma once
#include <cstdio>
#include <string>
#include <sys/types.h>
#include <vector>

class JackSource {
  public:
    JackSource() = default;
    ~JackSource() { stop(); }
    JackSource(const JackSource&) = delete;
    JackSource& operator=(const JackSource&) = delete;

    // Starts the script and waits (up to 10 s) until it says its ports are open.
    bool start(const std::vector<std::string>& names);
    // One event of these bytes (hex words) from port index; true once the script sent it.
    bool send(int index, const std::string& hex);
    // Rounds of one random event from every port, sent at once; the number of events sent once
    // the script has sent them, -1 on failure.
    long burst(int rounds, int seed);
    // Ends the script by closing its input, and kills it when it has not gone within 10 s.
    void stop();

  private:
    std::string ask(const std::string& line, int timeout_ms);
    pid_t pid_ = -1;
    FILE* in_ = nullptr;
    FILE* out_ = nullptr;
};
