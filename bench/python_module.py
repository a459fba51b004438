#!/usr/bin/env python3
"""The Python module against the program on one table: the program's phases from its run report
(its reading, its preparation, its ranking), then velmor.rank on the same values already in a
float32 array, with the same options. Figures only, no pass or fail.

    bench/python_module.py BUILD_FOLDER TABLE LINK_FILE [--repeat N] [program options...]

BUILD_FOLDER is a release build (scripts/build.sh release), which holds the program and the
module; the options default to --direction 2 --engine sort.
"""
import argparse
import json
import pathlib
import subprocess
import sys
import tempfile
import time

import numpy as np


def program_phases(program, table, link_file, options):
    with tempfile.TemporaryDirectory() as folder:
        report = pathlib.Path(folder) / "report.json"
        subprocess.run([program, "--quiet", "--report", str(report), *options, table, f"{folder}/run_", link_file],
                       check=True, stdout=subprocess.DEVNULL)
        return json.loads(report.read_text())["seconds"]


def module_options(options):
    names = {"--order": "order", "--direction": "direction", "--window": "window", "--engine": "engine",
             "--threads": "threads", "--transform": "transform"}
    keywords = {}
    for name, value in zip(options[::2], options[1::2]):
        keywords[names[name]] = value if name == "--engine" else int(value)
    return keywords


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("table")
    parser.add_argument("link_file")
    parser.add_argument("--repeat", type=int, default=3)
    arguments, options = parser.parse_known_args()
    options = options or ["--direction", "2", "--engine", "sort"]
    build = pathlib.Path(arguments.build).resolve()
    sys.path.insert(0, str(build))
    import velmor

    started = time.perf_counter()
    values = np.loadtxt(arguments.table, delimiter="\t", skiprows=1, dtype=np.float32)
    print(f"table {values.shape[0]} x {values.shape[1]} read into numpy in {time.perf_counter() - started:.1f} s "
          f"(not counted)")
    for run in range(arguments.repeat):
        phases = program_phases(str(build / "velmor"), arguments.table, arguments.link_file, options)
        without_reading = phases["prepare"] + phases["ranking"]
        started = time.perf_counter()
        ranking = velmor.rank(values, **module_options(options))
        seconds = time.perf_counter() - started
        print(f"run {run + 1}: program reading {phases['input']:.2f} s, preparation and ranking "
              f"{without_reading:.2f} s; module {seconds:.2f} s ({ranking.last_level} levels): "
              f"ratio {seconds / without_reading:.2f}")


if __name__ == "__main__":
    main()
