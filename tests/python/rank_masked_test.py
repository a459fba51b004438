"""mask_invalid=True leaves out the rows holding a value that is not finite or masked: they get
level 0 and rank value NaN, and the other rows rank as an array of them alone."""
import numpy as np
import pytest

import velmor

VALUES = np.sort(np.random.default_rng(11).standard_normal((300, 6)), axis=1)
LEFT_OUT = [4, 5, 77, 299]


def with_invalid_rows(kind):
    """VALUES with an invalid value of one kind in each row of LEFT_OUT."""
    values = VALUES.copy()
    if kind == "masked":
        mask = np.zeros(values.shape, dtype=bool)
        mask[LEFT_OUT, 2] = True
        return np.ma.MaskedArray(values, mask=mask)
    if kind == "whole rows of NaN":
        values[LEFT_OUT] = np.nan
        return values
    if kind == "masked NaN":
        values[LEFT_OUT, 0] = np.nan
        return np.ma.masked_invalid(values)
    values[LEFT_OUT, 3] = {"NaN": np.nan, "inf": np.inf, "-inf": -np.inf, "beyond float32": 1e39}[kind]
    return values


KINDS = ["NaN", "inf", "-inf", "beyond float32", "masked", "masked NaN", "whole rows of NaN"]


@pytest.mark.parametrize("kind", KINDS)
@pytest.mark.parametrize("options", [{}, {"direction": 2}, {"order": 4, "direction": 2},
                                     {"direction": 3, "engine": "sort"}, {"direction": 2, "transform": 2},
                                     {"rescale": False}])
@pytest.mark.filterwarnings("ignore:overflow encountered in cast:RuntimeWarning")
def test_the_other_rows_rank_as_an_array_of_them_alone(kind, options):
    ranking = velmor.rank(with_invalid_rows(kind), mask_invalid=True, **options)
    kept = np.setdiff1d(np.arange(len(VALUES)), LEFT_OUT)
    alone = velmor.rank(VALUES[kept], **options)
    assert ranking.masked == len(LEFT_OUT)
    assert ranking.levels.shape == ranking.rank01.shape == (len(VALUES),)
    assert (ranking.levels[LEFT_OUT] == 0).all() and np.isnan(ranking.rank01[LEFT_OUT]).all()
    np.testing.assert_array_equal(ranking.levels[kept], alone.levels)
    np.testing.assert_array_equal(ranking.rank01[kept], alone.rank01)
    assert (ranking.last_level, ranking.unseparated) == (alone.last_level, alone.unseparated)


def test_without_invalid_rows_the_ranking_is_the_plain_one():
    plain = velmor.rank(VALUES, direction=2)
    masked = velmor.rank(VALUES, direction=2, mask_invalid=True)
    assert plain.masked == masked.masked == 0
    np.testing.assert_array_equal(masked.levels, plain.levels)
    np.testing.assert_array_equal(masked.rank01, plain.rank01)
    empty = velmor.rank(np.zeros((0, 4)), mask_invalid=True)
    assert empty.levels.shape == (0,) and empty.masked == 0


@pytest.mark.parametrize("values, message", [
    (with_invalid_rows("NaN"), "Value out of range in the array at case 4, column 3: nan"),
    (with_invalid_rows("masked"), "values is a masked array, whose mask the ranking would ignore: fill or drop the "
                                  "masked cases first"),
])
def test_without_mask_invalid_the_errors_stay(values, message):
    for options in ({}, {"mask_invalid": False}):
        with pytest.raises(ValueError) as raised:
            velmor.rank(values, **options)
        assert str(raised.value) == message


@pytest.mark.parametrize("values", [np.full((3, 2), np.nan), np.ma.masked_all((2, 5))], ids=["NaN", "masked"])
def test_every_row_left_out_is_an_error(values):
    with pytest.raises(ValueError) as raised:
        velmor.rank(values, mask_invalid=True)
    assert str(raised.value) == "Every row of values holds a value that is masked or not finite: no case is left to rank"


def test_a_masked_array_without_a_mask_ranks_its_data():
    values = np.ma.MaskedArray(VALUES)
    assert np.ma.getmask(values) is np.ma.nomask
    ranking = velmor.rank(values, direction=2, mask_invalid=True)
    assert ranking.masked == 0
    np.testing.assert_array_equal(ranking.levels, velmor.rank(VALUES, direction=2).levels)
