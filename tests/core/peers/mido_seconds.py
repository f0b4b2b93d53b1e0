"""Prints when mido plays each note of a Standard MIDI File: "on <note> <seconds>" for every
note on, in play order, the seconds from mido's own reading of the tempo events."""
import sys

import mido


def main(path):
    now = 0.0
    for msg in mido.MidiFile(path):
        now += msg.time
        if msg.type == "note_on" and msg.velocity > 0:
            print("on", msg.note, repr(now))


if __name__ == "__main__":
    main(sys.argv[1])
