"""Arrays of every layout and type give the ranking of their float32 values; the results' shapes,
the sweeps' window counts and the progress display are the program's."""
import re

import numpy as np
import pytest

import velmor
from conftest import run_program, write_link_file, write_table

VALUES = np.sort(np.random.default_rng(3).standard_normal((600, 8)), axis=1).astype(np.float32)


@pytest.mark.parametrize("name, values", [
    ("every other column", np.repeat(VALUES, 2, axis=1)[:, ::2]),
    ("Fortran order", np.asfortranarray(VALUES)),
    ("float64", VALUES.astype(np.float64)),
    ("a list of rows", VALUES.tolist()),
])
def test_any_array_ranks_as_its_float32_values(name, values):
    expected = velmor.rank(VALUES, direction=2)
    ranking = velmor.rank(values, direction=2)
    np.testing.assert_array_equal(ranking.levels, expected.levels, err_msg=name)
    np.testing.assert_array_equal(ranking.rank01, expected.rank01, err_msg=name)


def test_float64_values_are_rounded_once_to_float32():
    # Two cases that differ only beyond single precision are identical to the program.
    values = np.array([[1.0, 2.0], [1.0 + 1e-12, 2.0], [0.5, 1.0]])
    ranking = velmor.rank(values, direction=2)
    assert list(ranking.levels) == [1, 1, 2]


def test_the_results_are_arrays_one_value_per_case():
    ranking = velmor.rank(VALUES)
    assert ranking.levels.dtype == np.int32 and ranking.levels.shape == (600,)
    assert ranking.rank01.dtype == np.float32 and ranking.rank01.shape == (600,)
    assert ranking.last_level == ranking.levels.max()
    assert ranking.rank01.max() == 1.0 and ranking.rank01.min() == 0.0
    assert ranking.sweeps.dtype == np.int64 and ranking.sweeps.shape == (ranking.last_level, 4)
    assert ranking.sweeps[:, 3].sum() == 600 - ranking.unseparated
    assert velmor.rank(VALUES, direction=2, engine="sort").sweeps.shape == (0, 4)
    assert repr(ranking) == f"<velmor.Ranking of 600 cases, {ranking.last_level} levels>"


def test_an_empty_array_has_no_levels():
    ranking = velmor.rank(np.zeros((0, 5), dtype=np.float32))
    assert ranking.levels.shape == (0,) and ranking.last_level == 0


def test_the_sweeps_are_the_counts_of_the_programs_progress_lines(program, tmp_path):
    write_table(VALUES, tmp_path / "table.txt")
    write_link_file(len(VALUES), tmp_path / "link.txt")
    _, _, run = run_program(program, ["--window", "40", "table.txt", "run_", "link.txt"], tmp_path)
    shown = [tuple(int(count) for count in match) for match in
             re.findall(r" Rank \d+ - [0-9]+\.[0-9]% done +\t N\(points\):\t(\d+)\t(\d+)\t(\d+)\t(\d+)", run.stdout)]
    sweeps = velmor.rank(VALUES, window=40).sweeps
    assert shown == [tuple(sweep) for sweep in sweeps if sweep[3] > 0]


def program_run_on_values(program, tmp_path, options):
    """The program's run on VALUES as a table, with the module's keywords as its options."""
    write_table(VALUES, tmp_path / "table.txt")
    write_link_file(len(VALUES), tmp_path / "link.txt")
    arguments = [text for name, value in options.items() for text in (f"--{name}", str(value))]
    _, _, run = run_program(program, [*arguments, "table.txt", "run_", "link.txt"], tmp_path)
    return run


@pytest.mark.parametrize("options", [{}, {"direction": 2, "engine": "sort"}, {"order": 4}])
def test_progress_prints_the_programs_display(program, tmp_path, capsys, options):
    run = program_run_on_values(program, tmp_path, options)
    velmor.rank(VALUES, **options)
    assert capsys.readouterr().out == ""
    velmor.rank(VALUES, progress=True, **options)
    shown = capsys.readouterr().out
    assert shown.startswith("Ranking data by ") and shown.endswith("\n")
    assert shown in run.stdout


class TerminalStdout:
    """A sys.stdout that says it is a terminal and keeps what it is given."""

    def __init__(self):
        self.written = []

    def write(self, text):
        self.written.append(text)
        return len(text)

    def flush(self):
        pass

    def isatty(self):
        return True


@pytest.mark.parametrize("options", [{}, {"direction": 2, "engine": "sort"}, {"order": 4}])
def test_progress_on_a_terminal_erases_the_line_before_each_redraw(program, tmp_path, monkeypatch, options):
    run = program_run_on_values(program, tmp_path, options)
    terminal = TerminalStdout()
    monkeypatch.setattr("sys.stdout", terminal)
    velmor.rank(VALUES, progress=True, **options)
    monkeypatch.undo()
    shown = "".join(terminal.written)
    erase = "\x1b[K"
    redraws = len(re.findall("\b+|\r", run.stdout))
    assert redraws > 0 and shown.count(erase) == redraws
    assert re.search("[\b\r]" + re.escape(erase), shown) and not re.search("[^\b\r]" + re.escape(erase), shown)
    assert shown.replace(erase, "") in run.stdout
