"""rank_raster gives the program's --raster numbers on the raster's grid, NaN where no case lies."""
import pathlib
import shutil
import subprocess

import numpy as np
import pytest

import velmor
from conftest import rank_value_texts, run_program

NO_DATA = -9999.0
COLUMNS, ROWS, BANDS = 7, 5, 6


def write_band(values, path):
    """One band as an ESRI ASCII grid, each value with the digits that give it back."""
    with open(path, "w") as grid:
        grid.write(f"ncols {COLUMNS}\nnrows {ROWS}\nxllcorner 500000\nyllcorner 4100000\ncellsize 250\n"
                   f"NODATA_value {NO_DATA:g}\n")
        for row in values:
            grid.write(" ".join("%.9g" % value for value in row) + "\n")


@pytest.fixture(scope="module")
def stack(tmp_path_factory):
    """A GeoTIFF of six bands whose values rise band after band, with NoData and NaN holes; the
    pixels holding a value in every band, in row-major order."""
    if shutil.which("gdalbuildvrt") is None or shutil.which("gdal_translate") is None:
        pytest.skip("GDAL's tools are not installed")
    folder = tmp_path_factory.mktemp("stack")
    random = np.random.default_rng(16)
    base = random.uniform(0, 10, size=(ROWS, COLUMNS))
    bands = [base + band + random.uniform(0, 1.5, size=(ROWS, COLUMNS)) for band in range(BANDS)]
    bands[0][0, 3] = NO_DATA
    bands[2][4, 6] = NO_DATA
    bands[5][2, 2] = np.nan
    paths = []
    for band, values in enumerate(bands):
        paths.append(str(folder / f"band{band + 1}.asc"))
        write_band(values, paths[-1])
    vrt, tiff = folder / "stack.vrt", folder / "stack.tif"
    subprocess.run(["gdalbuildvrt", "-q", "-separate", str(vrt), *paths], check=True)
    subprocess.run(["gdal_translate", "-q", "-a_srs", "EPSG:32633", str(vrt), str(tiff)], check=True)
    holds = np.all([np.isfinite(values) & (values != NO_DATA) for values in bands], axis=0)
    return tiff, holds


@pytest.mark.parametrize("options", [{}, {"direction": 2}, {"order": 4, "direction": 2},
                                     {"direction": 3, "engine": "sort", "rescale": False}, {"order": 1}])
def test_the_grid_holds_the_programs_numbers(program, tmp_path, stack, options):
    tiff, holds = stack
    program_arguments = []
    for name, value in options.items():
        program_arguments += ["--no-rescale"] if value is False else [f"--{name}", str(value)]
    levels, rank_texts, _ = run_program(program, [*program_arguments, "--raster", str(tiff), "run_"], tmp_path)

    ranking = velmor.rank_raster(str(tiff), **options)
    assert ranking.levels.shape == ranking.rank01.shape == (ROWS, COLUMNS)
    assert np.array_equal(np.isfinite(ranking.levels), holds)
    assert np.isnan(ranking.rank01[~holds]).all()
    np.testing.assert_array_equal(ranking.levels[holds], levels)  # row-major: the cases' order
    assert rank_value_texts(ranking.rank01[holds]) == rank_texts
    assert ranking.last_level == levels.max()
    assert ranking.transform == pytest.approx((500000, 250, 0, 4101250, 0, -250))
    assert "32633" in ranking.crs


def test_errors(tmp_path, stack):
    missing = str(tmp_path / "none.tif")
    with pytest.raises(OSError, match=f"^Unable to open the input raster {missing}$"):
        velmor.rank_raster(missing)
    with pytest.raises(ValueError, match="--direction"):
        velmor.rank_raster(str(stack[0]), direction=7)
    text = tmp_path / "table.txt"
    pathlib.Path(text).write_text("not a raster\n")
    with pytest.raises(OSError, match="^Unable to open the input raster"):
        velmor.rank_raster(str(text))
    # Names that point at memory or the network are not opened.
    memory = "MEM:::DATAPOINTER=0x1000,PIXELS=100,LINES=100,BANDS=2,DATATYPE=Float32"
    with pytest.raises(OSError, match="^Unable to open the input raster MEM:::"):
        velmor.rank_raster(memory)
    with pytest.raises(OSError, match="is not a local file$"):
        velmor.rank_raster("/vsicurl/http://127.0.0.1:9/stack.tif")


def test_overlapping_calls_give_back_the_block_cache(stack):
    """Each call holds GDAL's block cache small while it reads; calls on several threads at once
    leave the process's cache at the size it had before them."""
    import ctypes
    import ctypes.util
    from concurrent.futures import ThreadPoolExecutor

    library = ctypes.util.find_library("gdal")
    if library is None:
        pytest.skip("GDAL's library is not found by name")
    gdal = ctypes.CDLL(library)
    gdal.GDALGetCacheMax64.restype = ctypes.c_int64
    gdal.GDALSetCacheMax64.argtypes = [ctypes.c_int64]
    tiff, holds = stack
    gdal.GDALSetCacheMax64(512 * 1024 * 1024)
    with ThreadPoolExecutor(max_workers=6) as pool:
        rankings = list(pool.map(lambda _: velmor.rank_raster(str(tiff), direction=2), range(24)))
    assert all(np.array_equal(np.isfinite(ranking.levels), holds) for ranking in rankings)
    assert gdal.GDALGetCacheMax64() == 512 * 1024 * 1024


def test_nodata_leaves_out_the_pixels_of_a_fill_value(tmp_path):
    """A fill value in every band of a pixel, declared by nodata as the program's --nodata does, is
    no case; undeclared it is ranked, with the program's warning."""
    if shutil.which("gdal_translate") is None:
        pytest.skip("GDAL's tools are not installed")
    band = tmp_path / "band.asc"
    with open(band, "w") as grid:
        grid.write("ncols 3\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 -9999 2\n")
    tiff = tmp_path / "fill.tif"
    subprocess.run(["gdal_translate", "-q", "-b", "1", "-b", "1", str(band), str(tiff)], check=True)

    with pytest.warns(RuntimeWarning, match="value -9999 fills the same 1 pixel of every band"):
        ranked = velmor.rank_raster(str(tiff), direction=2)
    assert np.isfinite(ranked.levels).tolist() == [[True, True, True]]
    declared = velmor.rank_raster(str(tiff), direction=2, nodata=-9999)
    assert np.isfinite(declared.levels).tolist() == [[True, False, True]]
    with pytest.raises(ValueError, match="Invalid value for option --nodata: inf"):
        velmor.rank_raster(str(tiff), nodata=float("inf"))
