#!/usr/bin/python3
# A JACK MIDI source for the service tests, through python3-rtmidi: opens one output port per
# client name given ("NAME:out"), then obeys its standard input line by line:
#   send INDEX HEX...     one JACK MIDI event of these bytes from port INDEX
#   burst ROUNDS SEED     ROUNDS rounds of one random event of 1..12 random bytes from every
#                         port, at once (those over 3 bytes begin with 0xF0, as rtmidi
#                         requires); the caller paces the bursts
# and prints "done" after each line. It ends at the end of its input.
import random
import sys

import rtmidi


def open_ports(names):
    ports = []
    for name in names:
        out = rtmidi.MidiOut(rtmidi.API_UNIX_JACK, name=name)
        out.open_virtual_port("out")
        ports.append(out)
    return ports


def burst(ports, rounds, seed):
    rng = random.Random(seed)
    sent = 0
    for _ in range(rounds):
        for out in ports:
            event = [rng.randrange(256) for _ in range(rng.randrange(1, 13))]
            if len(event) > 3:
                # rtmidi sends nothing longer than three bytes unless it begins an exclusive;
                # the bytes after 0xF0 stay random, status bytes among them.
                event[0] = 0xF0
            out.send_message(event)
            sent += 1
    return sent


def main():
    ports = open_ports(sys.argv[1:])
    print("ready", flush=True)
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "send":
            ports[int(words[1])].send_message([int(w, 16) for w in words[2:]])
            print("done", flush=True)
        elif words[0] == "burst":
            print("done", burst(ports, int(words[1]), int(words[2])), flush=True)
    # Each port's JACK client closes here, before the interpreter ends.
    for out in ports:
        out.close_port()
        out.delete()


if __name__ == "__main__":
    main()
