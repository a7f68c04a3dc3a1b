// Inside the game's own script (emcc --pre-js): the page's half of the platform that needs the
// game's file system. The saved progress lives on IndexedDB under /save (the data folder is
// /save/dayshift); the assets are preloaded at /assets.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  ENV.XDG_DATA_HOME = '/save';
  ENV.DAYSHIFT_ASSETS = '/assets';
  FS.mkdir('/save');
  FS.mount(IDBFS, {}, '/save');
  addRunDependency('ds-save');
  FS.syncfs(true, function (err) {
    if (err) dsStoreFailed('reading: ' + err);
    removeRunDependency('ds-save');
  });
});

function dsStoreFailed(why) {
  why = String(why && (why.name || why.message) ? (why.name + ': ' + why.message) : why);
  if (Module.calledRun && Module._ds_store_sync_failed) {
    var n = lengthBytesUTF8(why) + 1, p = _malloc(n);
    stringToUTF8(why, p, n);
    Module._ds_store_sync_failed(p);
    _free(p);
  } else {
    console.error('settings: the browser refused to keep the saved progress (' + why + ')');
  }
  if (Module.dsOnStoreFailed) Module.dsOnStoreFailed(why);
}

// The toolchain's IDBFS drops the error of a failed write (its handler reads the error from the
// wrong object) and never calls back when the browser aborts the copy, which is how a full quota
// or an evicted store shows: the copy would look under way forever and nobody would be told. So a
// write keeps its request's error, and an aborted copy ends the copy under way with its error.
var dsCopyAborted = null;  // set while a copy runs
Module.preRun.unshift(function () {
  IDBFS.storeRemoteEntry = function (store, path, entry, callback) {
    var req;
    try {
      req = store.put(entry, path);
    } catch (e) {
      callback(e);
      return;
    }
    req.onsuccess = function () { callback(null); };
    req.onerror = function (e) {
      callback(req.error || new Error('a write was refused'));
      e.preventDefault();
    };
  };
  var getDB = IDBFS.getDB;
  IDBFS.getDB = function (name, callback) {
    getDB(name, function (err, db) {
      if (db && !db.dsWatched) {
        db.dsWatched = true;
        var open = db.transaction.bind(db);
        db.transaction = function (stores, mode) {
          var tx = open(stores, mode);
          if (mode === 'readwrite') {
            tx.addEventListener('abort', function () {
              if (dsCopyAborted) dsCopyAborted(tx.error || new Error('the browser aborted the copy'));
            });
          }
          return tx;
        };
      }
      callback(err, db);
    });
  };
});

// One copy to IndexedDB at a time; a write during a copy gets a copy of its own right after.
// The store's transactions open and commit inside one call of the game, and this runs only
// between such calls, so a copy never sees half a transaction.
var dsSyncing = false, dsSyncAgain = false;
Module.dsSyncStore = function () {
  if (dsSyncing) { dsSyncAgain = true; return; }
  dsSyncing = true;
  var ended = false;
  function end(err) {
    if (ended) return;
    ended = true;
    dsCopyAborted = null;
    dsSyncing = false;
    if (err) dsStoreFailed(err);
    if (dsSyncAgain) { dsSyncAgain = false; Module.dsSyncStore(); return; }
    if (Module.dsOnStoreSynced) Module.dsOnStoreSynced(!err);
  }
  dsCopyAborted = end;
  FS.syncfs(false, end);
};
Module.dsStoreSyncing = function () { return dsSyncing || dsSyncAgain; };

// Hidden (another tab, the screen locked, the app switcher) or closing: the game saves and pauses
// a level there and then, as a hidden page gets no more frames.
function dsPageHidden() {
  if (!Module.calledRun || !Module._ds_page_hidden) return;
  Module._ds_page_hidden();
  Module.dsSyncStore();
}
document.addEventListener('visibilitychange', function () {
  if (document.hidden) dsPageHidden();
  else if (Module.calledRun && Module._ds_page_shown) Module._ds_page_shown();
});
window.addEventListener('pagehide', dsPageHidden);

// The canvas takes the screen's own density (up to 3 pixels a point, or ?density=D), so that the
// interface is as sharp as the phone's own text. The 3D keeps within the pixel budget (about 1.2
// million: a 1600 x 750 picture): the game draws it smaller and scales it up under the interface.
Module.dsPixelBudget = Module.dsPixelBudget === undefined ? 1.2e6 : Module.dsPixelBudget;
Module.dsMaxDensity = Module.dsMaxDensity || 3;
Module.dsRenderScale = function () {
  var dpr = (typeof devicePixelRatio == 'number' && devicePixelRatio) || 1;
  return Math.max(1, Math.min(dpr, Module.dsMaxDensity));
};

// ?probe=1: a browser test may ask the game where things are (page_probe.cpp). Reads only.
if (/[?&]probe=1(&|$)/.test(location.search)) {
  Module.dsProbe = function (query) {
    var n = lengthBytesUTF8(query) + 1, p = _malloc(n);
    stringToUTF8(query, p, n);
    var out = UTF8ToString(Module._ds_probe(p));
    _free(p);
    return JSON.parse(out);
  };
}
