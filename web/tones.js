// The game's sounds as short tones made in the page: no audio files. Nothing plays until the
// player switches sound on (a browser only lets a page start audio after a gesture anyway).
'use strict';
const Tones = (() => {
  let ctx = null;
  // clip name -> [frequency Hz, seconds, wave, second frequency or 0]
  const kTones = {
    NeutralClick: [660, 0.05, 'triangle', 0],
    PositiveClick: [880, 0.07, 'triangle', 1320],
    NegativeClick: [220, 0.09, 'square', 0],
    CloseClick: [520, 0.05, 'triangle', 390],
    DoubleClick: [700, 0.05, 'triangle', 700],
    TransitionClick: [440, 0.08, 'sine', 660],
    Purchase: [990, 0.12, 'sine', 1480],
    Coins: [1320, 0.05, 'square', 0],
    Ding: [1760, 0.15, 'sine', 0],
    Victory: [523, 0.35, 'triangle', 784],
    WinningNumber: [1046, 0.2, 'sine', 1568],
    Intro: [392, 0.3, 'sine', 523],
  };

  function enabled() { return ctx !== null && ctx.state === 'running'; }

  async function enable(on) {
    if (on) {
      if (!ctx) ctx = new AudioContext();
      await ctx.resume();
    } else if (ctx) {
      await ctx.suspend();
    }
    return enabled();
  }

  function play(clip, pitch, volume, loop) {
    if (!enabled() || loop) return;  // loops (music, scratching) stay silent
    const t = kTones[clip] || [440, 0.06, 'sine', 0];
    const now = ctx.currentTime;
    const osc = ctx.createOscillator();
    const gain = ctx.createGain();
    osc.type = t[2];
    osc.frequency.setValueAtTime(t[0] * pitch, now);
    if (t[3]) osc.frequency.linearRampToValueAtTime(t[3] * pitch, now + t[1]);
    const v = Math.max(0, Math.min(1, volume)) * 0.4;
    gain.gain.setValueAtTime(v, now);
    gain.gain.exponentialRampToValueAtTime(0.0001, now + t[1]);
    osc.connect(gain).connect(ctx.destination);
    osc.start(now);
    osc.stop(now + t[1] + 0.02);
  }
  return { enable, enabled, play };
})();
