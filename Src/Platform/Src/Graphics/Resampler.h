#pragma once

// Resampler: a separable image resampler for one channel of floats.
//
// Source rows go in one at a time (put_line); each is filtered horizontally at once into a row
// of the destination width and kept only while some destination row still needs it. A
// destination row is finished by the vertical filter as soon as its last contributing source
// row has arrived (NextOutputRow). So memory is a handful of rows, whatever the image height.
//
// Sampling positions: destination pixel i has its centre at (i + 0.5) / scale - 0.5 + offset in
// source pixels (scale = destination / source size x filter scale). When shrinking, the filter
// is widened by 1 / scale so that it averages every source pixel it covers. Contributions from
// outside the source are folded in by the border rule; weights of one destination pixel are
// normalised to sum 1.
//
// The contributor lists of a constructed resampler can be passed to further resamplers of the
// same geometry (the other colour channels), which then borrow them: the lender must outlive
// the borrowers. A failed allocation or a bad argument is kept in the status, never thrown.
// Threads: one thread at a time per object.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Types.h"

namespace zp {

class Resampler : public zpAlloc
{
public:
    enum Boundary : int32 { KBoundaryWrap = 0, KBoundaryReflect = 1, KBoundaryClamp = 2 };
    enum Status : int32 {
        KStatusOkay = 0,
        KStatusOutOfMemory = 1,
        KStatusBadFilter = 2,
        KStatusScanBufferFull = 3, // more source rows than the source height
    };
    // Filters by number: 0 box, 1 tent, 2 bell, 3 B-spline, 4 Mitchell, 5 Lanczos-3,
    // 6 Blackman, 7 Lanczos-4, 8 Lanczos-6, 9 Lanczos-12, 10 Kaiser, 11 Gaussian,
    // 12 Catmull-Rom, 13 quadratic interpolation, 14 quadratic approximation, 15 quadratic mix.
    static constexpr int32 KFilterCount = 16;
    static constexpr int32 KMaxDimension = 16384;

    struct Contrib
    {
        int32 pixel;
        float weight;
    };
    struct ContribList
    {
        int32 n = 0;
        Contrib* p = nullptr;
    };

    // Sizes must be positive and at most KMaxDimension. clistX / clistY: lists of another
    // resampler to borrow, or null to build them.
    Resampler(int32 srcWidth, int32 srcHeight, int32 dstWidth, int32 dstHeight, int32 boundary,
              float sampleLow, float sampleHigh, int32 filter, const ContribList* clistX,
              const ContribList* clistY, float filterScaleX, float filterScaleY, float srcOffsetX,
              float srcOffsetY);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    int32 GetStatus() const { return m_status; }
    // The next source row (source width floats); false once the status is not okay.
    bool put_line(const float* row);
    // The next finished destination row (destination width floats, valid until the next call),
    // or null when it still needs source rows (or every row has been given out).
    const float* NextOutputRow();

    const ContribList* GetClistX() const { return m_clistX; }
    const ContribList* GetClistY() const { return m_clistY; }

    // The filter's value at t (source pixels) and its support; for tests and list building.
    static float FilterValue(int32 filter, float t);
    static float FilterSupport(int32 filter);

private:
    ContribList* MakeList(int32 srcSize, int32 dstSize, float filterScale, float offset);
    static void FreeList(ContribList* list, int32 count);
    float* TakeRow();

    int32 m_srcW, m_srcH, m_dstW, m_dstH;
    int32 m_boundary, m_filter;
    float m_low, m_high;
    int32 m_status = KStatusOkay;
    ContribList* m_clistX = nullptr;
    ContribList* m_clistY = nullptr;
    bool m_ownX = false, m_ownY = false;

    int32 m_rowsIn = 0;           // source rows received
    int32 m_rowsOut = 0;          // destination rows given out
    int32* m_lastNeed = nullptr;  // per destination row: the largest source row it reads
    int32* m_firstNeed = nullptr; // per destination row: the smallest source row any later
                                  // destination row (itself included) reads
    float** m_rows = nullptr;     // per source row: its horizontally filtered row while it is kept
    float** m_spare = nullptr;    // rows given back, ready for reuse
    int32 m_spareCount = 0;
    int32 m_allocated = 0; // rows allocated (kept plus spare)
    float* m_out = nullptr;
    int32 m_oldest = 0; // source rows below this one have been released
};

} // namespace zp
