// The page's side of the browser build: the canvas and its textures, input events, the
// browser's storage for the data folder, requests through fetch(), Web Audio, and the
// automation protocol as qor.command(line).
'use strict';

const QorWeb = (() => {
  const canvas = document.getElementById('qor');
  const ctx = canvas.getContext('2d', { alpha: false });
  const textures = [null];
  const freeIds = [];
  let audio = null;
  const sounds = [null];
  const soundBuffers = [];
  const fetches = new Map();
  let nextFetch = 1;
  let started = false;
  let persisting = false;
  let dirty = false;
  const frameTimes = [];
  const maskCanvas = document.createElement('canvas');
  const maskCtx = maskCanvas.getContext('2d', { willReadFrequently: true });

  // The canvas has as many pixels as the screen shows (devicePixelRatio), so that text
  // and tiles are sharp on a phone.
  function fitCanvas() {
    const dpr = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(canvas.clientWidth * dpr));
    const h = Math.max(1, Math.round(canvas.clientHeight * dpr));
    if (canvas.width !== w || canvas.height !== h) { canvas.width = w; canvas.height = h; }
  }
  function pxOf(font) { const m = /(\d+)px/.exec(font); return m ? +m[1] : 16; }
  function rgba(r, g, b, a) { return `rgba(${Math.round(r * 255)},${Math.round(g * 255)},${Math.round(b * 255)},${a})`; }

  const api = {
    args() {
      // The address's options, as the desktop's command line takes them.
      const out = [];
      const q = new URLSearchParams(location.search);
      const names = { lang: '--lang', seed: '--seed', 'clock-rate': '--clock-rate', link: '--open-link', scene: '--scene' };
      for (const [k, v] of q) if (names[k] && v !== '') out.push(names[k], v);
      if (q.has('offline')) out.push('--offline');
      if (!q.has('lang')) out.push('--lang', (navigator.language || 'en').toLowerCase().startsWith('tr') ? 'tr' : 'en');
      return out;
    },
    canvasWidth() { fitCanvas(); return canvas.width; },
    canvasHeight() { return canvas.height; },
    begin(w, h, r, g, b, bars, vx, vy, vw, vh) {
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.globalAlpha = 1;
      ctx.fillStyle = bars ? '#000' : rgba(r, g, b, 1);
      ctx.fillRect(0, 0, w, h);
      if (bars) { ctx.fillStyle = rgba(r, g, b, 1); ctx.fillRect(Math.floor(vx), Math.floor(vy), Math.ceil(vw), Math.ceil(vh)); }
      ctx.save();
    },
    clip(on, x, y, w, h) {
      ctx.restore();
      ctx.save();
      if (!on) return;
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.beginPath();
      ctx.rect(Math.floor(x), Math.floor(y), Math.ceil(w), Math.ceil(h));
      ctx.clip();
    },
    texture(ptr, w, h) {
      const c = document.createElement('canvas');
      c.width = w; c.height = h;
      const img = new ImageData(new Uint8ClampedArray(Module.HEAPU8.buffer, ptr, w * h * 4).slice(), w, h);
      c.getContext('2d').putImageData(img, 0, 0);
      const id = freeIds.length ? freeIds.pop() : textures.length;
      textures[id] = c;
      return id;
    },
    dropTexture(id) { if (textures[id]) { textures[id] = null; freeIds.push(id); } },
    quad(tex, a, b, c, d, e, f, alpha, cr, cg, cb, fill, amount) {
      ctx.setTransform(a, b, c, d, e, f);
      ctx.globalAlpha = alpha;
      const t = textures[tex];
      let x0 = 0, y0 = 0, x1 = 1, y1 = 1;
      if (fill === 1) x1 = amount;
      else if (fill === 2) y0 = 1 - amount;
      if (fill === 3) {
        // A fan from twelve o'clock, clockwise, covering amount of the full turn.
        ctx.save();
        ctx.beginPath();
        ctx.moveTo(0.5, 0.5);
        const n = Math.max(1, Math.round(48 * amount));
        for (let i = 0; i <= n; i++) {
          const ang = 2 * Math.PI * amount * i / n;
          const dx = Math.sin(ang), dy = -Math.cos(ang);
          const s = Math.min(0.5 / Math.max(1e-6, Math.abs(dx)), 0.5 / Math.max(1e-6, Math.abs(dy)));
          ctx.lineTo(0.5 + dx * s, 0.5 + dy * s);
        }
        ctx.closePath();
        ctx.clip();
      }
      if (t) ctx.drawImage(t, x0 * t.width, y0 * t.height, (x1 - x0) * t.width, (y1 - y0) * t.height, x0, y0, x1 - x0, y1 - y0);
      else { ctx.fillStyle = rgba(cr, cg, cb, 1); ctx.fillRect(x0, y0, x1 - x0, y1 - y0); }
      if (fill === 3) ctx.restore();
    },
    measure(font, text) { ctx.font = font; return Math.ceil(ctx.measureText(text).width); },
    text(font, text, a, b, c, d, e, f, r, g, bl, al) {
      ctx.setTransform(a, b, c, d, e, f);
      ctx.globalAlpha = 1;
      ctx.font = font;
      ctx.textBaseline = 'alphabetic';
      ctx.fillStyle = rgba(r, g, bl, al);
      ctx.fillText(text, 0, pxOf(font) * 1.069);
    },
    textMask(font, text, w, h, x, baseline, out) {
      maskCanvas.width = w; maskCanvas.height = h;
      maskCtx.clearRect(0, 0, w, h);
      maskCtx.font = font;
      maskCtx.textBaseline = 'alphabetic';
      maskCtx.fillStyle = '#fff';
      maskCtx.fillText(text, x, baseline);
      const px = maskCtx.getImageData(0, 0, w, h).data;
      for (let i = 0; i < w * h; i++) Module.HEAPU8[out + i] = px[i * 4 + 3];
    },
    sound(ptr, n) {
      sounds.push(new Int16Array(Module.HEAPU8.buffer, ptr, n).slice());
      return sounds.length - 1;
    },
    play(id, volume) {
      // Browsers let a page sound only after a gesture; a sound before it is dropped.
      if (!audio || audio.state !== 'running') return;
      const s = sounds[id];
      if (!s) return;
      if (!soundBuffers[id]) {
        const buf = audio.createBuffer(1, s.length, 44100);
        const ch = buf.getChannelData(0);
        for (let i = 0; i < s.length; i++) ch[i] = s[i] / 32768;
        soundBuffers[id] = buf;
      }
      const src = audio.createBufferSource();
      src.buffer = soundBuffers[id];
      const gain = audio.createGain();
      gain.gain.value = volume;
      src.connect(gain).connect(audio.destination);
      src.start();
    },
    // The browser's share sheet where it has one; false sends the game to its own sheet,
    // which copies the text.
    share(text, subject) {
      if (!navigator.share) return 0;
      navigator.share({ title: subject || undefined, text }).catch(() => {});
      return 1;
    },
    copy(text) {
      if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(text).catch(() => {});
    },
    refusedAddress(url) {
      let u;
      try { u = new URL(url, location.href); } catch (e) { return 'not a web address'; }
      if (u.protocol !== 'https:' && u.protocol !== 'http:') return 'only https addresses are used';
      if (!u.hostname) return 'no host in the address';
      const loopback = u.hostname === 'localhost' || u.hostname === '[::1]' || /^127\./.test(u.hostname);
      if (u.protocol === 'http:' && !loopback && u.origin !== location.origin) return 'plain http is used for loopback hosts only';
      return '';
    },
    fetch(method, url, body, headers, timeoutMs) {
      const id = nextFetch++;
      const ctl = new AbortController();
      let timedOut = false;
      const timer = timeoutMs > 0 ? setTimeout(() => { timedOut = true; ctl.abort(); }, timeoutMs) : 0;
      fetches.set(id, ctl);
      const done = (code, status, bytes, error) => {
        clearTimeout(timer);
        if (!fetches.delete(id)) return;
        const n = bytes.length;
        const p = Module._malloc(n + 1);
        Module.HEAPU8.set(bytes, p);
        const e = Module.allocateUTF8(error);
        Module._qor_fetch_done(id, code, status, p, n, e);
        Module._free(p); Module._free(e);
      };
      window.fetch(url, { method, headers: JSON.parse(headers), body: method === 'POST' ? body : undefined,
                          redirect: 'manual', cache: 'no-store', signal: ctl.signal })
        .then(async (res) => {
          const buf = new Uint8Array(await res.arrayBuffer());
          done(0, res.type === 'opaqueredirect' ? 300 : res.status, buf, '');
        })
        .catch((err) => done(timedOut ? 2 : 1, 0, new Uint8Array(0), timedOut ? 'the request timed out' : String(err && err.message || err)));
      return id;
    },
    fetchAbort(id) { const c = fetches.get(id); if (c) { fetches.delete(id); c.abort(); } },
    // What the game changed in its data folder reaches the browser's storage at once
    // (one write at a time; a change during a write is written after it).
    changed() {
      dirty = true;
      if (!persisting) setTimeout(() => api.persist(), 0);
    },
    persist() {
      if (persisting || !dirty) return;
      persisting = true;
      dirty = false;
      FS.syncfs(false, (err) => {
        persisting = false;
        if (err) console.warn('qor: the browser storage did not take the data', err);
        if (dirty) api.persist();
      });
    },
    // Writes the data folder to the browser's storage now; resolves once it is written.
    flush() { return new Promise((resolve) => FS.syncfs(false, () => resolve())); },
    watchData() {
      // Every change of the game's files passes through these (its writes end in a rename).
      const inData = (p) => typeof p === 'string' && p.startsWith('/data/');
      const wrap = (name, touches) => {
        const orig = FS[name];
        FS[name] = function (...a) {
          const r = orig.apply(this, a);
          if (touches(...a)) api.changed();
          return r;
        };
      };
      wrap('rename', (a, b) => inData(a) || inData(b));
      wrap('unlink', (p) => inData(p));
      wrap('write', (stream) => inData(stream && stream.path));
    },
    // A packed word file (web/tools/pack_words.mjs) as the game reads it: one line of 32
    // hex digits per digest, its first 64 bits and zeros.
    unpackWords(packed) {
      const hex = '0123456789abcdef';
      const lines = [];
      let key = 0n, delta = 0n, shift = 0n, first = true;
      for (const b of packed) {
        delta |= BigInt(b & 0x7f) << shift;
        shift += 7n;
        if (b & 0x80) continue;
        key = first ? delta : key + delta;
        first = false;
        lines.push(key);
        delta = 0n;
        shift = 0n;
      }
      const out = new Uint8Array(lines.length * 33);
      let o = 0;
      for (const k of lines) {
        let hi = Number(k >> 32n), lo = Number(k & 0xffffffffn);
        for (let i = 7; i >= 0; i--) { out[o + i] = hex.charCodeAt(hi & 15); hi >>>= 4; }
        for (let i = 15; i >= 8; i--) { out[o + i] = hex.charCodeAt(lo & 15); lo >>>= 4; }
        for (let i = 16; i < 32; i++) out[o + i] = 48;
        out[o + 32] = 10;
        o += 33;
      }
      return out;
    },
    // The last frames' times (the game's frame and its drawing), for the benchmark.
    frameTime(ms) {
      frameTimes.push(ms);
      if (frameTimes.length > 600) frameTimes.shift();
    },
    frameTimes() { return frameTimes.slice(); },
    ready() {
      started = true;
      api.startedAt = performance.timeOrigin + performance.now();
      // The browser's back (a phone's back gesture) is the game's back key: one history
      // entry of our own is taken back each time and put again.
      // Installed to the home screen, the game starts from the service worker's copy,
      // offline too. It is taken once the game runs, so that its copies come from the
      // browser's cache (a 304 each) rather than from a second download.
      if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js').catch((e) => console.warn('qor: no service worker', e));
      history.pushState({ qor: 1 }, '');
      window.addEventListener('popstate', () => {
        input(8, 0, 0);
        history.pushState({ qor: 1 }, '');
      });
    },
    started() { return started; },
  };

  // Input: the pointer (mouse, pen, one finger), the keyboard, the tab's visibility.
  let activePointer = null;
  function pos(ev) {
    const r = canvas.getBoundingClientRect();
    return [(ev.clientX - r.left) * canvas.width / r.width, (ev.clientY - r.top) * canvas.height / r.height];
  }
  function input(kind, x, y, text) {
    if (!started) return;
    const t = text ? Module.allocateUTF8(text) : 0;
    Module._qor_input(kind, x, y, t);
    if (t) Module._free(t);
  }
  function unlockAudio() {
    const AC = window.AudioContext || window.webkitAudioContext;
    if (!AC) return;
    if (!audio) audio = new AC();
    if (audio.state === 'suspended') audio.resume();
  }
  // Held upright, a phone shows the turn-your-phone picture; the first touch asks for full
  // screen in landscape where the browser allows it.
  let askedLandscape = false;
  function landscapeOnFirstTouch(ev) {
    if (askedLandscape || ev.pointerType !== 'touch') return;
    askedLandscape = true;
    const el = document.documentElement;
    if (el.requestFullscreen) {
      el.requestFullscreen().then(() => screen.orientation && screen.orientation.lock && screen.orientation.lock('landscape'))
        .catch(() => {});
    }
  }
  canvas.addEventListener('pointerdown', (ev) => {
    unlockAudio();
    landscapeOnFirstTouch(ev);
    if (activePointer !== null) return;
    activePointer = ev.pointerId;
    canvas.setPointerCapture(ev.pointerId);
    input(1, ...pos(ev));
    ev.preventDefault();
  });
  canvas.addEventListener('pointermove', (ev) => { if (ev.pointerId === activePointer) input(2, ...pos(ev)); });
  const up = (ev) => { if (ev.pointerId === activePointer) { activePointer = null; input(3, ...pos(ev)); } };
  canvas.addEventListener('pointerup', up);
  canvas.addEventListener('pointercancel', up);
  canvas.addEventListener('wheel', (ev) => { input(4, ...pos(ev), ev.deltaY < 0 ? 'up' : 'down'); ev.preventDefault(); }, { passive: false });
  window.addEventListener('keydown', (ev) => {
    unlockAudio();
    if (ev.key === 'Escape') input(8, 0, 0);
    else if (ev.key === 'Backspace') input(6, 0, 0);
    else if (ev.key === 'Enter') input(7, 0, 0);
    else if (ev.key.length === 1 && !ev.ctrlKey && !ev.metaKey) input(5, 0, 0, ev.key);
    else return;
    ev.preventDefault();
  });
  const turn = document.getElementById('turn');
  if (turn) {
    const q = new URLSearchParams(location.search).get('lang');
    const tr = q ? q === 'tr' : (navigator.language || '').toLowerCase().startsWith('tr');
    turn.querySelector('p').textContent = tr ? 'Oynamak için telefonunu yan çevir' : 'Turn your phone to play';
    document.documentElement.lang = tr ? 'tr' : 'en';
    turn.addEventListener('pointerdown', landscapeOnFirstTouch);
  }
  document.addEventListener('visibilitychange', () => {
    input(document.hidden ? 9 : 10, 0, 0);
    if (document.hidden) api.persist();
  });
  window.addEventListener('pagehide', () => api.persist());
  return api;
})();

// The automation protocol: one command line in, one answer line out.
window.qor = {
  command(line) {
    if (!QorWeb.started()) return '{"ok":false,"error":"the game has not started"}';
    return Module.ccall('qor_command', 'string', ['string'], [line]);
  },
};
