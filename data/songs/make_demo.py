#!/usr/bin/python3
"""Writes demo.mid, the song the README's run command plays: eight bars of melody, bass and
drums in General MIDI, with a tempo change half way. Run again to regenerate it."""
import mido

TPQ = 480
mid = mido.MidiFile(type=1, ticks_per_beat=TPQ)

conductor = mido.MidiTrack()
conductor.append(mido.MetaMessage('track_name', name='Virella demo', time=0))
conductor.append(mido.MetaMessage('time_signature', numerator=4, denominator=4, time=0))
conductor.append(mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(112), time=0))
conductor.append(mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(124), time=4 * 4 * TPQ))
conductor.append(mido.MetaMessage('end_of_track', time=4 * 4 * TPQ))
mid.tracks.append(conductor)


def track(name, channel, program, notes, velocity):
    t = mido.MidiTrack()
    t.append(mido.MetaMessage('track_name', name=name, time=0))
    if program is not None:
        t.append(mido.Message('program_change', channel=channel, program=program, time=0))
    t.append(mido.Message('control_change', channel=channel, control=7, value=100, time=0))
    pending = 0
    for pitch, beats in notes:
        length = int(beats * TPQ)
        if pitch is None:
            pending += length
            continue
        t.append(mido.Message('note_on', channel=channel, note=pitch, velocity=velocity, time=pending))
        t.append(mido.Message('note_off', channel=channel, note=pitch, velocity=0, time=length))
        pending = 0
    t.append(mido.MetaMessage('end_of_track', time=pending))
    return t


C, D, E, F, G, A, B = 60, 62, 64, 65, 67, 69, 71
melody = [(E, 1), (G, 1), (A, 1), (G, 1), (E, 1), (D, 1), (C, 2),
          (D, 1), (E, 1), (G, 1), (E, 1), (D, 2), (None, 2),
          (E, 1), (G, 1), (A, 1), (C + 12, 1), (B, 1), (A, 1), (G, 2),
          (A, 1), (G, 1), (E, 1), (D, 1), (C, 4)]
bass = [(n, 2) for n in [36, 43, 41, 43, 36, 43, 41, 36, 36, 43, 45, 41, 41, 43, 36, 36]]
drums = []
for bar in range(8):
    for beat in range(4):
        drums.append((36 if beat % 2 == 0 else 38, 0.5))
        drums.append((42, 0.5))

mid.tracks.append(track('Melody', 0, 73, melody, 96))
mid.tracks.append(track('Bass', 1, 33, bass, 90))
mid.tracks.append(track('Drums', 9, None, drums, 80))
mid.save('demo.mid')
