// generate_table: writes a synthetic percentile table for benchmarking the
// dominance ranking.
//
// Every data row is one grid cell and holds the quantiles of a yield
// distribution (tonnes per hectare, 0..15), so each row is nondecreasing.
// Cells lie on a roughly square grid (width ceil(sqrt(N))); the location,
// spread and shape of their distributions follow a few smooth low-frequency
// fields, so neighbouring cells are similar. A share of rows are exact textual
// repeats of earlier rows, and the lowest one or two quantile columns are
// floored to 0 in every row so that they are constant; more floored columns,
// and top columns capped at the largest yield, can be asked for.
//
// Standard library only. Output is deterministic for a given seed: the global
// field parameters and repeat choices come from std::mt19937_64 with our own
// transforms, and per-cell jitter is a pure function of (seed, cell index).
//
// Build: g++ -std=c++20 -O2 bench/generate_table.cpp -o generate_table

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMaxYield = 15.0;
constexpr int kMaxLineLength = 99053;  // longest line the table reader accepts

struct Options {
    std::uint64_t cases = 0;
    bool haveCases = false;
    int columns = 99;
    std::uint64_t seed = 1;
    int layout = 0;
    double repeatShare = 0.03;
    double jitter = 0.06;
    double spreadFollowsMean = 0.0;
    std::string family = "mixed";
    int decimals = 3;
    int flooredColumns = -1;  // -1: two, or one when there are fewer than 10 columns
    int cappedColumns = 0;
    std::string output;  // empty: standard output
    bool fine = false;
    bool haveJitter = false, haveSpreadFollowsMean = false, haveFamily = false, haveDecimals = false;
};

void printUsage(std::FILE* to) {
    std::fputs(
        "usage: generate_table --cases N [--columns K] [--seed S] [--layout 0|1|2]\n"
        "                      [--repeat-share F] [--jitter F] [--spread-follows-mean F]\n"
        "                      [--family mixed|normal|lognormal|gamma] [--decimals D]\n"
        "                      [--floored-columns F] [--capped-columns C] [--fine]\n"
        "                      [--output PATH]\n"
        "  --cases N          number of data rows (grid cells), required\n"
        "  --columns K        quantile columns per row (default 99)\n"
        "  --seed S           seed of the generator (default 1)\n"
        "  --layout L         0 tab with header (default), 1 comma without header,\n"
        "                     2 space with header\n"
        "  --repeat-share F   share of rows that repeat an earlier row exactly,\n"
        "                     0..1 (default 0.03)\n"
        "  --jitter F         relative per-cell noise of mean and spread, 0..1\n"
        "                     (default 0.06)\n"
        "  --spread-follows-mean F\n"
        "                     share of the spread field that falls where the mean\n"
        "                     field rises, 0..1 (default 0: independent fields)\n"
        "  --family NAME      distribution family of every cell, or mixed to let a\n"
        "                     smooth field choose it (default mixed)\n"
        "  --decimals D       decimals of the values, 1..6 (default 3)\n"
        "  --floored-columns F\n"
        "                     lowest quantile columns that are 0 in every row\n"
        "                     (default 2, or 1 with fewer than 10 columns)\n"
        "  --capped-columns C highest quantile columns that hold the largest yield\n"
        "                     (15) in every row (default 0)\n"
        "  --fine             one strict level per about 7 cells at any size:\n"
        "                     --family lognormal --spread-follows-mean 1\n"
        "                     --decimals 5 and a jitter of 400/N (0.0004 at a\n"
        "                     million cells); options given override it\n"
        "  --output PATH      write to PATH instead of standard output\n",
        to);
}

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "generate_table: %s\n", message.c_str());
    std::exit(2);
}

template <typename T>
T parseNumber(std::string_view name, std::string_view text) {
    T value{};
    const char* first = text.data();
    const char* last = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (text.empty() || ec != std::errc() || ptr != last) {
        fail("invalid value '" + std::string(text) + "' for " + std::string(name));
    }
    return value;
}

// from_chars for double is available in GCC 11+, but strtod keeps this
// portable to older standard libraries as well.
double parseDouble(std::string_view name, const std::string& text) {
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value)) {
        fail("invalid value '" + text + "' for " + std::string(name));
    }
    return value;
}

