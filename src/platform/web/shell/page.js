// The page around the game: the loading bar, the "turn your phone" screen, fullscreen and
// landscape on the first touch, the browser's back button as the game's back key, and the
// service worker that keeps the game playable offline.
(function () {
  'use strict';
  var canvas = document.getElementById('canvas');
  var loading = document.getElementById('loading');
  var fill = document.getElementById('fill');
  var bar = document.getElementById('bar');
  var statusLine = document.getElementById('status');
  var note = document.getElementById('note');
  var params = new URLSearchParams(location.search);

  // The portrait screen in the player's language, where the game has it.
  var turnText = {
    en: 'Turn your phone sideways to play', de: 'Dreh dein Handy quer, um zu spielen',
    es: 'Gira el teléfono para jugar', fr: 'Tourne ton téléphone pour jouer',
    pt: 'Vire o telemóvel para jogar', ru: 'Поверните телефон, чтобы играть',
    tr: 'Oynamak için telefonunu yan çevir',
  };
  var lang = (navigator.language || 'en').slice(0, 2).toLowerCase();
  document.getElementById('turn-text').textContent = turnText[lang] || turnText.en;
  if (params.get('portrait') === '1') document.body.classList.add('portrait-test');

  function progress(done, total, text) {
    var pct = total > 0 ? Math.min(100, Math.round(100 * done / total)) : 0;
    fill.style.width = pct + '%';
    bar.setAttribute('aria-valuenow', String(pct));
    if (text) statusLine.textContent = text;
  }

  function showNote(text, seconds) {
    note.textContent = text;
    note.style.display = 'block';
    clearTimeout(showNote.timer);
    showNote.timer = setTimeout(function () { note.style.display = 'none'; }, (seconds || 8) * 1000);
  }

  var Module = window.Module = {
    canvas: canvas,
    print: function (t) { console.log(t); },
    printErr: function (t) { console.warn(t); },
    // emscripten reports the data download as "Downloading data... (done/total)".
    setStatus: function (text) {
      if (!text) return;
      var m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text);
      if (m) progress(parseFloat(m[1]), parseFloat(m[2]), 'Loading… ' + Math.round(m[1] / 1048576 * 10) / 10 +
        ' / ' + Math.round(m[2] / 1048576 * 10) / 10 + ' MB');
      else if (/Running/.test(text)) progress(1, 1, 'Starting…');
    },
    monitorRunDependencies: function (left) {
      if (left === 0) progress(1, 1, 'Starting…');
    },
    onRuntimeInitialized: function () {
      // The first frame draws over the loading screen; it goes when the game is running.
      requestAnimationFrame(function () { requestAnimationFrame(function () {
        loading.style.display = 'none';
        window.dsStarted = performance.now();
      }); });
    },
    onAbort: function (what) {
      loading.style.display = 'flex';
      statusLine.textContent = 'The game stopped: ' + what + '. Reload the page to play again.';
    },
    dsOnStoreFailed: function () {
      showNote('Your progress cannot be saved in this browser (its storage is full or turned off). ' +
               'You can play on; what you win now is kept until the page closes.', 10);
    },
    dsGameEnded: function () {
      loading.style.display = 'flex';
      progress(0, 1, 'The game has ended. Reload the page to play again.');
    },
  };
  // ?pixels=N sets the 3D's pixel budget (0: none); ?density=D caps the canvas's pixels a point;
  // ?scene=NAME starts at a scene of the build list, as the desktop game's --scene does (the game
  // checks the name).
  if (params.has('pixels')) Module.dsPixelBudget = Math.max(0, parseFloat(params.get('pixels')) || 0);
  if (params.get('density')) Module.dsMaxDensity = Math.max(1, parseFloat(params.get('density')) || 1);
  if (params.get('scene')) Module.arguments = ['--scene', params.get('scene')];

  // The first touch (or click, or key): fullscreen and landscape where the browser allows it,
  // sound (the audio context waits for a gesture), and the history entry that back returns to.
  var firstGestureDone = false;
  function firstGesture() {
    if (firstGestureDone) return;
    firstGestureDone = true;
    var el = document.documentElement;
    var touch = matchMedia('(pointer: coarse)').matches;
    if (touch && el.requestFullscreen && !document.fullscreenElement) {
      el.requestFullscreen({ navigationUI: 'hide' }).then(function () {
        if (screen.orientation && screen.orientation.lock) return screen.orientation.lock('landscape');
      }).catch(function () { /* the browser said no: the portrait screen stays the answer */ });
    }
    try {
      var sdl = Module.SDL2;
      if (sdl && sdl.audioContext && sdl.audioContext.state === 'suspended') sdl.audioContext.resume();
    } catch (e) { /* no sound yet: SDL resumes it on the next gesture */ }
    // An entry made after a gesture is one the browser's back button stops at.
    history.pushState({ dayshift: true }, '');
  }
  ['touchend', 'mouseup', 'keydown'].forEach(function (type) {
    window.addEventListener(type, firstGesture, { capture: true, passive: true });
  });

  // Back: the page keeps one entry of its own on top; going back from it comes back to the
  // game as the back key, and the entry is put back. Browsers keep an entry made after a gesture.
  function guardBack() {
    if (!history.state || !history.state.dayshift) history.pushState({ dayshift: true }, '');
  }
  guardBack();
  window.addEventListener('popstate', function () {
    if (Module.calledRun && Module._ds_back_pressed) Module._ds_back_pressed();
    history.pushState({ dayshift: true }, '');
  });

  // Keys that the page would take for scrolling or its own shortcuts go to the game.
  window.addEventListener('keydown', function (e) {
    if ([' ', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Backspace', 'Tab'].indexOf(e.key) >= 0) e.preventDefault();
  });

  if ('serviceWorker' in navigator && (location.protocol === 'https:' || location.hostname === '127.0.0.1' ||
                                        location.hostname === 'localhost')) {
    window.addEventListener('load', function () {
      navigator.serviceWorker.register('sw.js').catch(function (e) { console.warn('offline play unavailable: ' + e); });
    });
  }
})();
