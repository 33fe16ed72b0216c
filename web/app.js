// Draws the game's scene from the stream of scene changes and sends pointer input back. The game
// runs in the prizewheel process; this page only mirrors its scene graph.
'use strict';
(() => {
  const stage = document.getElementById('stage');
  const status = document.getElementById('status');
  const nodes = new Map();  // id -> node
  const pending = [];       // messages not drawn yet
  const dirtyLayout = new Set();
  const dirtyOrder = new Set();
  let stageW = 1080, stageH = 1920;
  let art = new Set();      // sprites that have a picture

  function newNode(id) {
    const el = document.createElement('div');
    el.className = 'node';
    const n = { id, el, parent: 0, index: 0, active: true, an: [0.5, 0.5, 0.5, 0.5], ps: [0, 0],
                sz: [100, 100], pv: [0.5, 0.5], sc: [1, 1], rz: 0, im: null, lb: null, bt: null,
                w: -1, h: -1, tf: '', label: null, sm: null, bar: false };
    el._node = n;
    nodes.set(id, n);
    return n;
  }

  function dropSubtree(n) {
    n.el.remove();
    const walk = el => {
      for (const c of el.children) {
        if (c._node) nodes.delete(c._node.id);
        walk(c);
      }
    };
    walk(n.el);
    nodes.delete(n.id);
  }

  function parentEl(n) {
    if (n.parent === 0) return stage;
    const p = nodes.get(n.parent);
    return p ? p.el : null;
  }

  function parentSize(n) {
    if (n.parent === 0) return [stageW, stageH];
    const p = nodes.get(n.parent);
    return p ? [p.w, p.h] : [0, 0];
  }

  function pct(v) { return Math.round(v * 255); }
  function rgba(c, at) { return `rgba(${pct(c[at])},${pct(c[at + 1])},${pct(c[at + 2])},${c[at + 3]})`; }

  function drawImage(n) {
    const s = n.el.style;
    const im = n.im;
    n.el.classList.toggle('hit', !!(im && im[6]) || !!n.lb || !!n.bt);
    if (!im) {
      s.backgroundImage = s.backgroundColor = s.maskImage = s.webkitMaskImage = s.clipPath = '';
      n.el.removeAttribute('data-sprite');
      return;
    }
    const [sprite, r, g, b, a, fill] = im;
    const tinted = r < 0.999 || g < 0.999 || b < 0.999;
    if (fill < 1) n.bar = true;
    if (n.sm) {
      // A scratch surface: its picture is drawn on the node's canvas, minus the mask.
      s.backgroundImage = s.maskImage = s.webkitMaskImage = s.backgroundColor = '';
      s.opacity = a;
      dirtyMasks.add(n);
      return;
    }
    if (sprite && art.has(sprite)) {
      const url = `url(art/${sprite}.svg)`;
      s.backgroundImage = url;
      // A tint multiplies the picture, kept inside the picture's own shape.
      s.backgroundColor = tinted ? rgba([r, g, b, 1], 0) : '';
      s.backgroundBlendMode = tinted ? 'multiply' : '';
      s.maskImage = s.webkitMaskImage = tinted ? url : '';
      s.opacity = a;
      n.el.dataset.sprite = sprite;
    } else if (!sprite && !n.bar && r >= 0.999 && g >= 0.999 && b >= 0.999 && a >= 0.999) {
      // No picture set and no colour given: a picture still to come (a reel cell's symbol).
      s.backgroundImage = s.maskImage = s.webkitMaskImage = s.backgroundColor = '';
      n.el.removeAttribute('data-sprite');
    } else {
      // No picture: a plain rectangle of the image's colour, as an engine draws an empty image.
      s.backgroundImage = s.maskImage = s.webkitMaskImage = '';
      s.backgroundColor = rgba(im, 1);
      s.opacity = '';
      if (sprite) n.el.dataset.sprite = sprite; else n.el.removeAttribute('data-sprite');
      n.el.classList.toggle('plain', true);
    }
    s.clipPath = fill < 1 ? `inset(0 ${(1 - fill) * 100}% 0 0)` : '';
  }

  function drawLabel(n) {
    if (!n.lb) {
      if (n.label) { n.label.remove(); n.label = null; }
      n.el.classList.toggle('hit', !!(n.im && n.im[6]) || !!n.bt);
      return;
    }
    if (!n.label) {
      n.label = document.createElement('div');
      n.label.className = 'label';
      n.el.prepend(n.label);
    }
    const [text, size] = n.lb;
    if (n.label._text !== text) { RichText.render(n.label, text); n.label._text = text; }
    n.label.style.fontSize = size + 'px';
    n.label.style.color = rgba(n.lb, 2);
    n.el.classList.add('hit');
  }

  // --- scratch masks: the game's mask (0 covered, 1 scratched away) kept in a canvas's alpha,
  // drawn with the same strokes the game stamped; the surface picture is shown minus it.
  const brushes = new Map();  // brush id -> canvas of its alpha
  const pictures = new Map(); // sprite -> loaded <img>
  const dirtyMasks = new Set();

  function picture(sprite) {
    let img = pictures.get(sprite);
    if (!img) {
      img = new Image();
      img.onload = () => { for (const n of nodes.values()) if (n.sm && n.im && n.im[0] === sprite) dirtyMasks.add(n); };
      img.src = `art/${sprite}.svg`;
      pictures.set(sprite, img);
    }
    return img.complete && img.naturalWidth > 0 ? img : null;
  }

  function alphaCanvas(w, h, alphaAt) {
    const c = document.createElement('canvas');
    c.width = w; c.height = h;
    const ctx = c.getContext('2d');
    const data = ctx.createImageData(w, h);
    // Rows come from the bottom; the canvas's go down from the top.
    for (let y = 0; y < h; ++y) {
      const row = (h - 1 - y) * w;
      for (let x = 0; x < w; ++x) {
        const o = (row + x) * 4;
        data.data[o] = data.data[o + 1] = data.data[o + 2] = 255;
        data.data[o + 3] = alphaAt(y * w + x);
      }
    }
    ctx.putImageData(data, 0, 0);
    return c;
  }

  function addBrush(id, [w, h, b64]) {
    const bytes = Uint8Array.from(atob(b64), ch => ch.charCodeAt(0));
    brushes.set(id, alphaCanvas(w, h, i => bytes[i]));
  }

  function setMask(n, sm) {
    if (!sm) {
      if (n.sm) n.sm.view.remove();
      n.sm = null;
      drawImage(n);
      return;
    }
    if (sm.rle) {
      const px = new Uint8Array(sm.w * sm.h);
      for (let i = 0, at = 0; i < sm.rle.length; i += 2) {
        px.fill(sm.rle[i], at, at + sm.rle[i + 1]);
        at += sm.rle[i + 1];
      }
      const mask = alphaCanvas(sm.w, sm.h, i => px[i]);
      if (!n.sm) {
        const view = document.createElement('canvas');
        view.className = 'scratch';
        n.el.prepend(view);
        n.sm = { view };
      }
      n.sm.g = sm.g;
      n.sm.mask = mask;
      n.sm.view.width = sm.w;
      n.sm.view.height = sm.h;
      n.el.dataset.mask = String(sm.g);
    }
    if (sm.op && n.sm && n.sm.g === sm.g) {
      const ctx = n.sm.mask.getContext('2d');
      const W = n.sm.mask.width, H = n.sm.mask.height;
      for (const op of sm.op) {
        if (op[0] === 'c') {
          ctx.globalCompositeOperation = 'copy';
          ctx.fillStyle = `rgba(255,255,255,${op[1]})`;
          ctx.fillRect(0, 0, W, H);
        } else {
          const brush = brushes.get(op[1]);
          if (!brush) continue;
          // Uncovering adds the brush's alpha; covering again takes it away.
          ctx.globalCompositeOperation = op[2] === 0 ? 'lighter' : 'destination-out';
          const st = op[3];
          for (let i = 0; i < st.length; i += 4) {
            ctx.drawImage(brush, st[i] * W, (1 - st[i + 1] - st[i + 3]) * H, st[i + 2] * W, st[i + 3] * H);
          }
        }
      }
      ctx.globalCompositeOperation = 'source-over';
    }
    drawImage(n);
  }

  function drawMask(n) {
    if (!n.sm || !n.sm.mask) return;
    const view = n.sm.view, ctx = view.getContext('2d');
    ctx.globalCompositeOperation = 'copy';
    const im = n.im;
    const sprite = im && im[0];
    const img = sprite && art.has(sprite) ? picture(sprite) : null;
    if (img) {
      ctx.drawImage(img, 0, 0, view.width, view.height);
    } else if (im) {
      ctx.fillStyle = rgba(im, 1);
      ctx.fillRect(0, 0, view.width, view.height);
    } else {
      ctx.clearRect(0, 0, view.width, view.height);
    }
    ctx.globalCompositeOperation = 'destination-out';
    ctx.drawImage(n.sm.mask, 0, 0);
    ctx.globalCompositeOperation = 'source-over';
  }

  function layout(n) {
    const [pw, ph] = parentSize(n);
    const ax0 = n.an[0] * pw, ay0 = n.an[1] * ph, ax1 = n.an[2] * pw, ay1 = n.an[3] * ph;
    const w = Math.max(0, ax1 - ax0 + n.sz[0]), h = Math.max(0, ay1 - ay0 + n.sz[1]);
    const px = ax0 + (ax1 - ax0) * n.pv[0] + n.ps[0];
    const py = ay0 + (ay1 - ay0) * n.pv[1] + n.ps[1];
    const left = px - w * n.pv[0];
    const top = ph - (py - h * n.pv[1]) - h;  // the scene's y goes up, the page's down
    const tf = `translate(${left}px,${top}px) rotate(${-n.rz}deg) scale(${n.sc[0]},${n.sc[1]})`;
    const s = n.el.style;
    if (tf !== n.tf) { s.transform = tf; n.tf = tf; }
    const origin = `${n.pv[0] * 100}% ${(1 - n.pv[1]) * 100}%`;
    if (origin !== n.origin) { s.transformOrigin = origin; n.origin = origin; }
    if (w !== n.w || h !== n.h) {
      s.width = w + 'px';
      s.height = h + 'px';
      n.w = w; n.h = h;
      for (const c of n.el.children) if (c._node) layout(c._node);
    }
  }

  function order(parent) {
    const kids = [...parent.children].filter(c => c._node);
    const sorted = [...kids].sort((a, b) => a._node.index - b._node.index);
    if (sorted.some((c, i) => c !== kids[i])) for (const c of sorted) parent.appendChild(c);
  }

  function apply(msg) {
    if (msg.key) {
      for (const v of views.values()) v.box.remove();
      views.clear();
      for (const n of nodes.values()) n.el.remove();
      nodes.clear();
      stage.replaceChildren();
    }
    for (const [id, brush] of Object.entries(msg.br || {})) addBrush(id, brush);
    for (const x of msg.x || []) {
      const n = nodes.get(x);
      if (n) dropSubtree(n);
    }
    for (const d of msg.n) {
      let n = nodes.get(d.id);
      if (!n) n = newNode(d.id);
      if ('p' in d || 'i' in d) {
        if ('p' in d) n.parent = d.p;
        if ('i' in d) n.index = d.i;
        const pe = parentEl(n);
        if (pe && n.el.parentElement !== pe) pe.appendChild(n.el);
        if (pe) dirtyOrder.add(pe);
        dirtyLayout.add(n);
        n.w = -1;
      }
      if ('a' in d) { n.active = !!d.a; n.el.style.display = n.active ? '' : 'none'; }
      if ('nm' in d) n.el.dataset.name = d.nm;
      if ('mk' in d) n.el.classList.toggle('mask', !!d.mk);
      for (const k of ['an', 'ps', 'sz', 'pv', 'sc', 'rz']) {
        if (k in d) { n[k] = d[k]; dirtyLayout.add(n); }
      }
      if ('im' in d) { n.im = d.im; drawImage(n); }
      if ('lb' in d) { n.lb = d.lb; drawLabel(n); }
      if ('sm' in d) setMask(n, d.sm);
      if ('bt' in d) {
        n.bt = d.bt;
        n.el.dataset.button = d.bt ? (d.bt[0] ? 'on' : 'locked') : '';
        if (!d.bt) delete n.el.dataset.button;
        n.el.classList.toggle('hit', !!d.bt || !!n.lb || !!(n.im && n.im[6]));
      }
      n.el.dataset.id = n.id;
      if (n.parent === 0 && 'sz' in d) { stageW = d.sz[0]; stageH = d.sz[1]; fit(); }
    }
    for (const s of msg.snd || []) Tones.play(s[0], s[1], s[2], !!s[3]);
    for (const address of msg.open || []) openOutside(address);
    for (const change of msg.wv || []) webView(change);
  }

  // --- web views: the game's embedded browser as a frame over the stage. Its pages come
  // through this server when they can (the backend's PayPal login), so the frame can tell the
  // game which page it finished.
  const views = new Map();  // id -> {box, frame, rect}
  function webView(c) {
    let v = views.get(c.id);
    if (!v && c.hide) return;
    if (!v) {
      const box = document.createElement('div');
      box.className = 'webview';
      box.dataset.webview = String(c.id);
      box.hidden = true;
      const frame = document.createElement('iframe');
      frame.title = 'Web view';
      const close = document.createElement('button');
      close.type = 'button';
      close.className = 'close';
      close.textContent = '\u00d7';
      close.setAttribute('aria-label', 'Close');
      close.addEventListener('click', () => report({ id: c.id, close: true }));
      frame.addEventListener('load', () => {
        let path = '';
        try { path = frame.contentWindow.location.pathname + frame.contentWindow.location.search; }
        catch (e) { path = frame.getAttribute('src') || ''; }  // framed as it is: another origin
        if (v.loading && path.startsWith('/')) report({ id: c.id, path });
      });
      box.append(frame, close);
      document.getElementById('frame').append(box);
      v = { box, frame, rect: [0, 0, stageW, stageH] };
      views.set(c.id, v);
    }
    if (c.frame) { v.rect = c.frame; placeView(v); }
    if (c.load !== undefined) { v.loading = true; v.frame.src = c.load; }
    if (c.show) { v.box.hidden = false; placeView(v); }
    if (c.hide) { v.box.remove(); views.delete(c.id); }
  }
  function placeView(v) {
    const scale = stage.getBoundingClientRect().width / stageW || 1;
    const [x, y, w, h] = v.rect;
    Object.assign(v.box.style, { left: x * scale + 'px', top: (stageH - y - h) * scale + 'px',
                                 width: w * scale + 'px', height: h * scale + 'px' });
  }
  function report(body) {
    fetch('webview', { method: 'POST', body: JSON.stringify(body) }).catch(() => {});
  }

  // The game's outside links (support mail, legal pages) open in a new tab, never in place of
  // the game; only web and mail addresses are opened.
  const linkBar = document.getElementById('link');
  function openOutside(address) {
    let url;
    try { url = new URL(address); } catch (e) { return; }
    if (!['http:', 'https:', 'mailto:'].includes(url.protocol)) return;
    opened.push(url.href);
    const tab = url.protocol === 'mailto:' ? null : window.open(url.href, '_blank', 'noopener,noreferrer');
    if (!tab) {
      // Blocked, or a mail address: a link the player can follow.
      linkBar.href = url.href;
      linkBar.textContent = 'Open ' + url.href;
      linkBar.hidden = false;
    }
  }
  const opened = [];
  window.pwOpened = opened;

  function frame() {
    requestAnimationFrame(frame);
    if (pending.length === 0 && dirtyMasks.size === 0) return;
    const t0 = performance.now();
    for (const msg of pending.splice(0)) apply(msg);
    for (const pe of dirtyOrder) order(pe);
    dirtyOrder.clear();
    for (const n of dirtyLayout) if (nodes.get(n.id) === n) layout(n);
    dirtyLayout.clear();
    for (const n of dirtyMasks) if (nodes.get(n.id) === n) drawMask(n);
    dirtyMasks.clear();
    performance.measure('pw-frame', { start: t0, end: performance.now() });
    stage.dataset.frame = String(++drawn);
  }
  let drawn = 0;

  function fit() {
    const scale = Math.min(innerWidth / stageW, innerHeight / stageH);
    stage.style.width = stageW + 'px';
    stage.style.height = stageH + 'px';
    stage.style.transform = `scale(${scale})`;
    document.getElementById('frame').style.width = stageW * scale + 'px';
    document.getElementById('frame').style.height = stageH * scale + 'px';
  }
  addEventListener('resize', () => { fit(); for (const v of views.values()) placeView(v); });

  // --- input: points on the game's screen (origin bottom left); the game finds what lies
  // under them, as a touch screen's would.
  let chain = Promise.resolve();
  let move = null;  // the newest drag point not sent yet: a drag sends no backlog
  function point(ev) {
    const r = stage.getBoundingClientRect();
    const scale = r.width / stageW;
    return { x: (ev.clientX - r.left) / scale, y: stageH - (ev.clientY - r.top) / scale };
  }
  function post(body) {
    chain = chain.then(() => fetch('input', { method: 'POST', body: JSON.stringify(body) }))
      .catch(() => {});
  }
  function send(e, ev) {
    if (move) { post(move); move = null; }
    post({ e, ...point(ev) });
  }
  function sendMove(ev) {
    const waiting = move !== null;
    move = { e: 'move', ...point(ev) };
    if (!waiting) chain = chain.then(() => {
      const body = move;
      move = null;
      return body ? fetch('input', { method: 'POST', body: JSON.stringify(body) }) : null;
    }).catch(() => {});
  }
  let pressed = false;
  stage.addEventListener('pointerdown', ev => {
    if (pressed || ev.button !== 0) return;
    pressed = true;
    stage.setPointerCapture(ev.pointerId);
    send('down', ev);
    ev.preventDefault();
  });
  stage.addEventListener('pointermove', ev => {
    if (pressed) sendMove(ev);
  });
  stage.addEventListener('pointerup', ev => {
    if (!pressed) return;
    pressed = false;
    send('release', ev);
  });
  stage.addEventListener('pointercancel', ev => { if (pressed) send('up', ev); pressed = false; });
  stage.addEventListener('contextmenu', ev => ev.preventDefault());

  // Outside links never replace the game.
  document.addEventListener('click', ev => {
    const a = ev.target.closest && ev.target.closest('a[href]');
    if (a && new URL(a.href, location.href).origin !== location.origin) {
      ev.preventDefault();
      window.open(a.href, '_blank', 'noopener,noreferrer');
    }
  });

  const soundButton = document.getElementById('sound');
  soundButton.addEventListener('click', async () => {
    const on = await Tones.enable(!Tones.enabled());
    soundButton.textContent = on ? 'Sound on' : 'Sound off';
    soundButton.setAttribute('aria-pressed', String(on));
  });

  async function start() {
    try {
      const list = await (await fetch('art/manifest.json')).json();
      art = new Set(list);
    } catch (e) {
      art = new Set();
    }
    fit();
    const es = new EventSource('stream');
    es.onopen = () => { status.textContent = 'connected'; };
    es.onerror = () => { status.textContent = 'reconnecting'; };
    es.onmessage = ev => { pending.push(JSON.parse(ev.data)); };
    requestAnimationFrame(frame);
  }
  start();
})();
