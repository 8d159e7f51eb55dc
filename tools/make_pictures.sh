#!/bin/sh
# The pictures of the README and docs/drawing.md: SVG drawn by helixfold and the Python
# package, rendered to PNG with rsvg-convert (Debian's librsvg2-bin) when it is installed.
#
#   tools/make_pictures.sh [BUILD_DIR]      (default build)
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
helixfold=$build/bin/helixfold
out=docs/pictures
mkdir -p "$out"

printf '>junction\nGGGAGGGAAACCCAGGGAAACCCAGGGAAACCCACCC\n(((.(((...))).(((...))).(((...))).)))\n' |
  "$helixfold" draw --probabilities --svg "$out/junction.svg" >/dev/null
printf '>duplex\nAGGTCAGAACTGA&TCAGTTCTGACCTT\n' |
  "$helixfold" draw --probabilities --svg "$out/duplex.svg" >/dev/null
printf '>duplex\nGGTCAGAACTGA&TCAGTTCTGACC\n' |
  "$helixfold" pf --dotplot "$out/dotplot.svg" >/dev/null
"$helixfold" crosstalk --measure bound --conc 1e-6 --svg "$out/crosstalk16.svg" \
  examples/words16.txt >/dev/null
PYTHONPATH=$build/python /usr/bin/python3 - "$out" <<'PY'
import sys
import helixkit
from helixkit import draw
from helixkit.plot import melt_curve

out = sys.argv[1]
with open(f"{out}/three_strands.svg", "w") as f:
    f.write(draw.structure_svg(["GGGCCAGGAA", "CCTGAACCGG", "CCGGTTTGGC"],
                               "((((((((..&))))..((((&))))..))))", title="three strands"))
pairs = [("GGTCAGAACTGA", "TCAGTTCTGACC"), ("GCATGCAAGT", "ACTTGCATGC")]
curves = [helixkit.melt(a, b, start=20, stop=80, step=0.5, conc=1e-6) for a, b in pairs]
curves.append(helixkit.melt("GGGGAAAACCCC", start=20, stop=80, step=0.5))
melt_curve(curves, [f"{a}&{b}" for a, b in pairs] + ["GGGGAAAACCCC (folded)"],
           title="Melting curves, strands at 1 µM").savefig(f"{out}/melt.png", dpi=110)
PY
if command -v rsvg-convert >/dev/null; then
  for svg in "$out"/*.svg; do rsvg-convert "$svg" -o "${svg%.svg}.png"; done
else
  echo "rsvg-convert not found: the SVGs are drawn, the PNGs left as they were" >&2
fi
