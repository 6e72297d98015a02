#include "engine/image_lab.h"

#include <algorithm>

namespace karvo {
namespace {

constexpr int kSumMax = 255 * kCellPixels;

// sRGB value to linear light, times 2^20, from the sRGB curve rounded once (a table, so no
// maths library decides the last bit).
constexpr std::array<std::int32_t, 257> kLinear = {
    0,       318,     637,     955,     1273,   1591,   1910,   2228,   2546,    2864,    3183,
    3509,    3855,    4220,    4605,    5009,   5433,   5878,   6343,   6828,    7335,    7863,
    8413,    8984,    9578,    10193,   10832,  11492,  12176,  12883,  13614,   14368,   15145,
    15947,   16773,   17624,   18499,   19399,  20324,  21274,  22250,  23251,   24278,   25331,
    26410,   27516,   28648,   29807,   30993,  32205,  33445,  34713,  36008,   37331,   38681,
    40060,   41467,   42903,   44367,   45860,  47381,  48932,  50512,  52121,   53760,   55428,
    57127,   58855,   60613,   62402,   64221,  66071,  67951,  69862,  71805,   73778,   75783,
    77819,   79886,   81985,   84117,   86280,  88475,  90702,  92962,  95254,   97579,   99937,
    102328,  104751,  107208,  109698,  112222, 114779, 117370, 119994, 122653,  125345,  128072,
    130833,  133628,  136458,  139323,  142222, 145156, 148125, 151130, 154169,  157244,  160355,
    163501,  166683,  169900,  173154,  176443, 179769, 183131, 186530, 189964,  193436,  196944,
    200489,  204072,  207691,  211347,  215041, 218772, 222540, 226346, 230190,  234071,  237991,
    241948,  245944,  249978,  254050,  258161, 262310, 266498, 270724, 274990,  279294,  283637,
    288020,  292442,  296903,  301404,  305944, 310523, 315143, 319802, 324502,  329241,  334021,
    338840,  343700,  348601,  353542,  358523, 363546, 368609, 373713, 378858,  384044,  389271,
    394539,  399849,  405201,  410594,  416028, 421504, 427022, 432582, 438184,  443828,  449515,
    455243,  461014,  466827,  472683,  478582, 484523, 490507, 496534, 502604,  508717,  514873,
    521072,  527315,  533601,  539930,  546303, 552720, 559181, 565685, 572234,  578826,  585462,
    592143,  598868,  605637,  612451,  619309, 626211, 633159, 640151, 647188,  654270,  661397,
    668569,  675786,  683048,  690356,  697709, 705108, 712552, 720042, 727577,  735159,  742786,
    750459,  758178,  765944,  773755,  781613, 789517, 797468, 805465, 813509,  821599,  829736,
    837920,  846151,  854429,  862753,  871125, 879545, 888011, 896525, 905086,  913695,  922351,
    931055,  939807,  948606,  957453,  966349, 975292, 984283, 993323, 1002411, 1011547, 1020731,
    1029964, 1039246, 1048576, 1048576,
};

// A channel sum (0..32640) to linear light times 2^20, between the table's entries.
std::int64_t LinearOfSum(std::int32_t sum) {
    const std::int32_t i = sum >> 7, frac = sum & 127;
    return kLinear[i] + (((kLinear[i + 1] - kLinear[i]) * static_cast<std::int64_t>(frac)) >> 7);
}

// The largest y with y^3 <= n, bit by bit.
std::int64_t IntegerCubeRoot(std::uint64_t n) {
    std::uint64_t y = 0;
    for (int s = 63; s >= 0; s -= 3) {
        y <<= 1;
        const std::uint64_t b = 3 * y * (y + 1) + 1;
        // Without a branch: which way it goes is a coin toss for the processor.
        const std::uint64_t take = (n >> s) >= b ? 1 : 0;
        n -= (b << s) & (0 - take);
        y += take;
    }
    return static_cast<std::int64_t>(y);
}

// sRGB (linear) to XYZ, each row divided by the white point's, times 2^14.
constexpr std::int64_t kToXyz[3][3] = {{7110, 6164, 3110}, {3484, 11718, 1182}, {291, 1795, 14298}};
// Where CIELAB's f turns from a line to a cube root: (6/29)^3 x 2^20.
constexpr std::int64_t kKnee = 9287;
constexpr double kOne = 1 << 20;  // the fixed point's 1

// CIELAB's f of a ratio to the white point, both times 2^20.
std::int64_t LabF(std::int64_t t) {
    if (t <= kKnee) return t * 841 / 108 + (std::int64_t{4} << 20) / 29;
    return IntegerCubeRoot(static_cast<std::uint64_t>(t) << 40);
}

}  // namespace

// The CIELAB colour of mean sRGB values given as sums of 128 pixels, as if the mean were a
// colour of its own: the sRGB values are averaged first, as the eye sees them from afar.
Lab LabOfSums(std::int32_t red, std::int32_t green, std::int32_t blue) {
    const std::int64_t r = LinearOfSum(std::clamp(red, 0, kSumMax));
    const std::int64_t g = LinearOfSum(std::clamp(green, 0, kSumMax));
    const std::int64_t b = LinearOfSum(std::clamp(blue, 0, kSumMax));
    const std::int64_t x = (kToXyz[0][0] * r + kToXyz[0][1] * g + kToXyz[0][2] * b) >> 14;
    const std::int64_t y = (kToXyz[1][0] * r + kToXyz[1][1] * g + kToXyz[1][2] * b) >> 14;
    const std::int64_t z = (kToXyz[2][0] * r + kToXyz[2][1] * g + kToXyz[2][2] * b) >> 14;
    const std::int64_t fx = LabF(x), fy = LabF(y), fz = LabF(z);
    return {static_cast<std::int32_t>((116 * fy - (std::int64_t{16} << 20)) >> 14),
            static_cast<std::int32_t>((500 * (fx - fy)) >> 14),
            static_cast<std::int32_t>((200 * (fy - fz)) >> 14)};
}

LabJacobian LabJacobianAt(const double* srgb) {
    double linear[3], slope[3];
    for (int ch = 0; ch < 3; ++ch) {
        const double v = std::clamp(srgb[ch], 0.0, 255.0);
        const int i = std::min(static_cast<int>(v), 254);
        const double step = (kLinear[i + 1] - kLinear[i]) / kOne;
        linear[ch] = kLinear[i] / kOne + step * (v - i);
        slope[ch] = step;
    }
    double derivative[3];  // of CIELAB's f at X, Y, Z
    for (int row = 0; row < 3; ++row) {
        const double t = (double(kToXyz[row][0]) * linear[0] + double(kToXyz[row][1]) * linear[1] +
                          double(kToXyz[row][2]) * linear[2]) /
                         16384;
        const std::int64_t fixed = static_cast<std::int64_t>(t * kOne);
        if (fixed <= kKnee) {
            derivative[row] = 841.0 / 108;
        } else {
            derivative[row] = LabF(fixed) / kOne / (3 * t);
        }
    }
    LabJacobian j{};
    for (int ch = 0; ch < 3; ++ch) {
        double d[3];
        for (int row = 0; row < 3; ++row)
            d[row] = derivative[row] * double(kToXyz[row][ch]) / 16384 * slope[ch];
        j[0][ch] = 116 * d[1];
        j[1][ch] = 500 * (d[0] - d[1]);
        j[2][ch] = 200 * (d[1] - d[2]);
    }
    return j;
}

}  // namespace karvo
