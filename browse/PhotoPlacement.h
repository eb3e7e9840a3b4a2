#pragma once

#include <QImage>
#include <QSize>

namespace tarvolin::browse {

// One of the eight ways to lay a picture down again: quarter turns and mirrors, and any chain of
// them, as the matrix it applies to pixel positions (x right, y down): new = matrix * old. Chains
// compose exactly, so a series of turns and flips can be written to a file in one transform.
class PhotoPlacement {
public:
    constexpr PhotoPlacement() = default;

    static constexpr PhotoPlacement clockwise() { return {0, -1, 1, 0}; }
    static constexpr PhotoPlacement counterClockwise() { return {0, 1, -1, 0}; }
    static constexpr PhotoPlacement horizontalFlip() { return {-1, 0, 0, 1}; }
    static constexpr PhotoPlacement verticalFlip() { return {1, 0, 0, -1}; }
    // What turns a picture stored with EXIF orientation `orientation` upright (1 for unknown values).
    static PhotoPlacement upright(int orientation);

    // This after `first`.
    constexpr PhotoPlacement operator*(const PhotoPlacement& first) const {
        return {m_a * first.m_a + m_b * first.m_c, m_a * first.m_b + m_b * first.m_d,
                m_c * first.m_a + m_d * first.m_c, m_c * first.m_b + m_d * first.m_d};
    }
    constexpr bool operator==(const PhotoPlacement&) const = default;
    // The placement that undoes this one (the transpose, as the matrix is orthogonal).
    constexpr PhotoPlacement inverse() const { return {m_a, m_c, m_b, m_d}; }

    constexpr bool isIdentity() const { return *this == PhotoPlacement(); }
    constexpr bool mirrors() const { return m_a * m_d - m_b * m_c < 0; }
    constexpr bool swapsAxes() const { return m_a == 0; }
    // The EXIF orientation whose upright placement this is.
    int orientation() const;

    QSize placedSize(const QSize& size) const { return swapsAxes() ? size.transposed() : size; }
    // The picture laid down this way, every pixel moved exactly, none smoothed.
    QImage apply(const QImage& image) const;

    constexpr int a() const { return m_a; }
    constexpr int b() const { return m_b; }
    constexpr int c() const { return m_c; }
    constexpr int d() const { return m_d; }

private:
    constexpr PhotoPlacement(int a, int b, int c, int d)
        : m_a(a)
        , m_b(b)
        , m_c(c)
        , m_d(d) {}

    int m_a = 1, m_b = 0, m_c = 0, m_d = 1;
};

} // namespace tarvolin::browse
