"""The module's version is the program's; paths may be pathlib.Path; an array that looks
transposed is ranked with a warning."""
import pathlib
import subprocess
import warnings

import numpy as np
import pytest

import velmor


def test_the_version_is_the_one_the_banner_shows(program):
    banner = subprocess.run([program, "--version"], capture_output=True, text=True, check=True).stdout
    assert banner.splitlines()[0] == f"Velmor {velmor.__version__} - SSD Ranking Utility"


EXAMPLE_STACK = pathlib.Path(__file__).resolve().parents[2] / "examples" / "yields_stack.tif"


@pytest.mark.parametrize("path", [EXAMPLE_STACK, str(EXAMPLE_STACK), str(EXAMPLE_STACK).encode()],
                         ids=["pathlib.Path", "str", "bytes"])
def test_a_raster_path_may_be_any_path_object(path):
    expected = velmor.rank_raster(str(EXAMPLE_STACK), direction=2)
    ranking = velmor.rank_raster(path, direction=2)
    np.testing.assert_array_equal(ranking.levels, expected.levels)


def test_a_missing_raster_named_by_a_path_object_gives_the_programs_message(tmp_path):
    missing = tmp_path / "none.tif"
    with pytest.raises(OSError, match=f"^Unable to open the input raster {missing}$"):
        velmor.rank_raster(missing)


def test_a_path_that_is_no_path_is_refused():
    with pytest.raises(TypeError):
        velmor.rank_raster(12)


def ranked_with_warnings(values):
    with warnings.catch_warnings(record=True) as given:
        warnings.simplefilter("always")
        ranking = velmor.rank(values, direction=2)
    return ranking, [warning for warning in given if warning.category is UserWarning]


@pytest.mark.parametrize("shape, warns", [
    ((3, 1001), True),
    ((1000, 1001), True),
    ((3, 1000), False),        # not more than 1000 columns
    ((1001, 1001), False),     # not more columns than rows
    ((1500, 1001), False),
])
def test_an_array_of_more_columns_than_rows_may_be_transposed(shape, warns):
    values = np.sort(np.random.default_rng(5).standard_normal(shape), axis=1)
    ranking, given = ranked_with_warnings(values)
    assert ranking.levels.shape == (shape[0],)
    if warns:
        assert [str(warning.message) for warning in given] == [
            f"values of shape {shape} may be transposed: the cases are its rows, the percentiles its columns"]
        assert ranking.last_level >= 1
    else:
        assert given == []


def test_the_warning_points_at_the_call():
    with pytest.warns(UserWarning, match="may be transposed") as given:
        velmor.rank(np.random.default_rng(6).standard_normal((2, 1200)))
    assert given[0].filename == __file__
