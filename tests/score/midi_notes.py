"""Prints the notes of a Standard MIDI File as 'onset pitch duration' lines, in ticks of the
given resolution (480 by default), sorted; tracks merged, a note-off ends the earliest open
note of its key and channel."""
import sys
from collections import defaultdict, deque

import mido

path = sys.argv[1]
ppq = int(sys.argv[2]) if len(sys.argv) > 2 else 480
f = mido.MidiFile(path)
scale = ppq / f.ticks_per_beat
notes = []
for track in f.tracks:
    now = 0
    open_notes = defaultdict(deque)
    for msg in track:
        now += msg.time
        if msg.type == "note_on" and msg.velocity > 0:
            open_notes[(msg.channel, msg.note)].append(now)
        elif msg.type in ("note_off", "note_on"):
            starts = open_notes[(msg.channel, msg.note)]
            if starts:
                start = starts.popleft()
                notes.append((round(start * scale), msg.note, round((now - start) * scale)))
for onset, pitch, duration in sorted(notes):
    print(onset, pitch, duration)
