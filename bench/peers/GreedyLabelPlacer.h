#pragma once

// Peer "greedy" of the label placement benchmark: the textbook way to place map labels in one
// frame. Candidates (each one or more screen rectangles that must all be free: a point label's
// box, or the boxes of a line label's runs) are sorted by priority, highest first, and placed in
// that order when none of their rectangles overlaps a rectangle placed before; collisions are
// found through the uniform-grid rectangle index of the collision benchmarks. Plain standard C++.

#include "GridRectIndex.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace benchpeers {

class GreedyLabelPlacer
{
public:
    struct Candidate
    {
        int32_t priority = 0;
        std::vector<GridRectIndex::Rect> boxes;
    };

    GreedyLabelPlacer(int32_t width, int32_t height) : m_grid(width, height, 64) {}

    void Add(const Candidate& c) { m_candidates.push_back(c); }

    // One frame: every candidate tried in priority order; answers how many were placed.
    int32_t PlaceAll()
    {
        m_grid.Clear();
        m_order.resize(m_candidates.size());
        for (size_t i = 0; i < m_order.size(); ++i)
            m_order[i] = int32_t(i);
        std::sort(m_order.begin(), m_order.end(), [this](int32_t a, int32_t b) {
            return m_candidates[size_t(a)].priority > m_candidates[size_t(b)].priority;
        });
        int32_t placed = 0;
        for (int32_t index : m_order) {
            const Candidate& c = m_candidates[size_t(index)];
            bool free = !c.boxes.empty();
            for (const GridRectIndex::Rect& r : c.boxes) {
                if (m_grid.TestRect(r)) {
                    free = false;
                    break;
                }
            }
            if (!free)
                continue;
            for (const GridRectIndex::Rect& r : c.boxes)
                m_grid.MarkRect(r);
            ++placed;
        }
        return placed;
    }

private:
    GridRectIndex m_grid;
    std::vector<Candidate> m_candidates;
    std::vector<int32_t> m_order;
};

} // namespace benchpeers
