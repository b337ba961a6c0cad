// Browser detection for the result browser's tree page: a few facts about
// the browser that shows the results, read from its user-agent text and from
// the features it offers. The tree menu needs only the DOM functions of any
// current browser; the facts are there for pages that want to adapt.

var uaText = (typeof navigator !== 'undefined' && navigator.userAgent) ? navigator.userAgent : '';
var uaIsEdge = /Edg(e|A|iOS)?\//.test(uaText);
var uaIsChromium = !uaIsEdge && /(Chrome|Chromium|CriOS)\//.test(uaText);
var uaIsFirefox = /(Firefox|FxiOS)\//.test(uaText);
var uaIsSafari = !uaIsChromium && !uaIsEdge && /Safari\//.test(uaText);
var uaIsIE = /(MSIE |Trident\/)/.test(uaText);
// True when the browser can build the tree menu.
var uaSupportsDom = typeof document !== 'undefined' && !!document.getElementById &&
    !!document.createElement;
