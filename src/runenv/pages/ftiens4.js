// Tree menu of the result browser.
//
// The tree-menu data file of a result document (<stem>.js) describes the
// tree with the calls below and sets a few switches; the tree page loads this
// script first, then the data file, then calls initializeDocument() in its
// body, which draws the tree there.
//
//   foldersTree = gFld(name, link)          the root folder
//   auxN = insFld(parent, gFld(name, link)) a folder under a parent folder
//   insDoc(parent, gLnk(target, name, link)) a document under a folder
//
// Names are HTML (the data file escapes plain names); links are relative to
// the tree page. A folder opens and closes on a click of its sign, and on a
// click of its name when it has no link; a folder name with a link loads the
// link and opens the folder. Target "R" loads a link into the result frame
// ("basefrm"), "B" into a new window, "T" into the whole window and "S" into
// the tree frame itself.
//
// Switches read from the data file: STARTALLOPEN (1: every folder starts
// open, else only the root), USETEXTLINKS (0: folder names only open and
// close), WRAPTEXT (0: names stay on one line), HIGHLIGHT (1: the last
// entry clicked is marked). ICONPATH and PRESERVESTATE are accepted and not
// used: the tree draws no pictures and keeps no state between visits.

var USETEXTLINKS = 1;
var STARTALLOPEN = 0;
var WRAPTEXT = 1;
var PRESERVESTATE = 0;
var HIGHLIGHT = 1;
var ICONPATH = '';
var foldersTree = null;

var treeSelectedLabel = null;

function TreeEntry(isFolder, name, link, target) {
  this.isFolder = isFolder;
  this.name = name;
  this.link = link;
  this.target = target;
  this.children = [];
  this.isOpen = false;
  this.sign = null;
  this.childBox = null;
}

function treeTarget(code) {
  switch (String(code).toUpperCase()) {
    case 'B': return '_blank';
    case 'T': return '_top';
    case 'S': return '_self';
    default: return 'basefrm';
  }
}

function gFld(name, link) {
  return new TreeEntry(true, String(name), link ? String(link) : '', 'basefrm');
}

function gLnk(target, name, link) {
  return new TreeEntry(false, String(name), link ? String(link) : '', treeTarget(target));
}

function insFld(parent, folder) {
  parent.children.push(folder);
  return folder;
}

function insDoc(parent, doc) {
  parent.children.push(doc);
  return doc;
}

// The plain text of an HTML name, for labels read out by assistive tools.
function treePlainName(entry) {
  var box = document.createElement('span');
  box.innerHTML = entry.name;
  return box.textContent;
}

function treeSetOpen(folder, open) {
  folder.isOpen = open;
  folder.childBox.style.display = open ? 'block' : 'none';
  folder.sign.textContent = open ? '[-]' : '[+]';
  folder.sign.setAttribute('aria-label',
      (open ? 'Close folder: ' : 'Open folder: ') + treePlainName(folder));
  folder.sign.setAttribute('aria-expanded', open ? 'true' : 'false');
}

function treeMark(label) {
  if (HIGHLIGHT != 1) return;
  if (treeSelectedLabel) treeSelectedLabel.style.backgroundColor = '';
  label.style.backgroundColor = '#d8e4f0';
  treeSelectedLabel = label;
}

function treeRow(depth) {
  var row = document.createElement('div');
  row.className = 'treeEntry';
  row.style.paddingLeft = (depth * 14) + 'px';
  row.style.whiteSpace = WRAPTEXT == 1 ? 'normal' : 'nowrap';
  row.style.fontSize = '8pt';
  row.style.fontFamily = 'verdana,helvetica,sans-serif';
  return row;
}

function treeLabel(entry) {
  var label = document.createElement('a');
  label.className = entry.isFolder ? 'treeFolder' : 'treeDoc';
  label.innerHTML = entry.name;
  label.style.textDecoration = 'none';
  label.style.color = 'black';
  if (entry.link !== '' && (!entry.isFolder || USETEXTLINKS == 1)) {
    label.href = entry.link;
    label.target = entry.target;
  } else {
    label.href = '#';
  }
  return label;
}

function treeDraw(entry, depth, box) {
  var row = treeRow(depth);
  box.appendChild(row);
  var label = treeLabel(entry);
  if (!entry.isFolder) {
    label.onclick = function () {
      treeMark(label);
      return entry.link !== '';
    };
    row.appendChild(label);
    return;
  }
  var sign = document.createElement('a');
  sign.className = 'treeSign';
  sign.href = '#';
  sign.setAttribute('role', 'button');
  sign.style.textDecoration = 'none';
  sign.style.color = 'black';
  sign.style.fontFamily = 'monospace';
  sign.style.marginRight = '4px';
  sign.onclick = function () {
    treeSetOpen(entry, !entry.isOpen);
    return false;
  };
  label.onclick = function () {
    treeMark(label);
    if (label.getAttribute('href') === '#') {
      treeSetOpen(entry, !entry.isOpen);
      return false;
    }
    treeSetOpen(entry, true);
    return true;
  };
  row.appendChild(sign);
  row.appendChild(label);
  entry.sign = sign;
  entry.childBox = document.createElement('div');
  entry.childBox.className = 'treeChildren';
  box.appendChild(entry.childBox);
  for (var i = 0; i < entry.children.length; i++) {
    treeDraw(entry.children[i], depth + 1, entry.childBox);
  }
  treeSetOpen(entry, depth === 0 || STARTALLOPEN == 1);
}

function initializeDocument() {
  var box = document.createElement('div');
  box.id = 'resultTree';
  (document.body || document.documentElement).appendChild(box);
  if (!foldersTree) {
    box.textContent = 'The tree-menu data file of these results could not be read.';
    return;
  }
  treeDraw(foldersTree, 0, box);
}
