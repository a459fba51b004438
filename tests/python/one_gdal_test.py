"""rasterio and rioxarray (Debian's, linking the system's libgdal) and velmor run on one GDAL in
one interpreter, and read and rank the same raster alike."""
import pathlib

import numpy as np
import pytest

import velmor

rasterio = pytest.importorskip("rasterio")
rioxarray = pytest.importorskip("rioxarray")

EXAMPLE_STACK = pathlib.Path(__file__).resolve().parents[2] / "examples" / "yields_stack.tif"


def loaded_gdal_libraries():
    with open("/proc/self/maps") as maps:
        return {line.split()[-1] for line in maps if "/libgdal.so" in line}


def test_one_libgdal_is_loaded():
    with rasterio.open(EXAMPLE_STACK) as stack:
        stack.read(1)
    velmor.rank_raster(EXAMPLE_STACK)
    assert len(loaded_gdal_libraries()) == 1


def test_what_rasterio_reads_ranks_as_velmor_reads_it():
    expected = velmor.rank_raster(EXAMPLE_STACK, direction=2)
    with rasterio.open(EXAMPLE_STACK) as stack:
        bands = stack.read(masked=True)
    # One column per band, one row per pixel in row-major order: the raster's cases.
    pixels = bands.reshape(bands.shape[0], -1).T
    ranking = velmor.rank(pixels, direction=2, mask_invalid=True)
    has_case = np.isfinite(expected.levels).ravel()
    assert ranking.masked == (~has_case).sum()
    np.testing.assert_array_equal(ranking.levels[has_case], expected.levels.ravel()[has_case])
    np.testing.assert_array_equal(ranking.rank01[has_case], expected.rank01.ravel()[has_case])


def test_what_rioxarray_reads_ranks_as_velmor_reads_it():
    expected = velmor.rank_raster(EXAMPLE_STACK, direction=2, as_xarray=True)
    stack = rioxarray.open_rasterio(EXAMPLE_STACK, masked=True)
    ranked = velmor.rank(stack, dim="band", direction=2, mask_invalid=True)
    np.testing.assert_array_equal(ranked.levels.values, expected.levels.values)
    np.testing.assert_array_equal(ranked.rank01.values, expected.rank01.values)
    assert ranked.rio.crs == expected.rio.crs and ranked.rio.transform() == expected.rio.transform()
    assert ranked.attrs == expected.attrs
