// Sine and cosine of 32-bit floats with the same bits on every platform. The C libraries of the
// Linux and the Windows build round sinf and cosf differently for some arguments, and ODE turns
// script angles into rotations with them, so both builds route ODE's sinf, cosf and sincosf here
// (the linker's --wrap) and a script gives the same numbers under either.
#pragma once

namespace phys {

// sin(x) and cos(x), each within one unit in the last place for |x| up to a million radians;
// a larger x is first reduced by an exact remainder of the double nearest 2 pi, which keeps both
// builds alike but drifts from the true value as |x| grows. Built from IEEE double additions and
// multiplications (and that exact remainder), so the result depends on nothing but `x`. A
// non-finite `x` gives NaN.
void float_sin_cos(float x, float* sine, float* cosine);

}  // namespace phys
