// The game's rich-text markup as DOM nodes: <sprite index=N>, <size=..>, <color=..>, <b>, <i>,
// <u>, <s>. Text is only ever set as text, never as markup; unknown tags show as written.
'use strict';
const RichText = (() => {
  const kColor = /^(#[0-9a-fA-F]{3,8}|[a-zA-Z]{3,20})$/;
  const kSize = /^(\d{1,4}(\.\d+)?)(px|%|em)?$/;

  function icon(index) {
    const img = document.createElement('img');
    img.className = 'icon';
    img.alt = '';
    img.src = 'art/icon_' + index + '.svg';
    return img;
  }

  function spriteIndex(body) {
    // "sprite index=2", "sprite=2", "sprite index="2""
    const m = /^sprite(?:\s+index)?\s*=\s*"?(\d{1,3})"?$/.exec(body.trim());
    return m ? Number(m[1]) : -1;
  }

  function render(target, text) {
    target.replaceChildren();
    const stack = [target];
    const top = () => stack[stack.length - 1];
    const open = (el, tag) => { el.dataset.tag = tag; top().appendChild(el); stack.push(el); };
    const re = /<([^<>]{1,64})>/g;
    let last = 0;
    let m;
    while ((m = re.exec(text)) !== null) {
      if (m.index > last) top().appendChild(document.createTextNode(text.slice(last, m.index)));
      last = re.lastIndex;
      const body = m[1];
      const lower = body.toLowerCase();
      const idx = spriteIndex(lower);
      if (idx >= 0) { top().appendChild(icon(idx)); continue; }
      if (lower.startsWith('/')) {
        const tag = lower.slice(1).trim();
        // Closes the innermost open tag of that name and what was opened inside it.
        let i = stack.length - 1;
        while (i > 0 && stack[i].dataset.tag !== tag) i--;
        if (i > 0) { stack.length = i; continue; }
        top().appendChild(document.createTextNode(m[0]));
        continue;
      }
      const eq = body.indexOf('=');
      const name = (eq >= 0 ? lower.slice(0, eq) : lower).trim();
      const value = eq >= 0 ? body.slice(eq + 1).trim().replace(/^"|"$/g, '') : '';
      if ((name === 'b' || name === 'i' || name === 'u' || name === 's') && eq < 0) {
        open(document.createElement(name), name);
      } else if (name === 'color' && kColor.test(value)) {
        const span = document.createElement('span');
        span.style.color = value;
        open(span, 'color');
      } else if (name === 'size' && kSize.test(value)) {
        const span = document.createElement('span');
        const sm = kSize.exec(value);
        span.style.fontSize = sm[3] ? value : (sm[1] + 'px');
        open(span, 'size');
      } else {
        top().appendChild(document.createTextNode(m[0]));
      }
    }
    if (last < text.length) top().appendChild(document.createTextNode(text.slice(last)));
  }
  return { render };
})();
