// The pass that takes out the grain the diffusion leaves: Cells move towards the image, grain
// where it is flat goes, a pattern it shows comes, and any number of threads gives the same.
#include "engine/image_refine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "engine/crew.h"

namespace karvo {
namespace {

constexpr int kColumns = 80;
constexpr int kRows = 10;

// Two grey looks and, for each, the other as its one neighbour.
const std::vector<std::array<double, 3>> kGreys = {{100, 100, 100}, {140, 140, 140}};
const std::vector<RefineCandidates> kEachOther = [] {
    std::vector<RefineCandidates> near(2);
    near[0].fill(-1);
    near[1].fill(-1);
    near[0][0] = 1;
    near[1][0] = 0;
    return near;
}();

// Cell sums of an image where Cell (x, y) is all of grey(x, y).
std::vector<CellSum> Image(int (*grey)(int, int)) {
    std::vector<CellSum> sums(static_cast<std::size_t>(kColumns) * kRows);
    for (int y = 0; y < kRows; ++y) {
        for (int x = 0; x < kColumns; ++x) {
            CellSum& s = sums[static_cast<std::size_t>(y) * kColumns + x];
            const int v = grey(x, y);
            s.red = s.green = s.blue = v * 128;
            for (auto& quarter : s.quarters) quarter = {v * 16, v * 16, v * 16};
        }
    }
    return sums;
}

bool Checked(int x, int y) {
    return (x + y) % 2 == 1;
}

TEST(RefineLooks, GrainOnAFlatAreaGoesAndAPatternOfTheImageComes) {
    // A flat grey that is the first look, begun as a checkerboard of both: all the first.
    {
        const std::vector<CellSum> flat = Image([](int, int) { return 100; });
        std::vector<int> chosen(flat.size());
        for (int y = 0; y < kRows; ++y) {
            for (int x = 0; x < kColumns; ++x) chosen[y * kColumns + x] = Checked(x, y) ? 1 : 0;
        }
        RefineLooks(kGreys, kEachOther, flat, kColumns, kRows, 4, chosen);
        EXPECT_EQ(chosen, std::vector<int>(flat.size(), 0));
    }
    // An image that is the checkerboard, begun flat: the checkerboard. A Cell left out (-1)
    // stays out.
    {
        const std::vector<CellSum> checked =
            Image([](int x, int y) { return Checked(x, y) ? 140 : 100; });
        std::vector<int> chosen(checked.size(), 0);
        chosen[5] = -1;
        RefineLooks(kGreys, kEachOther, checked, kColumns, kRows, 4, chosen);
        for (int y = 0; y < kRows; ++y) {
            for (int x = 0; x < kColumns; ++x) {
                const int i = y * kColumns + x;
                EXPECT_EQ(chosen[i], i == 5 ? -1 : Checked(x, y) ? 1 : 0) << x << ", " << y;
            }
        }
    }
}

TEST(RefineLooks, AnyNumberOfThreadsGivesTheSame) {
    // Eight greys, each with its neighbours in value, over a busy image begun at random.
    std::vector<std::array<double, 3>> greys;
    for (int k = 0; k < 8; ++k) greys.push_back({30.0 * k, 30.0 * k, 30.0 * k});
    std::vector<RefineCandidates> near(greys.size());
    for (int k = 0; k < 8; ++k) {
        near[k].fill(-1);
        int n = 0;
        for (int other = 0; other < 8; ++other) {
            if (other != k) near[k][n++] = other;
        }
    }
    std::vector<CellSum> sums(static_cast<std::size_t>(kColumns) * kRows);
    std::vector<int> start(sums.size());
    unsigned seed = 7;
    for (std::size_t i = 0; i < sums.size(); ++i) {
        for (auto& quarter : sums[i].quarters) {
            for (auto& v : quarter) {
                seed = seed * 1103515245u + 12345u;
                v = static_cast<std::int32_t>((seed >> 16) % 256) * 16;
            }
            sums[i].red += quarter[0];
            sums[i].green += quarter[1];
            sums[i].blue += quarter[2];
        }
        start[i] = static_cast<int>((seed >> 8) % 8);
    }
    std::vector<int> alone = start;
    RefineLooks(greys, near, sums, kColumns, kRows, 1, alone);
    EXPECT_NE(alone, start);
    for (int threads : {2, 3, 8}) {
        std::vector<int> shared = start;
        RefineLooks(greys, near, sums, kColumns, kRows, threads, shared);
        EXPECT_EQ(shared, alone) << threads << " threads";
    }
}

TEST(Crew, RunsEveryItemOnceJobAfterJob) {
    Crew crew(8);
    for (int job = 0; job < 50; ++job) {
        std::vector<std::atomic<int>> runs(static_cast<std::size_t>(job));
        crew.run(job, [&](int item) { runs[static_cast<std::size_t>(item)].fetch_add(1); });
        for (int item = 0; item < job; ++item) {
            EXPECT_EQ(runs[static_cast<std::size_t>(item)].load(), 1) << job << ", " << item;
        }
    }
}

}  // namespace
}  // namespace karvo
