// SPDX-License-Identifier: MIT

#include "quantise.h"

#include <algorithm>

namespace {

// A half-open range of the histogram vector; make_palette sorts only inside a box, so each box's
// colours stay contiguous.
struct Box {
    size_t begin;
    size_t end;  // one past the last colour
};

// 0 is red, 1 green, 2 blue.
uint8_t channel(Rgb c, int which) { return which == 0 ? c.r : which == 1 ? c.g : c.b; }

// The channel along which the box's colours spread most, and that spread.
int widest_channel(const std::vector<ColourCount>& colours, Box box, int* spread) {
    int best = 0;
    *spread = -1;
    for (int ch = 0; ch < 3; ++ch) {
        int lo = 255, hi = 0;
        for (size_t i = box.begin; i < box.end; ++i) {
            int v = channel(colours[i].colour, ch);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        if (hi - lo > *spread) {
            *spread = hi - lo;
            best = ch;
        }
    }
    return best;
}

Rgb weighted_mean(const std::vector<ColourCount>& colours, Box box) {
    uint64_t sum[3] = {0, 0, 0};
    uint64_t total = 0;
    for (size_t i = box.begin; i < box.end; ++i) {
        for (int ch = 0; ch < 3; ++ch) sum[ch] += uint64_t{channel(colours[i].colour, ch)} * colours[i].count;
        total += colours[i].count;
    }
    // Count-weighted mean rounded half up: 10 pixels of red 100 and 30 of red 200 give (7000 + 20)
    // / 40 = 175.
    auto mean = [total](uint64_t s) { return static_cast<uint8_t>((s + total / 2) / total); };
    return Rgb{mean(sum[0]), mean(sum[1]), mean(sum[2])};
}

}  // namespace

std::vector<Rgb> make_palette(std::vector<ColourCount> histogram, size_t max_colours) {
    std::vector<Rgb> palette;
    // With few enough colours the palette is the histogram's colours in histogram order, unmerged.
    if (histogram.size() <= max_colours) {
        for (const ColourCount& c : histogram) palette.push_back(c.colour);
        return palette;
    }
    std::vector<Box> boxes{Box{0, histogram.size()}};
    while (boxes.size() < max_colours) {
        // Split the box whose colours spread most, at its weighted median.
        size_t pick = boxes.size();
        int pick_spread = 0;
        int pick_channel = 0;
        for (size_t b = 0; b < boxes.size(); ++b) {
            // A box of one colour cannot be split.
            if (boxes[b].end - boxes[b].begin < 2) continue;
            int spread = 0;
            int ch = widest_channel(histogram, boxes[b], &spread);
            // The first splittable box is taken, and then only a strictly wider spread replaces
            // it, so ties go to the earlier box.
            if (pick == boxes.size() || spread > pick_spread) {
                pick = b;
                pick_spread = spread;
                pick_channel = ch;
            }
        }
        // No box has two colours left; the palette ends with fewer than max_colours entries.
        if (pick == boxes.size()) break;
        Box box = boxes[pick];
        std::sort(histogram.begin() + static_cast<long>(box.begin), histogram.begin() + static_cast<long>(box.end),
                  [pick_channel](const ColourCount& a, const ColourCount& b) {
                      return channel(a.colour, pick_channel) < channel(b.colour, pick_channel);
                  });
        uint64_t total = 0;
        for (size_t i = box.begin; i < box.end; ++i) total += histogram[i].count;
        uint64_t running = 0;
        // The split falls just after the entry where the running count first reaches half.
        // Starting at begin + 1 and stopping before the last entry leaves each half at least one
        // colour. For counts 5, 1, 1, 1 the split gives {5} and {1, 1, 1}.
        size_t split = box.begin + 1;
        for (size_t i = box.begin; i < box.end - 1; ++i) {
            running += histogram[i].count;
            split = i + 1;
            if (2 * running >= total) break;
        }
        // The lower half stays in place and the upper half is appended, so the palette's order
        // follows the order of splits, not colour.
        boxes[pick] = Box{box.begin, split};
        boxes.push_back(Box{split, box.end});
    }
    for (const Box& box : boxes) palette.push_back(weighted_mean(histogram, box));
    return palette;
}

// The first of equally near entries wins; an empty palette gives 0. The largest distance, 3 × 255²
// = 195075, fits an int.
size_t nearest_entry(const std::vector<Rgb>& palette, Rgb colour) {
    size_t best = 0;
    int best_distance = -1;
    for (size_t i = 0; i < palette.size(); ++i) {
        int dr = palette[i].r - colour.r, dg = palette[i].g - colour.g, db = palette[i].b - colour.b;
        int distance = dr * dr + dg * dg + db * db;
        if (best_distance < 0 || distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}
