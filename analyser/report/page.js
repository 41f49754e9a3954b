// The report page: reads the data the tool put in #report-data, draws the line's timeline
// itself (a canvas: one mark per exchange, faults always drawn) and hands every other chart to
// uPlot. window.snpxReport gives the page's state to the browser tests.
'use strict';
(function () {
  const data = JSON.parse(document.getElementById('report-data').textContent);
  const X = data.exchanges;
  const count = X.t0.length;
  // A log of several links: one lane each. Each exchange's next on its own link.
  const links = data.links.length ? data.links : [''];
  const L = X.link;
  const nextOnLink = new Int32Array(count).fill(-1);
  const firstOnLink = new Array(links.length).fill(count);
  {
    const last = new Array(links.length).fill(-1);
    for (let i = 0; i < count; i++) {
      if (last[L[i]] >= 0) nextOnLink[last[L[i]]] = i; else firstOnLink[L[i]] = i;
      last[L[i]] = i;
    }
  }
  const report = { data, charts: {}, timeline: null };
  window.snpxReport = report;

  const colours = {
    request: '#3566c8', turnaround: '#d9dde4', good: '#2e9d57', bad: '#c2185b', none: '#f3c4c0',
    noneEdge: '#d32f2f', retry: '#f08c00', 'give-up': '#b71c1c', attach: '#00897b', 're-attach': '#7b1fa2',
  };

  function el(tag, attrs, ...children) {
    const node = document.createElement(tag);
    for (const [k, v] of Object.entries(attrs || {})) {
      if (k === 'text') node.textContent = v; else node.setAttribute(k, v);
    }
    for (const c of children) node.append(c);
    return node;
  }

  function seconds(us) { return (us / 1e6).toFixed(6); }
  function spanText(us) {
    if (us >= 1e6) return (us / 1e6).toFixed(3) + ' s';
    if (us >= 1e3) return (us / 1e3).toFixed(2) + ' ms';
    return us.toFixed(0) + ' µs';
  }
  function isFault(i) {
    const e = data.events[X.event[i]];
    return X.outcome[i] !== 0 || e === 'retry' || e === 'give-up' || e === 're-attach';
  }
  // End of what an exchange holds on the line: its reply, or its wait for none.
  function endOf(i) {
    if (X.r1[i] >= 0) return Math.max(X.r1[i], X.t1[i]);
    return nextOnLink[i] >= 0 ? Math.max(X.t1[i], X.t0[nextOnLink[i]]) : X.t1[i];
  }
  // First index whose request starts at or after t.
  function lowerBound(t) {
    let lo = 0, hi = count;
    while (lo < hi) { const mid = (lo + hi) >> 1; if (X.t0[mid] < t) lo = mid + 1; else hi = mid; }
    return lo;
  }

  // ---- the input, the skipped, the figures
  const main = el('main');
  document.body.append(main);
  const inp = data.input;
  main.append(el('h1', { text: 'snpx report: ' + inp.name }));
  const facts = [
    ['input', inp.name + ' (' + inp.kind + ')'],
    ['start', inp.start || 'not known'],
    ['time span', spanText(inp.spanUs)],
    ['line', inp.line + (inp.lineFrom ? ' (from ' + inp.lineFrom + ')' : '')],
    ...(data.links.length ? [['links', data.links.join(', ')]] : []),
    ['exchanges', String(count)],
    ['with a fault', String(data.faults)],
  ];
  const dl = el('dl', { id: 'facts' });
  for (const [k, v] of facts) dl.append(el('dt', { text: k }), el('dd', { text: v }));
  main.append(dl);
  if (data.notes.length) {
    main.append(el('section', { id: 'notes' }, el('pre', { text: data.notes.join('\n') })));
  }
  if (data.skipped.length) {
    const list = el('ul');
    for (const s of data.skipped) list.append(el('li', { text: s }));
    main.append(el('section', { id: 'skipped' }, el('h2', { text: 'Skipped' }), list));
  }

  // ---- the timeline
  const lanes = { axis: 18, name: data.links.length ? 13 : 0, events: 12, bar: 26, label: 16 };
  const laneHeight = lanes.name + lanes.events + lanes.bar + lanes.label;
  const height = lanes.axis + links.length * laneHeight + 6;
  // The top of a link's events, its bar.
  function eventsY(link) { return lanes.axis + link * laneHeight + lanes.name; }
  function barY(link) { return eventsY(link) + lanes.events; }
  function laneAt(y) { return Math.min(Math.max(Math.floor((y - lanes.axis) / laneHeight), 0), links.length - 1); }
  const canvas = el('canvas', { id: 'timeline', height: String(height) });
  const tip = el('pre', { id: 'decode', hidden: '' });
  const viewText = el('span', { id: 'view' });
  const buttons = el('div', { class: 'buttons' });
  const legend = el('div', { class: 'legend' });
  for (const [name, text] of [['request', 'request'], ['turnaround', 'turnaround'], ['good', 'reply'],
    ['bad', 'bad reply'], ['none', 'no reply'], ['retry', 'retry'], ['give-up', 'give-up'],
    ['attach', 'attach'], ['re-attach', 're-attach']]) {
    const swatch = el('i');
    swatch.style.background = colours[name];
    legend.append(el('span', {}, swatch, text));
  }
  const section = el('section', { id: 'line' }, el('h2', { text: 'The line' }), legend, buttons, canvas, viewText,
    el('p', { class: 'hint', text: 'Wheel to zoom, drag to pan, double-click a frame to zoom to it; point at a frame for its decode.' }));
  main.append(section);
  document.body.append(tip);

  const firstUs = count ? X.t0[0] : 0;
  const lastUs = count ? Math.max(inp.spanUs, endOf(count - 1)) : 1;
  const tl = { a: firstUs, b: Math.max(lastUs, firstUs + 1), drawn: [], aggregated: 0, hovered: null };
  report.timeline = tl;
  const ctx = canvas.getContext('2d');

  function width() { return canvas.width; }
  function xOf(t) { return (t - tl.a) / (tl.b - tl.a) * width(); }
  function tOf(x) { return tl.a + x / width() * (tl.b - tl.a); }

  function niceStep(us, px) {
    const raw = us / Math.max(px / 90, 1);
    const p = Math.pow(10, Math.floor(Math.log10(raw)));
    for (const m of [1, 2, 5, 10]) if (m * p >= raw) return m * p;
    return 10 * p;
  }

  function drawAxis() {
    ctx.fillStyle = '#555';
    ctx.strokeStyle = '#bbb';
    ctx.font = '11px sans-serif';
    const step = niceStep(tl.b - tl.a, width());
    for (let t = Math.ceil(tl.a / step) * step; t <= tl.b; t += step) {
      const x = Math.round(xOf(t)) + 0.5;
      ctx.beginPath(); ctx.moveTo(x, lanes.axis - 5); ctx.lineTo(x, height); ctx.stroke();
      ctx.fillText(step >= 1e6 ? (t / 1e6).toFixed(0) + ' s' : step >= 1e3 ? (t / 1e6).toFixed(3) + ' s' : (t / 1e6).toFixed(6) + ' s', x + 2, 11);
    }
  }

  function box(t0, t1, y, h, colour, minPx) {
    const x0 = xOf(t0);
    const w = Math.max(xOf(t1) - x0, minPx);
    ctx.fillStyle = colour;
    ctx.fillRect(x0, y, w, h);
    return w;
  }

  function drawExchange(i, minPx) {
    const top = eventsY(L[i]);
    const barY = top + lanes.events;
    const out = data.outcomes[X.outcome[i]];
    const event = data.events[X.event[i]];
    box(X.t0[i], X.t1[i], barY, lanes.bar, colours.request, minPx);
    if (out === 'none') {
      const w = box(X.t1[i], endOf(i), barY + 4, lanes.bar - 8, colours.none, minPx);
      ctx.strokeStyle = colours.noneEdge;
      ctx.strokeRect(xOf(X.t1[i]) + 0.5, barY + 4.5, Math.max(w - 1, 1), lanes.bar - 9);
    } else {
      box(X.t1[i], X.r0[i], barY + 8, lanes.bar - 16, colours.turnaround, 0);
      box(X.r0[i], X.r1[i], barY, lanes.bar, out === 'bad' ? colours.bad : colours.good, minPx);
    }
    if (event) {
      const x = xOf(X.t0[i]);
      ctx.fillStyle = colours[event];
      ctx.beginPath();
      ctx.moveTo(x - 4, top); ctx.lineTo(x + 4, top); ctx.lineTo(x, top + lanes.events - 1);
      ctx.fill();
    }
    // The label may run on into the gap, up to the next exchange.
    const next = nextOnLink[i];
    const labelW = xOf(next >= 0 ? Math.max(X.t0[next], endOf(i)) : endOf(i)) - xOf(X.t0[i]);
    if (labelW > 40) {
      ctx.fillStyle = '#222';
      ctx.font = '11px sans-serif';
      const text = X.label[i];
      if (ctx.measureText(text).width < labelW - 4) ctx.fillText(text, xOf(X.t0[i]) + 2, barY + lanes.bar + 12);
    }
    tl.drawn.push({ i, link: L[i], outcome: out, event, fault: isFault(i) });
  }

  function draw() {
    const w = Math.max(section.clientWidth, 300);
    if (canvas.width !== w) canvas.width = w;
    ctx.clearRect(0, 0, w, height);
    drawAxis();
    if (data.links.length) {
      ctx.fillStyle = '#333';
      ctx.font = 'bold 11px sans-serif';
      links.forEach((name, k) => ctx.fillText(name, 2, lanes.axis + k * laneHeight + 10));
    }
    tl.drawn = [];
    tl.aggregated = 0;
    // Back to the last exchange of each link that ends before the view.
    let from = lowerBound(tl.a);
    const before = new Set(links.map((_, k) => k).filter((k) => firstOnLink[k] >= from));
    while (from > 0 && before.size < links.length) {
      if (endOf(from - 1) <= tl.a) before.add(L[from - 1]);
      if (before.size < links.length) from--;
    }
    const to = lowerBound(tl.b);
    // Too many to draw one by one: the good ones fill the pixel columns they cover, every
    // fault is still drawn as its own mark, on top.
    const dense = to - from > 2 * w;
    const faults = [];
    const lastColumn = new Array(links.length).fill(-1);
    for (let i = from; i < to; i++) {
      if (isFault(i)) { faults.push(i); continue; }
      if (!dense) { drawExchange(i, 0); continue; }
      const column = Math.floor(xOf(X.t0[i]));
      const end = Math.max(column, Math.floor(xOf(endOf(i))));
      const k = L[i];
      if (end > lastColumn[k]) {
        const x0 = Math.max(column, lastColumn[k] + 1);
        ctx.fillStyle = colours.good;
        ctx.fillRect(x0, barY(k), end - x0 + 1, lanes.bar);
        lastColumn[k] = end;
      }
      tl.aggregated++;
    }
    for (const i of faults) drawExchange(i, 2);
    viewText.textContent = 'showing ' + seconds(tl.a) + ' s to ' + seconds(tl.b) + ' s (' + spanText(tl.b - tl.a) + ')' +
      (dense ? '; good exchanges drawn as the columns they fill' : '');
  }

  function setView(a, b) {
    const minSpan = 100;
    const whole = Math.max(lastUs - firstUs, minSpan);
    let span = Math.min(Math.max(b - a, minSpan), whole * 1.02);
    a = Math.min(Math.max(a, firstUs - whole * 0.01), lastUs + whole * 0.01 - span);
    tl.a = a; tl.b = a + span;
    draw();
  }
  tl.setView = setView;
  tl.whole = () => setView(firstUs, lastUs);
  // Where in the page a frame of exchange i lies in the current view ('request' or 'reply').
  tl.frameCentre = function (i, part) {
    const r = canvas.getBoundingClientRect();
    const t = part === 'reply' ? (X.r0[i] + Math.max(X.r1[i], X.r0[i])) / 2 : (X.t0[i] + X.t1[i]) / 2;
    return { x: r.left + xOf(t), y: r.top + barY(L[i]) + lanes.bar / 2 };
  };

  function zoom(factor, atX) {
    const t = tOf(atX);
    setView(t - (t - tl.a) * factor, t + (tl.b - t) * factor);
  }
  for (const [text, fn] of [['Whole run', () => tl.whole()], ['Zoom in', () => zoom(0.5, width() / 2)],
    ['Zoom out', () => zoom(2, width() / 2)], ['Next fault', nextFault]]) {
    const b = el('button', { type: 'button', text });
    b.addEventListener('click', fn);
    buttons.append(b);
  }
  function nextFault() {
    const mid = (tl.a + tl.b) / 2;
    for (let i = lowerBound(mid + 1); i < count; i++) {
      if (isFault(i)) { const s = Math.max(endOf(i) - X.t0[i], 1) * 8; setView(X.t0[i] - s / 2, X.t0[i] + s / 2); return; }
    }
  }

  // The frame under the pointer: the request or the reply of one exchange.
  function frameAt(x, y) {
    const t = tOf(x);
    const lane = laneAt(y);
    const slack = (tl.b - tl.a) / width() * 3;
    let start = lowerBound(t - slack) - 1;
    while (start > firstOnLink[lane] && L[start] !== lane) start--;
    let best = null;
    for (let i = Math.max(start, 0); i < count && X.t0[i] <= t + slack; i++) {
      if (L[i] !== lane || t < X.t0[i] - slack || t > endOf(i) + slack) continue;
      const inRequest = t <= X.t1[i] + slack;
      const part = inRequest || X.reply[i] === '' ? 'request' : 'reply';
      best = { i, part };
      if (inRequest && !isFault(i)) continue;   // a fault nearby wins
      if (isFault(i)) break;
    }
    return best;
  }
  function showDecode(hit, clientX, clientY) {
    tl.hovered = hit;
    if (!hit) { tip.hidden = true; return; }
    const i = hit.i;
    const event = data.events[X.event[i]];
    const head = (data.links.length ? links[L[i]] + ': ' : '') + X.label[i] + ' — ' + data.outcomes[X.outcome[i]] + ' reply' + (event ? ', ' + event : '');
    tip.textContent = '';
    tip.append(el('b', { text: head }), '\n');
    const frame = el('span', { class: 'frame', text: hit.part === 'reply' ? X.reply[i] : X.request[i] });
    tip.append(frame);
    if (hit.part === 'request' && X.reply[i]) tip.append('\n', el('span', { class: 'other', text: X.reply[i] }));
    tip.hidden = false;
    const left = Math.min(clientX + 12, window.innerWidth - tip.offsetWidth - 8);
    tip.style.left = Math.max(left, 4) + window.scrollX + 'px';
    // Below the timeline, so that it hides none of its marks or labels.
    tip.style.top = Math.max(clientY + 16, canvas.getBoundingClientRect().bottom + 4) + window.scrollY + 'px';
  }

  let drag = null;
  canvas.addEventListener('mousedown', (e) => { drag = { x: e.offsetX, a: tl.a, b: tl.b }; });
  window.addEventListener('mouseup', () => { drag = null; });
  canvas.addEventListener('mousemove', (e) => {
    if (drag) {
      const dt = (e.offsetX - drag.x) / width() * (drag.b - drag.a);
      setView(drag.a - dt, drag.b - dt);
      return;
    }
    showDecode(frameAt(e.offsetX, e.offsetY), e.clientX, e.clientY);
  });
  canvas.addEventListener('mouseleave', () => showDecode(null));
  canvas.addEventListener('wheel', (e) => { e.preventDefault(); zoom(e.deltaY > 0 ? 1.25 : 0.8, e.offsetX); }, { passive: false });
  canvas.addEventListener('dblclick', (e) => {
    const hit = frameAt(e.offsetX, e.offsetY);
    if (!hit) return;
    const i = hit.i;
    const [a, b] = hit.part === 'reply' ? [X.r0[i], X.r1[i]] : [X.t0[i], X.t1[i]];
    const pad = Math.max(b - a, 100) * 0.25;
    setView(a - pad, b + pad);
  });
  window.addEventListener('resize', draw);
  draw();

  // ---- the charts
  function chartBox(parent, id, title) {
    const holder = el('div', { class: 'chart', id });
    parent.append(el('figure', {}, el('figcaption', { text: title }), holder));
    return holder;
  }
  function plot(key, holder, opts, columns) {
    const w = Math.max(Math.min(holder.parentElement.clientWidth || 600, 900), 300);
    const chart = new uPlot(Object.assign({ width: w, height: 180, legend: { show: true } }, opts), columns, holder);
    report.charts[key] = chart;
    return chart;
  }
  const bars = uPlot.paths.bars({ size: [0.9, 60] });
  function histogram(key, parent, title, h) {
    const holder = chartBox(parent, key, title);
    const xs = h.counts.map((_, k) => h.lowMs + (k + 0.5) * h.binMs);
    if (!xs.length) { holder.append(el('p', { text: 'no replies' })); return; }
    plot(key, holder, {
      scales: { x: { time: false, range: [h.lowMs, h.lowMs + h.counts.length * h.binMs] } },
      axes: [{ label: 'ms' }, { label: 'exchanges' }],
      series: [{ label: 'ms', value: (u, v) => v == null ? '-' : v.toFixed(3) },
        { label: 'exchanges', fill: '#3566c8aa', stroke: '#3566c8', paths: bars, points: { show: false } }],
    }, [xs, h.counts]);
  }
  const dist = el('section', { id: 'distributions' }, el('h2', { text: 'Distributions' }));
  main.append(dist);
  histogram('roundTrip', dist, 'Round trip: the request\'s first byte out to the reply\'s first byte in (bins of ' + data.roundTrip.binMs + ' ms)', data.roundTrip);
  histogram('turnaround', dist, 'Turnaround: the request\'s last byte to the reply\'s first byte (bins of ' + data.turnaround.binMs + ' ms)', data.turnaround);
  // One series per link; uPlot.join lines up their times.
  const linkColours = ['#3566c8', '#2e9d57', '#f08c00', '#7b1fa2', '#00897b', '#c2185b', '#5d4037', '#455a64'];
  function perLink(label, k) {
    return { label: data.links.length ? links[k] + ' ' + label : label, stroke: linkColours[k % linkColours.length], spanGaps: true };
  }
  const cycleBox = chartBox(dist, 'cycleTime', 'Cycle time: each read cycle\'s length, at its start');
  const cycleCount = data.cycles.reduce((n, c) => n + c.t.length, 0);
  if (cycleCount) {
    const tables = data.cycles.map((c) => [c.t.map((t) => t / 1e6), c.ms]);
    plot('cycleTime', cycleBox, {
      scales: { x: { time: false } }, axes: [{ label: 's' }, { label: 'ms' }],
      series: [{ label: 's' }, ...links.map((_, k) => Object.assign(perLink('cycle ms', k), { points: { show: cycleCount < 500 } }))],
    }, tables.length === 1 ? tables[0] : uPlot.join(tables));
  } else {
    cycleBox.append(el('p', { text: 'no complete read cycle' }));
  }
  const useBox = chartBox(dist, 'lineUse', 'Line use: the share of each ' + spanText(data.lineUse.binUs) + ' the line carried characters');
  const useBins = data.lineUse.share.length ? data.lineUse.share[0].length : 0;
  if (useBins) {
    plot('lineUse', useBox, {
      scales: { x: { time: false }, y: { range: [0, 100] } }, axes: [{ label: 's' }, { label: '%' }],
      series: [{ label: 's' }, ...links.map((_, k) => Object.assign(perLink('use %', k), { points: { show: false } },
        data.links.length ? {} : { stroke: '#2e9d57', fill: '#2e9d5733' }))],
    }, [data.lineUse.share[0].map((_, k) => k * data.lineUse.binUs / 1e6), ...data.lineUse.share.map((s) => s.map((v) => v * 100))]);
  }

  const values = el('section', { id: 'values' }, el('h2', { text: 'Values over time' }));
  main.append(values);
  if (!data.series.length) values.append(el('p', { text: 'no values: no read reply with good checks' }));
  const stepped = uPlot.paths.stepped({ align: 1 });
  for (const s of data.series) {
    const holder = chartBox(values, 'series-' + s.name, s.name + (s.bit ? ' (bit)' : ''));
    plot(s.name, holder, {
      height: s.bit ? 90 : 150,
      scales: { x: { time: false, range: [firstUs / 1e6, lastUs / 1e6] }, y: s.bit ? { range: [-0.1, 1.1] } : {} },
      axes: [{ label: 's' }, s.bit ? { splits: () => [0, 1] } : {}],
      series: [{ label: 's' }, { label: s.name, stroke: s.bit ? '#7b1fa2' : '#3566c8', paths: s.bit ? stepped : undefined,
        points: { show: s.t.length < 300 } }],
    }, [s.t.map((t) => t / 1e6), s.v]);
  }

  main.append(el('section', { id: 'figures' }, el('h2', { text: 'Figures' }), el('pre', { text: data.figures.join('\n') })));
  report.ready = true;
})();
