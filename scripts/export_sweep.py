#!/usr/bin/env python3
"""Runs every sample file of a folder tree through the model exporter and the
game's model loader, by hand (not part of CI).

For each glTF, FBX, OBJ, 3DS and Collada file it runs
  strumvale-export tmd FILE OUT.tmd
and, when a model was written,
  strumvale-tool render-test --model OUT.tmd OUT.png
and counts a model as drawn when the picture holds more than a sliver of
something other than the background. It prints a table per format (tried,
exported, refused with the reasons, drawn) and writes the per-file results
(results.tsv) and a contact sheet of the pictures (sheet.png, ImageMagick's
montage) into the work folder.

Usage: scripts/export_sweep.py [--models DIR] [--bin DIR] [--work DIR]
Defaults: the Debian assimp-testmodels folder, build/release/bin, and a
fresh temporary folder.
"""

import argparse
import collections
import os
import re
import subprocess
import sys
import tempfile

FORMATS = collections.OrderedDict(
    [
        ("glTF", (".gltf", ".glb")),
        ("FBX", (".fbx",)),
        ("OBJ", (".obj",)),
        ("3DS", (".3ds",)),
        ("Collada", (".dae",)),
    ]
)
EXIT_REASONS = {1: "cannot write", 2: "cannot read", 3: "nothing to export", 4: "refused"}


def format_of(path):
    extension = os.path.splitext(path)[1].lower()
    for name, extensions in FORMATS.items():
        if extension in extensions:
            return name
    return None


def drawn_fraction(picture):
    """The share of pixels that differ from the corner pixel (the
    background), by ImageMagick; pure black counts as background."""
    try:
        corner = subprocess.run(
            ["convert", picture, "-format", "%[pixel:p{0,0}]", "info:"],
            capture_output=True, text=True, timeout=60, check=True,
        ).stdout.strip()
        mean = subprocess.run(
            ["convert", picture, "-fuzz", "3%", "-fill", "black", "-opaque", corner,
             "-fill", "white", "+opaque", "black", "-format", "%[fx:mean]", "info:"],
            capture_output=True, text=True, timeout=60, check=True,
        ).stdout.strip()
        return float(mean)
    except (subprocess.SubprocessError, ValueError):
        return 0.0


def short_reason(stderr, code):
    lines = [l for l in stderr.splitlines() if l.startswith("strumvale-export:")]
    text = lines[-1] if lines else EXIT_REASONS.get(code, "exit %d" % code)
    text = re.sub(r"^strumvale-export: (cannot read|refused) \S+: ", "", text)
    text = re.sub(r"^strumvale-export: ", "", text)
    return text[:100]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--models", default="/usr/share/assimp/models")
    parser.add_argument("--bin", default=os.path.join(os.path.dirname(__file__), "..", "build", "release", "bin"))
    parser.add_argument("--work", default=None)
    parser.add_argument("--timeout", type=float, default=180)
    args = parser.parse_args()
    exporter = os.path.join(args.bin, "strumvale-export")
    tool = os.path.join(args.bin, "strumvale-tool")
    work = args.work or tempfile.mkdtemp(prefix="export-sweep-")
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ, SDL_VIDEODRIVER=os.environ.get("SDL_VIDEODRIVER", "offscreen"))

    files = []
    for root, _, names in os.walk(args.models):
        for name in sorted(names):
            path = os.path.join(root, name)
            if format_of(path):
                files.append(path)
    files.sort()

    stats = collections.OrderedDict((f, collections.Counter()) for f in FORMATS)
    reasons = collections.defaultdict(collections.Counter)
    rows = []
    pictures = []
    for index, path in enumerate(files):
        fmt = format_of(path)
        stats[fmt]["tried"] += 1
        stem = "%03d_%s" % (index, re.sub(r"[^A-Za-z0-9_.-]", "_", os.path.basename(path)))
        folder = os.path.join(work, stem)
        os.makedirs(folder, exist_ok=True)
        model = os.path.join(folder, "model.tmd")
        try:
            run = subprocess.run([exporter, "tmd", path, model, "--no-warnings"], capture_output=True, text=True,
                                 timeout=args.timeout, env=env, errors="replace")
            code, err, out = run.returncode, run.stderr, run.stdout
        except subprocess.TimeoutExpired:
            code, err, out = -1, "strumvale-export: hung", ""
        if code != 0:
            reason = "crash (signal %d)" % -code if code < -1 else short_reason(err, code)
            stats[fmt]["refused"] += 1
            reasons[fmt][reason] += 1
            rows.append((fmt, path, "refused", reason, ""))
            continue
        stats[fmt]["exported"] += 1
        picture = os.path.join(folder, "model.png")
        try:
            draw = subprocess.run([tool, "render-test", "--model", model, picture], capture_output=True, text=True,
                                  timeout=args.timeout, env=env, errors="replace")
            drawn_ok = draw.returncode == 0 and os.path.exists(picture)
        except subprocess.TimeoutExpired:
            drawn_ok = False
        fraction = drawn_fraction(picture) if drawn_ok else 0.0
        if drawn_ok and fraction > 0.002:
            stats[fmt]["drawn"] += 1
            pictures.append((picture, os.path.basename(path)))
            rows.append((fmt, path, "drawn", out.strip(), "%.3f" % fraction))
        else:
            reason = "does not load" if not drawn_ok else "draws nothing visible"
            reasons[fmt]["exported, " + reason] += 1
            rows.append((fmt, path, "exported", reason, "%.3f" % fraction))

    with open(os.path.join(work, "results.tsv"), "w") as results:
        for row in rows:
            results.write("\t".join(row) + "\n")
    if pictures:
        command = ["montage"]
        for picture, label in pictures:
            command += ["-label", label[:24], picture]
        command += ["-tile", "12x", "-geometry", "160x120+2+2", "-pointsize", "9", os.path.join(work, "sheet.png")]
        subprocess.run(command, capture_output=True)

    print("| Format | Tried | Exported | Refused | Drawn |")
    print("|---|---|---|---|---|")
    total = collections.Counter()
    for fmt, counter in stats.items():
        total.update(counter)
        print("| %s | %d | %d | %d | %d |" % (fmt, counter["tried"], counter["exported"], counter["refused"],
                                             counter["drawn"]))
    print("| all | %d | %d | %d | %d |" % (total["tried"], total["exported"], total["refused"], total["drawn"]))
    print()
    for fmt, counter in reasons.items():
        for reason, count in counter.most_common():
            print("- %s: %d x %s" % (fmt, count, reason))
    print("\nresults in", work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
