// MPFR's cosine and sine of a float rounded once to the nearest float: the reference for trig.h.
#pragma once

#include <mpfr.h>

// One thread's working variables. rounded() works in the float format's own
// exponent range, so that subnormal results are rounded once, as a float is.
struct MpfrTrig {
    mpfr_t arg;
    mpfr_t result;

    MpfrTrig()
    {
        mpfr_init2(arg, 24);
        mpfr_init2(result, 24);
    }
    ~MpfrTrig()
    {
        mpfr_clear(arg);
        mpfr_clear(result);
    }
    MpfrTrig(const MpfrTrig&) = delete;
    MpfrTrig& operator=(const MpfrTrig&) = delete;

    float rounded(float x, bool sine)
    {
        mpfr_exp_t emin = mpfr_get_emin();
        mpfr_exp_t emax = mpfr_get_emax();
        // As MPFR counts, floats are m * 2^e with m in [1/2, 1) and -148 <= e <= 128.
        mpfr_set_emin(-148);
        mpfr_set_emax(128);
        mpfr_set_flt(arg, x, MPFR_RNDN);
        int inexact = sine ? mpfr_sin(result, arg, MPFR_RNDN) : mpfr_cos(result, arg, MPFR_RNDN);
        mpfr_subnormalize(result, inexact, MPFR_RNDN);
        float value = mpfr_get_flt(result, MPFR_RNDN);
        mpfr_set_emin(emin);
        mpfr_set_emax(emax);
        return value;
    }
};
