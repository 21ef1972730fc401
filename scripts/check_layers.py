#!/usr/bin/env python3
"""Fails when a library links a library of a higher tier.

Reads the direct link dependencies of the project's libraries from CMake's
--graphviz output (configured into a temporary directory, or read from a dot
file given with --dot) and checks them against the tier table below, which
docs/architecture.md shows as a graph. A library may link libraries of its
own tier or lower ones; the tools' tier (exporters, plug-ins) may link only
its own tier, formats and base, and no game library may link it.

Usage: scripts/check_layers.py [--dot FILE]
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

# Lower tiers first. Every strumvale_ library must be listed; a new folder
# gets its line here.
TIERS = [
    ["base"],
    ["formats", "platform", "platform_process"],
    ["settings"],
    ["render", "render_gl", "render_null", "audio", "input"],
    ["model", "scene", "skin", "effects", "overlay"],
    ["song"],
    ["gameplay", "frontend"],
    ["app"],
]
# The content tools' libraries (prefixes) and what they may use of the game.
TOOL_PREFIXES = ("exporters_", "plugins_")
TOOL_MAY_USE = {"formats", "base"}

# The content generator's libraries sit above everything: they build the
# game's data with the game's own code and the exporters; nothing links them.
CONTENT_PREFIX = "content_"

TIER_OF = {name: level for level, names in enumerate(TIERS) for name in names}


def is_tool(name):
    return name.startswith(TOOL_PREFIXES)


def check(edges):
    """edges: (library, dependency) pairs of strumvale_ names without the
    prefix. Returns the list of problems."""
    problems = []
    libraries = {a for a, _ in edges} | {b for _, b in edges}
    for name in sorted(libraries):
        if name != "options" and not is_tool(name) and not name.startswith(CONTENT_PREFIX) and name not in TIER_OF:
            problems.append(f"strumvale_{name} has no tier: add it to TIERS in scripts/check_layers.py")
    for lib, dep in sorted(edges):
        if "options" in (lib, dep):
            continue
        if lib.startswith(CONTENT_PREFIX):
            continue
        if dep.startswith(CONTENT_PREFIX):
            problems.append(f"strumvale_{lib} links the content generator's library strumvale_{dep}")
            continue
        if is_tool(lib):
            if not is_tool(dep) and dep not in TOOL_MAY_USE:
                problems.append(f"strumvale_{lib} (tools) links strumvale_{dep}: tools may use only "
                                + ", ".join(sorted(TOOL_MAY_USE)))
            continue
        if is_tool(dep):
            problems.append(f"strumvale_{lib} links the tools' library strumvale_{dep}")
            continue
        if lib in TIER_OF and dep in TIER_OF and TIER_OF[dep] > TIER_OF[lib]:
            problems.append(f"strumvale_{lib} (tier {TIER_OF[lib]}) links strumvale_{dep} "
                            f"of the higher tier {TIER_OF[dep]}")
    return problems


def read_dot(path):
    """The library-to-library edges of a CMake graphviz file."""
    labels = {}
    edges = set()
    node = re.compile(r'^\s*"?(node\d+)"?\s*\[\s*label\s*=\s*"([^"]+)"')
    edge = re.compile(r'^\s*"?(node\d+)"?\s*->\s*"?(node\d+)"?')
    with open(path, encoding="utf-8") as f:
        lines = f.readlines()
    for line in lines:
        m = node.match(line)
        if m:
            labels[m.group(1)] = m.group(2)
    for line in lines:
        m = edge.match(line)
        if not m:
            continue
        a, b = labels.get(m.group(1), ""), labels.get(m.group(2), "")
        if a.startswith("strumvale_") and b.startswith("strumvale_"):
            edges.add((a[len("strumvale_"):], b[len("strumvale_"):]))
    return edges


def configure_dot(source, work):
    dot = os.path.join(work, "graph.dot")
    cmd = ["cmake", "-S", source, "-B", os.path.join(work, "build"), f"--graphviz={dot}",
           "-DSTRUMVALE_TESTS=OFF", "-DSTRUMVALE_BENCH=OFF", "-DSTRUMVALE_FUZZ=OFF"]
    result = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        sys.stderr.write(result.stdout)
        raise SystemExit("check_layers: cmake configure failed")
    return dot


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--dot", help="a CMake --graphviz file to read instead of configuring")
    args = parser.parse_args()
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if args.dot:
        edges = read_dot(args.dot)
    else:
        with tempfile.TemporaryDirectory(prefix="strumvale-layers-") as work:
            edges = read_dot(configure_dot(source, work))
    if not edges:
        raise SystemExit("check_layers: no library links found in the CMake graph")
    problems = check(edges)
    for problem in problems:
        print("layering: " + problem, file=sys.stderr)
    if problems:
        return 1
    links = sum(1 for a, b in edges if "options" not in (a, b))
    print(f"layering: {links} library links checked, none upward")
    return 0


if __name__ == "__main__":
    sys.exit(main())
