#!/usr/bin/env python3
"""scripts/frame-counters.py against movies ffmpeg makes here: pictures with
the board's bar code (a black block, a white start block, 32 bits) drawn by
this test, encoded losslessly by ffmpeg; the one-line count the tests and
scripts parse, its exit status, and a clear error (never a traceback) for a
wrong argument or a file it cannot read."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "frame-counters.py")
WIDTH, HEIGHT = 720, 16
BLOCK = WIDTH // 36 // 6 * 6   # as the board draws it for this width


def picture(counter):
    """A grey picture whose top lines carry `counter` (None: no bar code)."""
    row = bytearray(WIDTH)
    if counter is not None:
        bits = [0, 1] + [(counter >> (31 - i)) & 1 for i in range(32)]
        for i, b in enumerate(bits):
            row[i * BLOCK:(i + 1) * BLOCK] = bytes([235 if b else 16]) * BLOCK
    return bytes(row) * HEIGHT


def run(*args):
    return subprocess.run([sys.executable, SCRIPT] + list(args), capture_output=True, text=True, timeout=120)


class FrameCounters(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not (shutil.which("ffmpeg") and shutil.which("ffprobe")):
            if os.environ.get("ZAV_REQUIRE_TOOLS") == "1":
                raise RuntimeError("ffmpeg and ffprobe are needed (ZAV_REQUIRE_TOOLS=1)")
            raise unittest.SkipTest("ffmpeg or ffprobe missing")
        cls.dir = tempfile.mkdtemp(prefix="zavframecounters.", dir=os.environ.get("ZAV_TEST_OUT") or None)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def movie(self, name, counters):
        path = os.path.join(self.dir, name + ".mkv")
        made = subprocess.run(
            ["ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "gray", "-s", "%dx%d" % (WIDTH, HEIGHT),
             "-r", "30000/1001", "-i", "-", "-c:v", "ffv1", path],
            input=b"".join(picture(c) for c in counters), capture_output=True, timeout=120)
        self.assertEqual(made.returncode, 0, made.stderr)
        return path

    def test_counts(self):
        cases = [
            ("consecutive", [5, 6, 7], 0, "frames=3 first=5 last=7 offered=3 dropped=0 gaps=0 unreadable=0"),
            ("gap and unreadable", [5, 6, None, 9], 0, "frames=4 first=5 last=9 offered=5 dropped=1 gaps=1 unreadable=1"),
            ("top bit", [2 ** 31 + 3, 2 ** 31 + 4],
             0, "frames=2 first=2147483651 last=2147483652 offered=2 dropped=0 gaps=0 unreadable=0"),
            ("none", [None, None], 1, "frames=2 first=none last=none offered=0 dropped=0 gaps=0 unreadable=2"),
        ]
        for name, counters, status, line in cases:
            with self.subTest(name):
                r = run(self.movie(name.replace(" ", "-"), counters))
                self.assertEqual((r.returncode, r.stdout, r.stderr), (status, line + "\n", ""))

    def test_help(self):
        for flag in ("--help", "-h"):
            with self.subTest(flag):
                r = run(flag)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertTrue(r.stdout.startswith("usage: frame-counters.py [-h] MOVIE\n"), r.stdout)
                self.assertIn("frames=N first=A last=B", r.stdout)

    def test_errors(self):
        text = os.path.join(self.dir, "notes.txt")
        with open(text, "w") as f:
            f.write("not a movie\n")
        empty = os.path.join(self.dir, "empty.mov")
        open(empty, "w").close()
        missing = os.path.join(self.dir, "missing.mov")
        cases = [
            ("no argument", [], "frame-counters.py: error: the following arguments are required: MOVIE"),
            ("two arguments", [missing, missing], "frame-counters.py: error: unrecognized arguments: "),
            ("unknown option", [missing, "--frames"], "frame-counters.py: error: unrecognized arguments: --frames"),
            ("missing file", [missing], "frame-counters.py: cannot read %s: no such file" % missing),
            ("a folder", [self.dir], "frame-counters.py: cannot read %s: it is a folder" % self.dir),
            ("not a movie", [text], "frame-counters.py: cannot read %s: ffprobe cannot decode it: " % text),
            ("empty file", [empty], "frame-counters.py: cannot read %s: ffprobe cannot decode it: " % empty),
            ("a file named like an option", ["--", "--help"], "frame-counters.py: cannot read --help: no such file"),
        ]
        for name, args, said in cases:
            with self.subTest(name):
                r = run(*args)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertEqual(r.stdout, "")
                self.assertIn(said, r.stderr)
                self.assertNotIn("Traceback", r.stderr)
                self.assertLessEqual(len(r.stderr.strip().splitlines()), 2, r.stderr)   # usage and the error


if __name__ == "__main__":
    unittest.main(verbosity=2)