Options parseOptions(int argc, char** argv) {
    Options opt;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            printUsage(stdout);
            std::exit(0);
        }
        std::string name = arg;
        std::string value;
        bool haveValue = false;
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            haveValue = true;
        }
        auto takeValue = [&]() -> std::string {
            if (haveValue) return value;
            if (i + 1 >= argc) fail("missing value for " + name);
            return argv[++i];
        };
        if (name == "--cases") {
            opt.cases = parseNumber<std::uint64_t>(name, takeValue());
            opt.haveCases = true;
        } else if (name == "--columns") {
            opt.columns = parseNumber<int>(name, takeValue());
        } else if (name == "--seed") {
            opt.seed = parseNumber<std::uint64_t>(name, takeValue());
        } else if (name == "--layout") {
            opt.layout = parseNumber<int>(name, takeValue());
        } else if (name == "--repeat-share") {
            opt.repeatShare = parseDouble(name, takeValue());
        } else if (name == "--jitter") {
            opt.jitter = parseDouble(name, takeValue());
            opt.haveJitter = true;
        } else if (name == "--spread-follows-mean") {
            opt.spreadFollowsMean = parseDouble(name, takeValue());
            opt.haveSpreadFollowsMean = true;
        } else if (name == "--family") {
            opt.family = takeValue();
            opt.haveFamily = true;
        } else if (name == "--decimals") {
            opt.decimals = parseNumber<int>(name, takeValue());
            opt.haveDecimals = true;
        } else if (name == "--fine") {
            opt.fine = true;
        } else if (name == "--floored-columns") {
            opt.flooredColumns = parseNumber<int>(name, takeValue());
            if (opt.flooredColumns < 0) fail("--floored-columns must not be negative");
        } else if (name == "--capped-columns") {
            opt.cappedColumns = parseNumber<int>(name, takeValue());
            if (opt.cappedColumns < 0) fail("--capped-columns must not be negative");
        } else if (name == "--output") {
            opt.output = takeValue();
            if (opt.output.empty()) fail("empty path for --output");
        } else {
            std::fprintf(stderr, "generate_table: unknown option '%s'\n", arg.c_str());
            printUsage(stderr);
            std::exit(2);
        }
    }
    if (!opt.haveCases) {
        printUsage(stderr);
        fail("--cases is required");
    }
    if (opt.cases > 0xFFFFFFFFull) fail("--cases must be below 2^32");
    if (opt.fine) {
        // Less noise for more cells: the chains of dominating neighbours, and so the levels,
        // keep growing with the cells (measured from 20,000 to 10,000,000 cells).
        if (!opt.haveJitter) opt.jitter = std::min(0.02, 400.0 / static_cast<double>(std::max<std::uint64_t>(opt.cases, 1)));
        if (!opt.haveSpreadFollowsMean) opt.spreadFollowsMean = 1.0;
        if (!opt.haveFamily) opt.family = "lognormal";
        if (!opt.haveDecimals) opt.decimals = 5;
    }
    if (opt.columns < 1) fail("--columns must be at least 1");
    if (opt.layout < 0 || opt.layout > 2) fail("--layout must be 0, 1 or 2");
    if (!(opt.repeatShare >= 0.0 && opt.repeatShare <= 1.0)) {
        fail("--repeat-share must lie in 0..1");
    }
    if (!(opt.jitter >= 0.0 && opt.jitter <= 1.0)) fail("--jitter must lie in 0..1");
    if (!(opt.spreadFollowsMean >= 0.0 && opt.spreadFollowsMean <= 1.0)) {
        fail("--spread-follows-mean must lie in 0..1");
    }
    if (opt.family != "mixed" && opt.family != "normal" && opt.family != "lognormal" &&
        opt.family != "gamma") {
        fail("--family must be mixed, normal, lognormal or gamma");
    }
    if (opt.decimals < 1 || opt.decimals > 6) fail("--decimals must lie in 1..6");
    if (opt.flooredColumns < 0) opt.flooredColumns = opt.columns >= 10 ? 2 : (opt.columns >= 2 ? 1 : 0);
    if (opt.flooredColumns + opt.cappedColumns > opt.columns) {
        fail("--floored-columns and --capped-columns together exceed --columns");
    }
    // A value takes at most 3 + decimals characters ("14.999") plus one separator.
    if (static_cast<long long>(opt.columns) * (4 + opt.decimals) > kMaxLineLength) {
        std::fprintf(stderr,
                     "generate_table: warning: with %d columns rows may exceed %d characters\n",
                     opt.columns, kMaxLineLength);
    }
    return opt;
}

