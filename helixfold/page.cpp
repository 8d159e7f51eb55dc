// The page of helixfold serve: HTML, CSS and JavaScript in one text, with no file, font
// or script from elsewhere. It asks the API of the same server.
namespace helixfold {

extern const char kPage[] = R"PAGE(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Helixkit</title>
<style>
body { font-family: sans-serif; margin: 1.5em; max-width: 70em; color: #222; }
h1 { font-size: 1.4em; } h2 { font-size: 1.15em; margin-top: 1.6em; }
fieldset { border: 1px solid #bbb; margin-bottom: 1em; }
label { margin-right: 1em; }
textarea { width: 100%; font-family: monospace; }
input[type=number] { width: 6em; }
table { border-collapse: collapse; margin: 0.5em 0; font-family: monospace; }
td, th { border: 1px solid #ccc; padding: 2px 6px; text-align: right; }
th { background: #eee; }
.error { color: #a00; white-space: pre-wrap; }
.structure { font-family: monospace; white-space: pre; }
nav button { margin-right: 0.5em; }
section { display: none; } section.shown { display: block; }
</style>
</head>
<body>
<h1>Helixkit</h1>
<nav>
<button id="show-words">Word set</button><button id="show-pair">Pair or complex</button><button id="show-tube">Tube</button>
</nav>
<fieldset>
<legend>Conditions</legend>
<label><input type="radio" name="material" value="dna" checked> DNA</label>
<label><input type="radio" name="material" value="rna"> RNA</label>
<label>Temperature (&deg;C) <input type="number" id="temperature" value="37" step="0.1"></label>
<label>Strand concentration (mol/L) <input type="text" id="conc" value="1e-7" size="8"></label>
<label>Na+ (mol/L) <input type="text" id="na" value="1" size="6"></label>
</fieldset>

<section id="words" class="shown">
<h2>Word set</h2>
<p>One word a line (or upload a file of words):</p>
<textarea id="word-list" rows="8">GGTCAGAACTGA
GACAATCGACAG
TTGCGGGTAGTT</textarea>
<p><input type="file" id="word-file"> <button id="check-words">Check word set</button> <button id="download" disabled>Download TSV</button></p>
<div id="words-error" class="error"></div>
<h3>Words</h3>
<table id="word-table"><thead><tr><th>word</th><th>Tm (&deg;C)</th><th>hairpin dG</th><th>complement hairpin dG</th></tr></thead><tbody></tbody></table>
<h3>Strongest unintended pairs</h3>
<table id="pair-table"><thead><tr><th>rank</th><th>word</th><th>partner</th><th>dG</th></tr></thead><tbody></tbody></table>
<h3>Cross-talk: dG of word i with the complement of word j (kcal/mol)</h3>
<div id="heatmap"></div>
</section>

<section id="pair">
<h2>Pair or complex</h2>
<p>Strand 1 <input type="text" id="strand1" size="40" value="GCATGCAAGT">
Strand 2 <input type="text" id="strand2" size="40" value="ACTTGCATGC">
<button id="fold">Fold</button></p>
<div id="pair-error" class="error"></div>
<p>Minimum free energy: <span id="mfe-dg"></span> kcal/mol; Tm <span id="mfe-tm"></span> &deg;C</p>
<p class="structure" id="mfe-structure"></p>
<p>Ensemble: <span id="pf-dg"></span> kcal/mol; probability of the least structure <span id="pf-p"></span></p>
<h3>Dot plot: pair probabilities above the diagonal, the MFE structure below</h3>
<div id="dotplot"></div>
</section>

<section id="tube">
<h2>Tube</h2>
<p>The concentrations of every complex in a tube come with the tube command; this server
does not offer it yet.</p>
</section>

<script>
"use strict";
function el(id) { return document.getElementById(id); }
function show(name) {
  for (const s of ["words", "pair", "tube"]) el(s).className = s === name ? "shown" : "";
}
el("show-words").onclick = () => show("words");
el("show-pair").onclick = () => show("pair");
el("show-tube").onclick = () => show("tube");

function conditions(extra) {
  const o = { temperature: Number(el("temperature").value) };
  if (document.querySelector("input[name=material]:checked").value === "rna") o.rna = true;
  return Object.assign(o, extra || {});
}
async function call(command, records, options) {
  const response = await fetch("/api/" + command, {
    method: "POST", headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ records: records, options: options })
  });
  const body = await response.json();
  if (!response.ok) throw new Error(body.error || ("status " + response.status));
  if (body.errors.length) throw new Error(body.errors.map(e => e.error).join("\n"));
  return body.results;
}
function complement(word) {
  const pair = { A: "T", C: "G", G: "C", T: "A", U: "A" };
  const rna = document.querySelector("input[name=material]:checked").value === "rna";
  return word.toUpperCase().split("").reverse().map(c => (rna && c === "A") ? "U" : (pair[c] || c)).join("");
}
function cell(row, text) { const td = document.createElement("td"); td.textContent = text; row.appendChild(td); }
function number(v, d) { return v === null || v === undefined ? "NA" : Number(v).toFixed(d); }
const SVG = "http://www.w3.org/2000/svg";
function svg(tag, attributes) {
  const e = document.createElementNS(SVG, tag);
  for (const k in attributes) e.setAttribute(k, attributes[k]);
  return e;
}

el("word-file").onchange = async () => {
  const file = el("word-file").files[0];
  if (file) el("word-list").value = await file.text();
};

let tsv = "";
el("check-words").onclick = async () => {
  el("words-error").textContent = "";
  for (const t of ["word-table", "pair-table"]) el(t).tBodies[0].innerHTML = "";
  el("heatmap").innerHTML = "";
  const words = el("word-list").value.split(/\s+/).filter(w => w.length > 0);
  try {
    // One request after another: the server runs a few jobs at once.
    const tms = document.querySelector("input[name=material]:checked").value === "dna"
      ? await call("tm", words, { conc: Number(el("conc").value), na: Number(el("na").value) })
      : words.map(() => ({ Tm: null }));
    const hairpins = await call("mfe", words, conditions());
    const complementHairpins = await call("mfe", words.map(complement), conditions());
    const top = await call("crosstalk", words, conditions({ top: 20 }));
    const matrix = await call("crosstalk", words, conditions());
    tsv = "word\tTm\thairpin_dG\tcomplement_hairpin_dG\n";
    words.forEach((w, k) => {
      const row = el("word-table").tBodies[0].insertRow();
      cell(row, w); cell(row, number(tms[k].Tm, 2)); cell(row, number(hairpins[k].dG, 2));
      cell(row, number(complementHairpins[k].dG, 2));
      tsv += [w, number(tms[k].Tm, 4), number(hairpins[k].dG, 2), number(complementHairpins[k].dG, 2)].join("\t") + "\n";
    });
    for (const p of top) {
      const row = el("pair-table").tBodies[0].insertRow();
      cell(row, p.rank); cell(row, p.name1); cell(row, p.name2); cell(row, number(p.dG, 2));
    }
    drawHeatmap(words, matrix);
    el("download").disabled = false;
  } catch (e) {
    el("words-error").textContent = e.message;
  }
};
el("download").onclick = () => {
  const a = document.createElement("a");
  a.href = URL.createObjectURL(new Blob([tsv], { type: "text/tab-separated-values" }));
  a.download = "words.tsv";
  a.click();
};

// The matrix from crosstalk's JSON: one object a row, its entries in "dG".
function drawHeatmap(words, rows) {
  const n = words.length, size = Math.max(8, Math.min(24, Math.floor(480 / Math.max(n, 1))));
  const values = rows.map(r => r.dG);
  let low = 0;
  for (const r of values) for (const v of r) if (typeof v === "number") low = Math.min(low, v);
  const picture = svg("svg", { width: n * size + 60, height: n * size + 20, id: "heatmap-svg" });
  values.forEach((r, i) => r.forEach((v, j) => {
    const t = low < 0 && typeof v === "number" ? Math.min(1, v / low) : 0;
    const shade = Math.round(255 * (1 - t));
    const rect = svg("rect", { x: 50 + j * size, y: i * size, width: size, height: size,
                               fill: `rgb(255,${shade},${shade})`, stroke: i === j ? "#000" : "none" });
    const title = svg("title", {});
    title.textContent = `${words[i]} with wcc(${words[j]}): ${v} kcal/mol`;
    rect.appendChild(title);
    picture.appendChild(rect);
  }));
  el("heatmap").appendChild(picture);
}

el("fold").onclick = async () => {
  el("pair-error").textContent = "";
  el("dotplot").innerHTML = "";
  const s1 = el("strand1").value.trim(), s2 = el("strand2").value.trim();
  const record = s2 ? s1 + "&" + s2 : s1;
  try {
    const mfe = await call("mfe", [record], conditions({ conc: Number(el("conc").value), na: Number(el("na").value) }));
    const pf = await call("pf", [record], conditions({ probabilities: true }));
    el("mfe-dg").textContent = number(mfe[0].dG, 2);
    el("mfe-tm").textContent = number(mfe[0].Tm, 2);
    el("mfe-structure").textContent = (s2 ? s1 + "&" + s2 : s1) + "\n" + mfe[0].structure;
    el("pf-dg").textContent = number(pf[0].dG, 2);
    el("pf-p").textContent = number(pf[0].p_mfe, 4);
    drawDotplot(s1.length + s2.length, s2 ? s1.length : -1, pf[0].pairs, mfe[0].structure);
  } catch (e) {
    el("pair-error").textContent = e.message;
  }
};

// Pair probabilities (i, j, p from 1) above the diagonal, the MFE pairs below, the break
// between the strands as a line.
function drawDotplot(n, last1, pairs, structure) {
  const size = Math.max(3, Math.min(16, Math.floor(480 / Math.max(n, 1))));
  const picture = svg("svg", { width: n * size + 2, height: n * size + 2, id: "dotplot-svg" });
  picture.appendChild(svg("rect", { x: 1, y: 1, width: n * size, height: n * size, fill: "none", stroke: "#888" }));
  for (const [i, j, p] of pairs) {
    const side = Math.max(1, Math.sqrt(p) * size);
    picture.appendChild(svg("rect", { x: 1 + (j - 1) * size + (size - side) / 2, y: 1 + (i - 1) * size + (size - side) / 2,
                                      width: side, height: side, fill: "#004" }));
  }
  const open = [];
  structure.replace("&", "").split("").forEach((c, k) => {
    if (c === "(") open.push(k);
    if (c === ")") {
      const i = open.pop();
      picture.appendChild(svg("rect", { x: 1 + i * size, y: 1 + k * size, width: size, height: size, fill: "#a00" }));
    }
  });
  if (last1 >= 0) {
    const at = 1 + (last1 + 1) * size;
    picture.appendChild(svg("line", { x1: at, y1: 1, x2: at, y2: 1 + n * size, stroke: "#0a0" }));
    picture.appendChild(svg("line", { x1: 1, y1: at, x2: 1 + n * size, y2: at, stroke: "#0a0" }));
  }
  el("dotplot").appendChild(picture);
}
</script>
</body>
</html>
)PAGE";

}  // namespace helixfold
