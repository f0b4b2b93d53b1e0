"""The --apply path on Standard MIDI Files made by peers (mido, csvmidi, abc2midi): the
program edits them without a display and mido reads the results back.
python3 apply_peers.py VIRELLA WORKDIR"""
import os
import random
import shutil
import subprocess
import sys
import unittest

try:
    import mido
except ImportError:
    print("python3-mido is not installed")
    sys.exit(77)  # skipped

VIRELLA = ""
WORK = ""


def notes_of(path):
    """(channel, key, on, off, velocity) of every note at 480 ticks per quarter, sorted; each
    note-on is paired with the first later note-off of its channel and key."""
    mid = mido.MidiFile(path)
    scale = 480 / mid.ticks_per_beat
    out = []
    for track in mid.tracks:
        tick = 0
        open_notes = {}
        for msg in track:
            tick += msg.time
            if msg.type not in ("note_on", "note_off"):
                continue
            key = (msg.channel, msg.note)
            t = round(tick * scale)
            if msg.type == "note_on" and msg.velocity > 0:
                open_notes.setdefault(key, []).append((t, msg.velocity))
            elif open_notes.get(key):
                on, vel = open_notes[key].pop(0)
                out.append((msg.channel, msg.note, on, t, vel))
    return sorted(out)


def quantized(t, grid, strength):
    keep = 100 - strength
    q, r = divmod(t, grid)
    if r <= grid // 2:
        return q * grid + (r * keep) // 100
    return (q + 1) * grid - ((grid - r) * keep) // 100


def run(*args):
    return subprocess.run([VIRELLA, *args], capture_output=True, text=True, timeout=60)


def mido_file(name, division, seed):
    """Two tracks of notes off the grid, written by mido at the given division."""
    rng = random.Random(seed)
    mid = mido.MidiFile(type=1, ticks_per_beat=division)
    for channel in (0, 1):
        track = mido.MidiTrack()
        events = []
        start = 0
        # Each key once per channel: no two notes of a key overlap, before or after an edit.
        for key in rng.sample(range(40, 90), 24):
            start += rng.randrange(60, 400)
            length = rng.randrange(30, 300)
            events.append((start, mido.Message("note_on", channel=channel, note=key,
                                               velocity=rng.randrange(20, 127))))
            events.append((start + length, mido.Message("note_off", channel=channel, note=key)))
        events.sort(key=lambda e: e[0])
        now = 0
        for t, msg in events:
            tick = round(t * division / 480)
            track.append(msg.copy(time=tick - now))
            now = tick
        mid.tracks.append(track)
    path = os.path.join(WORK, name)
    mid.save(path)
    return path


def csv_file(name):
    rows = ["0, 0, Header, 1, 2, 480", "1, 0, Start_track", "1, 0, Tempo, 500000",
            "1, 0, End_track", "2, 0, Start_track"]
    t = 0
    for i, key in enumerate([60, 64, 67, 72, 71, 69, 65, 62]):
        t += 470 + 17 * i
        rows.append(f"2, {t}, Note_on_c, 3, {key}, {60 + i}")
        rows.append(f"2, {t + 200 + i}, Note_off_c, 3, {key}, 0")
    rows.append(f"2, {t + 400}, End_track")
    rows.append("0, 0, End_of_file")
    csv = os.path.join(WORK, name + ".csv")
    with open(csv, "w") as f:
        f.write("\n".join(rows) + "\n")
    path = os.path.join(WORK, name)
    subprocess.run(["csvmidi", csv, path], check=True)
    return path


def abc_file(name):
    abc = os.path.join(WORK, name + ".abc")
    with open(abc, "w") as f:
        f.write("X:1\nT:Apply\nM:4/4\nL:1/8\nQ:1/4=100\nK:D\n"
                "DEF>G A2 (3Bcd|e>dc<B A4|d2 F>A G/F/E/D/ C2|D8|]\n")
    path = os.path.join(WORK, name)
    subprocess.run(["abc2midi", abc, "-o", path], check=True, capture_output=True)
    return path


class Corpus:
    files = []


def setUpModule():
    for tool in ("csvmidi", "abc2midi"):
        if not shutil.which(tool):
            raise unittest.SkipTest(tool + " is not installed")
    Corpus.files = [mido_file("mido480.mid", 480, 1), mido_file("mido96.mid", 96, 2),
                    mido_file("mido1000.mid", 1000, 3), csv_file("csv.mid"),
                    abc_file("abc.mid")]


class Quantize(unittest.TestCase):
    def check(self, grid_name, grid, strength):
        for path in Corpus.files:
            with self.subTest(file=os.path.basename(path), grid=grid_name, strength=strength):
                before = notes_of(path)
                self.assertGreater(len(before), 4)
                out = os.path.join(WORK, "q_" + os.path.basename(path))
                r = run("--apply", f"quantize grid={grid_name} strength={strength} "
                        "method=coherent", path, out)
                self.assertEqual(r.returncode, 0, r.stderr)
                want = []
                for ch, key, on, off, vel in before:
                    moved = quantized(on, grid, strength) - on
                    want.append((ch, key, on + moved, off + moved, vel))
                self.assertEqual(notes_of(out), sorted(want))

    def test_sixteenths_at_full_strength(self):
        self.check("16", 120, 100)

    def test_eighth_triplets_at_half_strength(self):
        self.check("8t", 160, 50)


