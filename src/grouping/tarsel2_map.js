// tarsel2_map.js: the grouping driver's own offline map script. The driver's
// result pages call a small part of a web-map programming interface:
// google.maps.Map, google.maps.LatLng, google.maps.Marker (position, icon,
// map) and google.maps.MapTypeId.SATELLITE. This script provides exactly
// that part, with no map tiles and no network: the map is a plain canvas in
// the Web Mercator projection at the page's centre and zoom, with a grid of
// meridians and parallels, and each marker is a dot at its longitude and
// latitude in the colour its icon file names ("images/blue.png" is blue,
// "images/bullet-red.png" a smaller red bullet). A legend lists each icon
// with the number of markers drawn with it.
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

  // World pixel coordinates of a position at a zoom level.
  function project(latLng, zoom) {
    var scale = TILE * Math.pow(2, zoom);
    var sine = Math.sin(latLng.lat() * Math.PI / 180);
    sine = Math.max(-MAX_SINE, Math.min(MAX_SINE, sine));
    return {
      x: (latLng.lng() + 180) / 360 * scale,
      y: (0.5 - Math.log((1 + sine) / (1 - sine)) / (4 * Math.PI)) * scale
    };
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
    this.legendPending_ = false;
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
    this.drawGrid_();
    this.drawLegend_();
  }

  // Screen pixels of a position: the centre of the map lies at the centre
  // of its container.
  Map.prototype.toScreen_ = function (latLng) {
    var p = project(latLng, this.zoom_);
    var c = project(this.center_, this.zoom_);
    return {
      x: p.x - c.x + this.container_.clientWidth / 2,
      y: p.y - c.y + this.container_.clientHeight / 2
    };
  };

  // Meridians and parallels every 10 degrees.
  Map.prototype.drawGrid_ = function () {
    var width = this.container_.clientWidth;
    var height = this.container_.clientHeight;
    this.canvas_.width = width;
    this.canvas_.height = height;
    var context = this.canvas_.getContext && this.canvas_.getContext('2d');
    if (!context) return;
    context.strokeStyle = 'rgba(255,255,255,0.18)';
    context.lineWidth = 1;
    for (var lng = -180; lng <= 180; lng += 10) {
      var x = this.toScreen_(new LatLng(0, lng)).x;
      context.beginPath();
      context.moveTo(x, 0);
      context.lineTo(x, height);
      context.stroke();
    }
    for (var lat = -80; lat <= 80; lat += 10) {
      var y = this.toScreen_(new LatLng(lat, 0)).y;
      context.beginPath();
      context.moveTo(0, y);
      context.lineTo(width, y);
      context.stroke();
    }
  };

  Map.prototype.addMarker_ = function (marker) {
    this.markers_.push(marker);
    var style = iconStyle(marker.icon_);
    var at = this.toScreen_(marker.position_);
    var dot = element('div', {
      position: 'absolute',
      left: (at.x - style.size / 2) + 'px',
      top: (at.y - style.size / 2) + 'px',
      width: style.size + 'px',
      height: style.size + 'px',
      borderRadius: '50%',
      background: style.colour,
      border: style.bullet ? '1px solid #000' : '2px solid #fff',
      boxSizing: 'border-box'
    }, this.layer_);
    dot.title = iconName(marker.icon_) + ' ' + marker.position_.toString();
    // The legend is drawn once the page has placed its markers.
    if (!this.legendPending_) {
      this.legendPending_ = true;
      var map = this;
      setTimeout(function () {
        map.legendPending_ = false;
        map.drawLegend_();
      }, 0);
    }
  };

  // One line per icon, in the order of first use, with its marker count.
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
