#pragma once

// Peer "grid-index" of the label collision benchmarks: the textbook alternative to an occupancy
// bitmap, a uniform grid of cells over the screen where each cell lists the placed rectangles
// that touch it. A test visits the cells under the candidate and compares it with their
// rectangles exactly; a mark appends the rectangle to every cell it touches. Plain standard C++,
// shared by the benchmarks that compare label placement against it.

#include <cstdint>
#include <vector>

namespace benchpeers {

class GridRectIndex
{
public:
    struct Rect
    {
        int32_t x0, y0, x1, y1; // x1, y1 exclusive
    };

    GridRectIndex(int32_t width, int32_t height, int32_t cell)
        : m_width(width), m_height(height), m_cell(cell), m_cols((width + cell - 1) / cell),
          m_rows((height + cell - 1) / cell), m_cells(size_t(m_cols) * size_t(m_rows))
    {
    }

    void Clear()
    {
        for (auto& c : m_cells)
            c.clear();
    }

    // True when the rectangle overlaps a placed one (outside the screen counts as free).
    bool TestRect(const Rect& r) const
    {
        Rect c;
        if (!Clip(r, c))
            return false;
        for (int32_t gy = c.y0 / m_cell; gy <= (c.y1 - 1) / m_cell; ++gy)
            for (int32_t gx = c.x0 / m_cell; gx <= (c.x1 - 1) / m_cell; ++gx)
                for (const Rect& p : m_cells[size_t(gy) * m_cols + gx])
                    if (p.x0 < c.x1 && c.x0 < p.x1 && p.y0 < c.y1 && c.y0 < p.y1)
                        return true;
        return false;
    }

    void MarkRect(const Rect& r)
    {
        Rect c;
        if (!Clip(r, c))
            return;
        for (int32_t gy = c.y0 / m_cell; gy <= (c.y1 - 1) / m_cell; ++gy)
            for (int32_t gx = c.x0 / m_cell; gx <= (c.x1 - 1) / m_cell; ++gx)
                m_cells[size_t(gy) * m_cols + gx].push_back(c);
    }

private:
    bool Clip(const Rect& r, Rect& c) const
    {
        c.x0 = r.x0 < 0 ? 0 : r.x0;
        c.y0 = r.y0 < 0 ? 0 : r.y0;
        c.x1 = r.x1 > m_width ? m_width : r.x1;
        c.y1 = r.y1 > m_height ? m_height : r.y1;
        return c.x0 < c.x1 && c.y0 < c.y1;
    }

    int32_t m_width, m_height, m_cell, m_cols, m_rows;
    std::vector<std::vector<Rect>> m_cells;
};

} // namespace benchpeers