class Transpose(unittest.TestCase):
    def test_by_an_octave(self):
        for path in Corpus.files:
            with self.subTest(file=os.path.basename(path)):
                out = os.path.join(WORK, "t_" + os.path.basename(path))
                r = run("--apply", "transpose amount=12", path, out)
                self.assertEqual(r.returncode, 0, r.stderr)
                want = [(c, k + 12, on, off, v) for c, k, on, off, v in notes_of(path)]
                self.assertEqual(notes_of(out), sorted(want))

    def test_reversed_range_by_note_names(self):
        path = Corpus.files[3]  # keys 60..72
        out = os.path.join(WORK, "tr.mid")
        r = run("--apply", "transpose from=C3..C4 to=c4..c3", path, out)
        self.assertEqual(r.returncode, 0, r.stderr)
        want = [(c, 132 - k, on, off, v) for c, k, on, off, v in notes_of(path)]
        self.assertEqual(notes_of(out), sorted(want))

    def test_too_high_is_refused_and_nothing_is_written(self):
        path = Corpus.files[0]
        out = os.path.join(WORK, "high.mid")
        r = run("--apply", "transpose amount=60", path, out)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("Found note too high to transpose. Data not affected.", r.stderr)
        self.assertFalse(os.path.exists(out))


class Choice(unittest.TestCase):
    def test_filter_and_region_narrow_the_operation(self):
        path = Corpus.files[0]
        out = os.path.join(WORK, "narrow.mid")
        r = run("--apply", "transpose amount=1", "--region", "2:1:0-3:4:479",
                "--filter", "kind=notes velocity>64", path, out)
        self.assertEqual(r.returncode, 0, r.stderr)
        want = []
        for c, k, on, off, v in notes_of(path):
            hit = 1920 <= on <= 2 * 1920 + 1440 + 479 and v > 64
            want.append((c, k + 1 if hit else k, on, off, v))
        self.assertEqual(notes_of(out), sorted(want))
        self.assertNotEqual(sorted(want), notes_of(path))

    def test_tracks_choose_which_tracks(self):
        path = Corpus.files[0]  # mido's two tracks become song tracks 1 and 2
        out = os.path.join(WORK, "tracks.mid")
        r = run("--tracks", "2", "--apply", "transpose amount=-3", path, out)
        self.assertEqual(r.returncode, 0, r.stderr)
        want = [(c, k - 3 if c == 1 else k, on, off, v) for c, k, on, off, v in notes_of(path)]
        self.assertEqual(notes_of(out), sorted(want))

    def test_copy_paste_and_delete_run_in_order(self):
        path = Corpus.files[3]  # one channel, notes from 470 on
        out = os.path.join(WORK, "paste.mid")
        r = run("--region", "1:1:0-1:4:479", "--apply", "copy", "--apply",
                "paste at=5:1:0 repeats=2 merge", path, out)
        self.assertEqual(r.returncode, 0, r.stderr)
        before = notes_of(path)
        clip = [n for n in before if n[2] <= 1919]
        want = before + [(c, k, on + b, off + b, v) for b in (4 * 1920, 5 * 1920)
                         for c, k, on, off, v in clip]
        self.assertEqual(notes_of(out), sorted(want))

        out2 = os.path.join(WORK, "delete.mid")
        r = run("--region", "2:1:0-3:1:0", "--apply", "delete", path, out2)
        self.assertEqual(r.returncode, 0, r.stderr)
        def back(t):
            return t - 1920 if t > 3840 else t
        want = [(c, k, back(on), back(off), v) for c, k, on, off, v in before
                if not 1920 <= on <= 3840]
        self.assertEqual(notes_of(out2), sorted(want))


class Refusals(unittest.TestCase):
    CASES = [
        (["--apply", "quantise grid=16"], "quantise"),
        (["--apply", "quantize strenght=50"], "strenght"),
        (["--apply", "quantize strength=150"], "Out of Range."),
        (["--apply", "quantize grid=17"], "grid=17"),
        (["--apply", "transpose pitch=H3"], "Invalid Entry."),
        (["--apply", "paste at=0:1:0"], "Out of Range."),
        (["--apply", "paste at=2:5:0"], "Out of Range."),
        (["--apply", "delete", "--region", "2:1:0-4:1:0", "--region", "6:1:0-7:1:0"],
         "Can't delete hole when more than one region is defined"),
        (["--apply", "paste"], "Nothing to Paste."),
        (["--apply", "transpose amount=1", "--filter", "colour=red"], "colour"),
        (["--apply", "transpose amount=1", "--tracks", "0"], "Out of Range."),
        (["--apply", "transpose amount=1", "--apply", "swing beat=sixteenth"], "sixteenth"),
    ]

    def test_bad_operations_and_fields_write_nothing(self):
        path = Corpus.files[0]
        for args, named in self.CASES:
            with self.subTest(args=args):
                out = os.path.join(WORK, "refused.mid")
                r = run(*args, path, out)
                self.assertNotEqual(r.returncode, 0)
                self.assertIn(named, r.stderr)
                self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    VIRELLA, WORK = sys.argv[1], sys.argv[2]
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    unittest.main(argv=sys.argv[:1], verbosity=1)
