// tarsel2_map.js: the grouping driver's own offline map script. The driver's
// result pages call a small part of a web-map programming interface:
// google.maps.Map, google.maps.LatLng, google.maps.Marker (position, icon,
// map) and google.maps.MapTypeId.SATELLITE. This script provides exactly
// that part, with no map tiles and no network: the map is a plain canvas
// whose view is fitted to the markers once the page has placed them, and
// each marker is a dot at its position in the colour its icon file names
// ("images/blue.png" is blue, "images/bullet-red.png" a smaller red bullet).
// Positions in degrees (longitudes from -180 to 180, latitudes from -90 to
// 90) are drawn in the Web Mercator projection with a grid of meridians and
// parallels; when any position lies outside those ranges the coordinates are
// no degrees (metres, a grid of the study area), and all the markers are
// drawn on a plain x/y grid, x to the right and y upwards. A legend lists
// each icon with the number of markers drawn with it, and how many markers
// the view shows.
(function () {
  'use strict';

  var TILE = 256; // pixels of the whole world at zoom 0
  var MAX_SINE = 0.9999; // the projection stops short of the poles

  // The colours of the icon files the pages use; any other icon is white.
  var ICON_COLOURS = {
    'blue': '#1f5fd6', 'green': '#1e9e3a', 'grey': '#8c8c8c', 'orange': '#f08c00',
    'pink': '#f06ea9', 'purple': '#8a3ab9', 'red': '#d62828', 'yellow': '#f2d600',
    'azure': '#c8f0ff', 'chartreuse': '#7fff00', 'black': '#111111'
  };

  function iconName(icon) {
    var text = String(icon || '');
    var slash = text.lastIndexOf('/');
    return slash >= 0 ? text.substring(slash + 1) : text;
  }

  // The colour and size of a marker drawn with the icon.
  function iconStyle(icon) {
    var stem = iconName(icon).replace(/\.[A-Za-z]+$/, '');
    var bullet = stem.indexOf('bullet-') === 0;
    var colour = bullet ? stem.substring('bullet-'.length) : stem;
    return {
      colour: ICON_COLOURS.hasOwnProperty(colour) ? ICON_COLOURS[colour] : '#ffffff',
      size: bullet ? 9 : 14,
      bullet: bullet
    };
  }

  function LatLng(lat, lng) {
    this.lat_ = Number(lat);
    this.lng_ = Number(lng);
  }
  LatLng.prototype.lat = function () { return this.lat_; };
  LatLng.prototype.lng = function () { return this.lng_; };
  LatLng.prototype.toString = function () { return '(' + this.lat_ + ', ' + this.lng_ + ')'; };

  var MAX_LONGITUDE = 180;
  var MAX_LATITUDE = 90;
  var MARGIN = 40; // pixels kept free around the markers
  var MAX_SCALE = Math.pow(2, 22); // the closest view of markers almost at one place
  var GRID_LINES = 8; // about as many grid lines across the view

  function inDegrees(latLng) {
    return Math.abs(latLng.lng()) <= MAX_LONGITUDE && Math.abs(latLng.lat()) <= MAX_LATITUDE;
  }

  // World coordinates of a position: Web Mercator pixels at zoom 0 for
  // degrees, the coordinates themselves (y upwards) on a plain grid.
  function toWorld(latLng, degrees) {
    if (!degrees) return {x: latLng.lng(), y: -latLng.lat()};
    var sine = Math.sin(latLng.lat() * Math.PI / 180);
    sine = Math.max(-MAX_SINE, Math.min(MAX_SINE, sine));
    return {
      x: (latLng.lng() + 180) / 360 * TILE,
      y: (0.5 - Math.log((1 + sine) / (1 - sine)) / (4 * Math.PI)) * TILE
    };
  }

  // The latitude of a Web Mercator world y (the inverse of toWorld).
  function latitudeOf(worldY) {
    return Math.asin(Math.tanh((0.5 - worldY / TILE) * 2 * Math.PI)) * 180 / Math.PI;
  }

  // A round step (1, 2 or 5 times a power of ten) for grid lines over a span.
  function gridStep(span) {
    var raw = span / GRID_LINES;
    if (!(raw > 0) || !isFinite(raw)) return 1;
    var power = Math.pow(10, Math.floor(Math.log(raw) / Math.LN10));
    var ratio = raw / power;
    return power * (ratio < 2 ? 1 : ratio < 5 ? 2 : 5);
  }

  function element(tag, style, parent) {
    var el = document.createElement(tag);
    for (var name in style) {
      if (style.hasOwnProperty(name)) el.style[name] = style[name];
    }
    if (parent) parent.appendChild(el);
    return el;
  }

  function Map(container, options) {
    options = options || {};
    this.container_ = container;
    this.center_ = options.center || new LatLng(0, 0);
    this.zoom_ = typeof options.zoom === 'number' ? options.zoom : 3;
    this.markers_ = [];
    this.dots_ = [];
    this.redrawPending_ = false;
    container.innerHTML = '';
    container.style.position = 'relative';
    container.style.overflow = 'hidden';
    container.style.background = '#17324d';
    this.canvas_ = element('canvas', {position: 'absolute', left: '0', top: '0'}, container);
    this.layer_ = element('div', {position: 'absolute', left: '0', top: '0', right: '0', bottom: '0'},
                          container);
    this.legend_ = element('div', {
      position: 'absolute', left: '8px', top: '8px', padding: '6px 10px',
      background: 'rgba(255,255,255,0.9)', font: '13px sans-serif', color: '#111',
      borderRadius: '4px', zIndex: '2'
    }, container);
    this.legend_.setAttribute('aria-label', 'Map legend');
    var map = this;
    window.addEventListener('resize', function () { map.redraw_(); });
    this.redraw_();
  }

  // The view: degrees or a plain grid, and the centre and scale that show
  // every marker with a margin (the page's centre and zoom while there is
  // no marker, or all markers stand at one place).
  Map.prototype.fitView_ = function () {
    var degrees = true;
    for (var i = 0; i < this.markers_.length; i++) {
      if (!inDegrees(this.markers_[i].position_)) degrees = false;
    }
    var width = Math.max(this.container_.clientWidth - 2 * MARGIN, 1);
    var height = Math.max(this.container_.clientHeight - 2 * MARGIN, 1);
    var view = {degrees: degrees, center: toWorld(this.center_, degrees),
                scale: degrees ? Math.pow(2, this.zoom_) : 1};
    if (this.markers_.length === 0) return view;
    var low = null, high = null;
    for (var k = 0; k < this.markers_.length; k++) {
      var p = toWorld(this.markers_[k].position_, degrees);
      if (!low) {
        low = {x: p.x, y: p.y};
        high = {x: p.x, y: p.y};
      }
      low.x = Math.min(low.x, p.x); low.y = Math.min(low.y, p.y);
      high.x = Math.max(high.x, p.x); high.y = Math.max(high.y, p.y);
    }
    view.center = {x: (low.x + high.x) / 2, y: (low.y + high.y) / 2};
    var spanX = high.x - low.x, spanY = high.y - low.y;
    if (spanX > 0 || spanY > 0) {
      view.scale = Math.min(spanX > 0 ? width / spanX : MAX_SCALE,
                            spanY > 0 ? height / spanY : MAX_SCALE, MAX_SCALE);
    }
    return view;
  };

  // Screen pixels of a position: the centre of the view lies at the centre
  // of the container.
  Map.prototype.toScreen_ = function (latLng) {
    var p = toWorld(latLng, this.view_.degrees);
    return {
      x: (p.x - this.view_.center.x) * this.view_.scale + this.container_.clientWidth / 2,
      y: (p.y - this.view_.center.y) * this.view_.scale + this.container_.clientHeight / 2
    };
  };

  // The world point at a screen pixel.
  Map.prototype.toWorldAt_ = function (x, y) {
    return {
      x: (x - this.container_.clientWidth / 2) / this.view_.scale + this.view_.center.x,
      y: (y - this.container_.clientHeight / 2) / this.view_.scale + this.view_.center.y
    };
  };

  // Grid lines at round steps across the view: meridians and parallels in
  // degrees, or lines of equal x and y on a plain grid.
  Map.prototype.drawGrid_ = function () {
    var width = this.container_.clientWidth;
    var height = this.container_.clientHeight;
    this.canvas_.width = width;
    this.canvas_.height = height;
    var context = this.canvas_.getContext && this.canvas_.getContext('2d');
    if (!context) return;
    context.strokeStyle = 'rgba(255,255,255,0.18)';
    context.lineWidth = 1;
    var topLeft = this.toWorldAt_(0, 0);
    var bottomRight = this.toWorldAt_(width, height);
    var degrees = this.view_.degrees;
    var xLow = degrees ? topLeft.x / TILE * 360 - 180 : topLeft.x;
    var xHigh = degrees ? bottomRight.x / TILE * 360 - 180 : bottomRight.x;
    var yLow = degrees ? latitudeOf(bottomRight.y) : -bottomRight.y;
    var yHigh = degrees ? latitudeOf(topLeft.y) : -topLeft.y;
    if (degrees) {
      xLow = Math.max(xLow, -MAX_LONGITUDE); xHigh = Math.min(xHigh, MAX_LONGITUDE);
      yLow = Math.max(yLow, -85); yHigh = Math.min(yHigh, 85);
    }
    var step = gridStep(Math.max(xHigh - xLow, yHigh - yLow));
    var most = 20 * GRID_LINES; // never more lines, whatever the numbers
    for (var gx = Math.ceil(xLow / step) * step, nx = 0; gx <= xHigh && nx < most; gx += step, nx++) {
      var sx = this.toScreen_(new LatLng(0, gx)).x;
      context.beginPath();
      context.moveTo(sx, 0);
      context.lineTo(sx, height);
      context.stroke();
    }
    for (var gy = Math.ceil(yLow / step) * step, ny = 0; gy <= yHigh && ny < most; gy += step, ny++) {
      var sy = this.toScreen_(new LatLng(gy, degrees ? 0 : xLow)).y;
      context.beginPath();
      context.moveTo(0, sy);
      context.lineTo(width, sy);
      context.stroke();
    }
  };

  // Fits the view to the markers and draws the grid, the markers and the
  // legend again.
  Map.prototype.redraw_ = function () {
    this.view_ = this.fitView_();
    this.drawGrid_();
    for (var i = 0; i < this.dots_.length; i++) {
      var style = iconStyle(this.markers_[i].icon_);
      var at = this.toScreen_(this.markers_[i].position_);
      this.dots_[i].style.left = (at.x - style.size / 2) + 'px';
      this.dots_[i].style.top = (at.y - style.size / 2) + 'px';
    }
    this.drawLegend_();
  };

  Map.prototype.addMarker_ = function (marker) {
    this.markers_.push(marker);
    var style = iconStyle(marker.icon_);
    var dot = element('div', {
      position: 'absolute',
      width: style.size + 'px',
      height: style.size + 'px',
      borderRadius: '50%',
      background: style.colour,
      border: style.bullet ? '1px solid #000' : '2px solid #fff',
      boxSizing: 'border-box'
    }, this.layer_);
    dot.title = iconName(marker.icon_) + ' ' + marker.position_.toString();
    this.dots_.push(dot);
    // The view is fitted once the page has placed its markers.
    if (!this.redrawPending_) {
      this.redrawPending_ = true;
      var map = this;
      setTimeout(function () {
        map.redrawPending_ = false;
        map.redraw_();
      }, 0);
    }
  };

  // The markers whose centre lies inside the map's container, as drawn.
  Map.prototype.markersInView_ = function () {
    var box = this.container_.getBoundingClientRect();
    var shown = 0;
    for (var i = 0; i < this.dots_.length; i++) {
      var r = this.dots_[i].getBoundingClientRect();
      var x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
      if (x >= box.left && x <= box.right && y >= box.top && y <= box.bottom) shown++;
    }
    return shown;
  };

  // One line per icon, in the order of first use, with its marker count;
  // then how many markers the view shows, and how the coordinates are read.
  Map.prototype.drawLegend_ = function () {
    var counts = {};
    var order = [];
    for (var i = 0; i < this.markers_.length; i++) {
      var name = iconName(this.markers_[i].icon_) || '(no icon)';
      if (!counts.hasOwnProperty(name)) {
        counts[name] = 0;
        order.push(name);
      }
      counts[name]++;
    }
    this.legend_.innerHTML = '';
    var total = this.markers_.length;
    element('div', {fontWeight: 'bold'}, this.legend_).textContent =
        'Offline map: ' + total + (total === 1 ? ' marker' : ' markers');
    for (var k = 0; k < order.length; k++) {
      var row = element('div', {}, this.legend_);
      var style = iconStyle(order[k]);
      element('span', {
        display: 'inline-block', width: '10px', height: '10px', marginRight: '6px',
        borderRadius: '50%', background: style.colour, border: '1px solid #555'
      }, row);
      row.appendChild(document.createTextNode(
          order[k] + ': ' + counts[order[k]] + (counts[order[k]] === 1 ? ' marker' : ' markers')));
    }
    if (total > 0) {
      element('div', {marginTop: '4px'}, this.legend_).textContent =
          'In view: ' + this.markersInView_() + ' of ' + total;
    }
    if (!this.view_.degrees) {
      element('div', {}, this.legend_).textContent =
          'Coordinates are not degrees: plain x/y grid';
    }
  };

  // A marker is drawn on the map it is given when it is made.
  function Marker(options) {
    options = options || {};
    this.position_ = options.position || new LatLng(0, 0);
    this.icon_ = options.icon;
    if (options.map) options.map.addMarker_(this);
  }

  var MapTypeId = {SATELLITE: 'satellite'};

  window.google = window.google || {};
  window.google.maps = {Map: Map, LatLng: LatLng, Marker: Marker, MapTypeId: MapTypeId};
})();
