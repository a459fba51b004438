"""What the module's tests share: the program built beside the module, the fixture folders, and
runs of the program on a table to compare with."""
import os
import pathlib
import subprocess

import numpy as np
import pytest

DATA = pathlib.Path(os.environ.get("VELMOR_TEST_DATA", pathlib.Path(__file__).resolve().parent.parent / "data"))

# The options of the program that steer the ranking, as the module names them.
RANKING_OPTIONS = {"--order": "order", "--direction": "direction", "--window": "window",
                   "--transform": "transform", "--engine": "engine", "--threads": "threads"}
OPTIONS_WITH_VALUES = set(RANKING_OPTIONS) | {"--layout", "--grid-columns", "--cell-size", "--origin", "--like",
                                             "--crs", "--report"}


@pytest.fixture(scope="session")
def program():
    binary = os.environ.get("VELMOR_BINARY")
    if not binary:
        pytest.skip("VELMOR_BINARY names no program to compare with")
    return binary


def ranking_options(arguments):
    """The module's keyword arguments for the program's options, the layout and the paths."""
    options, layout, paths = {}, 0, []
    index = 0
    while index < len(arguments):
        argument = arguments[index]
        if argument in OPTIONS_WITH_VALUES:
            value = arguments[index + 1]
            index += 2
            if argument == "--layout":
                layout = int(value)
            elif argument in RANKING_OPTIONS:
                options[RANKING_OPTIONS[argument]] = value if argument == "--engine" else int(value)
            continue
        if argument == "--no-rescale":
            options["rescale"] = False
        elif not argument.startswith("--"):
            paths.append(argument)
        index += 1
    return options, layout, paths


def read_table(path, layout):
    """The table's values as the program reads a well-formed table: skipped lines and the header
    left out, runs of the separator as one, each value rounded once to single precision."""
    separator = {0: "\t", 1: ",", 2: " "}[layout]
    rows = []
    lines = pathlib.Path(path).read_text().splitlines()
    if layout != 1:
        lines = [line for line in lines if not is_skipped(line)][1:]
    for line in lines:
        if is_skipped(line):
            continue
        rows.append([float(token) for token in line.split(separator) if token])
    return np.array(rows, dtype=np.float32).reshape(len(rows), -1)


def is_skipped(line):
    return line == "" or line[0] in " #" or line.startswith("//")


def write_table(values, path):
    """A tab-separated table with a header, each value with the digits that give it back."""
    with open(path, "w") as table:
        table.write("\t".join(f"P{column}" for column in range(values.shape[1])) + "\n")
        for row in values:
            table.write("\t".join("%.9g" % value for value in row) + "\n")


def write_link_file(case_count, path):
    with open(path, "w") as link:
        link.write(f"cells\t{case_count}\n")
        for case in range(case_count):
            link.write(f"cell\t{case}\n")


def run_program(program, arguments, folder):
    """Runs the program in folder; gives its ranked list as levels and rank value texts."""
    completed = subprocess.run([program, *arguments], cwd=folder, capture_output=True)
    # Decoded here rather than as text, which would turn the progress display's "\r" into line ends.
    completed.stdout, completed.stderr = completed.stdout.decode(), completed.stderr.decode()
    assert completed.returncode == 0, completed.stdout + completed.stderr
    ranked = [line.split("\t") for line in (pathlib.Path(folder) / "run_ranked.txt").read_text().splitlines()[1:]]
    levels = np.array([int(fields[1]) for fields in ranked], dtype=np.int32)
    return levels, [fields[2] for fields in ranked], completed


def rank_value_texts(rank01):
    """The rank values as the ranked list writes them: six significant digits."""
    return ["%g" % value for value in rank01]
