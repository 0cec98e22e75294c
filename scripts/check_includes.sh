#!/usr/bin/env bash
# Holds every include between the folders of src/ to the map in README.md ("Finding your way in
# the code"), so the map stays true: a source or header may include from its own folder and from
# the folders written between backticks in the third column of its row, nothing else. A folder
# belongs to the row that names it or, failing that, to the row of the nearest folder above it
# (src/platform/report/ is platform/'s); a row may name several folders (`src/registers/incoming/`,
# `outgoing/`, `drawing/`), and every folder between backticks in its third column, words around
# them or not, is allowed to each of them. Files directly in src/ (main.cpp) belong to no row; a
# folder of src/ that no row covers is reported, and so is a row whose folder holds no source.
# The map itself may not let folders include one another in a loop (config/ allowing query/,
# query/ the registers and a register config/ again), so that a row cannot grow one back: the
# folders of src/ count as one each with all below them (registers/common/ and the three
# registers are registers/), and a loop between them is reported, named. An include is held to the
# map by every place it may lead, however it is written: <core/x.h> as "core/x.h", a quoted
# "../core/x.h" from the folder of the source that includes it, "platform/../core/x.h" as
# "core/x.h"; a quoted one with a "." or ".." in it both from src/ and from the includer's folder,
# as the compiler looks there first ("report/../../core/x.h" in src/platform/ is "core/x.h").
# A row's second column may also set the pieces of its folder in order, from the bottom up: names
# between backticks joined by " → ", those that stand side by side by ", " (`A` → `B`, `C` → `D`,
# a name with or without ".h"). The header and source of a piece, directly in that folder, then
# include only the pieces before it: not one beside it or after it, nor, of course, its own rung
# in another name; a piece the order names that has no header there is reported.
# A header counts with all it includes in turn: an include is held to the map and to the order
# by every file it leads to through the headers on the way, and a breach found so names that
# chain. The way stops at a file held to the same rule (one of the includer's own row, or a
# piece of the order), since its own includes are judged where they stand.
#   bash scripts/check_includes.sh [source tree]    (the tree holding README.md and src/;
#                                                    this script's own by default)
set -euo pipefail
usage="usage: bash scripts/check_includes.sh [source tree]"
if [ $# -gt 1 ]; then
  echo "$usage" >&2
  exit 2
fi
root=${1:-$(dirname "$0")/..}
if [ ! -d "$root" ]; then
  echo "no folder $root; $usage" >&2
  exit 2
fi
root=$(cd "$root" && pwd)
if [ ! -f "$root/README.md" ] || [ ! -d "$root/src" ]; then
  echo "no README.md and src/ in $root" >&2
  exit 2
fi
cd "$root"

# The map, one line a folder: "<folder>/<TAB><allowed folder>/ …"; and one line an order of
# pieces: "=<folder>/<TAB><names of the lowest rung, a space between them><TAB><the next> …".
map=$(awk '
  /^## / { inside = ($0 ~ /^## Finding your way in the code/) }
  !inside || !/^\| *`src\// { next }
  {
    n = split($0, cell, "|")
    folders = cell[2]; allowed = cell[n - 1]
    # The first run of names between backticks joined by " → " or ", " that holds a " → ".
    what = cell[3]; order = ""
    while (match(what, /`[A-Za-z0-9_.]+`(( → |, )`[A-Za-z0-9_.]+`)+/)) {
      run = substr(what, RSTART, RLENGTH)
      what = substr(what, RSTART + RLENGTH)
      if (index(run, " → ")) { order = run; break }
    }
    gsub(/`/, "", order); gsub(/ → /, "\t", order); gsub(/, /, " ", order)
    first = ""
    common = ticked(allowed)
    parent = ""
    while (match(folders, /`[^`]*`/)) {
      f = substr(folders, RSTART + 1, RLENGTH - 2)
      folders = substr(folders, RSTART + RLENGTH)
      if (f ~ /^src\//) {
        f = substr(f, 5)
        parent = f; sub(/[^\/]+\/$/, "", parent)
      } else {
        f = parent f
      }
      print f "\t" common
      if (first == "") first = f
    }
    if (order != "") print "=" first "\t" order
  }
  # The folders between backticks in a text, each followed by a space.
  function ticked(text,   out, t) {
    out = ""
    while (match(text, /`[^`]*\/`/)) {
      t = substr(text, RSTART + 1, RLENGTH - 2)
      text = substr(text, RSTART + RLENGTH)
      out = out t " "
    }
    return out
  }
