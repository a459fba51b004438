"""Bad values and options raise ValueError with the program's own messages; Ctrl-C stops a
ranking between sweeps."""
import os
import signal
import subprocess
import threading
import time

import numpy as np
import pytest

import velmor
from conftest import write_link_file, write_table

VALUES = np.arange(12, dtype=np.float32).reshape(4, 3)


@pytest.mark.parametrize("options, arguments", [
    ({"order": 0}, ["--order", "0"]),
    ({"order": 5}, ["--order", "5"]),
    ({"direction": 4}, ["--direction", "4"]),
    ({"window": -1}, ["--window", "-1"]),
    ({"transform": 4}, ["--transform", "4"]),
    ({"threads": -1}, ["--threads", "-1"]),
    ({"engine": "fast"}, ["--engine", "fast"]),
    ({"engine": "sort"}, ["--engine", "sort"]),
    ({"order": 4, "direction": 3}, ["--order", "4", "--direction", "3"]),
])
def test_a_bad_option_gives_the_programs_message(program, tmp_path, options, arguments):
    write_table(VALUES, tmp_path / "table.txt")
    write_link_file(len(VALUES), tmp_path / "link.txt")
    run = subprocess.run([program, *arguments, "table.txt", "run_", "link.txt"], cwd=tmp_path, capture_output=True,
                         text=True)
    assert run.returncode == 8
    with pytest.raises(ValueError) as raised:
        velmor.rank(VALUES, **options)
    # The program's message; the lines after it are hints for its command line.
    message, *hints = run.stderr.splitlines()
    assert str(raised.value) == message
    assert all(hint.startswith("Hint: ") for hint in hints)


def with_value(row, column, value, dtype=np.float32):
    values = VALUES.astype(dtype)
    values[row, column] = value
    return values


@pytest.mark.parametrize("values, message", [
    (np.arange(4, dtype=np.float32), "values must be a 2-D array of cases x percentiles, not 1-D"),
    (np.zeros((2, 2, 2)), "values must be a 2-D array of cases x percentiles, not 3-D"),
    (with_value(2, 1, np.nan), "Value out of range in the array at case 2, column 1: nan"),
    (with_value(3, 2, -np.inf), "Value out of range in the array at case 3, column 2: -inf"),
    # Beyond single precision, as a table's value out of range.
    (with_value(1, 0, 1e39, np.float64), "Value out of range in the array at case 1, column 0: inf"),
    # In case 0 of a column that the screening drops.
    (np.full((3, 2), np.inf), "Value out of range in the array at case 0, column 0: inf"),
])
@pytest.mark.filterwarnings("ignore:overflow encountered in cast:RuntimeWarning")
def test_a_bad_array_gives_a_value_error(values, message):
    with pytest.raises(ValueError) as raised:
        velmor.rank(values)
    assert str(raised.value) == message


def test_values_that_are_no_numbers_are_refused():
    with pytest.raises(TypeError):
        velmor.rank([["a", "b"], ["c", "d"]])


def test_what_float32_would_drop_is_refused():
    masked = np.ma.masked_invalid(with_value(2, 1, np.nan, np.float64))
    with pytest.raises(ValueError, match="^values is a masked array, whose mask the ranking would ignore"):
        velmor.rank(masked)
    with pytest.raises(TypeError, match="^values are complex numbers"):
        velmor.rank(VALUES.astype(np.complex64))
    with pytest.raises(TypeError):
        velmor.rank([[1 + 2j, 3], [4, 5]])


def test_ctrl_c_stops_a_long_ranking_between_sweeps():
    # A chain: each case dominates the next, so every sweep places one case; the whole ranking
    # would take about a minute.
    cases = 200_000
    chain = np.arange(cases, 0, -1, dtype=np.float32)[:, None] + np.arange(5, dtype=np.float32)[None, :]
    timer = threading.Timer(0.5, os.kill, (os.getpid(), signal.SIGINT))
    started = time.monotonic()
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            velmor.rank(chain, direction=2, engine="windows")
    finally:
        timer.cancel()
    assert time.monotonic() - started < 30
