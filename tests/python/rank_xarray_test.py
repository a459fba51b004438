"""A DataArray with a percentile dimension anywhere ranks as the numpy array of its cases, and
gives a Dataset on the cases' dimensions with their coordinates and CRS; rank_raster gives the
same kind of Dataset on the raster's grid."""
import pathlib
import subprocess
import sys

import numpy as np
import pytest

import velmor

xarray = pytest.importorskip("xarray")
rioxarray = pytest.importorskip("rioxarray")
from affine import Affine  # noqa: E402  (rioxarray's dependency)

ROWS, COLUMNS, PERCENTILES = 6, 8, 5
TRANSFORM = Affine(250.0, 0.0, 500000.0, 0.0, -250.0, 4101250.0)
EXAMPLE_STACK = pathlib.Path(__file__).resolve().parents[2] / "examples" / "yields_stack.tif"


def yields(dtype=np.float32):
    """A (y, x, percentile) DataArray on a UTM grid of 250 m, in EPSG:32633."""
    random = np.random.default_rng(21)
    values = np.sort(random.standard_normal((ROWS, COLUMNS, PERCENTILES)), axis=2).astype(dtype)
    x = TRANSFORM.c + (np.arange(COLUMNS) + 0.5) * TRANSFORM.a
    y = TRANSFORM.f + (np.arange(ROWS) + 0.5) * TRANSFORM.e
    data = xarray.DataArray(values, dims=("y", "x", "percentile"),
                            coords={"y": y, "x": x, "percentile": [5, 25, 50, 75, 95]}, attrs={"units": "t/ha"})
    return data.rio.write_crs("EPSG:32633").rio.write_transform(TRANSFORM)


def numpy_ranking(data, dim="percentile", **options):
    """The ranking of the same values as a numpy array of cases (C order of the other dims) x percentiles."""
    others = [name for name in data.dims if name != dim]
    values = data.transpose(*others, dim).values
    ranking = velmor.rank(values.reshape(-1, values.shape[-1]), **options)
    shape = values.shape[:-1]
    return ranking.levels.reshape(shape), ranking.rank01.reshape(shape), ranking


@pytest.mark.parametrize("order", [("y", "x", "percentile"), ("percentile", "y", "x"), ("x", "percentile", "y"),
                                   ("x", "y", "percentile")])
@pytest.mark.parametrize("options", [{}, {"direction": 2}, {"order": 4, "direction": 2}])
def test_any_dimension_order_ranks_as_the_numpy_array(order, options):
    data = yields().transpose(*order)
    ranked = velmor.rank(data, **options)
    levels, rank01, ranking = numpy_ranking(data, **options)
    cases = tuple(name for name in order if name != "percentile")
    assert isinstance(ranked, xarray.Dataset)
    assert ranked.levels.dims == ranked.rank01.dims == cases
    assert ranked.levels.dtype == ranked.rank01.dtype == np.float32
    np.testing.assert_array_equal(ranked.levels.values, levels)
    np.testing.assert_array_equal(ranked.rank01.values, rank01)
    assert ranked.attrs == {"order": options.get("order", 2), "direction": options.get("direction", 0),
                            "levels": ranking.last_level, "unseparated": ranking.unseparated, "masked": 0}
    np.testing.assert_array_equal(ranked.x, data.x)
    np.testing.assert_array_equal(ranked.y, data.y)
    assert "percentile" not in ranked.coords
    assert ranked.rio.crs == data.rio.crs and ranked.rio.crs.to_epsg() == 32633
    assert ranked.rio.transform() == TRANSFORM
    assert ranked.levels.rio.crs.to_epsg() == 32633


@pytest.mark.parametrize("dtype", [np.float32, np.float64])
def test_one_cell_dimension_and_a_named_percentile_dimension(dtype):
    data = yields(dtype).stack(cell=("y", "x")).reset_index("cell").drop_vars(["y", "x", "spatial_ref"])
    data = data.rename(percentile="band").assign_coords(cell=np.arange(ROWS * COLUMNS) * 10)
    ranked = velmor.rank(data, dim="band", direction=2)
    levels, _, _ = numpy_ranking(data, dim="band", direction=2)
    assert ranked.levels.dims == ("cell",)
    np.testing.assert_array_equal(ranked.levels.values, levels)
    np.testing.assert_array_equal(ranked.cell, data.cell)
    assert ranked.rio.crs is None


