// The report page: reads the evaluation's JSON and the report data embedded
// in the page, and draws the metrics table, the HOTA curve, the frame viewer,
// the timeline and the event list from them. Text from the data is only ever
// set as text (textContent, setAttribute), never parsed as markup.
(function () {
  'use strict';

  const SVG_NS = 'http://www.w3.org/2000/svg';
  const LABEL_WIDTH = 150;
  const LANE_HEIGHT = 12;
  const LANE_GAP = 3;
  const AXIS_HEIGHT = 18;
  const MAX_CANVAS_WIDTH = 30000;
  const KIND_ORDER = ['switch', 'fragmentation', 'false positive', 'missed'];
  const KIND_TEXT = {
    'switch': 'identity switch',
    'fragmentation': 'fragmentation',
    'false positive': 'false positives',
    'missed': 'missed',
  };
  // The table's columns: heading, where the figure is in a class entry, and
  // whether it is a percentage.
  const TABLE_COLUMNS = [
    ['HOTA', 'scores', 'HOTA', true],
    ['DetA', 'scores', 'DetA', true],
    ['AssA', 'scores', 'AssA', true],
    ['MOTA', 'scores', 'MOTA', true],
    ['IDF1', 'scores', 'IDF1', true],
    ['IDSW', 'counts', 'idSwitches', false],
    ['Frag', 'counts', 'fragmentations', false],
    ['FP', 'counts', 'falsePositives', false],
    ['FN', 'counts', 'misses', false],
  ];
  const CURVES = [['HOTA', 'hota', '#d62728'], ['DetA', 'detA', '#1f77b4'], ['AssA', 'assA', '#2ca02c']];
  const COLOUR = {
    missed: '#c8c8c8',
    leftOut: '#ececec',
    falsePositive: '#d62728',
    switchMark: '#000000',
    gap: '#ff7f0e',
  };

  const evalDoc = JSON.parse(document.getElementById('veduz-eval').textContent);
  const data = JSON.parse(document.getElementById('veduz-data').textContent);
  const $ = (id) => document.getElementById(id);

  const view = {
    model: null,
    frame: 1,
    eventIndex: -1,
    playing: false,
    timer: 0,
    zoom: 0,
    pixelsPerFrame: 1,
    filtered: [],
    rowHeight: 21,
    rowsShown: null,
  };
  const models = [];

  // ---- small helpers ----

  function el(tag, attributes, text) {
    const e = document.createElement(tag);
    for (const name in attributes || {}) e.setAttribute(name, attributes[name]);
    if (text !== undefined) e.textContent = text;
    return e;
  }

  function svg(tag, attributes, text) {
    const e = document.createElementNS(SVG_NS, tag);
    for (const name in attributes || {}) e.setAttribute(name, attributes[name]);
    if (text !== undefined) e.textContent = text;
    return e;
  }

  function clear(node) {
    while (node.firstChild) node.removeChild(node.firstChild);
  }

  function stateName(side, code) {
    if (code === 3) return side === 'gt' ? 'missed' : 'false-positive';
    return ['left-out', 'matched', 'switched'][code];
  }

  const idColours = new Map();
  function idColour(id) {
    let colour = idColours.get(id);
    if (colour === undefined) {
      const hue = ((id * 137.508) % 360 + 360) % 360;
      colour = 'hsl(' + hue.toFixed(1) + ', 65%, 45%)';
      idColours.set(id, colour);
    }
    return colour;
  }

  // A relative path from the data as a URL: each segment percent-encoded,
  // so that no name can become a scheme, a query or a fragment.
  function imageUrl(model, frame) {
    if (!model.images) return null;
    const image = model.images[frame - 1];
    if (!image) return null;
    if (model.imagesEmbedded) return image;
    return image.split('/').map((s) => (s === '..' || s === '.' ? s : encodeURIComponent(s))).join('/');
  }

  // ---- the sequence model ----

  function eventsOf(classEntry, className, events, identity) {
    const e = classEntry && classEntry.events;
    if (!e) return;
    for (const x of e.idSwitches) {
      events.push({kind: 'switch', frame: x.frame, last: x.frame, cls: className, gtId: x.gtId,
        trackerId: x.trackerId, trackerIdBefore: x.trackerIdBefore});
    }
    for (const x of e.fragmentations) {
      events.push({kind: 'fragmentation', frame: x.firstFrame, last: x.lastFrame, cls: className,
        gtId: x.gtId});
    }
    for (const x of e.falsePositives) {
      events.push({kind: 'false positive', frame: x.firstFrame, last: x.lastFrame, cls: className,
        trackerId: x.trackerId, bestIou: x.bestIou});
    }
    for (const x of e.misses) {
      events.push({kind: 'missed', frame: x.firstFrame, last: x.lastFrame, cls: className,
        gtId: x.gtId, covered: x.covered, bestIou: x.bestIou, trackerId: x.bestTrackerId});
    }
    for (const x of e.identityMatches) identity.push(Object.assign({cls: className}, x));
  }

  function eventOrder(a, b) {
    return a.frame - b.frame || KIND_ORDER.indexOf(a.kind) - KIND_ORDER.indexOf(b.kind) ||
      (a.cls < b.cls ? -1 : a.cls > b.cls ? 1 : 0) ||
      (a.gtId === undefined ? a.trackerId - b.trackerId : a.gtId - b.gtId);
  }

  // The image size, or the extent of the boxes when the sequence gives none.
  function imageSize(s) {
    if (s.width > 0 && s.height > 0) return [s.width, s.height];
    let width = 1;
    let height = 1;
    for (const c of s.classes) {
      for (const side of [c.gt, c.tracker]) {
        for (let k = 0; k < side.box.length; k += 4) {
          width = Math.max(width, side.box[k] + side.box[k + 2]);
          height = Math.max(height, side.box[k + 1] + side.box[k + 3]);
        }
      }
    }
    return [Math.ceil(width), Math.ceil(height)];
  }

  function buildModel(index) {
    const s = data.sequences[index];
    const evalSequence = evalDoc.sequences[index] || {classes: []};
    const size = imageSize(s);
    const model = {
      index: index, name: s.name, frames: s.frames, width: size[0], height: size[1],
      frameRate: s.frameRate, classes: s.classes, images: s.images,
      imagesEmbedded: s.imagesEmbedded,
      imagesNote: s.imagesNote, events: [], identity: [], switches: new Map(), lanes: null,
    };
    for (const c of s.classes) {
      eventsOf(evalSequence.classes.find((x) => x.class === c.class), c.class, model.events,
        model.identity);
    }
    model.events.sort(eventOrder);
    for (const e of model.events) {
      if (e.kind === 'switch') model.switches.set(e.cls + '|' + e.frame + '|' + e.gtId, e);
    }
    return model;
  }

  function model(index) {
    if (!models[index]) models[index] = buildModel(index);
    return models[index];
  }

  // ---- the metrics table and the curve ----

  function metricsRow(sequenceName, classEntry, sequenceIndex) {
    const tr = el('tr');
    tr.dataset.sequence = sequenceName;
    tr.dataset.class = classEntry.class;
    if (sequenceIndex < 0) tr.className = 'combined';
    tr.appendChild(el('td', {class: 'name'}, sequenceName));
    tr.appendChild(el('td', {class: 'name'}, classEntry.class));
    for (const column of TABLE_COLUMNS) {
      const value = classEntry[column[1]][column[2]];
      const td = el('td', {'data-key': column[0]}, column[3] ? value.toFixed(3) : String(value));
      td.dataset.value = String(value);
      tr.appendChild(td);
    }
    tr.addEventListener('click', () => {
      selectRow(tr, sequenceIndex, classEntry);
      if (sequenceIndex >= 0 && (!view.model || view.model.index !== sequenceIndex)) {
        openSequence(sequenceIndex);
      }
    });
    return tr;
  }

  function drawMetricsTable() {
    const table = $('metrics');
    clear(table);
    const head = el('tr');
    head.appendChild(el('th', {class: 'name'}, 'sequence'));
    head.appendChild(el('th', {class: 'name'}, 'class'));
    for (const column of TABLE_COLUMNS) head.appendChild(el('th', {}, column[0]));
    table.appendChild(el('thead')).appendChild(head);
    const body = table.appendChild(el('tbody'));
    evalDoc.sequences.forEach((s, index) => {
      for (const c of s.classes) body.appendChild(metricsRow(s.name, c, index));
    });
    for (const c of evalDoc.combined.classes) body.appendChild(metricsRow('COMBINED', c, -1));
    return body;
  }

  function curveOf(sequenceIndex, className) {
    const classes = sequenceIndex >= 0 ? data.sequences[sequenceIndex].classes : data.combined;
    const entry = classes.find((c) => c.class === className);
    return entry ? entry.curve : null;
  }

  function drawCurve(title, curve, scores) {
    const plot = $('curve');
    clear(plot);
    $('curve-title').textContent = 'HOTA, DetA and AssA over \u03b1: ' + title;
    const left = 40, top = 10, width = 260, height = 180;
    const x = (alpha) => left + alpha * width;
    const y = (fraction) => top + (1 - fraction) * height;
    for (let p = 0; p <= 100; p += 20) {
      plot.appendChild(svg('line', {x1: left, x2: left + width, y1: y(p / 100), y2: y(p / 100),
        stroke: '#e3e6ea'}));
      plot.appendChild(svg('text', {x: left - 5, y: y(p / 100) + 4, 'text-anchor': 'end',
        'font-size': 10}, String(p)));
    }
    for (let k = 0; k <= 10; k += 2) {
      plot.appendChild(svg('text', {x: x(k / 10), y: top + height + 14, 'text-anchor': 'middle',
        'font-size': 10}, (k / 10).toFixed(1)));
    }
    plot.appendChild(svg('text', {x: left + width / 2, y: top + height + 28,
      'text-anchor': 'middle', 'font-size': 11}, '\u03b1 (localisation threshold)'));
    if (!curve) return;
    CURVES.forEach((c, k) => {
      const points = curve[c[1]].map((v, a) => x(data.thresholds[a]) + ',' + y(v)).join(' ');
      plot.appendChild(svg('polyline', {points: points, fill: 'none', stroke: c[2],
        'stroke-width': 2}));
      const legendY = top + 16 + k * 18;
      plot.appendChild(svg('line', {x1: left + width + 14, x2: left + width + 32, y1: legendY - 4,
        y2: legendY - 4, stroke: c[2], 'stroke-width': 2}));
      plot.appendChild(svg('text', {x: left + width + 36, y: legendY, 'font-size': 11},
        c[0] + ' ' + scores[c[0]].toFixed(2)));
    });
  }

  function selectRow(tr, sequenceIndex, classEntry) {
    for (const row of document.querySelectorAll('#metrics tr.selected')) {
      row.classList.remove('selected');
    }
    tr.classList.add('selected');
    const name = sequenceIndex >= 0 ? evalDoc.sequences[sequenceIndex].name : 'COMBINED';
    drawCurve(name + ' ' + classEntry.class, curveOf(sequenceIndex, classEntry.class),
      classEntry.scores);
  }

  // ---- the frame viewer ----

  function boxLabel(m, c, side, id, frame) {
    const prefix = m.classes.length > 1 ? c.class + ' ' : '';
    if (side === 'tracker') return prefix + id;
    const s = m.switches.get(c.class + '|' + frame + '|' + id);
    return prefix + 'gt ' + id + (s ? ': ' + s.trackerIdBefore + '\u2192' + s.trackerId : '');
  }

  // Whether a box is one of the chosen event's, in one of its frames.
  function isFocus(cls, side, id, frame) {
    if (view.eventIndex < 0) return false;
    const e = view.model.events[view.eventIndex];
    if (e.cls !== cls || frame < e.frame || frame > e.last) return false;
    if (side === 'gt') return e.gtId === id;
    return e.kind !== 'missed' && (e.trackerId === id || e.trackerIdBefore === id);
  }

  function drawBoxes(m, c, side, frame, layer, rows) {
    const columns = c[side];
    const other = side === 'gt' ? c.tracker : c.gt;
    const from = columns.start[frame - 1];
    const to = columns.start[frame];
    const otherFrom = other.start[frame - 1];
    const line = Math.max(1.5, m.height / 300);
    const fontSize = Math.max(10, m.height / 38);
    for (let k = from; k < to; ++k) {
      const id = columns.id[k];
      const b = columns.box.slice(4 * k, 4 * k + 4);
      const state = stateName(side, columns.state[k]);
      const match = columns.match[k];
      const focus = isFocus(c.class, side, id, frame) ? ' focus' : '';
      const g = svg('g', {class: 'box ' + side + ' ' + state + focus});
      g.dataset.side = side;
      g.dataset.class = c.class;
      g.dataset.id = String(id);
      g.dataset.state = state;
      g.dataset.x = String(b[0]);
      g.dataset.y = String(b[1]);
      g.dataset.w = String(b[2]);
      g.dataset.h = String(b[3]);
      if (match >= 0) g.dataset.matchedId = String(other.id[otherFrom + match]);
      g.appendChild(svg('rect', {x: b[0], y: b[1], width: b[2], height: b[3],
        'stroke-width': side === 'gt' ? line : line * 1.6}));
      const label = boxLabel(m, c, side, id, frame);
      const textY = side === 'gt' ? (b[1] > fontSize ? b[1] - 3 : b[1] + fontSize)
        : Math.min(b[1] + b[3] - 3, m.height - 2);
      g.appendChild(svg('text', {x: b[0] + 2, y: textY, 'font-size': fontSize}, label));
      layer.appendChild(g);
      rows.push([side === 'gt' ? 'gt' : 'tracker', c.class, id, state,
        match >= 0 ? String(other.id[otherFrom + match]) : '']);
    }
  }

  function drawFrameTable(rows) {
    const table = $('frame-boxes');
    clear(table);
    const head = el('tr');
    for (const h of ['box', 'class', 'id', 'state', 'with']) head.appendChild(el('th', {}, h));
    table.appendChild(el('thead')).appendChild(head);
    const body = table.appendChild(el('tbody'));
    for (const r of rows) {
      const tr = el('tr');
      for (const v of r) tr.appendChild(el('td', {}, String(v)));
      body.appendChild(tr);
    }
  }

  function drawFrame() {
    const m = view.model;
    const frame = view.frame;
    const plot = $('frame-view');
    clear(plot);
    plot.setAttribute('viewBox', '0 0 ' + m.width + ' ' + m.height);
    plot.dataset.sequence = m.name;
    plot.dataset.frame = String(frame);
    const url = imageUrl(m, frame);
    if (url) {
      plot.appendChild(svg('image', {href: url, x: 0, y: 0, width: m.width, height: m.height}));
    } else {
      plot.appendChild(svg('rect', {x: 0, y: 0, width: m.width, height: m.height,
        fill: '#7f7f7f'}));
    }
    const rows = [];
    const gtLayer = plot.appendChild(svg('g', {class: 'layer gt-layer'}));
    const trackerLayer = plot.appendChild(svg('g', {class: 'layer tracker-layer'}));
    for (const c of m.classes) {
      drawBoxes(m, c, 'gt', frame, gtLayer, rows);
      drawBoxes(m, c, 'tracker', frame, trackerLayer, rows);
    }
    drawFrameTable(rows);
    $('frame-label').textContent = 'frame ' + frame + ' of ' + m.frames;
    $('slider').value = String(frame);
    placeCursor();
  }

  // ---- events ----

  function trackFilter() {
    const value = $('event-track').value;
    if (!value) return null;
    const parts = value.split('|');
    return {side: parts[0], cls: parts[1], id: Number(parts[2])};
  }

  function eventMatches(e, kind, track) {
    if (kind && e.kind !== kind) return false;
    if (!track) return true;
    if (e.cls !== track.cls) return false;
    if (track.side === 'gt') return e.gtId === track.id;
    return e.kind !== 'missed' && (e.trackerId === track.id || e.trackerIdBefore === track.id);
  }

  function describe(e) {
    const cls = view.model.classes.length > 1 ? e.cls + ' ' : '';
    const frames = e.last > e.frame ? 'frames ' + e.frame + '\u2013' + e.last : 'frame ' + e.frame;
    switch (e.kind) {
      case 'switch':
        return 'identity switch at frame ' + e.frame + ': ' + cls + 'gt ' + e.gtId +
          ' went from tracker ' + e.trackerIdBefore + ' to tracker ' + e.trackerId;
      case 'fragmentation':
        return 'fragmentation: ' + cls + 'gt ' + e.gtId + ' not tracked in ' + frames +
          ', tracked again after';
      case 'false positive':
        return 'false positives: ' + cls + 'tracker ' + e.trackerId + ' matched nothing in ' +
          frames + ' (best IoU with a gt ' + e.bestIou.toFixed(2) + ')';
      default:
        return 'missed: ' + cls + 'gt ' + e.gtId + ' in ' + frames +
          (e.covered ? ', overlapped by tracker ' + e.trackerId + ' (best IoU ' +
            e.bestIou.toFixed(2) + ')' : ', no tracker box over it');
    }
  }

  function showDetail(e) {
    const detail = $('event-detail');
    for (const key of Object.keys(detail.dataset)) delete detail.dataset[key];
    if (!e) {
      detail.textContent = '';
      return;
    }
    detail.textContent = describe(e);
    detail.dataset.kind = e.kind;
    detail.dataset.class = e.cls;
    detail.dataset.frame = String(e.frame);
    detail.dataset.lastFrame = String(e.last);
    if (e.gtId !== undefined) detail.dataset.gtId = String(e.gtId);
    if (e.trackerId !== undefined && e.trackerId !== null) {
      detail.dataset.trackerId = String(e.trackerId);
    }
    if (e.trackerIdBefore !== undefined) detail.dataset.trackerIdBefore = String(e.trackerIdBefore);
  }

  function drawEventList() {
    const m = view.model;
    const kind = $('event-kind').value;
    const track = trackFilter();
    view.filtered = [];
    m.events.forEach((e, index) => {
      if (eventMatches(e, kind, track)) view.filtered.push(index);
    });
    const table = $('event-list');
    clear(table);
    const head = el('tr');
    for (const h of ['frame', 'last', 'class', 'event', 'what']) head.appendChild(el('th', {}, h));
    table.appendChild(el('thead')).appendChild(head);
    table.appendChild(el('tbody'));
    $('event-count').textContent = view.filtered.length + ' of ' + m.events.length + ' events';
    view.rowsShown = null;
    $('event-scroll').scrollTop = 0;
    drawEventRows();
    markCurrentEvent();
  }

  function spacerRow(height) {
    const td = el('td', {colspan: '5', class: 'spacer'});
    td.style.height = height + 'px';
    return el('tr').appendChild(td).parentNode;
  }

  // Only the rows in sight, and some around them, are in the page, so that
  // tens of thousands of events cost no more than a screenful.
  function drawEventRows() {
    const box = $('event-scroll');
    const total = view.filtered.length;
    const first = Math.max(0, Math.floor(box.scrollTop / view.rowHeight) - 20);
    const last = Math.min(total, first + Math.ceil(box.clientHeight / view.rowHeight) + 40);
    if (view.rowsShown && view.rowsShown[0] === first && view.rowsShown[1] === last) return;
    view.rowsShown = [first, last];
    const body = document.querySelector('#event-list tbody');
    clear(body);
    body.appendChild(spacerRow(first * view.rowHeight));
    for (let k = first; k < last; ++k) {
      const index = view.filtered[k];
      const e = view.model.events[index];
      const tr = el('tr');
      tr.dataset.index = String(index);
      if (index === view.eventIndex) tr.className = 'current';
      tr.appendChild(el('td', {}, String(e.frame)));
      tr.appendChild(el('td', {}, String(e.last)));
      tr.appendChild(el('td', {class: 'name'}, e.cls));
      tr.appendChild(el('td', {class: 'name'}, KIND_TEXT[e.kind]));
      tr.appendChild(el('td', {class: 'name'}, describe(e)));
      body.appendChild(tr);
    }
    body.appendChild(spacerRow((total - last) * view.rowHeight));
    const row = body.querySelector('tr[data-index]');
    if (row && row.offsetHeight > 0 && row.offsetHeight !== view.rowHeight) {
      view.rowHeight = row.offsetHeight;
      view.rowsShown = null;
      drawEventRows();
    }
  }

  // Where an event is in the filtered list, or -1.
  function listPosition(index) {
    let low = 0;
    let high = view.filtered.length - 1;
    while (low <= high) {
      const middle = (low + high) >> 1;
      if (view.filtered[middle] === index) return middle;
      if (view.filtered[middle] < index) low = middle + 1; else high = middle - 1;
    }
    return -1;
  }

  function markCurrentEvent() {
    for (const row of document.querySelectorAll('#event-list tr.current')) {
      row.classList.remove('current');
    }
    if (view.eventIndex < 0) return;
    const position = listPosition(view.eventIndex);
    if (position < 0) return;
    const box = $('event-scroll');
    const top = position * view.rowHeight;
    if (top < box.scrollTop || top > box.scrollTop + box.clientHeight - view.rowHeight) {
      box.scrollTop = Math.max(0, top - box.clientHeight / 2);
    }
    drawEventRows();
    const row = document.querySelector('#event-list tr[data-index="' + view.eventIndex + '"]');
    if (row) row.classList.add('current');
  }

  function selectEvent(index) {
    const e = view.model.events[index];
    view.eventIndex = index;
    showDetail(e);
    goTo(e.frame, true);
    markCurrentEvent();
  }

  // The next (direction 1) or previous (-1) event of the chosen kind and
  // track from the current frame; events of one frame in the list's order.
  function stepEvent(direction) {
    const m = view.model;
    const current = view.eventIndex >= 0 && m.events[view.eventIndex].frame === view.frame
      ? view.eventIndex : -1;
    const list = direction > 0 ? view.filtered : view.filtered.slice().reverse();
    for (const index of list) {
      const frame = m.events[index].frame;
      const later = direction > 0
        ? frame > view.frame || (frame === view.frame && index > current)
        : frame < view.frame || (frame === view.frame && current >= 0 && index < current);
      if (later) {
        selectEvent(index);
        return;
      }
    }
    $('event-detail').textContent = direction > 0 ? 'no later event of this choice'
      : 'no earlier event of this choice';
  }

  function fillTrackChoice(m) {
    const select = $('event-track');
    clear(select);
    select.appendChild(el('option', {value: ''}, 'any track'));
    const gt = new Set();
    const tracker = new Set();
    for (const e of m.events) {
      if (e.gtId !== undefined) gt.add(e.cls + '|' + e.gtId);
      if (e.kind !== 'missed' && e.trackerId !== undefined) tracker.add(e.cls + '|' + e.trackerId);
      if (e.trackerIdBefore !== undefined) tracker.add(e.cls + '|' + e.trackerIdBefore);
    }
    const byId = (a, b) => {
      const x = a.split('|');
      const y = b.split('|');
      return x[0] < y[0] ? -1 : x[0] > y[0] ? 1 : Number(x[1]) - Number(y[1]);
    };
    const prefix = m.classes.length > 1;
    for (const [side, ids, label] of [['gt', gt, 'gt'], ['tracker', tracker, 'tracker']]) {
      const group = el('optgroup', {label: label === 'gt' ? 'ground truth' : 'tracker'});
      for (const key of Array.from(ids).sort(byId)) {
        const [cls, id] = key.split('|');
        group.appendChild(el('option', {value: side + '|' + key},
          (prefix ? cls + ' ' : '') + label + ' ' + id));
      }
      select.appendChild(group);
    }
  }

  function drawIdentityList(m) {
    const table = $('identity-list');
    clear(table);
    const head = el('tr');
    for (const h of ['class', 'gt id', 'tracker id', 'IDTP frames', 'gt frames', 'frames']) {
      head.appendChild(el('th', {}, h));
    }
    table.appendChild(el('thead')).appendChild(head);
    const body = table.appendChild(el('tbody'));
    for (const x of m.identity) {
      const tr = el('tr');
      const cells = [x.cls, x.gtId, x.trackerId === null ? 'none' : x.trackerId,
        x.idTruePositives, x.gtFrames, x.firstFrame + '\u2013' + x.lastFrame];
      for (const v of cells) tr.appendChild(el('td', {}, String(v)));
      body.appendChild(tr);
    }
  }

  // ---- the timeline ----

  function laneKey(side, cls, id) {
    return side + '|' + cls + '|' + id;
  }

  // One lane per ground-truth track, then one per tracker id with false
  // positives; per frame its state code (-1 absent) and the id on the
  // other side.
  function buildLanes(m) {
    const lanes = [];
    const index = new Map();
    const frames = m.frames;
    const prefix = m.classes.length > 1;
    const identity = new Map(m.identity.map((x) => [x.cls + '|' + x.gtId, x.trackerId]));
    const laneOf = (side, cls, id, frame) => {
      const key = laneKey(side, cls, id);
      let lane = index.get(key);
      if (lane === undefined) {
        const paired = side === 'gt' ? identity.get(cls + '|' + id) : undefined;
        lane = {side: side, cls: cls, id: id, first: frame, falsePositives: 0, scored: 0,
          state: new Int8Array(frames).fill(-1), other: new Float64Array(frames),
          label: (prefix ? cls + ' ' : '') + (side === 'gt' ? 'gt ' : 'tracker ') + id +
            (paired !== undefined && paired !== null ? ' \u2192 ' + paired : '')};
        index.set(key, lane);
        lanes.push(lane);
      }
      return lane;
    };
    for (const c of m.classes) {
      for (const side of ['gt', 'tracker']) {
        const columns = c[side];
        const other = side === 'gt' ? c.tracker : c.gt;
        for (let f = 1; f <= frames; ++f) {
          for (let k = columns.start[f - 1]; k < columns.start[f]; ++k) {
            const lane = laneOf(side, c.class, columns.id[k], f);
            lane.state[f - 1] = columns.state[k];
            if (columns.state[k] === 3) lane.falsePositives++;
            if (columns.state[k] !== 0) lane.scored++;
            const match = columns.match[k];
            if (match >= 0) lane.other[f - 1] = other.id[other.start[f - 1] + match];
          }
        }
      }
    }
    // Ground truth never scored (distractors, rows not considered) has no lane.
    const shown = lanes.filter((l) => (l.side === 'gt' && l.scored > 0) || l.falsePositives > 0);
    const order = (a, b) => (a.side === b.side ? 0 : a.side === 'gt' ? -1 : 1) ||
      a.first - b.first || a.id - b.id;
    shown.sort(order);
    const rows = new Map();
    shown.forEach((lane, k) => rows.set(laneKey(lane.side, lane.cls, lane.id), k));
    return {lanes: shown, rows: rows};
  }

  function laneColour(lane, f) {
    const state = lane.state[f];
    if (state < 0) return null;
    if (state === 0) return COLOUR.leftOut;
    if (state === 3) return lane.side === 'gt' ? COLOUR.missed : COLOUR.falsePositive;
    return idColour(lane.side === 'gt' ? lane.other[f] : lane.id);
  }

  function laneY(row) {
    return AXIS_HEIGHT + row * (LANE_HEIGHT + LANE_GAP);
  }

  function frameX(frame) {
    return LABEL_WIDTH + (frame - 1) * view.pixelsPerFrame;
  }

  function drawLane(ctx, lane, y, frames) {
    let runStart = 0;
    let runColour = laneColour(lane, 0);
    for (let f = 1; f <= frames; ++f) {
      const colour = f < frames ? laneColour(lane, f) : undefined;
      if (colour === runColour) continue;
      if (runColour) {
        ctx.fillStyle = runColour;
        ctx.fillRect(frameX(runStart + 1), y, Math.max(1, (f - runStart) * view.pixelsPerFrame),
          LANE_HEIGHT);
      }
      runStart = f;
      runColour = colour;
    }
  }

  function drawEventMarks(ctx, m, layout) {
    for (const e of m.events) {
      if (e.kind !== 'switch' && e.kind !== 'fragmentation') continue;
      const row = layout.rows.get(laneKey('gt', e.cls, e.gtId));
      if (row === undefined) continue;
      const y = laneY(row);
      if (e.kind === 'switch') {
        const x = frameX(e.frame) + view.pixelsPerFrame / 2;
        ctx.fillStyle = COLOUR.switchMark;
        ctx.beginPath();
        ctx.moveTo(x - 4, y - 1);
        ctx.lineTo(x + 4, y - 1);
        ctx.lineTo(x, y + 6);
        ctx.closePath();
        ctx.fill();
      } else {
        ctx.fillStyle = COLOUR.gap;
        ctx.fillRect(frameX(e.frame), y + LANE_HEIGHT - 3,
          Math.max(2, (e.last - e.frame + 1) * view.pixelsPerFrame), 3);
      }
    }
  }

  function drawAxis(ctx, frames, width) {
    ctx.fillStyle = '#5f6b75';
    ctx.font = '10px system-ui, "DejaVu Sans", sans-serif';
    const step = [1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 50000]
      .find((s) => s * view.pixelsPerFrame >= 60) || 100000;
    for (let f = step; f <= frames; f += step) {
      const x = frameX(f);
      if (x > width - 20) break;
      ctx.fillRect(x, AXIS_HEIGHT - 5, 1, 4);
      ctx.fillText(String(f), x + 2, AXIS_HEIGHT - 7);
    }
  }

  function drawTimeline() {
    const m = view.model;
    if (!m.lanes) m.lanes = buildLanes(m);
    const layout = m.lanes;
    const canvas = $('timeline');
    const available = Math.max(300, $('timeline-wrap').clientWidth - LABEL_WIDTH - 12);
    view.pixelsPerFrame = view.zoom > 0 ? view.zoom : available / Math.max(1, m.frames);
    view.pixelsPerFrame = Math.min(view.pixelsPerFrame, (MAX_CANVAS_WIDTH - LABEL_WIDTH) / m.frames);
    const width = Math.ceil(LABEL_WIDTH + m.frames * view.pixelsPerFrame + 8);
    const height = laneY(layout.lanes.length) + 4;
    canvas.width = width;
    canvas.height = height;
    const ctx = canvas.getContext('2d');
    ctx.fillStyle = '#ffffff';
    ctx.fillRect(0, 0, width, height);
    drawAxis(ctx, m.frames, width);
    ctx.font = '10px system-ui, "DejaVu Sans", sans-serif';
    layout.lanes.forEach((lane, row) => {
      const y = laneY(row);
      ctx.fillStyle = row % 2 ? '#fafbfc' : '#f1f3f5';
      ctx.fillRect(LABEL_WIDTH, y, width - LABEL_WIDTH, LANE_HEIGHT);
      ctx.fillStyle = lane.side === 'gt' ? '#1d2327' : COLOUR.falsePositive;
      ctx.fillText(lane.label, 4, y + LANE_HEIGHT - 2, LABEL_WIDTH - 8);
      drawLane(ctx, lane, y, m.frames);
    });
    drawEventMarks(ctx, m, layout);
    $('cursor').style.height = height + 'px';
    placeCursor();
  }

  function placeCursor() {
    const m = view.model;
    if (!m || !m.lanes) return;
    const cursor = $('cursor');
    const x = frameX(view.frame) + view.pixelsPerFrame / 2;
    cursor.style.left = Math.floor(x) + 'px';
    cursor.style.width = Math.max(1, Math.floor(view.pixelsPerFrame)) + 'px';
    const wrap = $('timeline-wrap');
    if (x < wrap.scrollLeft + LABEL_WIDTH || x > wrap.scrollLeft + wrap.clientWidth - 20) {
      wrap.scrollLeft = Math.max(0, x - wrap.clientWidth / 2);
    }
  }

  // A click on a lane selects the event under it, or goes to the frame.
  function timelineClick(event) {
    const m = view.model;
    const rect = $('timeline').getBoundingClientRect();
    const x = event.clientX - rect.left;
    const y = event.clientY - rect.top;
    if (x < LABEL_WIDTH) return;
    const frame = Math.min(m.frames, Math.max(1,
      Math.floor((x - LABEL_WIDTH) / view.pixelsPerFrame) + 1));
    const row = Math.floor((y - AXIS_HEIGHT) / (LANE_HEIGHT + LANE_GAP));
    const lane = m.lanes.lanes[row];
    if (lane) {
      const slack = Math.ceil(4 / view.pixelsPerFrame);
      const hit = m.events.findIndex((e) => e.cls === lane.cls &&
        (lane.side === 'gt' ? e.gtId === lane.id && e.kind !== 'false positive'
          : e.kind === 'false positive' && e.trackerId === lane.id) &&
        frame >= e.frame - (e.kind === 'switch' ? slack : 0) &&
        frame <= e.last + (e.kind === 'switch' ? slack : 0));
      if (hit >= 0) {
        selectEvent(hit);
        return;
      }
    }
    goTo(frame);
  }

  // ---- moving through the sequence ----

  function goTo(frame, keepEvent) {
    const m = view.model;
    view.frame = Math.min(m.frames, Math.max(1, Math.round(frame)));
    if (!keepEvent && view.eventIndex >= 0) {
      const e = m.events[view.eventIndex];
      if (view.frame < e.frame || view.frame > e.last) {
        view.eventIndex = -1;
        showDetail(null);
        markCurrentEvent();
      }
    }
    drawFrame();
  }

  function setPlaying(playing) {
    view.playing = playing;
    $('play').textContent = playing ? 'pause' : 'play';
    clearTimeout(view.timer);
    if (playing) tick();
  }

  function tick() {
    if (!view.playing) return;
    if (view.frame >= view.model.frames) {
      setPlaying(false);
      return;
    }
    goTo(view.frame + 1);
    view.timer = setTimeout(tick, 1000 / Number($('speed').value));
  }

  function openSequence(index) {
    setPlaying(false);
    const m = model(index);
    view.model = m;
    view.eventIndex = -1;
    $('sequence-name').textContent = m.name;
    $('images-note').textContent = m.imagesNote;
    const slider = $('slider');
    slider.max = String(m.frames);
    fillTrackChoice(m);
    drawEventList();
    drawIdentityList(m);
    showDetail(null);
    view.frame = 1;
    drawTimeline();
    drawFrame();
  }

  function onKey(event) {
    const target = event.target;
    if (target && (target.tagName === 'SELECT' || (target.tagName === 'INPUT' &&
        target.type !== 'range'))) return;
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    const step = event.shiftKey ? 10 : 1;
    const actions = {
      ' ': () => setPlaying(!view.playing),
      'ArrowRight': () => goTo(view.frame + step),
      'ArrowLeft': () => goTo(view.frame - step),
      'Home': () => goTo(1),
      'End': () => goTo(view.model.frames),
      'n': () => stepEvent(1),
      'p': () => stepEvent(-1),
    };
    const action = actions[event.key];
    if (!action || !view.model) return;
    event.preventDefault();
    action();
  }

  // Buttons give the keys back to the page once clicked.
  function button(id, action) {
    $(id).addEventListener('click', (event) => {
      action();
      event.currentTarget.blur();
    });
  }

  function wire() {
    button('play', () => setPlaying(!view.playing));
    button('step-back', () => goTo(view.frame - 1));
    button('step-forward', () => goTo(view.frame + 1));
    button('next-event', () => stepEvent(1));
    button('prev-event', () => stepEvent(-1));
    $('slider').addEventListener('input', () => goTo(Number($('slider').value)));
    $('event-kind').addEventListener('change', drawEventList);
    $('event-track').addEventListener('change', drawEventList);
    $('zoom').addEventListener('change', () => {
      view.zoom = Number($('zoom').value);
      drawTimeline();
    });
    $('timeline').addEventListener('click', timelineClick);
    $('event-scroll').addEventListener('scroll', drawEventRows);
    $('event-list').addEventListener('click', (event) => {
      const row = event.target.closest('tr[data-index]');
      if (row) selectEvent(Number(row.dataset.index));
    });
    document.addEventListener('keydown', onKey);
    window.addEventListener('resize', () => {
      if (view.model && view.zoom === 0) drawTimeline();
    });
  }

  function start() {
    $('title').textContent = data.title;
    const sequences = evalDoc.sequences.length;
    $('subtitle').textContent = sequences + (sequences === 1 ? ' sequence' : ' sequences') +
      (evalDoc.library ? ', ' + evalDoc.library.version : '') + ', written by ' + evalDoc.tool;
    const body = drawMetricsTable();
    const tableDrawn = performance.now();
    wire();
    if (data.sequences.length > 0) {
      openSequence(0);
      const first = body.querySelector('tr');
      if (first) selectRow(first, 0, evalDoc.sequences[0].classes[0]);
    }
    window.veduzReport = {
      timings: {table: tableDrawn, firstFrame: performance.now()},
      goTo: (frame) => goTo(frame),
    };
    document.documentElement.dataset.ready = 'true';
  }

  start();
})();
