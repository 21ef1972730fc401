#!/usr/bin/env python3
"""Times `strumvale-export tmd` on the large models of make_large_models.py
against Assimp's import alone (assimp_import_only, with and without vertex
joining), and optionally against a second exporter build (A/B). The commands
run alternately, RUNS rounds; medians of wall time and of CPU time (user +
system, steadier on a busy machine) are printed with their ratios to the
import.

Usage: bench/exporters/time_exports.py --export BIN --import BIN [--base BIN]
       [--models DIR] [--runs N]
"""

import argparse
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time


def timed(command):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--export", required=True, help="strumvale-export to time")
    parser.add_argument("--base", help="another strumvale-export to compare with (A/B)")
    parser.add_argument("--import", dest="importer", required=True, help="assimp_import_only")
    parser.add_argument("--models", default=os.path.join(tempfile.gettempdir(), "strumvale-large-models"))
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    if not os.path.exists(os.path.join(args.models, "grid.glb")):
        subprocess.run([sys.executable, os.path.join(os.path.dirname(__file__), "make_large_models.py"), args.models],
                       check=True)
    out = tempfile.mkdtemp(prefix="strumvale-timing-")
    for model in ("grid.glb", "grid.obj"):
        path = os.path.join(args.models, model)
        commands = {"import": [args.importer, path], "import --no-join": [args.importer, path, "--no-join"],
                    "export": [args.export, "tmd", path, os.path.join(out, "new.tmd")]}
        if args.base:
            commands["base export"] = [args.base, "tmd", path, os.path.join(out, "base.tmd")]
        times = {name: [] for name in commands}
        for _ in range(args.runs):
            for name, command in commands.items():
                times[name].append(timed(command))
        wall = {name: statistics.median(t[0] for t in runs) for name, runs in times.items()}
        cpu = {name: statistics.median(t[1] for t in runs) for name, runs in times.items()}
        print("%s (%d rounds, medians)" % (model, args.runs))
        for name in commands:
            print("  %-18s wall %7.2f s (%.2fx import)   cpu %7.2f s (%.2fx import, %.2fx import --no-join)" %
                  (name, wall[name], wall[name] / wall["import"], cpu[name], cpu[name] / cpu["import"],
                   cpu[name] / cpu["import --no-join"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