def test_masked_cells_are_nan_in_both_variables():
    data = yields()
    data[2, 3, 1] = np.nan
    data[0, :, :] = np.nan
    with pytest.raises(ValueError, match=r"^Value out of range in the array at case 0, column 0: nan$"):
        velmor.rank(data)
    ranked = velmor.rank(data, mask_invalid=True, direction=2)
    invalid = np.isnan(data.values).any(axis=2)
    assert ranked.attrs["masked"] == invalid.sum() == COLUMNS + 1
    assert np.array_equal(np.isnan(ranked.levels.values), invalid)
    assert np.array_equal(np.isnan(ranked.rank01.values), invalid)
    alone = velmor.rank(data.values[~invalid], direction=2)
    np.testing.assert_array_equal(ranked.levels.values[~invalid], alone.levels)


def test_a_missing_percentile_dimension_is_an_error():
    with pytest.raises(ValueError) as raised:
        velmor.rank(yields(), dim="band")
    assert str(raised.value) == ("values has no dimension \"band\" (dim) to take as the percentiles: its dimensions "
                                 "are ('y', 'x', 'percentile')")


def test_rank_raster_as_xarray_lies_on_the_raster():
    ranked = velmor.rank_raster(EXAMPLE_STACK, direction=2, as_xarray=True)
    plain = velmor.rank_raster(EXAMPLE_STACK, direction=2)
    stack = rioxarray.open_rasterio(EXAMPLE_STACK)
    assert ranked.levels.dims == ranked.rank01.dims == ("y", "x")
    np.testing.assert_array_equal(ranked.levels.values, plain.levels)
    np.testing.assert_array_equal(ranked.rank01.values, plain.rank01)
    np.testing.assert_allclose(ranked.x, stack.x)
    np.testing.assert_allclose(ranked.y, stack.y)
    assert ranked.rio.crs == stack.rio.crs
    assert ranked.rio.transform() == stack.rio.transform()
    no_case = int(np.isnan(plain.levels).sum())
    assert ranked.attrs == {"order": 2, "direction": 2, "levels": plain.last_level,
                            "unseparated": plain.unseparated, "masked": no_case}


def test_rank_raster_as_xarray_writes_a_geotiff_on_the_raster(tmp_path):
    ranked = velmor.rank_raster(str(EXAMPLE_STACK), direction=2, as_xarray=True)
    ranked.rank01.rio.to_raster(tmp_path / "rank01.tif")
    written = rioxarray.open_rasterio(tmp_path / "rank01.tif")
    stack = rioxarray.open_rasterio(EXAMPLE_STACK)
    assert written.rio.crs == stack.rio.crs and written.rio.transform() == stack.rio.transform()
    np.testing.assert_array_equal(written.values[0], ranked.rank01.values)


SCRIPT_WITHOUT = """
import sys
for name in {blocked!r}:
    sys.modules[name] = None  # as if not installed
import numpy, velmor
print(list(velmor.rank(numpy.array([[1, 2], [2, 3], [0, 1]]), direction=2).levels))
if "xarray" not in {blocked!r}:
    import xarray
    data = xarray.DataArray(numpy.array([[1, 2], [2, 3], [0, 1]]), dims=("cell", "percentile"))
    ranked = velmor.rank(data, direction=2)
    print(list(ranked.levels.values), "spatial_ref" in ranked.coords)
    print(velmor.rank_raster({stack!r}, as_xarray=True).levels.shape)
"""


@pytest.mark.parametrize("blocked, lines", [
    (["xarray", "rioxarray", "rasterio"], ["[2, 1, 3]"]),
    (["rioxarray", "rasterio"], ["[2, 1, 3]", "[2.0, 1.0, 3.0] False", "(12, 10)"]),
])
def test_without_xarray_or_rioxarray_the_module_works(tmp_path, blocked, lines):
    script = SCRIPT_WITHOUT.format(blocked=blocked, stack=str(EXAMPLE_STACK))
    run = subprocess.run([sys.executable, "-c", script], cwd=tmp_path, capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    assert run.stdout.splitlines() == lines


def test_a_dataarray_without_a_percentile_dimension_is_an_array():
    data = yields().isel(y=0).rename(percentile="quantile").drop_vars("quantile")
    ranking = velmor.rank(data, direction=2)
    assert isinstance(ranking, velmor.Ranking)
    np.testing.assert_array_equal(ranking.levels, velmor.rank(data.values, direction=2).levels)
