// Linked into the web build (emcc --js-library).
mergeInto(LibraryManager.library, {
  // The canvas's pixels per CSS pixel is the page's render scale (pre.js), not the raw device
  // pixel ratio, so that a dense phone screen does not make the game draw three times as many
  // pixels as it can afford. SDL asks for it when the window opens and on every resize.
  emscripten_get_device_pixel_ratio__deps: ['$autoResumeAudioContext', '$dynCall'],
  emscripten_get_device_pixel_ratio: function () {
    if (typeof Module.dsRenderScale == 'function') return Module.dsRenderScale();
    return (typeof devicePixelRatio == 'number' && devicePixelRatio) || 1.0;
  },
});
