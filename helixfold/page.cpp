// The page of helixfold serve: HTML, CSS and JavaScript in one text, with no file, font
// or script from elsewhere. It asks the API of the same server.
namespace helixfold {

// Holds the browser front end: the handlers that run a command clear their old output, turn the
// fields into records and options, and await call(), which posts them to /api/ plus the command
// name. call() throws on a failed status and also when the errors array holds anything, so one
// refused word stops the whole check and its text lands in the section's error box. Result k is
// shown beside word k, so the order must be kept. In the tube table a homodimer counts twice: 2e-7
// mol/L of A+A with 1e-6 of A gives 0.4. Without extern the const would be local to this file.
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
<button id="show-words">Word set</button><button id="show-pair">Pair or complex</button><button id="show-tube">Tube</button><button id="show-design">Design</button>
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
<h3>The least structure of the ensemble, each base coloured by the probability of its state</h3>
<div id="structure"></div>
<h3>Dot plot: pair probabilities above the diagonal, the MFE structure below</h3>
<div id="dotplot"></div>
<h3>Melting curve: the fraction of strands in a duplex (or folded)</h3>
<p>From <input type="number" id="melt-from" value="20"> to <input type="number" id="melt-to" value="90">
&deg;C by <input type="number" id="melt-step" value="2" step="0.5"> &deg;C; midpoint <span id="melt-midpoint"></span> &deg;C</p>
<div id="melt"></div>
</section>

<section id="tube">
<h2>Tube of two strands</h2>
<p>Strand A <input type="text" id="tube-a" size="30" value="GGTCAGAACTGA"> at
<input type="text" id="tube-conc-a" size="8" value="1e-6"> mol/L;
strand B <input type="text" id="tube-b" size="30" value="TCAGTTCTGACC"> at
<input type="text" id="tube-conc-b" size="8" value="1e-6"> mol/L
<button id="tube-run">Equilibrium</button></p>
<div id="tube-error" class="error"></div>
<table id="tube-table"><thead><tr><th>complex</th><th>concentration (mol/L)</th><th>of A</th><th>of B</th></tr></thead><tbody></tbody></table>
<p>The equilibrium of the monomers and the three dimers (pf --conc). Tubes of more strands
and larger complexes come with a tube command this version does not have yet.</p>
</section>

<section id="design">
<h2>Design a word set</h2>
<p>Words <input type="number" id="design-count" value="8" min="1">
of <input type="number" id="design-length" value="12" min="4"> bases;
GC <input type="text" id="design-gc" value="0.4:0.6" size="8">;
longest run <input type="number" id="design-run" value="3" min="1">;
Tm <input type="text" id="design-tm" value="" size="8" placeholder="MIN:MAX"> &deg;C;
hairpins at least <input type="number" id="design-hairpin" value="-2" step="0.5"> kcal/mol;
off-target at least <input type="number" id="design-offtarget" value="" step="0.5" placeholder="kcal/mol"> kcal/mol;
search for <input type="number" id="design-time" value="10" min="1"> s, seed <input type="number" id="design-seed" value="1" min="0">
<button id="design-run-button">Design</button></p>
<p id="design-progress"></p>
<div id="design-error" class="error"></div>
<table id="design-table"><thead><tr><th>name</th><th>word</th><th>complement</th><th>Tm (&deg;C)</th><th>hairpin dG</th><th>worst off-target</th><th>with</th></tr></thead><tbody></tbody></table>
<p id="design-summary"></p>
</section>

<script>
"use strict";
function el(id) { return document.getElementById(id); }
function show(name) {
  for (const s of ["words", "pair", "tube", "design"]) el(s).className = s === name ? "shown" : "";
}
el("show-words").onclick = () => show("words");
el("show-pair").onclick = () => show("pair");
el("show-tube").onclick = () => show("tube");
el("show-design").onclick = () => show("design");

function conditions(extra) {
  const o = { temperature: Number(el("temperature").value), na: Number(el("na").value) };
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
  return body;
}
async function results(command, records, options) { return (await call(command, records, options)).results; }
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
      ? await results("tm", words, conditions({ conc: Number(el("conc").value) }))
      : words.map(() => ({ Tm: null }));
    const hairpins = await results("mfe", words, conditions());
    const complementHairpins = await results("mfe", words.map(complement), conditions());
    const top = await results("crosstalk", words, conditions({ top: 20 }));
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
    el("heatmap").innerHTML = matrix.drawings ? matrix.drawings[0].heatmap : "";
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

el("fold").onclick = async () => {
  el("pair-error").textContent = "";
  el("dotplot").innerHTML = "";
  const s1 = el("strand1").value.trim(), s2 = el("strand2").value.trim();
  const record = s2 ? s1 + "&" + s2 : s1;
  try {
    const mfe = await results("mfe", [record], conditions({ conc: Number(el("conc").value) }));
    const pfBody = await call("pf", [record], conditions({ probabilities: true }));
    const pf = pfBody.results;
    el("mfe-dg").textContent = number(mfe[0].dG, 2);
    el("mfe-tm").textContent = number(mfe[0].Tm, 2);
    el("mfe-structure").textContent = (s2 ? s1 + "&" + s2 : s1) + "\n" + mfe[0].structure;
    el("pf-dg").textContent = number(pf[0].dG, 2);
    el("pf-p").textContent = number(pf[0].p_mfe, 4);
    const drawing = pfBody.drawings && pfBody.drawings[0];
    el("structure").innerHTML = drawing ? drawing.structure : "";
    el("dotplot").innerHTML = drawing ? drawing.dotplot : "";
    const curve = await results("melt", [record], conditions({
      conc: Number(el("conc").value), from: Number(el("melt-from").value),
      to: Number(el("melt-to").value), step: Number(el("melt-step").value) }));
    const midpoint = await results("melt", [record], conditions({
      conc: Number(el("conc").value), from: Number(el("melt-from").value),
      to: Number(el("melt-to").value), step: Number(el("melt-step").value), midpoint: true }));
    el("melt-midpoint").textContent = number(midpoint[0].midpoint, 2);
    drawMelt(curve);
  } catch (e) {
    el("pair-error").textContent = e.message;
  }
};

el("design-run-button").onclick = async () => {
  el("design-error").textContent = "";
  el("design-summary").textContent = "";
  el("design-table").tBodies[0].innerHTML = "";
  const seconds = Number(el("design-time").value);
  const options = { count: Number(el("design-count").value), length: Number(el("design-length").value),
                    "max-run": Number(el("design-run").value), time: seconds,
                    seed: Number(el("design-seed").value), temperature: Number(el("temperature").value),
                    na: Number(el("na").value), conc: Number(el("conc").value) };
  if (el("design-gc").value.trim()) options.gc = el("design-gc").value.trim();
  if (el("design-tm").value.trim()) options.tm = el("design-tm").value.trim();
  if (el("design-hairpin").value !== "") options["max-hairpin"] = Number(el("design-hairpin").value);
  if (el("design-offtarget").value !== "") options["max-offtarget"] = Number(el("design-offtarget").value);
  // The search runs for its time: the page counts it.
  const start = Date.now();
  const timer = setInterval(() => {
    el("design-progress").textContent = "searching: " + Math.round((Date.now() - start) / 1000) + " s of " + seconds + " s";
  }, 250);
  try {
    const rows = await results("design", [], options);
    const summary = rows.find(r => r.summary);
    for (const w of rows.filter(r => !r.summary)) {
      const row = el("design-table").tBodies[0].insertRow();
      cell(row, w.name); cell(row, w.word); cell(row, w.complement); cell(row, number(w.Tm, 2));
      cell(row, number(w.hairpin_word, 2)); cell(row, number(w.worst_offtarget, 2)); cell(row, w.partner || "");
    }
    if (summary) {
      el("design-summary").textContent = "Worst off-target " + number(summary.worst_offtarget, 2) +
        " kcal/mol; " + summary.constraints.map(c => c.name + (c.met ? " met" : " UNMET") + " (" + c.detail + ")").join("; ");
    }
  } catch (e) {
    el("design-error").textContent = e.message;
  } finally {
    clearInterval(timer);
    el("design-progress").textContent = "";
  }
};

el("tube-run").onclick = async () => {
  el("tube-error").textContent = "";
  el("tube-table").tBodies[0].innerHTML = "";
  const a = el("tube-a").value.trim(), b = el("tube-b").value.trim();
  const ta = Number(el("tube-conc-a").value), tb = Number(el("tube-conc-b").value);
  try {
    const r = (await results("pf", [a + "&" + b], conditions({ conc: el("tube-conc-a").value.trim() + "," + el("tube-conc-b").value.trim() })))[0];
    // Each complex and the fraction of each strand's total in it.
    const rows = [["A", r.conc_A, r.conc_A / ta, 0], ["B", r.conc_B, 0, r.conc_B / tb],
                  ["A+B", r.conc_AB, r.conc_AB / ta, r.conc_AB / tb],
                  ["A+A", r.conc_AA, 2 * r.conc_AA / ta, 0], ["B+B", r.conc_BB, 0, 2 * r.conc_BB / tb]];
    for (const [name, c, fa, fb] of rows) {
      const row = el("tube-table").tBodies[0].insertRow();
      cell(row, name); cell(row, Number(c).toExponential(4)); cell(row, number(fa, 4)); cell(row, number(fb, 4));
    }
  } catch (e) {
    el("tube-error").textContent = e.message;
  }
};

// The fraction over temperature as a line on axes from 0 to 1.
function drawMelt(points) {
  const w = 480, h = 240, left = 40, bottom = 30;
  const t0 = points[0].temperature, t1 = points[points.length - 1].temperature;
  const x = t => left + (t1 > t0 ? (t - t0) / (t1 - t0) : 0) * (w - left - 10);
  const y = f => 10 + (1 - f) * (h - bottom - 10);
  const picture = svg("svg", { width: w, height: h, id: "melt-svg" });
  picture.appendChild(svg("line", { x1: left, y1: y(0), x2: w - 10, y2: y(0), stroke: "#444" }));
  picture.appendChild(svg("line", { x1: left, y1: y(0), x2: left, y2: y(1), stroke: "#444" }));
  for (const [t, label] of [[t0, t0], [t1, t1]]) {
    const text = svg("text", { x: x(t), y: h - 8, "text-anchor": "middle", "font-size": 12 });
    text.textContent = label + " °C";
    picture.appendChild(text);
  }
  for (const f of [0, 0.5, 1]) {
    const text = svg("text", { x: left - 6, y: y(f) + 4, "text-anchor": "end", "font-size": 12 });
    text.textContent = f;
    picture.appendChild(text);
  }
  picture.appendChild(svg("polyline", { fill: "none", stroke: "#a00", "stroke-width": 2,
    points: points.map(p => x(p.temperature) + "," + y(p.fraction)).join(" ") }));
  el("melt").innerHTML = "";
  el("melt").appendChild(picture);
}
</script>
</body>
</html>
)PAGE";

}  // namespace helixfold
