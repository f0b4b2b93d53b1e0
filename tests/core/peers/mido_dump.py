"""Prints what mido reads from a Standard MIDI File, one event per line:
track, absolute tick, kind and values. The first lines are the division and the format."""
import sys

import mido


def main(path):
    mid = mido.MidiFile(path)
    print("division", mid.ticks_per_beat)
    print("format", mid.type)
    for index, track in enumerate(mid.tracks):
        tick = 0
        for msg in track:
            tick += msg.time
            head = f"{index} {tick}"
            t = msg.type
            if t == "note_on":
                print(head, "on", msg.channel, msg.note, msg.velocity)
            elif t == "note_off":
                print(head, "off", msg.channel, msg.note, msg.velocity)
            elif t == "control_change":
                print(head, "cc", msg.channel, msg.control, msg.value)
            elif t == "program_change":
                print(head, "prog", msg.channel, msg.program)
            elif t == "pitchwheel":
                print(head, "bend", msg.channel, msg.pitch + 8192)
            elif t == "aftertouch":
                print(head, "touch", msg.channel, msg.value)
            elif t == "polytouch":
                print(head, "poly", msg.channel, msg.note, msg.value)
            elif t == "sysex":
                print(head, "sysex", "".join(f"{b:02X}" for b in msg.data))
            elif t == "set_tempo":
                print(head, "tempo", msg.tempo)
            elif t == "time_signature":
                print(head, "meter", msg.numerator, msg.denominator)
            elif t == "track_name":
                print(head, "name", msg.name)


if __name__ == "__main__":
    main(sys.argv[1])
