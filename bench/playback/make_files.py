#!/usr/bin/python3
"""Writes the benchmark's MIDI files with tools other than ours, and for each the times at
which mido says its messages fall due: one line per message, "seconds hex-bytes". Beside them,
".held.due": the same with each tempo at the nearest whole BPM, which differs only for the
file of fractional tempos (the song follows the file's own times; the bench shows how far
that is from whole BPM).

usage: make_files.py OUTDIR SECONDS
"""
import os
import random
import subprocess
import sys

import mido

out, seconds = sys.argv[1], float(sys.argv[2])
# Tempos whose microseconds per quarter are whole, so that the file says exactly what it means.
TEMPOS = [96, 100, 120, 125, 128, 150, 160, 192, 200, 240, 250, 80, 75, 60]


def us(bpm):
    return 60000000 // bpm


def ramp(path):
    """A tempo ramp: a change every two beats, up and down across the table, notes on 1/16."""
    f = mido.MidiFile(type=1, ticks_per_beat=480)
    cond, music = mido.MidiTrack(), mido.MidiTrack()
    f.tracks += [cond, music]
    beats = 0
    elapsed = 0.0
    order = TEMPOS + TEMPOS[::-1]
    i = 0
    while elapsed < seconds:
        bpm = order[i % len(order)]
        cond.append(mido.MetaMessage('set_tempo', tempo=us(bpm), time=0 if i == 0 else 960))
        for k in range(8):
            key = 48 + (beats * 7 + k * 5) % 36
            music.append(mido.Message('note_on', note=key, velocity=90, time=0 if (i == 0 and k == 0) else 0))
            music.append(mido.Message('note_off', note=key, velocity=0, time=120))
        elapsed += 2 * 60.0 / bpm
        beats += 2
        i += 1
    f.save(path)


def dense(path):
    """Eight tracks of notes, controllers and pitch bends on a 1/32 grid at 150 BPM."""
    f = mido.MidiFile(type=1, ticks_per_beat=480)
    cond = mido.MidiTrack()
    cond.append(mido.MetaMessage('set_tempo', tempo=us(150)))
    f.tracks.append(cond)
    steps = int(seconds * 150 / 60 * 8)
    rnd = random.Random(7)
    for ch in range(8):
        t = mido.MidiTrack()
        t.append(mido.Message('program_change', channel=ch, program=ch * 8))
        for s in range(steps):
            key = 36 + rnd.randrange(60)
            t.append(mido.Message('note_on', channel=ch, note=key, velocity=1 + rnd.randrange(126), time=0 if s == 0 else 30))
            if s % 4 == ch % 4:
                t.append(mido.Message('control_change', channel=ch, control=1, value=s % 128))
            if s % 8 == 3:
                t.append(mido.Message('pitchwheel', channel=ch, pitch=(s * 97) % 16000 - 8000))
            t.append(mido.Message('note_off', channel=ch, note=key, velocity=0, time=30))
        f.tracks.append(t)
    f.save(path)


def sysex(path):
    """GM System On, then a 40-byte dump every beat beside a melody, at 125 BPM."""
    f = mido.MidiFile(type=0, ticks_per_beat=480)
    t = mido.MidiTrack()
    f.tracks.append(t)
    t.append(mido.MetaMessage('set_tempo', tempo=us(125)))
    t.append(mido.Message('sysex', data=[0x7E, 0x7F, 0x09, 0x01]))
    for b in range(int(seconds * 125 / 60)):
        t.append(mido.Message('sysex', data=[0x43, 0x10, 0x4C] + [(b + k) % 128 for k in range(37)],
                              time=0 if b == 0 else 240))
        t.append(mido.Message('note_on', note=60 + b % 12, velocity=80))
        t.append(mido.Message('note_off', note=60 + b % 12, velocity=0, time=240))
    f.save(path)


def csv(path):
    """Through midicsv's csvmidi: tempo changes every bar among the table, quarter notes."""
    lines = ['0, 0, Header, 1, 2, 96', '1, 0, Start_track']
    bars = 0
    elapsed, tick = 0.0, 0
    while elapsed < seconds:
        bpm = TEMPOS[bars % len(TEMPOS)]
        lines.append('1, %d, Tempo, %d' % (tick, us(bpm)))
        tick += 384
        elapsed += 4 * 60.0 / bpm
        bars += 1
    lines += ['1, %d, End_track' % tick, '2, 0, Start_track']
    for q in range(bars * 4):
        lines.append('2, %d, Note_on_c, 2, %d, 100' % (q * 96, 40 + q % 30))
        lines.append('2, %d, Note_off_c, 2, %d, 0' % (q * 96 + 48, 40 + q % 30))
    lines += ['2, %d, End_track' % (bars * 384), '0, 0, End_of_file']
    src = path + '.csv'
    with open(src, 'w') as fh:
        fh.write('\n'.join(lines) + '\n')
    subprocess.run(['csvmidi', src, path], check=True)


def abc(path):
    """Through abc2midi: a reel at 1/4=120, repeated to the length asked for."""
    bars = max(1, int(seconds * 120 / 60 / 4))
    tune = ' '.join(['|:GABc dedB|dedB dedB|c2ec B2dB|c2A2 A2BA|'] * ((bars + 3) // 4))
    src = path + '.abc'
    with open(src, 'w') as fh:
        fh.write('X:1\nT:Reel\nM:4/4\nL:1/8\nQ:1/4=120\nK:G\n' + tune + '\n')
    subprocess.run(['abc2midi', src, '-o', path], check=True, stdout=subprocess.DEVNULL)


def fraction(path):
    """Tempos that are no whole BPM, some within a hair of one (857143 us is 69.99998 BPM),
    some not (631000 us is 95.087 BPM), a change every four beats, notes on 1/8."""
    tempos = [857143, 631000, 461538, 652174, 500001, 731707]
    f = mido.MidiFile(type=1, ticks_per_beat=480)
    cond, music = mido.MidiTrack(), mido.MidiTrack()
    f.tracks += [cond, music]
    elapsed, i = 0.0, 0
    while elapsed < seconds:
        tempo = tempos[i % len(tempos)]
        cond.append(mido.MetaMessage('set_tempo', tempo=tempo, time=0 if i == 0 else 1920))
        for k in range(8):
            key = 50 + (i * 3 + k * 7) % 30
            music.append(mido.Message('note_on', note=key, velocity=80, time=0))
            music.append(mido.Message('note_off', note=key, velocity=0, time=240))
        elapsed += 4 * tempo / 1e6
        i += 1
    f.save(path)


def held(tempo):
    """The tempo as the song holds it: the nearest whole BPM, back in microseconds."""
    bpm = (60000000 + tempo // 2) // tempo
    return 60000000 / bpm


def due_times(path):
    for suffix, tempo_of in [('.due', lambda t: t), ('.held.due', held)]:
        mid = mido.MidiFile(path)
        with open(path + suffix, 'w') as fh:
            now, tempo = 0.0, 500000
            for msg in mido.merge_tracks(mid.tracks):
                now += mido.tick2second(msg.time, mid.ticks_per_beat, tempo_of(tempo))
                if msg.type == 'set_tempo':
                    tempo = msg.tempo
                if msg.is_meta:
                    continue
                fh.write('%.9f %s\n' % (now, msg.hex().replace(' ', '')))


os.makedirs(out, exist_ok=True)
for name, make in [('ramp', ramp), ('dense', dense), ('sysex', sysex), ('csvmidi', csv),
                   ('abc2midi', abc), ('fraction', fraction)]:
    p = os.path.join(out, name + '.mid')
    make(p)
    due_times(p)
    print(p)
