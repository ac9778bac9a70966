// Loads the program: the build made with WebAssembly SIMD (dunmarrow-simd.js), where its
// terrain cast runs four columns at a time, when this browser validates a SIMD module;
// the plain build (dunmarrow.js) otherwise. Both draw the same bytes. The check compiles
// nothing and fetches nothing: a browser without SIMD never starts a load that fails.
(function () {
  'use strict';
  // The smallest module that needs SIMD: one function () -> v128 that splats 0 into
  // sixteen bytes and counts their bits (i32.const 0, i8x16.splat, i8x16.popcnt).
  const simdModule = new Uint8Array([
    0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00,  // "\0asm", version 1
    0x01, 0x05, 0x01, 0x60, 0x00, 0x01, 0x7b,        // types: () -> v128
    0x03, 0x02, 0x01, 0x00,                          // functions: one of type 0
    0x0a, 0x0a, 0x01, 0x08, 0x00, 0x41, 0x00, 0xfd, 0x0f, 0xfd, 0x62, 0x0b,  // its code
  ]);
  let simd = false;
  try {
    simd = typeof WebAssembly === 'object' && WebAssembly.validate(simdModule);
  } catch (e) {
    simd = false;
  }
  const script = document.createElement('script');
  script.src = simd ? 'dunmarrow-simd.js' : 'dunmarrow.js';
  document.body.appendChild(script);
})();
