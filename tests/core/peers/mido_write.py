"""Writes a Standard MIDI File with mido from a list of events given at 480 ticks per quarter
note, at another division: python3 mido_write.py EVENTS OUT DIVISION [FORMAT].
EVENTS lines: track tick kind values (the kinds of mido_dump.py)."""
import sys

import mido


def message(kind, v):
    if kind == "on":
        return mido.Message("note_on", channel=v[0], note=v[1], velocity=v[2])
    if kind == "off":
        return mido.Message("note_off", channel=v[0], note=v[1], velocity=v[2])
    if kind == "cc":
        return mido.Message("control_change", channel=v[0], control=v[1], value=v[2])
    if kind == "prog":
        return mido.Message("program_change", channel=v[0], program=v[1])
    if kind == "bend":
        return mido.Message("pitchwheel", channel=v[0], pitch=v[1] - 8192)
    if kind == "touch":
        return mido.Message("aftertouch", channel=v[0], value=v[1])
    if kind == "poly":
        return mido.Message("polytouch", channel=v[0], note=v[1], value=v[2])
    if kind == "tempo":
        return mido.MetaMessage("set_tempo", tempo=v[0])
    if kind == "meter":
        return mido.MetaMessage("time_signature", numerator=v[0], denominator=v[1])
    raise ValueError(kind)


def main(events, out, division, fmt=1):
    tracks = {}
    for line in open(events):
        parts = line.split()
        if not parts:
            continue
        track, tick, kind = int(parts[0]), int(parts[1]), parts[2]
        if kind == "sysex":
            msg = mido.Message("sysex", data=bytes.fromhex(parts[3]))
        else:
            msg = message(kind, [int(x) for x in parts[3:]])
        tracks.setdefault(track, []).append((round(tick * division / 480), msg))
    mid = mido.MidiFile(type=fmt, ticks_per_beat=division)
    for index in range(max(tracks) + 1):
        track = mido.MidiTrack()
        now = 0
        for tick, msg in tracks.get(index, []):
            track.append(msg.copy(time=tick - now))
            now = tick
        mid.tracks.append(track)
    mid.save(out)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]) if len(sys.argv) > 4 else 1)
