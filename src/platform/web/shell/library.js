// Linked into the web build (emcc --js-library).
mergeInto(LibraryManager.library, {
  // The canvas's pixels per CSS pixel come from the page (pre.js: the screen's density, capped),
  // not the raw device pixel ratio. SDL asks for it when the window opens and on every resize.
  emscripten_get_device_pixel_ratio__deps: ['$autoResumeAudioContext', '$dynCall'],
  emscripten_get_device_pixel_ratio: function () {
    if (typeof Module.dsRenderScale == 'function') return Module.dsRenderScale();
    return (typeof devicePixelRatio == 'number' && devicePixelRatio) || 1.0;
  },
});