' README.md)
[ -n "$map" ] || { echo "no folder map (\"Finding your way in the code\") in $root/README.md" >&2; exit 2; }

# The loops of the map, one a line: "src/<a>/ → src/<b>/ → … → src/<a>/", each folder of src/
# standing with all below it. A walk goes depth first from the rows in their order; each folder
# allowed that leads back to one on the walk's way closes a loop, told with the way round. Every
# loop holds such a step, so a map with none told has no loop.
loops=$(printf '%s\n' "$map" | awk -F'\t' '
  /^=/ { next }
  {
    from = top($1)
    known(from)
    n = split($2, allowed, " ")
    for (i = 1; i <= n; i++) {
      to = top(allowed[i])
      known(to)
      if (to == from || ((from, to) in edge)) continue
      edge[from, to] = 1
      out[from, ++outs[from]] = to
    }
  }
  END { for (k = 1; k <= count; k++) if (!state[nodes[k]]) visit(nodes[k]) }
  function top(f) { sub(/\/.*$/, "/", f); return f }
  function known(f) { if (!(f in seen)) { seen[f] = 1; nodes[++count] = f } }
  # state: 1 while on the way of the walk, 2 once all it allows is walked.
  function visit(u,   i, v, j, loop) {
    state[u] = 1
    way[++depth] = u
    for (i = 1; i <= outs[u]; i++) {
      v = out[u, i]
      if (state[v] == 1) {
        for (j = depth; way[j] != v; j--) continue
        loop = ""
        for (; j <= depth; j++) loop = loop "src/" way[j] " → "
        print loop "src/" v
      } else if (!state[v]) {
        visit(v)
      }
    }
    depth--
    state[u] = 2
  }
')

# The breaches, one a line; then, for each order of pieces, "%<what was checked>"; last
# "#<the number of includes between folders checked>".
report=$(
  {
    printf '%s\n' "$map"
    printf '%s\n' "--"
    # Every top folder of src/: with the map's, they tell an include of ours from one of a
    # library's headers.
    find src -mindepth 1 -maxdepth 1 -type d | sed 's|^src/||'
    printf '%s\n' "--"
    find src -mindepth 2 -type f \( -name '*.cpp' -o -name '*.h' \) | sort
    printf '%s\n' "--"
    # Every quoted include (one without a "/" may name a piece beside its includer) and every
    # other with a "/".
    grep -rn --include='*.cpp' --include='*.h' -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*("|<[^>]*/)' src |
      sort -t: -k1,1 -k2,2n || true
  } | awk -F'\t' '
    /^--$/ { part++; next }
    part == 0 && /^=/ {
      # An order of pieces: rank[<folder><name>] is the rung of the piece, counted from 1.
      f = substr($1, 2)
      ordered[f] = 1
      for (i = 2; i <= NF; i++) {
        m = split($i, names, " ")
        for (j = 1; j <= m; j++) {
          piece = names[j]; sub(/\.(h|cpp)$/, "", piece)
          rank[f piece] = i - 1
        }
      }
      next
    }
    part == 0 { folder[++rows] = $1; allows[$1] = $2; top = $1; sub(/\/.*$/, "/", top); tops[top] = 1; next }
    part == 1 { tops[$0 "/"] = 1; next }
    part == 2 {
      path = substr($0, 5)
      if (rowOf(path) == "" && !(dir(path) in told)) {
        told[dir(path)] = 1
        print "src/" dir(path) " is in no row of the map"
      }
      if (!seen_dir[dir(path)]++)
        for (r = 1; r <= rows; r++) if (index(dir(path), folder[r]) == 1) present[folder[r]] = 1
      if (path ~ /\.h$/) header[pieceOf(path)] = 1
      exists[path] = 1
      next
    }
    {
      # "src/<path>:<line>:#include "<written>" …" or "…#include <<written>> …"
      split($0, at, ":")
      path = substr(at[1], 5)
      directive = substr($0, length(at[1]) + length(at[2]) + 3)
      sub(/^[ \t]*#[ \t]*include[ \t]*/, "", directive)
      opener = substr(directive, 1, 1); closer = (opener == "<" ? ">" : "\"")
      written = substr(directive, 2); written = substr(written, 1, index(written, closer) - 1)
      # The places the include may lead, "x/../" and "./" taken out: from src/, unless it is a
      # quoted one that begins with "./" or "../"; and, for a quoted one, from the folder of the
      # source that includes it (for the map only when the path holds a "." or ".."; a plain one
      # stays in that folder). Only those in src/ count. They are judged once every include is
      # known, since a header counts with all it includes in turn.
      quoted = opener == "\""
      dotted = quoted && written ~ /(^|\/)\.\.?(\/|$)/
      places = 0
      k = ++includes
      incPath[k] = path; incLine[k] = at[2]; incText[k] = opener written closer; incWritten[k] = written
      if (!(quoted && written ~ /^\.\.?\//)) place(resolved("src/" written), 1)
      if (quoted) place(resolved("src/" dir(path) written), dotted)
      incPlaces[k] = places
      for (c = 1; c <= places; c++) {
        incSpot[k, c] = spot[c]; incMapped[k, c] = mapped[c]
        # What the file includes, for those that include it: each file of src/ it may lead to.
        if ((spot[c] in exists) && !((path, spot[c]) in linked)) {
          linked[path, spot[c]] = 1
          next_[path, ++nexts[path]] = spot[c]
        }
      }
    }
    END {
      for (k = 1; k <= includes; k++) judge(k)
      for (r = 1; r <= rows; r++)
        if (!(folder[r] in present)) print "the map names src/" folder[r] ", which holds no source"
      for (p in rank)
        if (!(p in header)) print "the order of src/" dir(p) " names " leaf(p) ", which has no header there"
      for (f in ordered)
        print "%" orderChecked[f] + 0 " includes between the pieces of src/" f " keep to their order."
      print "#" checked + 0
    }
    # Holds the include k to the map and to the order of pieces: first the places it names, then
    # every file those lead to through the headers they include; the first breach of each kind is
    # told, naming the chain of headers when the breach lies past the header included.
    function judge(k,   path, own, breach, counted, c, included, i, list, piece, other, s, r, key) {
      path = incPath[k]
      own = rowOf(path)
      breach = ""
      counted = 0
      list = allows[own]; sub(/ $/, "", list); gsub(/ /, ", ", list)
      list = "src/" own " may include " (list == "" ? "only its own folder" : list)
      for (c = 1; c <= incPlaces[k] && own != ""; c++) {
        if (!incMapped[k, c]) continue
        included = incSpot[k, c]
        if (!ours(included)) continue
        counted = 1
        if (!mayInclude(own, included) && breach == "")
          breach = lead(k) (incWritten[k] == included ? "" : " (src/" included ")") "; " list
      }
      checked += counted
      for (c = 1; c <= incPlaces[k] && own != "" && breach == ""; c++) {
        s = incSpot[k, c]
        if (!(s in exists)) continue
        key = explore(s, own, "")
        for (i = 2; i <= reachedCount[key] && breach == ""; i++) {
          r = reached[key, i]
          if (ours(r) && !mayInclude(own, r)) breach = lead(k) ", which leads to src/" r " (" chain(key, s, r) "); " list
        }
      }
      if (breach != "") print breach

      # Between the pieces of an order: only down.
      piece = pieceOf(path)
      if (!(piece in rank)) return
      for (c = 1; c <= incPlaces[k]; c++) {
        other = pieceOf(incSpot[k, c])
        if (!(other in rank) || other == piece || dir(incSpot[k, c]) != dir(path)) continue
        orderChecked[dir(path)]++
        if (rank[other] >= rank[piece]) {
          print lead(k) "; " leaf(other) placing(other, piece) leaf(piece) " in the order of src/" dir(path)
          return
        }
        break
      }
      for (c = 1; c <= incPlaces[k]; c++) {
        s = incSpot[k, c]
        if (!(s in exists)) continue
        key = explore(s, "", dir(path))
        for (i = 2; i <= reachedCount[key]; i++) {
          r = reached[key, i]; other = pieceOf(r)
          if (!(other in rank) || other == piece || dir(r) != dir(path) || rank[other] < rank[piece]) continue
          print lead(k) ", which leads to src/" r " (" chain(key, s, r) "); " leaf(other) placing(other, piece) \
                leaf(piece) " in the order of src/" dir(path)
          return
        }
      }
    }
    function lead(k) { return "src/" incPath[k] ":" incLine[k] ": includes " incText[k] }
    function placing(other, piece) { return rank[other] == rank[piece] ? " stands beside " : " stands above " }
    # Whether a path lies in one of our folders of src/ (a header of a library does not).
    function ours(p,   top) { top = p; sub(/\/.*$/, "/", top); return top in tops }
    # Whether a file of the row own may include the file p.
    function mayInclude(own, p,   n, a, allowed) {
      if (rowOf(p) == own) return 1
      n = split(allows[own], allowed, " ")
      for (a = 1; a <= n; a++) if (index(p, allowed[a]) == 1) return 1
      return 0
    }
    # Every file of src/ that the file h leads to through the includes of the headers on the way,
    # h first (reached[key, 1 … reachedCount[key]]), each with the file it was reached from
    # (cameFrom[key, file]), for the shortest chain; returns key. The way goes on through no file
    # held to the same rule, whose own includes are judged already: for the map, one of the row
    # stopRow; for an order, one of its pieces in the folder stopDir.
    function explore(h, stopRow, stopDir,   key, head, tail, cur, i, nx) {
      key = h SUBSEP stopRow SUBSEP stopDir
      if (key in reachedCount) return key
      delete queue
      head = 1; tail = 0
      queue[++tail] = h; reached[key, 1] = h; reachedCount[key] = 1; cameFrom[key, h] = ""
      while (head <= tail) {
        cur = queue[head++]
        if (stopRow != "" ? rowOf(cur) == stopRow : dir(cur) == stopDir && (pieceOf(cur) in rank)) continue
        for (i = 1; i <= nexts[cur]; i++) {
          nx = next_[cur, i]
          if ((key, nx) in cameFrom) continue
          cameFrom[key, nx] = cur
          reached[key, ++reachedCount[key]] = nx
          queue[++tail] = nx
        }
      }
      return key
    }
    # "src/<h> → … → src/<r>": the headers from h to r.
    function chain(key, h, r,   out) {
      out = "src/" r
      while (r != h) {
        r = cameFrom[key, r]
        out = "src/" r " → " out
      }
      return out
    }
    # Notes p, a place an include may lead, when it lies in src/ (without "src/"); forMap: it
    # counts for the map too.
    function place(p, forMap) {
      if (substr(p, 1, 4) != "src/") return
      spot[++places] = substr(p, 5)
      mapped[places] = forMap
    }
    function dir(p) { sub(/[^\/]*$/, "", p); return p }
    function leaf(p) { sub(/.*\//, "", p); return p }
    # The piece a file is of: its folder and its name without ".h" or ".cpp".
    function pieceOf(p) { sub(/\.(h|cpp)$/, "", p); return p }
    # The path p with its "." segments dropped and each ".." taking the segment before it away;
    # a ".." above the first segment stays.
    function resolved(p,   part, n, i, kept, k, out) {
      n = split(p, part, "/")
      k = 0
      for (i = 1; i <= n; i++) {
        if (part[i] == "." || part[i] == "") continue
        if (part[i] == ".." && k > 0 && kept[k] != "..") k--
        else kept[++k] = part[i]
      }
      out = ""
      for (i = 1; i <= k; i++) out = out (i > 1 ? "/" : "") kept[i]
      return out
    }
    # The row a path belongs to: the longest folder of the map that it lies in.
    function rowOf(p,   r, best) {
      best = ""
      for (r = 1; r <= rows; r++)
        if (index(p, folder[r]) == 1 && length(folder[r]) > length(best)) best = folder[r]
      return best
    }
  '
)
breaches=$(printf '%s\n' "$report" | grep -v '^[#%]' || true)
if [ -n "$loops" ]; then
  printf '%s\n' "$loops" | sed 's/^/the map lets folders include one another in a loop: /' >&2
fi
if [ -n "$breaches" ]; then
  printf '%s\n' "$breaches" >&2
  echo "Some includes do not keep to the folder map of README.md: move the code to a folder both may include (or a piece below both), or correct the map." >&2
fi
if [ -n "$loops" ]; then
  echo "The folder map of README.md lets folders include one another in a loop: take one folder of each loop out of the row that allows it, and move the code that needs it down." >&2
fi
if [ -n "$loops$breaches" ]; then
  exit 1
fi
echo "${report##*#} includes between folders keep to the map of README.md."
printf '%s\n' "$report" | sed -n 's/^%//p'