// ---- random numbers -------------------------------------------------------

// Uniform in [0, 1) from the top 53 bits.
double unitFrom(std::uint64_t bits) {
    return static_cast<double>(bits >> 11) * (1.0 / 9007199254740992.0);
}

double uniform(std::mt19937_64& rng, double lo, double hi) {
    return lo + (hi - lo) * unitFrom(rng());
}

std::uint64_t splitmix64(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Inverse of the standard normal distribution function (Acklam's rational
// approximation, relative error below 1.2e-9).
double normalQuantile(double p) {
    static const double a[] = {-3.969683028665376e+01, 2.209460984245205e+02,
                               -2.759285104469687e+02, 1.383577518672690e+02,
                               -3.066479806614716e+01, 2.506628277459239e+00};
    static const double b[] = {-5.447609879822406e+01, 1.615858368580409e+02,
                               -1.556989798598866e+02, 6.680131188771972e+01,
                               -1.328068155288572e+01};
    static const double c[] = {-7.784894002430293e-03, -3.223964580411365e-01,
                               -2.400758277161838e+00, -2.549732539343734e+00,
                               4.374664141464968e+00,  2.938163982698783e+00};
    static const double d[] = {7.784695709041462e-03, 3.224671290700398e-01,
                               2.445134137142996e+00, 3.754408661907416e+00};
    const double lowTail = 0.02425;
    if (p < lowTail) {
        double q = std::sqrt(-2.0 * std::log(p));
        return (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
               ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1.0);
    }
    if (p > 1.0 - lowTail) {
        double q = std::sqrt(-2.0 * std::log(1.0 - p));
        return -(((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
               ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1.0);
    }
    double q = p - 0.5;
    double r = q * q;
    return (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
           (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1.0);
}

// ---- smooth fields over the grid ------------------------------------------

struct Wave {
    double fu, fv, phase, amplitude;
};

// A sum of a few plane waves with 0.4..2.5 cycles across the grid, scaled so
// that its values lie in [-1, 1].
struct Field {
    std::vector<Wave> waves;

    static Field make(std::mt19937_64& rng, int count) {
        Field f;
        double total = 0.0;
        for (int i = 0; i < count; ++i) {
            double angle = uniform(rng, 0.0, 2.0 * kPi);
            double cycles = uniform(rng, 0.4, 2.5);
            Wave w;
            w.fu = 2.0 * kPi * cycles * std::cos(angle);
            w.fv = 2.0 * kPi * cycles * std::sin(angle);
            w.phase = uniform(rng, 0.0, 2.0 * kPi);
            w.amplitude = uniform(rng, 0.3, 1.0);
            total += w.amplitude;
            f.waves.push_back(w);
        }
        for (Wave& w : f.waves) w.amplitude /= total;
        return f;
    }

    double at(double u, double v) const {
        double s = 0.0;
        for (const Wave& w : waves) s += w.amplitude * std::sin(w.fu * u + w.fv * v + w.phase);
        return s;
    }
};

enum class Family { Normal, LogNormal, Gamma };

// The family every cell gets, or none when a smooth field chooses it.
std::optional<Family> fixedFamily(const std::string& name) {
    if (name == "normal") return Family::Normal;
    if (name == "lognormal") return Family::LogNormal;
    if (name == "gamma") return Family::Gamma;
    return std::nullopt;
}

struct Generator {
    std::uint64_t cases;
    std::uint64_t width;
    int columns;
    int floorColumns;
    int capColumns;
    double jitter;
    double spreadFollowsMean;
    std::optional<Family> family;
    double unitsPerTonne;
    std::uint64_t jitterKey;
    Field location, spread, shape, barren;
    std::vector<double> z;  // standard normal quantile of each column's level

    Generator(const Options& opt, std::mt19937_64& rng)
        : cases(opt.cases),
          columns(opt.columns),
          jitter(opt.jitter),
          spreadFollowsMean(opt.spreadFollowsMean),
          family(fixedFamily(opt.family)),
          unitsPerTonne(std::pow(10.0, opt.decimals)) {
        width = static_cast<std::uint64_t>(std::ceil(std::sqrt(static_cast<double>(cases))));
        while (width * width < cases) ++width;
        while (width > 1 && (width - 1) * (width - 1) >= cases) --width;
        if (width == 0) width = 1;

        floorColumns = opt.flooredColumns;
        capColumns = opt.cappedColumns;
        jitterKey = rng();
        location = Field::make(rng, 4);
        spread = Field::make(rng, 3);
        shape = Field::make(rng, 3);
        barren = Field::make(rng, 3);

        // Column i (from 1) holds the quantile at level i / (K + 1); for K = 99
        // these are the percentiles 1..99.
        z.resize(static_cast<std::size_t>(columns));
        for (int i = 0; i < columns; ++i) {
            z[static_cast<std::size_t>(i)] =
                normalQuantile(static_cast<double>(i + 1) / static_cast<double>(columns + 1));
        }
    }

    // Quantiles of cell `index` in units of the last decimal, nondecreasing.
    void cellValues(std::uint64_t index, std::vector<std::int32_t>& out) const {
        const double u = static_cast<double>(index % width) / static_cast<double>(width);
        const double v = static_cast<double>(index / width) / static_cast<double>(width);
        const std::uint64_t h1 = splitmix64(jitterKey ^ (index * 2 + 0));
        const std::uint64_t h2 = splitmix64(jitterKey ^ (index * 2 + 1));

        // Mean yield 2..12 t/ha with a small per-cell jitter.
        const double fertility = location.at(u, v);
        double mean = 7.0 + 5.0 * fertility;
        mean *= 1.0 + jitter * (unitFrom(h1) - 0.5);
        // Barren patches: the mean drops smoothly towards almost nothing.
        double b = barren.at(u, v);
        if (b > 0.45) {
            double t = std::min(1.0, (b - 0.45) / 0.25);
            mean *= 1.0 - 0.97 * t * t * (3.0 - 2.0 * t);
        }
        // Coefficient of variation 0.08..0.45; where it follows the mean, richer cells are
        // steadier, as irrigated land is.
        double cv = 0.265 + 0.185 * ((1.0 - spreadFollowsMean) * spread.at(u, v) -
                                     spreadFollowsMean * fertility);
        cv *= 1.0 + jitter * (unitFrom(h2) - 0.5);

        const double s = shape.at(u, v);
        const Family cellFamily =
            family ? *family
                   : (s < -0.25 ? Family::Normal : (s > 0.25 ? Family::Gamma : Family::LogNormal));

        double lnSigma = 0.0, lnMu = 0.0, whA = 0.0, whB = 0.0;
        if (cellFamily == Family::LogNormal) {
            lnSigma = std::sqrt(std::log1p(cv * cv));
            lnMu = std::log(mean) - 0.5 * lnSigma * lnSigma;
        } else if (cellFamily == Family::Gamma) {
            // Wilson-Hilferty: X ~ mean * (1 - 1/(9k) + z / sqrt(9k))^3, k = 1/cv^2.
            double c = cv * cv / 9.0;
            whA = 1.0 - c;
            whB = std::sqrt(c);
        }
        const double sd = mean * cv;

        out.resize(static_cast<std::size_t>(columns));
        std::int32_t previous = 0;
        for (int i = 0; i < columns; ++i) {
            const double zi = z[static_cast<std::size_t>(i)];
            double q;
            switch (cellFamily) {
                case Family::Normal:
                    q = mean + sd * zi;
                    break;
                case Family::LogNormal:
                    q = std::exp(lnMu + lnSigma * zi);
                    break;
                default: {
                    double base = std::max(0.0, whA + whB * zi);
                    q = mean * base * base * base;
                    break;
                }
            }
            q = std::clamp(q, 0.0, kMaxYield);
            auto units = static_cast<std::int32_t>(std::llround(q * unitsPerTonne));
            if (i < floorColumns) units = 0;
            // The largest yield is above every quantile, so a capped row stays nondecreasing.
            if (i >= columns - capColumns) units = static_cast<std::int32_t>(std::llround(kMaxYield * unitsPerTonne));
            // Rounding is monotone already; this only guards against any
            // last-bit wobble in the transcendental functions.
            units = std::max(units, previous);
            previous = units;
            out[static_cast<std::size_t>(i)] = units;
        }
    }
};

// ---- buffered output --------------------------------------------------------

class Writer {
public:
    Writer(std::FILE* f, int decimals) : file_(f), decimals_(decimals) {
        buffer_.reserve(kCapacity + 256);
        for (int d = 0; d < decimals; ++d) unitsPerWhole_ *= 10;
    }

    void put(char c) { buffer_.push_back(c); }
    void put(std::string_view s) { buffer_.append(s); }
    void put(const std::string& s) { buffer_.append(s); }

    // Writes a count of units of the last decimal as a decimal without trailing
    // zeros ("0", "2.5", "12.345" with three decimals).
    void putFixed(std::int32_t units) {
        char tmp[24];
        auto whole = std::to_chars(tmp, tmp + sizeof tmp, units / unitsPerWhole_);
        buffer_.append(tmp, whole.ptr);
        int frac = units % unitsPerWhole_;
        if (frac != 0) {
            char digits[8] = {'.'};
            for (int d = decimals_; d > 0; --d, frac /= 10) digits[d] = static_cast<char>('0' + frac % 10);
            int n = decimals_ + 1;
            while (digits[n - 1] == '0') --n;
            buffer_.append(digits, static_cast<std::size_t>(n));
        }
    }

    void flushIfFull() {
        if (buffer_.size() >= kCapacity) flush();
    }

    void flush() {
        if (!buffer_.empty() &&
            std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
            fail("write failed");
        }
        buffer_.clear();
    }

private:
    static constexpr std::size_t kCapacity = std::size_t{1} << 20;
    std::FILE* file_;
    int decimals_;
    std::int32_t unitsPerWhole_ = 1;
    std::string buffer_;
};

}  // namespace

int main(int argc, char** argv) {
    const Options opt = parseOptions(argc, argv);

    std::FILE* file = stdout;
    if (!opt.output.empty()) {
        file = std::fopen(opt.output.c_str(), "wb");
        if (file == nullptr) fail("cannot create '" + opt.output + "'");
    }

    std::mt19937_64 rng(opt.seed);
    const Generator gen(opt, rng);
    std::mt19937_64 repeatRng(splitmix64(opt.seed ^ 0x5EEDF00Dull));

    const char separator = opt.layout == 0 ? '\t' : (opt.layout == 1 ? ',' : ' ');
    Writer out(file, opt.decimals);

    if (opt.layout != 1) {
        for (int i = 0; i < opt.columns; ++i) {
            if (i > 0) out.put(separator);
            out.put('P');
            out.put(std::to_string(i + 1));
        }
        out.put('\n');
    }

    // origin[r]: the cell whose values row r shows. A repeated row takes the
    // origin of its source, so regenerating that cell reproduces the source
    // row's text exactly.
    std::vector<std::uint32_t> origin(static_cast<std::size_t>(opt.cases));
    std::vector<std::int32_t> values;
    for (std::uint64_t r = 0; r < opt.cases; ++r) {
        std::uint64_t source = r;
        if (r > 0 && unitFrom(repeatRng()) < opt.repeatShare) {
            // Half of the repeats copy a neighbour (left or above), the rest any
            // earlier row.
            std::uint64_t pick = repeatRng();
            if ((pick & 1) == 0) {
                source = ((pick & 2) == 0 || r < gen.width) ? r - 1 : r - gen.width;
            } else {
                source = (pick >> 2) % r;
            }
        }
        const std::uint32_t cell =
            source == r ? static_cast<std::uint32_t>(r) : origin[static_cast<std::size_t>(source)];
        origin[static_cast<std::size_t>(r)] = cell;

        gen.cellValues(cell, values);
        for (int i = 0; i < opt.columns; ++i) {
            if (i > 0) out.put(separator);
            out.putFixed(values[static_cast<std::size_t>(i)]);
        }
        out.put('\n');
        out.flushIfFull();
    }
    out.flush();

    if (file != stdout) {
        if (std::fclose(file) != 0) fail("cannot finish writing '" + opt.output + "'");
    } else if (std::fflush(stdout) != 0) {
        fail("write failed");
    }
    return 0;
}
