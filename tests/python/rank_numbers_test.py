"""The module gives the program's numbers: on the fixtures and on random tables in every order
and direction."""
import warnings

import numpy as np
import pytest

import velmor
from conftest import (DATA, rank_value_texts, ranking_options, read_table, run_program, write_link_file,
                      write_table)


def rank_with_warnings(values, **options):
    """The ranking and the texts of the warnings it gave."""
    with warnings.catch_warnings(record=True) as given:
        warnings.simplefilter("always")
        ranking = velmor.rank(values, **options)
    return ranking, [str(warning.message) for warning in given]


def successful_runs():
    cases = []
    for folder in sorted(DATA.iterdir()):
        code = folder / "expected_exit_code"
        if code.is_file() and code.read_text().strip() == "0" and (folder / "args").is_file():
            arguments = (folder / "args").read_text().split()
            if any("{in}" in argument for argument in arguments):
                cases.append(pytest.param(folder, arguments, id=folder.name))
    return cases


@pytest.mark.parametrize("folder, arguments", successful_runs())
def test_fixture_ranks_as_the_program_does(program, tmp_path, folder, arguments):
    arguments = [argument.replace("{in}", str(folder)).replace("{out}", str(tmp_path)) for argument in arguments]
    levels, rank_texts, run = run_program(program, arguments, tmp_path)
    options, layout, paths = ranking_options(arguments)
    ranking, given = rank_with_warnings(read_table(paths[0], layout), **options)
    np.testing.assert_array_equal(ranking.levels, levels)
    assert rank_value_texts(ranking.rank01) == rank_texts
    assert ranking.last_level == (levels.max() if len(levels) else 0)
    # The ranking's warnings, not those about the link and group files.
    assert given == [line for line in run.stderr.splitlines() if "could not be separated" in line]


def random_tables():
    """Percentile rows with ties, identical cases, a constant column and negative values; and
    continuous values, more than one window wide."""
    random = np.random.default_rng(7)
    steps = random.integers(0, 8, size=(700, 9))
    stepped = (np.cumsum(steps, axis=1) * 0.125 - 2.0).astype(np.float32)
    stepped[::50] = stepped[1]  # identical cases
    stepped = np.insert(stepped, 3, np.float32(7.5), axis=1)  # a constant column
    continuous = np.sort(random.standard_normal((900, 12)), axis=1).astype(np.float32)
    return {"stepped": stepped, "continuous": continuous}


TABLES = random_tables()


def settings():
    for order in (1, 2, 3, 4, -2):
        for direction in (0, 1, 2, 3):
            if abs(order) == 4 and direction in (1, 3):
                continue  # third-order dominance takes larger as better only
            yield {"order": order, "direction": direction}
            if direction >= 2:
                yield {"order": order, "direction": direction, "engine": "sort"}
    yield {"window": 25}
    yield {"direction": 2, "rescale": False}
    for transform in (1, 2, 3):
        yield {"order": 2, "direction": 2, "transform": transform}


def program_arguments(options):
    arguments = []
    for name, value in options.items():
        arguments += ["--no-rescale"] if name == "rescale" else [f"--{name}", str(value)]
    return arguments


@pytest.fixture(scope="module")
def table_files(tmp_path_factory):
    folder = tmp_path_factory.mktemp("tables")
    files = {}
    for name, values in TABLES.items():
        write_table(values, folder / f"{name}.txt")
        write_link_file(len(values), folder / f"{name}_link.txt")
        files[name] = (folder / f"{name}.txt", folder / f"{name}_link.txt")
    return files


@pytest.mark.parametrize("table", sorted(TABLES))
@pytest.mark.parametrize("options", list(settings()), ids=lambda options: " ".join(program_arguments(options)))
def test_random_table_ranks_as_the_program_does(program, tmp_path, table_files, table, options):
    table_path, link_path = table_files[table]
    levels, rank_texts, run = run_program(program, [*program_arguments(options), str(table_path), "run_",
                                                    str(link_path)], tmp_path)
    ranking, given = rank_with_warnings(TABLES[table], **options)
    np.testing.assert_array_equal(ranking.levels, levels)
    assert rank_value_texts(ranking.rank01) == rank_texts
    assert given == run.stderr.splitlines()
    assert ranking.unseparated == (int(run.stderr.split()[1]) if run.stderr else 0)


def test_the_noise_is_the_programs_in_every_ranking():
    values = TABLES["continuous"]
    first = velmor.rank(values, direction=2, transform=2)
    again = velmor.rank(values, direction=2, transform=2)
    np.testing.assert_array_equal(first.rank01, again.rank01)
