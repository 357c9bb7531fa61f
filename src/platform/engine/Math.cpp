/*
 * Inverts a 2D affine map by dividing by the determinant, then carrying the negated translation
 * through the inverted linear part.
 */
#include "platform/engine/Math.h"

namespace zintu::engine {

Affine2D Affine2D::inverse() const {
    float det = determinant();
    if (std::fabs(det) < 1e-12f) return {1, 0, 0, 1, -tx, -ty};
    float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

}  // namespace zintu::engine
