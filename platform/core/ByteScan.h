#pragma once

// Every kernel that looks at many bytes at once lives here, beside its plain
// twin that looks at one at a time. The plain twins are the reference: with
// ScanScalarOnly(true) every caller runs them, which the tests and the fuzz
// targets use to run both ways and compare.

#include <cstddef>

namespace bytescan {

// Whether the kernels may look at many bytes at once (the default), or run
// their plain twins only.
void ScanScalarOnly(bool scalarOnly);
bool ScalarOnly();

// ---- the listing's lines (the split) ----

// ---- code lines (the decoder) ----

// ---- texts (reports, conversions) ----

} // namespace bytescan
